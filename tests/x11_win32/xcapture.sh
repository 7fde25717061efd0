#!/usr/bin/env bash
# xcapture.sh CMAKE_DIR WINE_TEMPLATE PROBE.exe: runs the probe under Wine, in
# a session of its own, and reads the flushed picture back from the X server
# that Wine draws on.
set -u
wine_dir=$1 template=$2 probe=$3
out=$(mktemp)
session=$(mktemp -d)
trap '"$wine_dir/wine-session.sh" stop "$session"; rm -rf "$session" "$out"' EXIT
"$wine_dir/wine-session.sh" start "$session" "$template" || exit 1
source "$wine_dir/wine-env.sh" "$session"
DISPLAY="$(cat "$session/display")" wine "$probe" >"$out" 2>&1 &
pid=$!
for _ in $(seq 100); do grep -q '^ready' "$out" && break; sleep 0.1; done
read -r _ ox oy < <(grep "^ready" "$out" | tr -d "\r") # the probe writes CRLF
[ -n "${ox:-}" ] || { echo "probe did not start"; cat "$out"; kill "$pid" 2>/dev/null; exit 1; }
export DISPLAY="$(cat "$session/display")"
status=0
check() { # client x, client y, expected colour as #RRGGBB
    local got
    # The probe's last requests may still be on their way to the X server:
    # read again until the colour is there, for up to 5 s.
    for _ in $(seq 50); do
        got=$(import -window root -depth 8 -crop "1x1+$((ox + $1))+$((oy + $2))" txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n1)
        [ "$got" = "$3" ] && break
        sleep 0.1
    done
    if [ "$got" = "$3" ]; then echo "ok    ($1,$2) $got"; else echo "FAIL  ($1,$2) got '$got' want $3"; status=1; fi
}
check 0 0 '#C03010'
check 99 149 '#C03010'
check 100 0 '#2080C0'
check 150 75 '#2080C0'
check 195 145 '#10C030'
check 199 149 '#10C030'
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit $status
