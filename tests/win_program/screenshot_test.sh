#!/usr/bin/env bash
# voltrace.exe --screenshot under Wine: the PNG of the finished nord window,
# checked by pixels, with the CSV log written beside it (new directories, UTC
# timestamps, the shutdown row); the failure statuses of both files.
source "$(dirname "$0")/lib.sh" "$@"

header=timestamp,app,event,max_temp_millic,battery_percent,gpu_watts,all_gpus_watts,gpu_energy_wh

vt_group_png_and_log() {
# A zone far from UTC: a timestamp in local time would be hours off.
start_utc=$(date -u +%s)
TZ=Asia/Kolkata wine "$vt_exe" --theme nord --screenshot out/sub/shot.png \
    --logging logs/run/v.csv --interval 0.5 >stdout.txt 2>stderr.txt
status=$?
end_utc=$(date -u +%s)
tr -d "\r" <stderr.txt >err.txt

vt_check "the screenshot run exits 0" test "$status" -eq 0 || sed 's/^/      | /' err.txt
vt_check "it reports the file on stderr" grep -qx 'screenshot written to out/sub/shot.png' err.txt
vt_check "the missing directories were made for the PNG" test -f out/sub/shot.png
vt_check "the PNG decodes as 960x680 RGB" \
    test "$(identify -format '%w %h %[channels]' out/sub/shot.png 2>/dev/null)" = "960 680 srgb"
convert out/sub/shot.png -depth 8 txt:shot.txt 2>/dev/null

# Text is counted in exact foreground pixels: the Wine session pins the faces
# (DejaVu, see cmake/wine-env.sh), so the counts hold on every machine.
# Nord: background 2E3440, foreground ECEFF4, surface 3B4252, muted D8DEE9.
vt_check "theme background at the corners" \
    test "$(vt_pixel 5 5 shot.txt) $(vt_pixel 955 675 shot.txt)" = "2E3440 2E3440"
vt_check "title text in the foreground colour" test "$(vt_count ECEFF4 $(vt_place title) shot.txt)" -gt 100
vt_check "status text in the foreground colour" test "$(vt_count ECEFF4 $(vt_place status) shot.txt)" -gt 100
vt_check "graph card: neither background nor white inside" \
    bash -c '[ -n "$1" ] && [ "$1" != 2E3440 ] && [ "$1" != FFFFFF ]' _ "$(vt_pixel 500 180 shot.txt)"
vt_check "graph card: a gradient, lighter at the top" \
    test "$(vt_pixel 500 100 shot.txt)" \> "$(vt_pixel 500 260 shot.txt)"
vt_check "plot frame in the muted colour" test "$(vt_count D8DEE9 76 80 1 180 shot.txt)" -gt 150
vt_check "the watts legend in (200,120,30), above the plot at its right end" test "$(vt_count C8781E 760 72 180 20 shot.txt)" -gt 10
vt_check "list filled with the surface colour" test "$(vt_count 3B4252 30 340 900 180 shot.txt)" -gt 150000
vt_check "list headers carry text" test "$(vt_count ECEFF4 20 300 920 20 shot.txt)" -gt 100
vt_check "Refresh button text" test "$(vt_count ECEFF4 $(vt_place refresh) shot.txt)" -gt 30
vt_check "Stop button text" test "$(vt_count ECEFF4 $(vt_place stop) shot.txt)" -gt 10
vt_check "Show example data button text" test "$(vt_count ECEFF4 $(vt_place mock) shot.txt)" -gt 60
vt_check "buttons are not background inside" bash -c '[ -n "$1" ] && [ "$1" != 2E3440 ]' _ "$(vt_pixel 30 570 shot.txt)"
vt_check "summary line shows the no-GPU hint" test "$(vt_count ECEFF4 $(vt_place summary) shot.txt)" -gt 100
vt_check "no white pixel anywhere" test "$(vt_count FFFFFF 0 0 960 680 shot.txt)" -eq 0

tr -d '\r' <logs/run/v.csv >log.txt
vt_check "the log's directories were made" test -f logs/run/v.csv
vt_check "log header" test "$(head -n 1 log.txt)" = "$header"
# No GPU here and no thermal zone or battery on Windows: every value is empty.
samples=$(grep -c ',voltrace,sample,,,,,$' log.txt)
vt_check "a sample row about every 0.5 s before the capture ($samples)" test "$samples" -ge 3 -a "$samples" -le 5
vt_check "the shutdown row comes last" bash -c '[[ "$(tail -n 1 "$1")" =~ ,voltrace,shutdown,,,,,$ ]]' _ log.txt
# Rows half a second apart carry milliseconds.
vt_check "every row is header or a well-formed row" test "$(grep -cvE '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z,voltrace,(sample|shutdown),,,,,$' log.txt)" -eq 1
in_utc() { # every timestamp lies within the run, in UTC
    local t s
    while IFS=, read -r t _; do
        [ "$t" = timestamp ] && continue
        s=$(date -u -d "$t" +%s) || return 1
        [ "$s" -ge $((start_utc - 1)) ] && [ "$s" -le $((end_utc + 1)) ] || { echo "      $t is outside the run"; return 1; }
    done <log.txt
}
vt_check "timestamps are UTC" in_utc

}

vt_group_appending() {
# Appending to a log of the same columns: no second header; a different header is refused.
mkdir -p logs/run
printf '%s\n2024-05-01T10:00:00Z,voltrace,shutdown,,,,,\n' "$header" >logs/run/v.csv
wine "$vt_exe" --screenshot again.png --quiet --logging logs/run/v.csv >stdout.txt 2>stderr.txt
status=$?
vt_check "--quiet screenshot exits 0 without a message" test "$status" -eq 0 -a ! -s stderr.txt
vt_check "the log kept one header" test "$(tr -d '\r' <logs/run/v.csv | grep -c '^timestamp,')" -eq 1
vt_check "and its rows, with the new ones after them" \
    test "$(tr -d '\r' <logs/run/v.csv | sed -n 2p)" = "2024-05-01T10:00:00Z,voltrace,shutdown,,,,,"
vt_check "down to the new run's shutdown row" \
    bash -c '[ "$(wc -l <"$1")" -ge 3 ] && [[ "$(tr -d "\r" <"$1" | tail -n 1)" =~ ,voltrace,shutdown,,,,,$ ]]' _ logs/run/v.csv
# The two-column log of earlier versions is refused, and left alone.
printf 'timestamp,app,event,max_temp_millic,battery_percent\n' >old.csv
wine "$vt_exe" --logging old.csv >stdout.txt 2>stderr.txt
status=$?
vt_check "an older log's header is refused with status 2 ($status)" test "$status" -eq 2
vt_check "and the older log is untouched" test "$(tr -d '\r' <old.csv)" = "timestamp,app,event,max_temp_millic,battery_percent"
printf 'timestamp,app,event\n' >other.csv
wine "$vt_exe" --logging other.csv >stdout.txt 2>stderr.txt
status=$?
vt_check "a log with another header ends with status 2" test "$status" -eq 2
vt_check "the refusal names both headers" grep -qF "error: logging file other.csv exists with different header 'timestamp,app,event', expected '$header'; refusing to append/truncate" <(tr -d "\r" <stderr.txt)
vt_check "the refused log is untouched" test "$(cat other.csv)" = "timestamp,app,event"

}

vt_group_closed_pipe() {
# voltrace.exe --logging pipe.csv | head -2: the closed pipe ends the run as
# a signal does, with the shutdown row and status 0.
vt_fake_smi 42.0
timeout 20 wine "$vt_exe" --logging pipe.csv --interval 30 \
    2>stderr.txt | head -n 2 >head.txt
status=${PIPESTATUS[0]}
vt_check "a closed stdout ends the run with status 0 ($status)" test "$status" -eq 0
vt_check "after the lines the reader took" test "$(wc -l <head.txt)" -eq 2
vt_check "and the log ends with the shutdown row" bash -c '[[ "$(tr -d "\r" <"$1" | tail -n 1)" =~ ,voltrace,shutdown,,,,,$ ]]' _ pipe.csv
rm -rf "$vt_work/smi" "$vt_system32/nvidia-smi.exe"

}

vt_group_window_sizes() {
# Window sizes: --geometry, and --fullscreen (which wins over it). The Xvfb
# of the Wine session is 1280x1024; Windows caps a captioned window's height,
# so only the width reaches the full screen size less 2.
wine "$vt_exe" --geometry 800x600 --quiet --screenshot geometry.png >stdout.txt 2>stderr.txt
vt_check "--geometry 800x600 gives an 800x600 window" \
    test "$(identify -format '%w %h' geometry.png 2>/dev/null)" = "800 600"
# The new file replaces the old one through a temporary file beside it.
wine "$vt_exe" --geometry 700x500 --quiet --screenshot geometry.png >stdout.txt 2>stderr.txt
vt_check "a second capture replaces the first" \
    test "$(identify -format '%w %h' geometry.png 2>/dev/null)" = "700 500"
vt_check "no temporary file is left beside it" test -z "$(ls ./*.tmp 2>/dev/null)"
wine "$vt_exe" --fullscreen --geometry 800x600 --quiet --screenshot full.png >stdout.txt 2>stderr.txt
read -r full_w full_h < <(identify -format '%w %h' full.png 2>/dev/null)
vt_check "--fullscreen is the screen's width less 2 (${full_w:-none})" test "${full_w:-0}" -eq 1278
vt_check "and as tall as Windows allows, at most the screen's less 2 (${full_h:-none})" \
    test "${full_h:-0}" -gt 900 -a "${full_h:-0}" -le 1022

}

vt_group_backslashes() {
# Windows paths as a user types them: the folders are made for "\" as for "/".
wine "$vt_exe" --quiet --screenshot 'shots\day 1\a.png' --logging 'logs\sub\v.csv' >stdout.txt 2>stderr.txt
status=$?
vt_check "a screenshot and log under new backslash folders exit 0 ($status)" test "$status" -eq 0 ||
    tr -d "\r" <stderr.txt | sed 's/^/      | /'
vt_check "the PNG is in shots/day 1" test "$(identify -format '%w %h' 'shots/day 1/a.png' 2>/dev/null)" = "960 680"
vt_check "the log is in logs/sub" test "$(tr -d '\r' <logs/sub/v.csv | head -n 1)" = "$header"
}

vt_group_unwritable() {
# A directory where the PNG should go: the capture fails with status 1.
mkdir -p taken.png
wine "$vt_exe" --screenshot taken.png >stdout.txt 2>stderr.txt
status=$?
vt_check "an unwritable screenshot ends with status 1" test "$status" -eq 1
vt_check "and says why" grep -qx 'error: cannot write screenshot taken.png: not a regular file (directory)' \
    <(tr -d "\r" <stderr.txt)
}

vt_groups
