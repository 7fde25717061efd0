#!/usr/bin/env bash
# wine-run.sh DIR program.exe args...: CTest's emulator for the Windows build.
dir=$1; shift
source "$(dirname "$0")/wine-env.sh" "$dir"
export DISPLAY="$(cat "$dir/display" 2>/dev/null)"
[ -n "$DISPLAY" ] || { echo "no wine session in $dir (run the wine_session fixture)" >&2; exit 1; }
exec wine "$@"
