#!/usr/bin/env bash
# The live voltrace.exe window under Wine, with a fake nvidia-smi in the
# system folder: the source and reading lines, readings on the clock while
# the pointer moves, the buttons clicked with xdotool and their effect in the
# window's pixels, lost source, SIGINT and closing.
source "$(dirname "$0")/lib.sh" "$@"

bar() { printf "%${1}s" '' | tr ' ' '#'; printf "%$((40 - $1))s" '' | tr ' ' '-'; }
readings() { vt_out | grep -c 'W |'; }
wait_readings() { # until at least $1 reading lines, for up to $2 seconds
    for _ in $(seq $(( $2 * 20 ))); do [ "$(readings)" -ge "$1" ] && return 0; sleep 0.05; done
    return 1
}
# Until $1 more reading lines than now, whatever seconds they carry (a tick
# that a slow nvidia-smi run left out changes nothing), for up to 10 s.
next_readings() { wait_readings $(( $(readings) + $1 )) 10; }
now() { date +%s.%N; }
seconds_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
between() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }
kWattsLine=C8781E  # the "watts" series, (200,120,30)
# The program's own clock: with --logging live.csv --interval 0.2 its
# service thread writes five rows a second. Waits (up to 30 s) until it has
# run $1 more seconds, so that an absence is checked over the program's time,
# not over ours, which a busy machine would cut short.
log_rows() { [ -f "$vt_work/live.csv" ] && wc -l <"$vt_work/live.csv" || echo 0; }
program_runs_for() {
    local want=$(( $(log_rows) + $1 * 5 ))
    for _ in $(seq 300); do [ "$(log_rows)" -ge "$want" ] && return 0; sleep 0.1; done
    return 1
}

vt_group_readings() {
vt_fake_smi 50.0
vt_start --period 0.2
vt_check "nvidia-smi is found in the system folder" vt_wait_for "voltrace: source: nvidia-smi" 15
vt_check "the first reading follows at once" vt_wait_for "    0.0s   50.0W |$(bar 40)|" 5
vt_check "the source line comes first" test "$(vt_out | head -n 1)" = "voltrace: source: nvidia-smi"
vt_check "the window is on the screen" vt_locate
vt_check "its client area is 960x680" test "${vt_cw:-0}x${vt_ch:-0}" = 960x680

next_readings 1
vt_capture
vt_check "a steady 50 W draws a flat line" \
    between "$(vt_rows_with $kWattsLine 120 100 800 160)" 1 3  # below the legend entry over the plot

# Pointer motion over the graph holds no reading back: readings keep coming
# while it moves.
before=$(readings)
i=0
while [ "$(readings)" -lt $((before + 3)) ] && [ "$i" -lt 400 ]; do
    vt_move $((200 + i % 400)) $((150 + i % 2 * 50))
    i=$((i + 1))
    sleep 0.05
done
vt_check "readings go on while the pointer moves ($(( $(readings) - before )) in $i moves)" \
    test "$(readings)" -ge $((before + 3))

# New values come through the pipe as they are.
printf '25.0\n' >smi/watts.txt
vt_check "a 25 W reading against the 50 W scale" vt_wait_for "   25.0W |$(bar 20)|" 5
vt_check "nvidia-smi's stderr stays out of the console" test ! -s err

vt_close
vt_wait_exit 5
}

vt_group_buttons_and_keys() {
vt_fake_smi 50.0
vt_start --logging "$(vt_winpath "$vt_work/live.csv")" --interval 0.2 --period 0.2
vt_check "the program starts" vt_wait_for "    0.0s   50.0W |" 15
vt_check "the window is on the screen" vt_locate
vt_click_on mock  # Show example data
vt_check "the example trace is announced" vt_wait_for "voltrace (mock trace, W)" 5
vt_check "its twelfth value is printed" vt_wait_for "     11s   86.1W |" 5
many_rows() { test "$(vt_rows_with $kWattsLine 120 80 800 180)" -gt 40; }
vt_check "the example trace draws a line over many rows" vt_capture_until many_rows
stopped=$(readings)
vt_check "the program runs on for five periods" program_runs_for 1
vt_check "no live reading while the example is shown" test "$(readings)" -eq "$stopped"

# Keys reach the focused graph through Wine's keyboard: "+" zooms, "r" resets.
# The click is taken once the graph shows its focus ring.
vt_capture
graph=$(vt_area $(vt_place graph))
graph_is() { test "$(vt_area $(vt_place graph))" "$1" "$graph"; }
vt_click_on graph
vt_check "the clicked graph shows its focus" vt_capture_until graph_is !=
vt_capture
graph=$(vt_area $(vt_place graph))
xdotool key plus
vt_check "+ on the focused graph zooms in" vt_capture_until graph_is !=
xdotool key r
vt_check "r shows the whole trace again" vt_capture_until graph_is =

# Count the lines before the click: the answer may come before a count after it.
printf '25.0\n' >smi/watts.txt
shown=$(vt_out | wc -l)
vt_click_on refresh
vt_check "Refresh finds nvidia-smi again" \
    bash -c 'for _ in $(seq 50); do tr -d "\r" <"$1" | tail -n +$(($2 + 1)) | grep -q "^voltrace: source: nvidia-smi$" && exit 0; sleep 0.1; done; exit 1' _ "$vt_work/out" "$shown"
vt_wait_for "s   25.0W |" 5

# nvidia-smi failing, with no power file to fall back on, stops sampling.
rm smi/watts.txt
vt_check "a failing nvidia-smi loses the source" vt_wait_for "voltrace: lost GPU power source" 5
lost=$(vt_out | wc -l)
vt_check "the program runs on for five periods" program_runs_for 1
vt_check "nothing follows the lost source" test "$(vt_out | wc -l)" -eq "$lost"

vt_check "the close box's message is accepted" vt_close
vt_check "closing exits" vt_wait_exit 5
vt_check "with status 0" test "$vt_status" = 0
vt_check "and nothing on stderr" test ! -s err
}

vt_group_period() {
# --period 0.1: ten readings a second, their seconds with a decimal. From the
# stand-in NVML, which answers in the process: a Windows process started for
# every reading takes Wine longer than a tenth on a busy machine.
vt_fake_smi 50.0
vt_install "$vt_nvml" nvml.dll
export NVML_STANDIN_POWER_MW=50000
vt_start --period 0.1
vt_check "the first reading at 0.0 s" vt_wait_for "    0.0s   50.0W |$(bar 40)|" 15
vt_check "thirty more follow" wait_readings 31 20
seconds=$(vt_out | grep 'W |' | awk '{ print $1 + 0 }')
steps=$(awk 'NR > 1 { print $1 - last } { last = $1 }' <<<"$seconds" | sort -n)
median=$(awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }' <<<"$steps")
vt_check "a tenth of a second apart (median step $median s)" between "$median" 0.09 0.11
vt_check "the usage names --period" bash -c 'wine "$1" --help | tr -d "\r" | grep -q "^  --period SECONDS "' _ "$vt_exe"
vt_close
vt_wait_exit 5
unset NVML_STANDIN_POWER_MW
rm -f "$vt_system32/nvml.dll"
}

vt_group_sigint() {
# Ctrl+C (SIGINT, which Wine turns into the console's Ctrl+C) writes the
# log's last row and ends with status 0.
vt_fake_smi 50.0
vt_start --logging sigint.csv --interval 60
vt_wait_for "voltrace: source: nvidia-smi" 15
vt_wait_for "      0s   50.0W" 5
vt_interrupt
vt_check "SIGINT ends the program" test "$vt_status" != timeout
vt_check "after the log's shutdown row" bash -c '[[ "$(tr -d "\r" <"$1" | tail -n 1)" =~ ,voltrace,shutdown,,,,,$ ]]' _ sigint.csv
vt_finished_run bash -c '[[ "$(tr -d "\r" <"$1" | tail -n 1)" =~ ,voltrace,shutdown,,,,,$ ]]' _ sigint.csv
vt_check "with status 0" test "$vt_status" = 0
vt_check "Stop's summary on the console" bash -c 'tr -d "\r" <"$1" | grep -q "^voltrace: stopped after "' _ "$vt_work/out"

# Without a log, SIGINT ends the run as Stop does all the same.
vt_start --period 0.2
vt_wait_for "voltrace: source: nvidia-smi" 15
vt_wait_for "    0.2s   50.0W" 5
vt_interrupt
vt_finished_run bash -c 'tr -d "\r" <"$1" | grep -q "^voltrace: energy "' _ "$vt_work/out"
vt_check "SIGINT without --logging ends the program with status 0" test "$vt_status" = 0
vt_check "after Stop's summary and energy line" bash -c 'tr -d "\r" <"$1" | grep -A1 "^voltrace: stopped after " | grep -q "^voltrace: energy "' _ "$vt_work/out"
}

vt_groups
