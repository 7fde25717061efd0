#!/usr/bin/env bash
# wine_frame.sh [ROUNDS] label=app_frame_bench.exe ...: the Windows frame
# benchmark of each build under Wine, taking turns, each run in a Wine session
# of its own (a private Xvfb and a copy of one prefix made for the benchmark,
# or of WINE_TEMPLATE when that names a prepared one), with the native Linux
# one alongside when a label names an ELF binary. Prints, per label and theme, the medians
# of each run's frame and floor (one whole-window XPutImage and present) and
# of frame/floor; then each Windows frame against each native floor.
set -u
here=$(cd "$(dirname "$0")" && pwd)
rounds=5
case "${1:-}" in [0-9]*) rounds=$1; shift ;; esac
[ $# -gt 0 ] || { echo "usage: wine_frame.sh [ROUNDS] label=bench.exe ..." >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
template=${WINE_TEMPLATE:-$work/template}
[ -f "$template/ready" ] || "$here/../cmake/wine-session.sh" prepare "$template" >/dev/null || exit 1
for r in $(seq "$rounds"); do
  for spec in "$@"; do
    label=${spec%%=*} exe=${spec#*=}
    if [[ $exe == *.exe ]]; then
      "$here/../cmake/wine-run.sh" "$template" "$exe" 200
    else
      "$exe" 200
    fi 2>/dev/null | awk -v l="$label" '/frame median/ { print l, $1, $4, $8, $11 }' >>"$work/rows"
  done
done
echo "frame of the whole window, $rounds runs of 200 frames each, medians of the runs' medians (ms)"
printf '%-20s %-9s %9s %9s %12s\n' build theme frame floor frame/floor
sort -k1,1 -k2,2 -s "$work/rows" | awk '
  function med(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function flush() { if (n) printf "%-20s %-9s %9.3f %9.3f %12.2f\n", key1, key2, med(f, n), med(g, n), med(q, n); n = 0 }
  { k = $1 " " $2; if (k != cur) { flush(); cur = k; key1 = $1; key2 = $2 } n++; f[n] = $3; g[n] = $4; q[n] = $5 }
  END { flush() }' | tee "$work/medians"
# A label whose program is an .exe ran under Wine; the others natively.
native=() windows=()
for spec in "$@"; do [[ ${spec#*=} == *.exe ]] && windows+=("${spec%%=*}") || native+=("${spec%%=*}"); done
[ ${#native[@]} -gt 0 ] && [ ${#windows[@]} -gt 0 ] || exit 0
echo "Windows frame / native floor (same theme)"
for w in "${windows[@]}"; do
  for l in "${native[@]}"; do
    awk -v w="$w" -v l="$l" '$1 == w { f[$2] = $3 } $1 == l { g[$2] = $4 }
      END { for (t in f) if (g[t] > 0) printf "%-20s %-9s %9.3f / %-20s floor %9.3f = %6.2f\n", w, t, f[t], l, g[t], f[t] / g[t] }' \
      "$work/medians"
  done
done
