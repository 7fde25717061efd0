#!/usr/bin/env bash
# voltrace.exe's power sources under Wine: the stand-in nvml.dll found on the
# DLL search path and preferred over nvidia-smi, a hung nvidia-smi.exe that
# neither holds the window nor outlives its 3 s deadline, and a hung NVML (a
# slow initialisation, a power call that never returns) that holds neither
# the window nor its close.
source "$(dirname "$0")/lib.sh" "$@"

now() { date +%s.%N; }
seconds_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
between() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }
# Wine shows a process's Unix path to ps; other sessions may run their own
# stand-ins, so only this one's counts. The bracket keeps pgrep's own command
# line from matching.
smi_running() { pgrep -f "$vt_work/smi/[n]vidia-smi\.exe" >/dev/null; }
no_smi_left() { # allows the killed child a moment to go
    for _ in $(seq 20); do smi_running || return 0; sleep 0.1; done
    return 1
}
# The status label's text pixels, (20,20,20), read from the screen at once:
# only the label's strip, which is quick enough to take while a probe runs.
status_text() {
    import -window root -depth 8 -crop "920x26+$((vt_ox + 20))+$((vt_oy + 40))" txt:"$vt_work/status.txt" 2>/dev/null
    vt_count 141414 0 0 920 26 "$vt_work/status.txt"
}

vt_group_nvml() {
# NVML first: the DLL beside the fake nvidia-smi is on the search path (PATH).
vt_fake_smi 50.0
cp "$vt_nvml" smi/nvml.dll
export NVML_STANDIN_NAME="NVIDIA GeForce RTX 4090" NVML_STANDIN_POWER_MW=287450
export NVML_STANDIN_LOG="$(winepath -w "$vt_work/nvml.log" 2>/dev/null)"
vt_start
vt_check "NVML is found on the search path" vt_wait_for "voltrace: source: NVML (NVIDIA GeForce RTX 4090)" 15
vt_check "its reading is milliwatts / 1000" vt_wait_for "      0s  287.4W |" 5
vt_check "and the next one a second later" vt_wait_for "      1s  287.4W |" 5
vt_check "nvidia-smi is never run" test ! -e smi/runs.txt
vt_check "the window closes" vt_close
vt_wait_exit 5
vt_check "with status 0" test "$vt_status" = 0
vt_check "NVML is shut down at the end" test "$(tail -n 1 nvml.log | tr -d '\r')" = nvmlShutdown
unset NVML_STANDIN_NAME NVML_STANDIN_POWER_MW NVML_STANDIN_LOG
}

vt_group_hung_nvml() {
# nvmlInit taking ten seconds: the window is drawn meanwhile (looking for
# GPUs) and the close ends the program at once.
vt_fake_smi 50.0
rm smi/watts.txt  # no nvidia-smi to fall back on
cp "$vt_nvml" smi/nvml.dll
export NVML_STANDIN_INIT_DELAY_MS=10000
vt_start
vt_check "the window appears during the slow initialisation" vt_locate
shown=0
for _ in $(seq 20); do shown=$(status_text); [ "$shown" -gt 20 ] && break; sleep 0.1; done
vt_check "it shows its status line meanwhile ($shown pixels)" test "$shown" -gt 20
vt_close
vt_check "the close ends the program before the initialisation does" vt_wait_exit 5
vt_check "with status 0" test "$vt_status" = 0
unset NVML_STANDIN_INIT_DELAY_MS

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
vt_check "nvidia-smi.exe was started" test -s smi/runs.txt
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
