#!/usr/bin/env bash
# Builds voltrace's two packages into build/package: the Debian package
# voltrace_<version>_amd64.deb and the Windows zip voltrace-<version>-win64.zip,
# each from a Release build of its own (build/package-linux, build/package-windows).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
out=$root/build/package
"$root/scripts/deps.sh" package
mkdir -p "$out"

# Built with the compiler and linker hardening of Debian's own package builds.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake -S "$root" -B "$root/build/package-linux" -DBUILD_TESTING=OFF -DVOLTRACE_BENCH=OFF -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)"
cmake --build "$root/build/package-linux" -j"$jobs"
cpack --config "$root/build/package-linux/CPackConfig.cmake" -B "$out"

cmake -S "$root" -B "$root/build/package-windows" -DBUILD_TESTING=OFF -DVOLTRACE_BENCH=OFF -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-posix.cmake"
cmake --build "$root/build/package-windows" -j"$jobs"
cpack --config "$root/build/package-windows/CPackConfig.cmake" -B "$out"

rm -rf "$out/_CPack_Packages"
echo "packages in $out:"
ls -l "$out"
