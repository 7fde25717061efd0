#!/usr/bin/env bash
# voltrace.exe's informational options and option errors under Wine: the same
# text as on Linux (the console's CRLF line ends aside) and the same statuses.
source "$(dirname "$0")/lib.sh" "$@"

# The golden --help text, shared with the options test.
usage=$(cat "$vt_kit/usage.txt")

# run ARGS...: status in $status, stdout and stderr in out and err, raw bytes kept.
# voltrace never kills itself; a SIGKILL (137) with nothing written is Wine's
# wineserver ending a process it judged gone (seen under heavy parallel
# start-up), so that run is made once more, and said so.
run() {
    local try
    for try in 1 2; do
        wine "$vt_exe" "$@" >raw_out 2>raw_err
        status=$?
        [ "$status" -eq 137 ] && [ ! -s raw_out ] && [ ! -s raw_err ] && [ "$try" -eq 1 ] || break
        echo "      (Wine killed voltrace.exe $* before it wrote anything: status 137; running it again)"
    done
    tr -d '\r' <raw_out >out
    tr -d '\r' <raw_err >err
}
same() { diff -u "$1" "$2" >/dev/null || { diff -u "$1" "$2" | head -n 20 | sed 's/^/      | /'; return 1; }; }

cp "$vt_kit/usage.txt" usage.txt

run --help
vt_check "--help exits 0 (status $status)" test "$status" -eq 0
vt_check "--help prints the usage text" same usage.txt out
vt_check "--help writes nothing on stderr" test ! -s err
vt_check "the console ends lines with CRLF" grep -q $'\r$' <(head -n 1 raw_out)

run -h
vt_check "-h prints the usage text too" same usage.txt out

run --version
vt_check "--version exits 0" test "$status" -eq 0
vt_check "--version prints name and version" same <(printf 'voltrace 1.0.0\n') out

run --theme
vt_check "bare --theme exits 0" test "$status" -eq 0
vt_check "bare --theme lists the themes" \
    grep -qx 'Available themes (--theme <name> or MOSSKIT_THEME=<name>):' out
vt_check "the list holds nord as a dark theme" \
    grep -qx '  nord                 Arctic north-bluish polar-night and frost palette. (dark)' out
vt_check "the list has twelve themes" test "$(grep -c '^  ' out)" -eq 12

run --geometry 199x150
vt_check "a bad geometry exits 2" test "$status" -eq 2
vt_check "a bad geometry prints the error and the usage text" \
    same <(printf "error: invalid --geometry '199x150' (want WxH, 200x150..7680x4320)\n%s\n" "$usage") err
vt_check "a bad geometry prints nothing on stdout" test ! -s out

run --theme bogus
vt_check "an unknown theme exits 2" test "$status" -eq 2
vt_check "an unknown theme names it on stderr" grep -qx "error: unknown theme 'bogus'" err

# Were the variable lost on the way into Wine, this run would end after its
# screenshot with status 0.
MOSSKIT_THEME=bogus run --screenshot never.png
vt_check "MOSSKIT_THEME reaches the program: unknown theme, status 2" test "$status" -eq 2
vt_check "MOSSKIT_THEME's bad name is reported" grep -qx "error: unknown theme 'bogus'" err
vt_check "no screenshot after the theme error" test ! -e never.png

run --logging
vt_check "a missing log path exits 2" test "$status" -eq 2
vt_check "a missing log path names the option" grep -qx 'error: --logging needs a file' err

vt_done
