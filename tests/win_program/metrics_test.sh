#!/usr/bin/env bash
# voltrace.exe with --headless and --metrics under Wine: two GPUs from the
# stand-in nvml.dll, no DISPLAY at all, scrapes from the Linux side (bash's
# /dev/tcp), and Ctrl+C (SIGINT, which Wine turns into the console's Ctrl+C)
# ending the run as Stop does.
source "$(dirname "$0")/lib.sh" "$@"

two_gpus() {
    vt_install "$vt_nvml" nvml.dll
    export NVML_STANDIN_COUNT=2 NVML_STANDIN_NAME="Tesla T4" NVML_STANDIN_POWER_MW=42500
    export NVML_STANDIN_NAME_1='RTX "Pro" C:\lab' NVML_STANDIN_POWER_MW_1=61250
}

# The port of the console's "voltrace: metrics on http://127.0.0.1:PORT/metrics".
metrics_port() { vt_out | sed -n 's|^voltrace: metrics on http://127\.0\.0\.1:\([0-9]*\)/metrics$|\1|p'; }

# scrape PORT [ACCEPT]: the whole response, the body in body.txt.
scrape() {
    local accept=${2:+"Accept: $2"$'\r\n'}
    exec 3<>"/dev/tcp/127.0.0.1/$1" || return 1
    printf 'GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:%s\r\n%s\r\n' "$1" "$accept" >&3
    timeout 20 cat <&3 >response.txt
    exec 3<&-
    tr -d '\r' <response.txt | sed '1,/^$/d' >body.txt
}

# Ends voltrace with Ctrl+C; a run that wrote its energy line has finished.
ctrl_c() {
    vt_interrupt
    vt_finished_run bash -c 'tr -d "\r" <"$1" | grep -q "^voltrace: energy "' _ "$vt_work/out"
}

vt_group_headless() {
two_gpus
DISPLAY= vt_start --headless --logging headless.csv
vt_check "NVML's device 0 is the primary" vt_wait_for "voltrace: source: NVML (Tesla T4)" 20
vt_check "its readings are on the console" vt_wait_readings 2 "s   42.5W |" 10
ctrl_c
vt_check "Ctrl+C ends the run" test "$vt_status" != timeout
vt_check "with the summary" bash -c 'tr -d "\r" <"$1" | grep -q "^voltrace: stopped after "' _ out
vt_check "and the energy line after it" bash -c 'tr -d "\r" <"$1" | sed -n "/^voltrace: stopped after /,\$p" | grep -q "^voltrace: energy "' _ out
vt_check "the log's last row is the shutdown row" bash -c '[[ "$(tr -d "\r" <"$1" | tail -n 1)" =~ ,voltrace,shutdown, ]]' _ headless.csv
vt_check "status 0" test "$vt_status" = 0
vt_check "nothing on stderr" test ! -s err
}

vt_group_scrape() {
two_gpus
DISPLAY= vt_start --headless --metrics 0
vt_check "it says where the metrics are" vt_wait_for "voltrace: metrics on http://127.0.0.1:" 20
vt_check "both GPUs are read" vt_wait_readings 2 "s   42.5W |" 10
port=$(metrics_port)
scrape "$port"
vt_check "a scrape from the Linux side is answered" grep -q $'^HTTP/1.1 200 OK\r$' response.txt
vt_check "in the text format" grep -q $'^Content-Type: text/plain; version=0.0.4; charset=utf-8\r$' response.txt
vt_check "with device 0's watts" grep -qxF 'voltrace_gpu_power_watts{gpu="NVML 0 Tesla T4",source="nvml"} 42.5' body.txt
vt_check "and device 1's, its name escaped" grep -qxF 'voltrace_gpu_power_watts{gpu="NVML 1 RTX \"Pro\" C:\\lab",source="nvml"} 61.25' body.txt
vt_check "promtool lints it clean" promtool check metrics <body.txt
scrape "$port" "application/openmetrics-text;version=1.0.0,text/plain;version=0.0.4;q=0.5"
vt_check "OpenMetrics when asked for" grep -q $'^Content-Type: application/openmetrics-text; version=1.0.0; charset=utf-8\r$' response.txt
vt_check "ending with # EOF" test "$(tail -n 1 body.txt)" = "# EOF"
# A second voltrace.exe on the same port cannot listen there.
first=$vt_pid
WINEPATH= DISPLAY= wine "$vt_exe" --headless --metrics "$port" >second.out 2>second.err
vt_check "a port in use ends another run with status 2" test $? = 2
vt_check "and the reason" grep -q "^error: cannot listen on 127.0.0.1:$port: ." second.err
vt_pid=$first
ctrl_c
vt_check "Ctrl+C ends the run with status 0" test "$vt_status" = 0
}

vt_group_window() {
two_gpus
vt_start --metrics 0
vt_check "with a window, it says where the metrics are" vt_wait_for "voltrace: metrics on http://127.0.0.1:" 20
vt_check "both GPUs are read" vt_wait_readings 2 "s   42.5W |" 10
scrape "$(metrics_port)"
vt_check "a scrape is answered" grep -qxF 'voltrace_gpu_power_watts{gpu="NVML 0 Tesla T4",source="nvml"} 42.5' body.txt
vt_check "the window is found" vt_locate
vt_check "the window closes" vt_close
vt_check "the program ends" vt_wait_exit 10
vt_check "with status 0" test "$vt_status" = 0
}

vt_groups
