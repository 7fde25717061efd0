#!/usr/bin/env bash
# screenshot_run.sh VOLTRACE [RUNS]: wall time of `voltrace --screenshot` from
# start to exit on a private Xvfb, median and range of RUNS runs (default 5).
# The program settles for 2 s and captures after a further 300 ms, so about
# 2.3 s is the floor; the rest is start-up, drawing and encoding.
set -u
bin=$1 runs=${2:-5}
work=$(mktemp -d)
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
times=()
for i in $(seq "$runs"); do
  t0=$(date +%s.%N)
  "$bin" --screenshot "$work/shot$i.png" --quiet >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  t1=$(date +%s.%N)
  times+=("$(echo "$t1 - $t0" | bc -l)")
done
printf '%s\n' "${times[@]}" | sort -n | awk -v n="$runs" '
  { t[NR] = $1 }
  END { printf "voltrace --screenshot, %d runs: median %.3f s, fastest %.3f s, slowest %.3f s\n",
               n, t[int((n + 1) / 2)], t[1], t[n] }'
