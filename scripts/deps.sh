#!/usr/bin/env bash
# Installs the Debian packages that voltrace needs to build, run and test.
# deps.sh run      - what building and running voltrace on Linux needs
# deps.sh package  - also the Windows cross build and Debian's packaging tools
# deps.sh test     - everything: also Wine, test and benchmark tools (conky, xload
#                    and xosview are the yardsticks of the benchmarks)
# deps.sh fresh-machine - what scripts/fresh-machine.sh needs on the host
# Needs root, or sudo for apt-get.
set -eu
mode=${1:-test}
pkgs=(cmake g++ make pkg-config libx11-dev libxft-dev fonts-dejavu-core zlib1g-dev xvfb
      xfonts-base x11-xserver-utils)
if [ "$mode" = package ] || [ "$mode" = test ]; then
  pkgs+=(dpkg-dev mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev)
fi
if [ "$mode" = test ]; then
  pkgs+=(ninja-build googletest libgtest-dev libpng-dev xdotool x11-utils util-linux wine wine64
         imagemagick bc
         librsvg2-bin lintian desktop-file-utils man-db groff unzip
         conky-std x11-apps xosview prometheus prometheus-node-exporter)
fi
[ "$mode" = fresh-machine ] && pkgs=(debootstrap git ca-certificates)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "deps.sh: missing ${missing[*]}; run as root or install sudo" >&2; exit 1; }
  sudo=sudo
fi
echo "installing: ${missing[*]}"
# Another apt (an unattended upgrade, a second deps.sh) may hold the lock: wait for it.
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
$sudo "${apt[@]}" update -q
$sudo "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
