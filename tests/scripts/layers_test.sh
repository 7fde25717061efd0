#!/usr/bin/env bash
# layers_test.sh ROOT: scripts/layers.sh passes on the tree as it is, fails
# on each planted upward include (naming the file, line and layers) and
# passes on a planted downward one.
set -u
root=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/voltrace_layers.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
check() { # description, then a test command
  local what=$1; shift
  if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failures=$((failures + 1)); fi
}
# A fresh copy of the program's folders with one line added to a file.
plant() { # file, include line
  rm -rf "$work/tree" && mkdir -p "$work/tree"
  cp -r "$root/x11_win32" "$root/mosskit" "$root/app" "$work/tree/"
  mkdir -p "$work/tree/$(dirname "$1")"
  printf '%s\n' "$2" >>"$work/tree/$1"
}
run() { bash "$root/scripts/layers.sh" "$work/tree" >"$work/out" 2>&1; }
fails_with() { # the text the report must hold
  ! run && grep -qF "$1" "$work/out" || { sed 's/^/      | /' "$work/out"; return 1; }
}
passes() { run || { sed 's/^/      | /' "$work/out"; return 1; }; }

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
app/metrics/exposition.cpp|#include "app/gpu_state.hpp"|app/gpu_state.hpp from app, a layer above app/metrics
CASES

plant mosskit/widgets/label.cpp '#include "mosskit/runtime/options.hpp"'
check "an include of a layer below passes" passes
plant app/newpart/new_file.cpp '#include "app/gpu_state.hpp"'
check "a new folder under app/ is in the app layer" passes

[ "$failures" -eq 0 ] && echo "all checks passed" || echo "$failures check(s) failed"
exit $((failures > 0))
