#!/usr/bin/env bash
# voltrace.exe's NVIDIA sources under Wine: the stand-in nvml.dll taken from
# the system folder, else NVIDIA's own, and preferred over nvidia-smi; a hung
# nvidia-smi.exe that neither holds the window nor outlives its 3 s deadline;
# a helper that nvidia-smi.exe leaves holding the pipe ended with it; and a
# hung NVML (a slow initialisation, a power call that never returns) that
# holds neither the window nor its close.
source "$(dirname "$0")/lib.sh" "$@"
vt_place status >/dev/null  # asked of the probe now, not while a reading hangs

now() { date +%s.%N; }
seconds_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
between() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }
no_smi_left() { # allows the killed child a moment to go
    for _ in $(seq 20); do vt_smi_running || return 0; sleep 0.1; done
    return 1
}
# The status label's text pixels, (20,20,20), read from the screen at once:
# only the label's strip, which is quick enough to take while a probe runs.
status_text() {
    local x y w h
    read -r x y w h <<<"$(vt_place status)"
    import -window root -depth 8 -crop "${w}x${h}+$((vt_ox + x))+$((vt_oy + y))" txt:"$vt_work/status.txt" 2>/dev/null
    vt_count 141414 0 0 "$w" "$h" "$vt_work/status.txt"
}

vt_group_nvml() {
# NVML first: nvml.dll from the system folder, else from NVIDIA's NVSMI folder
# under Program Files, where older drivers keep it.
export NVML_STANDIN_NAME="NVIDIA GeForce RTX 4090" NVML_STANDIN_POWER_MW=287450
export NVML_STANDIN_LOG="$(vt_winpath "$vt_work/nvml.log")"
for folder in "$vt_system32" "$vt_nvsmi"; do
    echo "  nvml.dll in ${folder#"$WINEPREFIX"/}"
    vt_fake_smi 50.0
    vt_install "$vt_nvml" nvml.dll "$folder"
    rm -f nvml.log
    vt_start
    vt_check "NVML is found" vt_wait_for "voltrace: source: NVML (NVIDIA GeForce RTX 4090)" 15
    vt_check "its reading is milliwatts / 1000" vt_wait_for "      0s  287.4W |" 5
    vt_check "and the next one" vt_wait_readings 2 "s  287.4W |" 5
    vt_check "nvidia-smi is never run" test ! -e smi/runs.txt
    vt_check "the window closes" vt_close
    vt_wait_exit 5
    nvml_shut_down() { test "$(tail -n 1 nvml.log | tr -d '\r')" = nvmlShutdown; }
    vt_finished_run nvml_shut_down
    vt_check "with status 0" test "$vt_status" = 0
    vt_check "NVML is shut down at the end" nvml_shut_down
    rm -f "$folder/nvml.dll"
done
unset NVML_STANDIN_NAME NVML_STANDIN_POWER_MW NVML_STANDIN_LOG

# nvidia-smi.exe from NVIDIA's folder when the system folder has none.
vt_fake_smi 61.0
rm -f "$vt_system32/nvidia-smi.exe"
vt_install "$vt_smi" nvidia-smi.exe "$vt_nvsmi"
vt_start
vt_check "nvidia-smi.exe is found in NVSMI" vt_wait_for "      0s   61.0W |" 15
vt_check "the window closes" vt_close
vt_wait_exit 5
rm -f "$vt_nvsmi/nvidia-smi.exe"
}

vt_group_helper() {
# nvidia-smi.exe starts a helper that inherits its output and outlives it:
# the reading is taken, and the helper ends with the child's job.
vt_fake_smi 44.0
touch smi/helper
vt_start
vt_check "the reading comes in" vt_wait_for "      0s   44.0W |" 15
vt_check "the helper had been started" test -s smi/helpers.txt
vt_check "and is not left running" no_smi_left
vt_check "the next reading comes in too" vt_wait_readings 2 "s   44.0W |" 5
vt_check "the window closes" vt_close
vt_check "the program ends" vt_wait_exit 5
vt_check "with no helper left" no_smi_left
}

vt_group_hung_nvml() {
# nvmlInit that does not return (its gate is never opened): the window is
# drawn meanwhile (looking for GPUs) and the close ends the program. The
# waits below are only safety nets: the initialisation never ends.
vt_fake_smi 50.0
rm smi/watts.txt  # no nvidia-smi to fall back on
vt_install "$vt_nvml" nvml.dll
export NVML_STANDIN_INIT_GATE=nvml-init-gate
vt_start
located() { for _ in 1 2 3; do vt_locate && return 0; done; return 1; }
vt_check "the window appears during the initialisation" located
shown=0
for _ in $(seq 300); do shown=$(status_text); [ "$shown" -gt 20 ] && break; sleep 0.1; done
vt_check "it shows its status line meanwhile ($shown pixels)" test "$shown" -gt 20
vt_close
vt_check "the close ends the program with the initialisation still waiting" vt_wait_exit 30
vt_check "with status 0" test "$vt_status" = 0
unset NVML_STANDIN_INIT_GATE

# A power call that never returns: the GPU is lost after its 3 s, the
# window stays drawn, and the close still ends the program at once.
export NVML_STANDIN_POWER_HANG_AFTER=3 NVML_STANDIN_NAME="NVIDIA GeForce RTX 4090"
vt_start --period 0.2
vt_check "NVML answers at first" vt_wait_for "voltrace: source: NVML (NVIDIA GeForce RTX 4090)" 15
vt_check "the hung call loses the GPU" vt_wait_for "voltrace: lost GPU power source" 15
vt_check "the window is still there" vt_locate
shown=$(status_text)
vt_check "and drawn ($shown pixels)" test "$shown" -gt 20
vt_close
vt_check "the close ends the program with the call still hung" vt_wait_exit 5
vt_check "with status 0" test "$vt_status" = 0
unset NVML_STANDIN_POWER_HANG_AFTER NVML_STANDIN_NAME
rm -f "$vt_system32/nvml.dll"
}

vt_group_hung_probe() {
# nvidia-smi.exe hangs at the probe: the window is drawn meanwhile and the
# close ends the program at once, its child with it.
vt_fake_smi 50.0
printf '30\n' >smi/sleep.txt
vt_start
vt_check "the window appears during the probe" vt_locate
shown=0
for _ in $(seq 10); do shown=$(status_text); [ "$shown" -gt 20 ] && break; sleep 0.1; done
probing=$(test -s out && echo no || echo yes)
# Discovery probes nvidia-smi once NVML (missing here) has had its turn.
started() { for _ in $(seq 100); do test -s smi/runs.txt && return 0; sleep 0.1; done; return 1; }
vt_check "nvidia-smi.exe was started" started
closed=$(now)
vt_close
vt_check "the close ends the program" vt_wait_exit 3
took=$(seconds_between "$closed" "$(now)")
vt_check "the probe was still running then (3 s deadline)" test "$probing" = yes
vt_check "the window showed its status line meanwhile ($shown pixels)" test "$shown" -gt 20
vt_check "it ended at once ($took s)" between "$took" 0 2.0
vt_check "with status 0" test "$vt_status" = 0
vt_check "and no nvidia-smi.exe is left" no_smi_left

}

vt_group_screenshot_during_probe() {
# A screenshot run ends the program from its service thread while the probe
# still runs: the child goes with it.
vt_fake_smi 50.0
printf '30\n' >smi/sleep.txt
vt_start --screenshot shot.png
vt_check "a screenshot run during a hung probe ends" vt_wait_exit 15
vt_check "with status 0" test "$vt_status" = 0
vt_check "nvidia-smi.exe had been started" test -s smi/runs.txt
vt_check "and is not left behind" no_smi_left

}

vt_group_hung_reading() {
# nvidia-smi.exe hangs while sampling: killed after 3 s, the source is lost.
vt_fake_smi 50.0
vt_start
vt_check "nvidia-smi answers the probe" vt_wait_for "      0s   50.0W |" 15
printf '30\n' >smi/sleep.txt
hung=$(now)
vt_check "a hung reading loses the source" vt_wait_for "voltrace: lost GPU power source" 12
took=$(seconds_between "$hung" "$(now)")
vt_check "after the 3 s deadline ($took s)" between "$took" 2.9 60
vt_check "the hung nvidia-smi.exe was killed" no_smi_left
vt_check "the window still closes" vt_close
vt_check "and the program ends" vt_wait_exit 5
vt_check "with status 0" test "$vt_status" = 0
}

vt_groups
