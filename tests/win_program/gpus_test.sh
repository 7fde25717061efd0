#!/usr/bin/env bash
# voltrace.exe with several GPUs under Wine: the stand-in nvml.dll with two
# devices, and nvidia-smi.exe printing two lines; one graph line each, and
# the key g making the next GPU primary.
source "$(dirname "$0")/lib.sh" "$@"

graph_lines() { # pixels of the primary's orange and of the second GPU's blue in the graph
    test "$(vt_count C8781E $(vt_place graph))" -gt 100 && test "$(vt_count 2878DC $(vt_place graph))" -gt 100
}
# Keys go to the focused window: a click on the title line gives it the focus.
press_g() { vt_click_on title && xdotool key g; }

vt_group_nvml() {
vt_fake_smi 99.0
vt_install "$vt_nvml" nvml.dll
export NVML_STANDIN_COUNT=2 NVML_STANDIN_NAME="NVIDIA GeForce RTX 4090" NVML_STANDIN_POWER_MW=287450
export NVML_STANDIN_NAME_1="NVIDIA RTX A2000" NVML_STANDIN_POWER_MW_1=51000
vt_start --period 0.2
vt_check "NVML's device 0 is the primary" vt_wait_for "voltrace: source: NVML (NVIDIA GeForce RTX 4090)" 15
vt_check "its readings are on the console" vt_wait_for "    0.0s  287.4W |" 5
vt_check "the window is found" vt_locate
vt_check "both devices have a line in the graph" vt_capture_until graph_lines
press_g
vt_check "g makes device 1 primary" vt_wait_for "voltrace: source: NVML (NVIDIA RTX A2000)" 5
vt_check "and the console follows its readings" vt_wait_for "   51.0W |" 5
vt_check "nvidia-smi is never run" test ! -e smi/runs.txt
vt_check "the window closes" vt_close
vt_check "the program ends" vt_wait_exit 5
vt_check "with status 0" test "$vt_status" = 0
rm "$vt_system32/nvml.dll"
unset NVML_STANDIN_COUNT NVML_STANDIN_NAME NVML_STANDIN_POWER_MW NVML_STANDIN_NAME_1 NVML_STANDIN_POWER_MW_1

}

vt_group_nvidia_smi() {
# Without NVML, one nvidia-smi.exe run answers both GPUs, a line each.
vt_fake_smi $'50.0\n30.5'
# At one reading a second: a run of nvidia-smi.exe under Wine on a busy
# machine takes longer than a short period, every other tick then has no
# reading, and a graph of lone readings between gaps has no lines to find.
vt_start --period 1 --logging gpus.csv --interval 60
vt_check "nvidia-smi's first line is the primary" vt_wait_for "voltrace: source: nvidia-smi" 15
primary_readings() { # until $1 readings of the primary, whatever their seconds, for up to 10 s
    for _ in $(seq 100); do [ "$(vt_out | grep -c '   50.0W |')" -ge "$1" ] && return 0; sleep 0.1; done
    return 1
}
vt_check "read period after period" primary_readings 3
runs=$(wc -l <smi/runs.txt)
lines=$(vt_out | grep -c '   50.0W |')
# One run for the probe and one per tick; a tick may be underway.
vt_check "one run per tick for both GPUs ($runs runs, $lines readings)" test "$runs" -le $((lines + 2))
vt_check "the window is found" vt_locate
vt_check "both GPUs have a line in the graph" vt_capture_until graph_lines
press_g
vt_check "g makes the second line's GPU primary" vt_wait_for "voltrace: source: nvidia-smi (GPU 1)" 5
vt_check "and the console follows its readings" vt_wait_for "   30.5W |" 5
vt_check "the window closes" vt_close
vt_check "the program ends" vt_wait_exit 5
vt_finished_run bash -c '[[ "$(tr -d "\r" <"$1" | tail -n 1)" =~ ,voltrace,shutdown, ]]' _ gpus.csv
vt_check "with status 0" test "$vt_status" = 0
}

vt_groups
