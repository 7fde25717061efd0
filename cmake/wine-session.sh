#!/usr/bin/env bash
# wine-session.sh start|stop DIR
# One Wine session for a CTest run of the Windows build: a private Xvfb as
# Wine's screen, a private WINEPREFIX under DIR and a persistent wineserver,
# so each test executable starts quickly.
set -u
cmd=$1 dir=$2
mkdir -p "$dir"
export WINEPREFIX="$dir/prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
case "$cmd" in
start)
  "$0" stop "$dir" >/dev/null 2>&1
  exec 3>"$dir/display.tmp"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$dir/display.tmp" ] && break
    sleep 0.1
  done
  n=$(head -n1 "$dir/display.tmp" 2>/dev/null)
  [ -n "$n" ] || { echo "Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
  echo ":$n" >"$dir/display"
  export DISPLAY=":$n"
  wineboot -i >"$dir/wineboot.log" 2>&1 || { echo "wineboot failed" >&2; cat "$dir/wineboot.log" >&2; exit 1; }
  # Xvfb runs no window manager: a window the X driver hands to one waits two
  # seconds for it at every hide or destroy. Unmanaged windows do not wait.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$dir/wineboot.log" 2>&1
  wineserver -p   # stay up between test executables
  echo "wine session on $DISPLAY, prefix $WINEPREFIX"
  ;;
stop)
  wineserver -k 2>/dev/null
  if [ -f "$dir/xvfb.pid" ]; then kill "$(cat "$dir/xvfb.pid")" 2>/dev/null; rm -f "$dir/xvfb.pid"; fi
  rm -f "$dir/display" "$dir/display.tmp"
  ;;
esac
exit 0
