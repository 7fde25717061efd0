#!/usr/bin/env bash
# Checks the layers from the includes and that only platform files ask for
# the platform, then builds everything for Linux and for Windows (mingw-w64)
# and runs every test: the Linux tests natively, once more under the
# address, leak and undefined-behaviour sanitizers, and the Windows tests
# under Wine. The three trees build (with Ninja) and test side by side, each
# with every core, the builds at falling priority; what each printed is shown
# when it ends, the first to end first.
# Naming trees (linux, sanitize, windows) builds and tests only those.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(linux sanitize windows)
for p in "${trees[@]}"; do
  case $p in linux|sanitize|windows) ;; *) echo "test.sh: no tree '$p' (linux, sanitize, windows)" >&2; exit 2 ;; esac
done

"$root/scripts/deps.sh" test

start=$(date +%s)
"$root/scripts/layers.sh"
"$root/scripts/platform_code.sh"
logs=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$logs"' EXIT

# The test trees are optimised as Debian builds its packages (-O2) and carry
# no debug information, which would cost a third of their compile time and
# half their disk.
tree=(-DBUILD_TESTING=ON -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
      "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG")
# Each tree is built with Ninja; one that make built before is configured
# afresh.
configure() {
  local dir=$root/build/$1; shift
  grep -qsx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt" || rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  cmake -G Ninja -S "$root" -B "$dir" "$@"
}
# The builds run side by side at falling priority, the tree with the longest
# tests first (Windows, then the sanitized tree, then Linux): its tests start
# while the others still build, and those builds take up what the waiting
# tests leave of the cores. Tests run at normal priority.
declare -A niceness=([windows]=0 [sanitize]=5 [linux]=10)
build() {
  nice -n "${niceness[$1]}" cmake --build "$root/build/$1" -j"$jobs"
}
# The tests wait (on readings, on Xvfb, on Wine) far more than they compute,
# so several run per core: on 2 cores the Linux tests take 88 s two at a time
# and 26 s eight at a time; the Windows tests, whose Wine sessions compute
# more, 157 s two at a time and 98 s four at a time (106 s at eight). The
# sanitized tests compute several times more and run one per core: two per
# core on a loaded machine let the clock of some of them run out. On many
# cores the builds take the time and more tests at once would only add load,
# so no more than six tests beyond the cores run at once in a tree.
declare -A tests_per_core=([linux]=4 [sanitize]=1 [windows]=2)
run_tests() {
  local n=$(( jobs * ${tests_per_core[$1]} ))
  [ $n -le $(( jobs + 6 )) ] || n=$(( jobs + 6 ))
  ctest --test-dir "$root/build/$1" --output-on-failure -j$n
}
linux() {
  configure linux "${tree[@]}"
  build linux
  run_tests linux
}
# The Linux tree again with AddressSanitizer and UndefinedBehaviorSanitizer:
# a memory fault, undefined behaviour or a leak fails the test it happens in.
# It compiles every source on its own (no unity batches), so a file that
# does not include what it uses fails here.
sanitize() {
  configure sanitize -DBUILD_TESTING=ON -DVOLTRACE_SANITIZE=ON -DVOLTRACE_BENCH=OFF -DVOLTRACE_UNITY=OFF
  build sanitize
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS=suppressions="$root/tests/support/lsan.supp":print_suppressions=0 \
    run_tests sanitize
}
windows() {
  configure windows "${tree[@]}" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-posix.cmake"
  build windows
  run_tests windows
}

declare -A platform
for p in "${trees[@]}"; do
  # The inner shell stops at the first failing step; the outer one reports it.
  ( set +e; ( set -e; "$p" ) >"$logs/$p.log" 2>&1
    echo "$p: $? after $(( $(date +%s) - start )) s" >>"$logs/$p.log" ) &
  platform[$!]=$p
done
failed=0
for _ in "${!platform[@]}"; do
  wait -n -p done || true
  p=${platform[$done]}
  echo "===== $p"
  cat "$logs/$p.log"
  tail -n 1 "$logs/$p.log" | grep -q "^$p: 0 " || failed=1
done
[ $failed -eq 0 ] || { echo "tests failed after $(( $(date +%s) - start )) s"; exit 1; }
echo "all tests passed in $(( $(date +%s) - start )) s"
