#!/usr/bin/env bash
# zip_test.sh WINE_TEMPLATE ZIP SOURCE_DIR VERSION: the Windows zip holds
# voltrace.exe and the README as Windows text in one folder, and the
# voltrace.exe taken from it runs under Wine.
source "$(dirname "$0")/lib.sh"
template=$(realpath "$1") zip=$2 src=$3 version=$4
pk_need unzip wine
cd "$pk_work" || exit 1
top=voltrace-$version-win64

pk_check "the package is $(basename "$zip")" test "$(basename "$zip")" = "$top.zip" -a -f "$zip" || pk_done
unzip -Z1 "$zip" | sort >listed.txt
printf '%s\n' "$top/README.txt" "$top/voltrace.exe" >expected.txt
pk_check "the zip holds $top/voltrace.exe and $top/README.txt, nothing else" pk_same expected.txt listed.txt
unzip -q "$zip" -d unpacked
readme=unpacked/$top/README.txt
pk_check "every line of README.txt ends with CRLF" \
    test "$(grep -c $'\r$' "$readme")" -eq "$(wc -l <"$readme")" -a "$(wc -l <"$readme")" -gt 10
pk_check "README.txt is the README, line for line" cmp -s <(tr -d '\r' <"$readme") "$src/README.md"

pk_check "the unpacked voltrace.exe --version prints 'voltrace $version'" \
    test "$("$src/cmake/wine-run.sh" "$template" "unpacked/$top/voltrace.exe" --version 2>/dev/null | tr -d '\r')" = "voltrace $version"
pk_done
