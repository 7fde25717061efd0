#!/usr/bin/env bash
# platform_code_test.sh ROOT: scripts/platform_code.sh passes on the tree as
# it is, fails on a platform conditional planted in shared code (naming the
# file and line) and passes on one planted in a platform file.
root=$1
script=platform_code.sh
. "$(dirname "$0")/lib.sh"

check "the tree as it is passes" bash "$root/scripts/platform_code.sh" "$root"
while IFS='|' read -r file text; do
  plant "$file" "$text"
  lines=$(wc -l <"$work/tree/$file")
  check "$file: $text is refused" fails_with "$file:$lines:"
done <<'CASES'
app/views.cpp|#if defined(_WIN32)
mosskit/runtime/service.cpp|#ifdef _WIN32
mosskit/draw/new_file.hpp|  #  ifndef __linux__
app/power/discovery.cpp|#elif defined(_WIN64)
CASES
plant app/power/spawn_win32.cpp '#if defined(_WIN32)'
check "a platform file may ask" passes
plant mosskit/runtime/platform.hpp '#if defined(__linux__)'
check "the platform header may ask" passes
plant app/views.cpp '#if defined(SIGHUP)'
check "asking for a feature is no platform conditional" passes

done_checks
