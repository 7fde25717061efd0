#!/usr/bin/env bash
# Builds voltrace and starts it: on $DISPLAY when there is one, else on a
# private virtual display so the console readings still flow.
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
exec 3>"$root/build/run/.xvfb-display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
trap 'kill $xvfb 2>/dev/null' EXIT
for _ in $(seq 100); do
  [ -s "$root/build/run/.xvfb-display" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$root/build/run/.xvfb-display")"
echo "no DISPLAY: running voltrace on a private virtual display $DISPLAY (Ctrl+C to stop)"
"$bin" "$@"
