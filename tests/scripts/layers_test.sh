#!/usr/bin/env bash
# layers_test.sh ROOT: scripts/layers.sh passes on the tree as it is, fails
# on each planted upward include (naming the file, line and layers) and on
# the views including the sampler, and passes on a planted downward one.
root=$1
script=layers.sh
. "$(dirname "$0")/lib.sh"

bash "$root/scripts/layers.sh" "$root" >"$work/out" 2>&1
check "the tree as it is keeps its layers" grep -qF "no folder includes a folder above it" "$work/out"
check "the layers are printed lowest first" grep -qE '^  1 x11_win32 ' "$work/out"

# Each planted file, the include added to it, and what the report must say.
while IFS='|' read -r file include says; do
  plant "$file" "$include"
  lines=$(wc -l <"$work/tree/$file")
  check "$file: $include is refused" fails_with "$file:$lines includes $says"
done <<'CASES'
mosskit/runtime/options.cpp|#include "mosskit/draw/style.hpp"|mosskit/draw/style.hpp from mosskit/draw, a layer above mosskit/runtime
mosskit/draw/style.hpp|  #  include "mosskit/widgets/label.hpp"|mosskit/widgets/label.hpp from mosskit/widgets, a layer above mosskit/draw
mosskit/draw/extra/new_file.cpp|#include "mosskit/widgets/graph.hpp"|mosskit/widgets/graph.hpp from mosskit/widgets, a layer above mosskit/draw
app/power/discovery.cpp|#include "app/app_state.hpp"|app/app_state.hpp from app, a layer above app/power
x11_win32/display.cpp|#include "mosskit/runtime/theme.hpp"|mosskit/runtime/theme.hpp from mosskit/runtime, a layer above x11_win32
app/views.cpp|#include "tests/support/pixels.hpp"|tests/support/pixels.hpp, which is in no layer
app/views.hpp|#include "app/sampler_thread.hpp"|app/sampler_thread.hpp: app/views never includes app/sampler
app/metrics/exposition.cpp|#include "app/gpu_state.hpp"|app/gpu_state.hpp from app, a layer above app/metrics
CASES

plant mosskit/widgets/label.cpp '#include "mosskit/runtime/options.hpp"'
check "an include of a layer below passes" passes
plant app/newpart/new_file.cpp '#include "app/gpu_state.hpp"'
check "a new folder under app/ is in the app layer" passes

done_checks
