#!/usr/bin/env bash
# Installs the Debian packages that voltrace needs to build, run and test.
# deps.sh run      - what building and running voltrace on Linux needs
# deps.sh package  - also the Windows cross build and Debian's packaging tools
# deps.sh test     - everything: also Wine and the test tools
set -eu
mode=${1:-test}
pkgs=(cmake g++ make pkg-config libx11-dev xvfb xfonts-base x11-xserver-utils)
if [ "$mode" = package ] || [ "$mode" = test ]; then
  pkgs+=(dpkg-dev mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix)
fi
if [ "$mode" = test ]; then
  pkgs+=(googletest libgtest-dev libpng-dev xdotool x11-utils util-linux wine wine64
         imagemagick librsvg2-bin lintian desktop-file-utils man-db groff unzip)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "installing: ${missing[*]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
