#!/usr/bin/env bash
# Builds voltrace and starts it: on $DISPLAY when there is one, with
# --headless without any display, else on a private virtual display so the
# console readings still flow.
# Arguments are passed to voltrace (try --help).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" run
cmake -S "$root" -B "$root/build/run" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build/run" --target voltrace -j"$(nproc)"
bin="$root/build/run/app/voltrace"
if [ -n "${DISPLAY:-}" ]; then
  exec "$bin" "$@"
fi
for arg in "$@"; do
  [ "$arg" = --headless ] && exec "$bin" "$@"
done

work=$(mktemp -d)
xvfb= app=
# Whatever ends this script (voltrace's exit, Ctrl+C, SIGTERM, an error), the
# private display goes with it.
cleanup() {
  [ -n "$app" ] && kill -TERM "$app" 2>/dev/null && wait "$app" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# Signals sent to this script itself (not only to the terminal's process
# group) reach voltrace; the script then reports voltrace's own status.
forward() { [ -n "$app" ] && kill -"$1" "$app" 2>/dev/null; }
trap 'forward INT' INT
trap 'forward TERM' TERM

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
n=$(head -n1 "$work/display" 2>/dev/null)
case "$n" in
  '' | *[!0-9]*)
    echo "run.sh: Xvfb gave no display number; its log:" >&2
    cat "$work/xvfb.log" >&2
    exit 1 ;;
esac
export DISPLAY=":$n"
echo "no DISPLAY: running voltrace on a private virtual display $DISPLAY (Ctrl+C to stop; --headless needs none)"
# voltrace in a process group of its own (job control on): a terminal's Ctrl+C
# then reaches it once, through the trap above, as does a signal sent to this
# script; without job control a background command would ignore SIGINT.
set -m
"$bin" "$@" &
app=$!
set +m
# wait returns early when a trapped signal arrives: wait again until voltrace
# has ended, and pass on its status.
while :; do
  wait "$app" && status=0 || status=$?
  [ "$status" -gt 128 ] || break
  if ! kill -0 "$app" 2>/dev/null; then
    wait "$app" 2>/dev/null && status=0 || { s=$?; [ "$s" -eq 127 ] || status=$s; }
    break
  fi
done
app=
exit "$status"
