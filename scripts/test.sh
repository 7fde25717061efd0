#!/usr/bin/env bash
# Checks the layers from the includes, builds everything for Linux and for
# Windows (mingw-w64) and runs every test: the Linux tests natively, the
# Windows tests under Wine.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/deps.sh" test

start=$(date +%s)
"$root/scripts/layers.sh"
cmake -S "$root" -B "$root/build/linux" -DBUILD_TESTING=ON
cmake --build "$root/build/linux" -j"$jobs"
ctest --test-dir "$root/build/linux" --output-on-failure -j"$jobs"

cmake -S "$root" -B "$root/build/windows" -DBUILD_TESTING=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-posix.cmake"
cmake --build "$root/build/windows" -j"$jobs"
ctest --test-dir "$root/build/windows" --output-on-failure -j"$jobs"

echo "all tests passed in $(( $(date +%s) - start )) s"
