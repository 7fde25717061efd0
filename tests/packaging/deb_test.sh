#!/usr/bin/env bash
# deb_test.sh BUILD_DIR DEB SOURCE_DIR VERSION: the Debian package holds what
# the install rules install, installs with dpkg --root into an empty root,
# runs from there, removes cleanly and passes lintian.
source "$(dirname "$0")/lib.sh"
build=$1 deb=$2 src=$3 version=$4
pk_need dpkg dpkg-deb dpkg-query gzip readelf
cd "$pk_work" || exit 1

pk_check "the package is $(basename "$deb")" test "$(basename "$deb")" = "voltrace_${version}_amd64.deb" -a -f "$deb" || pk_done
field() { dpkg-deb -f "$deb" "$1"; }
pk_check "Package: voltrace" test "$(field Package)" = voltrace
pk_check "Version: $version" test "$(field Version)" = "$version"
pk_check "Architecture: amd64" test "$(field Architecture)" = amd64
# The libX11 runtime package of this machine, in its version without the Debian revision.
x11_lib=$(realpath "$(ldd "$build/app/voltrace" | awk '/libX11\.so/ {print $3}')")
x11_pkg=$(dpkg-query -S "$x11_lib" | sed 's/:.*//')
x11_version=$(dpkg-query -W -f='${Version}' "$x11_pkg" | sed 's/-[^-]*$//')
pk_check "Depends names $x11_pkg (>= $x11_version)" grep -qF "$x11_pkg (>= $x11_version)" <<<"$(field Depends)"
# The C++ runtime is linked into the program (a shorter start-up).
pk_check "Depends names the C runtime" grep -qE '(^|, )libc6 \(>= [^)]+\)' <<<"$(field Depends)"
pk_check "Depends names zlib, which writes the screenshots" grep -qE '(^|, )zlib1g( |,|$)' <<<"$(field Depends)"

# What a plain `cmake --install` puts in place, with the manual page and the
# changelog compressed as Debian keeps them, against the package's files.
cmake --install "$build" --prefix "$pk_work/prefix" >/dev/null
(cd prefix && find . -type f | sed -E 's|^\./||; s#^(share/man/man1/.*\.1|share/doc/voltrace/changelog)$#\1.gz#' | sort) >installed.txt
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort >packaged.txt
pk_check "the package holds exactly what the install rules install" pk_same installed.txt packaged.txt
for f in bin/voltrace share/applications/voltrace.desktop share/icons/hicolor/scalable/apps/voltrace.svg \
         share/man/man1/voltrace.1 share/doc/voltrace/README.md share/doc/voltrace/copyright; do
    pk_check "cmake --install puts $f" test -f "prefix/$f"
done

# An empty root of its own: dpkg installs there, keeps its records there, and
# the installed program runs against this machine's libraries.
root=$pk_work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
status() { dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' voltrace 2>/dev/null; }
# dpkg in the root with its output kept; the output is shown when it fails.
in_root() { dpkg --root="$root" --force-depends --log=/dev/null "$@" >dpkg.out 2>&1 || { sed 's/^/      | /' dpkg.out; return 1; }; }
pk_check "dpkg --root installs the package" in_root -i "$deb"
pk_check "dpkg records it as installed" test "$(status)" = "install ok installed"
pk_check "the installed voltrace --version prints 'voltrace $version'" \
    test "$("$root/usr/bin/voltrace" --version 2>&1)" = "voltrace $version"
pk_check "the installed voltrace is stripped" sh -c "! readelf -S '$root/usr/bin/voltrace' | grep -q '\.symtab'"
pk_check "the installed desktop entry is the source's" cmp -s "$root/usr/share/applications/voltrace.desktop" "$src/data/voltrace.desktop"
pk_check "the installed icon is the source's" cmp -s "$root/usr/share/icons/hicolor/scalable/apps/voltrace.svg" "$src/data/voltrace.svg"
pk_check "the installed manual page is the source's, gzip-compressed" \
    cmp -s <(gzip -dc "$root/usr/share/man/man1/voltrace.1.gz") "$src/data/voltrace.1"
pk_check "the compressed files carry no time stamp" \
    test "$(od -An -tx1 -j4 -N4 "$root/usr/share/man/man1/voltrace.1.gz" | tr -d ' ')" = 00000000
pk_check "the installed README is the source's" cmp -s "$root/usr/share/doc/voltrace/README.md" "$src/README.md"
pk_check "the desktop entry's Exec and Icon name the installed program and icon" \
    test "$(grep '^Exec=' "$root/usr/share/applications/voltrace.desktop")" = Exec=voltrace -a \
         "$(grep '^Icon=' "$root/usr/share/applications/voltrace.desktop")" = Icon=voltrace

pk_check "dpkg --root removes it again" in_root -r voltrace
pk_check "dpkg records it as removed" test "$(status)" != "install ok installed"
pk_check "nothing of it stays behind" test -z "$(find "$root/usr" -type f 2>/dev/null)"

if command -v lintian >/dev/null; then
    lintian --fail-on error,warning "$deb" >lintian.out 2>&1
    pk_check "lintian finds no error and no warning" test $? -eq 0 || sed 's/^/      | /' lintian.out
else
    echo "lintian skipped: not installed (scripts/deps.sh test installs it)"
fi
pk_done
