# Shared by the voltrace.exe program tests: run the Windows binary in a Wine
# session of the test's own (a private Xvfb and a copy of the prepared
# prefix), read its console, drive it with xdotool and read its window back
# from the X server that Wine draws on.
#   source lib.sh WINE_TEMPLATE VOLTRACE_EXE WINDOW_PROBE_EXE FAKE_SMI_EXE NVML_STANDIN_DLL [GROUP]
# A script in groups defines one function vt_group_<name> per group, each
# starting what it needs and leaving nothing running, and ends with
# vt_groups: GROUP runs that group alone (CTest gives each its own entry),
# none runs them all in order.
set -u
vt_kit=$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)  # the test kit
vt_wine=$vt_kit/../../cmake
vt_exe=$(realpath "$2") vt_probe=$(realpath "$3") vt_smi=$(realpath "$4") vt_nvml=$(realpath "$5")
vt_only=${6:-}
vt_work=$(mktemp -d "${TMPDIR:-/tmp}/voltrace_win.XXXXXX")
vt_session=$vt_work/session
vt_pid=
vt_failures=0

vt_cleanup() {
    [ -n "$vt_pid" ] && kill "$vt_pid" 2>/dev/null && wait "$vt_pid" 2>/dev/null
    "$vt_wine/wine-session.sh" stop "$vt_session"
    rm -rf "$vt_work"
}
trap vt_cleanup EXIT
"$vt_wine/wine-session.sh" start "$vt_session" "$(realpath "$1")" || exit 1
source "$vt_wine/wine-env.sh" "$vt_session"
export DISPLAY="$(cat "$vt_session/display")"
# The programs run in the scratch directory, so relative paths land there.
cd "$vt_work" || exit 1

vt_check() { # description, then a test command
    local what=$1; shift
    if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; vt_failures=$((vt_failures + 1)); return 1; fi
}
vt_done() { [ "$vt_failures" -eq 0 ] && echo "all checks passed" || echo "$vt_failures check(s) failed"; exit $((vt_failures > 0)); }
vt_groups() {
    local g ran=0
    for g in $(sed -n 's/^vt_group_\([a-z0-9_]*\)() {$/\1/p' "$0"); do
        [ -z "$vt_only" ] || [ "$vt_only" = "$g" ] || continue
        echo "----- $g"
        "vt_group_$g"
        ran=$((ran + 1))
    done
    vt_check "group '$vt_only' exists" test "$ran" -gt 0
    vt_done
}

# The Windows name of a Unix path, through the prefix's drive Z: (the root).
# Worked out here, not asked of winepath: that starts a Wine process, which a
# loaded machine now and then leaves without an answer, and an empty name
# would point a stand-in at the wrong folder.
vt_winpath() {
    local p
    p=$(realpath -m "$1")
    printf 'Z:%s\n' "${p//\//\\}"
}

# Standard output with CRLF line ends turned into LF.
vt_out() { tr -d '\r' <"$vt_work/out"; }

# The session's system folder, where voltrace looks for vendor libraries and
# nvidia-smi.exe (as Windows' C:\Windows\System32), and NVIDIA's own folder.
vt_system32=$WINEPREFIX/drive_c/windows/system32
vt_nvsmi="$WINEPREFIX/drive_c/Program Files/NVIDIA Corporation/NVSMI"

# Installs file $1 as $3/$2 (default: the system folder). The prefix is a
# hard-linked copy of the prepared one: a file is replaced, never written in place.
vt_install() {
    local dir=${3:-$vt_system32}
    mkdir -p "$dir"
    rm -f "$dir/$2"
    cp "$1" "$dir/$2"
}

# A fake nvidia-smi for the next start, in the system folder: it answers
# watts as the files in a fresh smi/ say (no record of earlier runs, no other
# file).
vt_fake_smi() {
    rm -rf "$vt_work/smi"
    mkdir -p "$vt_work/smi"
    vt_install "$vt_smi" nvidia-smi.exe
    printf '%s\n' "$1" >"$vt_work/smi/watts.txt"
    FAKE_SMI_DIR=$(vt_winpath "$vt_work/smi")
    export FAKE_SMI_DIR
}
# True while an nvidia-smi.exe of this session runs, its helper included. ps
# shows Windows paths, which every session shares; a process's environment
# names its prefix. The bracket keeps pgrep's own command line from matching.
vt_smi_running() {
    local pid
    for pid in $(pgrep -f '[n]vidia-smi\.exe'); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
    done
    return 1
}

# Starts voltrace.exe in the background with the given arguments.
vt_start() {
    wine "$vt_exe" "$@" >"$vt_work/out" 2>"$vt_work/err" &
    vt_pid=$!
}

# Waits up to $3 seconds (default 10) for $1 lines of stdout with text $2:
# the readings after the first, whatever second a busy machine read them at.
vt_wait_readings() {
    local count=$1 text=$2 tries=$(( ${3:-10} * 10 ))
    for _ in $(seq "$tries"); do
        [ "$(vt_out | grep -cF -- "$text")" -ge "$count" ] && return 0
        sleep 0.1
    done
    echo "      timed out waiting for $count lines with '$text'; stdout was:"; vt_out | tail -n 5 | sed 's/^/      | /'
    return 1
}

# Waits up to $2 seconds (default 10) for text to appear on stdout.
vt_wait_for() {
    local text=$1 tries=$(( ${2:-10} * 10 ))
    for _ in $(seq "$tries"); do
        vt_out | grep -qF -- "$text" && return 0
        sleep 0.1
    done
    echo "      timed out waiting for '$text'; stdout was:"; vt_out | tail -n 5 | sed 's/^/      | /'
    return 1
}

# Waits up to $1 seconds (a safety net) until the command that follows is true.
vt_wait_until() {
    local tries=$(( $1 * 10 )); shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Waits up to $1 seconds for voltrace to end; its exit status is in vt_status.
vt_wait_exit() {
    vt_status=timeout
    for _ in $(seq $(( $1 * 10 ))); do
        if ! kill -0 "$vt_pid" 2>/dev/null; then
            wait "$vt_pid"; vt_status=$?; vt_pid=; return 0
        fi
        sleep 0.1
    done
    return 1
}

# When a process's last thread has ended, wineserver checks that its Unix
# process is gone and SIGKILLs it if it is still there about half a second
# later (its sigkill timer); on a loaded machine the Unix side's exit takes
# that long now and then: status 137, though the program had finished. Only
# that status, and only when the command given shows a finished run (the
# log's shutdown row, the energy line, NVML shut down), stands for the
# program's 0 in vt_status; any other status is the program's own.
vt_finished_run() {
    if [ "$vt_status" = 137 ] && "$@"; then
        echo "      (Wine killed the process while it was ending: status 137 after a complete shutdown)"
        vt_status=0
    fi
}

# Ends voltrace with Ctrl+C (SIGINT, which Wine turns into the console's
# Ctrl+C); its status is in vt_status. On a loaded machine Wine has been seen
# to drop a SIGINT that arrives early in the process's life (it never reached
# the program's handler), so a second one follows if the first did not end
# the program.
vt_interrupt() {
    kill -INT "$vt_pid"
    if ! vt_wait_exit 3; then
        kill -INT "$vt_pid" 2>/dev/null
        vt_wait_exit 5
    fi
}

# Runs the window probe with the arguments given. It gives up on the window
# by itself after 10 s; the bound here is only a safety net for a Wine that
# hangs, so that the test says so (status 124) instead of running into CTest's.
vt_ask_probe() { timeout 60 wine "$vt_probe" "$@"; }

# vt_ox, vt_oy, vt_cw, vt_ch: the client area on the screen, from inside Wine.
vt_locate() {
    local line status
    vt_ask_probe where >"$vt_work/probe.out" 2>"$vt_work/probe.err"
    status=$?
    line=$(tr -d '\r' <"$vt_work/probe.out" | grep -E '^client -?[0-9]+ -?[0-9]+ [0-9]+ [0-9]+$')
    vt_ox= vt_oy= vt_cw= vt_ch=
    read -r _ vt_ox vt_oy vt_cw vt_ch <<<"$line"
    [ "$status" = 0 ] && [ -n "$vt_ch" ] && return 0
    echo "      the probe ended with status $status; its stdout and stderr:"
    cat "$vt_work/probe.out" "$vt_work/probe.err" | tr -d '\r' | tail -n 8 | sed 's/^/      | /'
    echo "      voltrace's stdout and stderr:"
    cat "$vt_work/out" "$vt_work/err" 2>/dev/null | tr -d '\r' | tail -n 8 | sed 's/^/      | /'
    return 1
}
vt_close() { vt_ask_probe close; }

# The window's client area as the X server shows it, saved as shot.txt
# (ImageMagick's text format: one "x,y: (...) #RRGGBB ..." line per pixel).
vt_grab() {
    import -window root -depth 8 -crop "${vt_cw}x${vt_ch}+${vt_ox}+${vt_oy}" txt:"$vt_work/shot.txt" 2>/dev/null
}
# The client area once two grabs in a row agree (drawing has settled), for
# up to 30 s (only a safety net: Wine on a loaded machine can take seconds).
vt_capture() {
    local before= now end=$(( $(date +%s) + 30 ))
    while :; do
        vt_grab
        now=$(md5sum <"$vt_work/shot.txt")
        [ "$now" = "$before" ] && return 0
        [ "$(date +%s)" -ge "$end" ] && return 1
        before=$now
        sleep 0.05
    done
}
# Grabs the client area until the command given holds (a check of shot.txt),
# for up to 30 s (a safety net, as above); its status then.
vt_capture_until() {
    local end=$(( $(date +%s) + 30 ))
    while :; do
        vt_grab
        "$@" && return 0
        [ "$(date +%s)" -ge "$end" ] && return 1
        sleep 0.05
    done
}
# Pixels of colour RRGGBB in the rectangle x y w h of an image in text form
# (default: the last capture).
vt_count() {
    local colour=$1 x=$2 y=$3 w=$4 h=$5 file=${6:-$vt_work/shot.txt}
    awk -F'[,: ]+' -v c="#$colour" -v x0="$x" -v y0="$y" -v x1=$((x + w)) -v y1=$((y + h)) \
        'NR > 1 && $1 >= x0 && $1 < x1 && $2 >= y0 && $2 < y1 && index($0, c " ") { n++ } END { print n + 0 }' "$file"
}
# Distinct rows of the rectangle that hold colour RRGGBB.
vt_rows_with() {
    local colour=$1 x=$2 y=$3 w=$4 h=$5 file=${6:-$vt_work/shot.txt}
    awk -F'[,: ]+' -v c="#$colour" -v x0="$x" -v y0="$y" -v x1=$((x + w)) -v y1=$((y + h)) \
        'NR > 1 && $1 >= x0 && $1 < x1 && $2 >= y0 && $2 < y1 && index($0, c " ") { r[$2] = 1 } END { print length(r) }' "$file"
}
vt_pixel() { # colour RRGGBB of pixel x y
    awk -F'[,: ]+' -v x="$1" -v y="$2" 'NR > 1 && $1 == x && $2 == y { for (i = 3; i <= NF; i++) if ($i ~ /^#/) { print substr($i, 2, 6); exit } }' "${3:-$vt_work/shot.txt}"
}

# A digest of the rectangle x y w h of the last capture, to compare areas.
vt_area() {
    awk -F'[,: ]+' -v x0="$1" -v y0="$2" -v x1=$(($1 + $3)) -v y1=$(($2 + $4)) \
        'NR > 1 && $1 >= x0 && $1 < x1 && $2 >= y0 && $2 < y1' "$vt_work/shot.txt" | md5sum | cut -d' ' -f1
}

# A widget's place in the default 960x680 window, "X Y W H", from the
# program's own layout (the probe computes it); NAME is title, status, graph,
# table, refresh, stop, mock, summary or energy.
vt_place() {
    [ -s "$vt_work/places" ] || vt_ask_probe places 2>/dev/null | tr -d '\r' >"$vt_work/places"
    awk -v n="$1" '$1 == n { print $2, $3, $4, $5; found = 1 } END { exit !found }' "$vt_work/places"
}

# xdotool in window coordinates; vt_click_on clicks the middle of a place.
vt_click() { xdotool mousemove --sync $((vt_ox + $1)) $((vt_oy + $2)) click 1; }
vt_click_on() {
    local x y w h
    read -r x y w h <<<"$(vt_place "$1")"
    vt_click $((x + w / 2)) $((y + h / 2))
}
vt_move() { xdotool mousemove $((vt_ox + $1)) $((vt_oy + $2)); }
