#!/usr/bin/env bash
# platform_code_test.sh ROOT: scripts/platform_code.sh passes on the tree as
# it is, fails on a platform conditional planted in shared code (naming the
# file and line) and passes on one planted in a platform file.
set -u
root=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/voltrace_platform.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
check() { # description, then a test command
  local what=$1; shift
  if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failures=$((failures + 1)); fi
}
plant() { # file, line
  rm -rf "$work/tree" && mkdir -p "$work/tree"
  cp -r "$root/app" "$root/mosskit" "$work/tree/"
  mkdir -p "$work/tree/$(dirname "$1")"
  printf '%s\n' "$2" >>"$work/tree/$1"
}
run() { bash "$root/scripts/platform_code.sh" "$work/tree" >"$work/out" 2>&1; }
fails_with() { ! run && grep -qF "$1" "$work/out" || { sed 's/^/      | /' "$work/out"; return 1; }; }
passes() { run || { sed 's/^/      | /' "$work/out"; return 1; }; }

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

[ "$failures" -eq 0 ] && echo "all checks passed" || echo "$failures check(s) failed"
exit $((failures > 0))
