#!/usr/bin/env bash
# voltrace.exe with AMD's and Intel's GPUs under Wine: the stand-in
# atiadlxx.dll and ControlLib.dll in the system folder, every vendor in its
# order; no source at all; and vendor code planted beside voltrace.exe and in
# the current folder, which is never loaded or run.
source "$(dirname "$0")/lib.sh" "$@"

vt_standins=$(dirname "$vt_nvml")  # the tests' stand-in DLLs, side by side
vt_adl=$vt_standins/atiadlxx.dll
vt_igcl=$vt_standins/ControlLib.dll
kNoGpu="voltrace: no GPU found (no NVML, ADL, IGCL, nvidia-smi or energy meter)"

# Keys go to the focused window: a click on the title line gives it the
# focus. The pointer leaves first: xdotool's --sync waits 15 s for a move
# to where the pointer already is.
focus() { vt_locate && xdotool mousemove 0 0 && vt_click_on title; }
press_g() { xdotool key g; }
log_of() { tr -d '\r' <"$1" 2>/dev/null; }
stop() {
    vt_check "the window closes" vt_close
    vt_check "the program ends" vt_wait_exit 5
    vt_check "with status 0" test "$vt_status" = 0
}

vt_group_amd() {
# Two GPUs: the first with two outputs, two adapters at one bus, device and
# function; the second without a board-power sensor.
vt_install "$vt_adl" atiadlxx.dll
export ADL_STANDIN_LOG="$(vt_winpath "$vt_work/adl.log")" ADL_STANDIN_COUNT=3 \
    ADL_STANDIN_NAME_0="AMD Radeon RX 7900 XTX" ADL_STANDIN_NAME_1="AMD Radeon RX 7900 XTX" \
    ADL_STANDIN_BUS_0=3 ADL_STANDIN_BUS_1=3 ADL_STANDIN_NAME_2="AMD Radeon RX 6600" ADL_STANDIN_BUS_2=9 \
    ADL_STANDIN_BOARD_W_0=312 ADL_STANDIN_ASIC_W_0=250 ADL_STANDIN_ASIC_W_2=95
vt_start
vt_check "ADL's first GPU is the primary" vt_wait_for "voltrace: source: ADL (AMD Radeon RX 7900 XTX)" 15
vt_check "its board power in whole watts" vt_wait_readings 2 "s  312.0W |" 5
vt_check "the window is found and focused" focus
press_g
vt_check "g makes the second GPU primary: two GPUs, not three" \
    vt_wait_for "voltrace: source: ADL (AMD Radeon RX 6600)" 5
vt_check "its ASIC power" vt_wait_for "   95.0W |" 5
stop
vt_check "each GPU is read through its first adapter" \
    test "$(log_of adl.log | grep '^ADL2_New_QueryPMLogData_Get' | sort -u | tr '\n' ,)" \
    = "ADL2_New_QueryPMLogData_Get 0,ADL2_New_QueryPMLogData_Get 2,"
vt_check "the context is destroyed at the end" test "$(log_of adl.log | tail -n 1)" = ADL2_Main_Control_Destroy
unset ADL_STANDIN_LOG ADL_STANDIN_COUNT ADL_STANDIN_NAME_0 ADL_STANDIN_NAME_1 ADL_STANDIN_BUS_0 \
    ADL_STANDIN_BUS_1 ADL_STANDIN_NAME_2 ADL_STANDIN_BUS_2 ADL_STANDIN_BOARD_W_0 ADL_STANDIN_ASIC_W_0 ADL_STANDIN_ASIC_W_2
rm -f "$vt_system32/atiadlxx.dll"
}

vt_group_intel() {
# The stand-in's counters advance by 20 W (card) and 15 W (GPU) per second of
# its own time stamp, one second per call.
vt_install "$vt_igcl" ControlLib.dll
export IGCL_STANDIN_LOG="$(vt_winpath "$vt_work/igcl.log")" IGCL_STANDIN_CARD=zero
vt_start
vt_check "IGCL's GPU is the source" vt_wait_for "voltrace: source: IGCL (GPU 0)" 15
# Refresh sets the counter's baseline: the first line is the second read's.
vt_check "a card counter stuck at 0 leaves the GPU counter's 15 W" vt_wait_for "      0s   15.0W |" 5
vt_check "and on" vt_wait_readings 2 "s   15.0W |" 5
stop
vt_check "the library is closed at the end" test "$(log_of igcl.log | tail -n 1)" = ctlClose
unset IGCL_STANDIN_LOG IGCL_STANDIN_CARD
rm -f "$vt_system32/ControlLib.dll"
}

vt_group_order() {
# NVML, ADL, IGCL (nvidia-smi only without NVML): the first answers primary,
# and g walks the others in that order.
vt_fake_smi 70.0
vt_install "$vt_nvml" nvml.dll
vt_install "$vt_adl" atiadlxx.dll
vt_install "$vt_igcl" ControlLib.dll
export ADL_STANDIN_BOARD_W_0=180
vt_start
vt_check "NVML is the primary" vt_wait_for "voltrace: source: NVML (NVIDIA Stand-in)" 15
vt_check "the window is found and focused" focus
press_g
vt_check "then ADL" vt_wait_for "voltrace: source: ADL (AMD Radeon Stand-in)" 5
press_g
vt_check "then IGCL" vt_wait_for "voltrace: source: IGCL (GPU 0)" 5
stop
vt_check "nvidia-smi is never run" test ! -e smi/runs.txt

# Without NVML's driver, nvidia-smi comes after the libraries.
export NVML_STANDIN_INIT=9
vt_start
vt_check "ADL is the primary" vt_wait_for "voltrace: source: ADL (AMD Radeon Stand-in)" 15
vt_check "the window is found and focused" focus
press_g
press_g
vt_check "nvidia-smi comes after IGCL" vt_wait_for "voltrace: source: nvidia-smi" 5
stop
unset ADL_STANDIN_BOARD_W_0 NVML_STANDIN_INIT
rm -f "$vt_system32/nvml.dll" "$vt_system32/atiadlxx.dll" "$vt_system32/ControlLib.dll" "$vt_system32/nvidia-smi.exe"
}

vt_group_none() {
# Nothing installed, and Wine has no energy meter device: Windows' own words.
vt_start
vt_check "no source gives the Windows line" vt_wait_for "$kNoGpu" 15
vt_check "and it is the only line" test "$(vt_out)" = "$kNoGpu"
stop
}

vt_group_planted() {
# The zip unpacked into Downloads, with a nvml.dll, a nvidia-smi.exe and the
# other vendors' DLLs planted beside voltrace.exe and in the current folder.
# NVML's driver is missing, so a loaded nvml.dll would not hide nvidia-smi.
local downloads=$vt_work/Downloads here=$vt_work/here
run_planted() {
    (cd "$here" && exec wine "$downloads/voltrace.exe" >"$vt_work/out" 2>"$vt_work/err") &
    vt_pid=$!
}
rm -rf smi nvml.log adl.log igcl.log
mkdir -p "$downloads" "$here" smi
cp "$vt_exe" "$downloads/voltrace.exe"
for dir in "$downloads" "$here"; do
    cp "$vt_nvml" "$dir/nvml.dll"
    cp "$vt_adl" "$dir/atiadlxx.dll"
    cp "$vt_igcl" "$dir/ControlLib.dll"
    cp "$vt_smi" "$dir/nvidia-smi.exe"
done
printf '50.0\n' >smi/watts.txt
export FAKE_SMI_DIR="$(vt_winpath "$vt_work/smi")" NVML_STANDIN_INIT=9 ADL_STANDIN_BOARD_W_0=180
export NVML_STANDIN_LOG="$(vt_winpath "$vt_work/nvml.log")"
export ADL_STANDIN_LOG="$(vt_winpath "$vt_work/adl.log")"
export IGCL_STANDIN_LOG="$(vt_winpath "$vt_work/igcl.log")"
run_planted
vt_check "the planted code gives no GPU" vt_wait_for "$kNoGpu" 15
stop
vt_check "nvml.dll was never loaded" test ! -e nvml.log
vt_check "atiadlxx.dll was never loaded" test ! -e adl.log
vt_check "ControlLib.dll was never loaded" test ! -e igcl.log
vt_check "nvidia-smi.exe was never run" test ! -e smi/runs.txt

# The same stand-ins in the system folder are taken, the planted ones still there.
vt_install "$vt_nvml" nvml.dll
vt_install "$vt_adl" atiadlxx.dll
vt_install "$vt_igcl" ControlLib.dll
vt_install "$vt_smi" nvidia-smi.exe
run_planted
vt_check "atiadlxx.dll from the system folder answers" vt_wait_for "voltrace: source: ADL (AMD Radeon Stand-in)" 15
# The other backends are asked beside ADL, and a slow one may answer after
# ADL's GPU is shown: the program runs until each has been asked.
vt_check "nvml.dll and ControlLib.dll from there are loaded" vt_wait_until 30 test -s nvml.log -a -s igcl.log
vt_check "nvidia-smi.exe from there is run" vt_wait_until 30 test -s smi/runs.txt
stop
unset NVML_STANDIN_INIT
run_planted
vt_check "with NVML's driver, nvml.dll from there answers" vt_wait_for "voltrace: source: NVML (NVIDIA Stand-in)" 15
stop
unset FAKE_SMI_DIR NVML_STANDIN_LOG ADL_STANDIN_LOG IGCL_STANDIN_LOG ADL_STANDIN_BOARD_W_0
rm -f "$vt_system32/nvml.dll" "$vt_system32/atiadlxx.dll" "$vt_system32/ControlLib.dll" "$vt_system32/nvidia-smi.exe"
}

vt_groups
