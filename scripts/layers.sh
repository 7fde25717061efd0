#!/usr/bin/env bash
# layers.sh [ROOT]: checks, from the #include lines, that the program's
# folders form one-way layers: a file includes only files of its own layer
# and of the layers below it, and a few files of one layer keep apart (the
# views never include the sampler). Prints the layers and what each one
# includes; exits 1 with every upward include (or include of something in
# no layer, or across a kept-apart pair) listed, else 0. ROOT defaults to
# the repository this script is in.
set -eu
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# The layers, lowest first. A folder not listed belongs to the layer of its
# nearest listed parent folder.
layers=(
  x11_win32        # the display: libX11's interface, on Windows our own layer
  mosskit/runtime  # options, themes, CSV log, service thread, screenshot
  mosskit/draw     # styles, caches, rounded surfaces, cards
  mosskit/widgets  # label, button, list view, graph
  app/metrics      # the metrics endpoint: HTTP server and exposition
  app/power        # the power sources
  app              # voltrace itself
  app/tools        # build-time helpers (the icon writer)
)

# Within a layer: files (by the start of their path) that never include
# others. The views show the sampler's snapshots and never call sampling.
kept_apart=(
  "app/views app/sampler"
)

# Sets $layer to the layer number (1 = lowest) of a folder, 0 when it is in
# no layer; remembered per folder.
declare -A layer_memo=()
find_layer() {
  local dir=$1 best=0 best_len=0 i l
  if [[ -z ${layer_memo[$dir]:-} ]]; then
    for i in "${!layers[@]}"; do
      l=${layers[$i]}
      if [[ $dir == "$l" || $dir == "$l"/* ]] && ((${#l} > best_len)); then
        best=$((i + 1)) best_len=${#l}
      fi
    done
    layer_memo[$dir]=$best
  fi
  layer=${layer_memo[$dir]}
}

cd "$root"
declare -A uses=()  # "from to" -> 1
faults=0
tops=$(printf '%s\n' "${layers[@]%%/*}" | sort -u)
# file:line:target of every quoted include; one without a folder is a file
# beside the one that includes it.
while IFS=: read -r file line target; do
  [[ $target == */* ]] || continue
  find_layer "${file%/*}"; from=$layer
  find_layer "${target%/*}"; to=$layer
  if ((to == 0)); then
    echo "layers.sh: $file:$line includes $target, which is in no layer" >&2
    faults=$((faults + 1))
  elif ((to > from)); then
    echo "layers.sh: $file:$line includes $target from ${layers[to - 1]}, a layer above ${layers[from - 1]}" >&2
    faults=$((faults + 1))
  elif ((to != from)); then
    uses["$from $to"]=1
  fi
  for pair in "${kept_apart[@]}"; do
    if [[ $file == ${pair% *}* && $target == ${pair#* }* ]]; then
      echo "layers.sh: $file:$line includes $target: ${pair% *} never includes ${pair#* }" >&2
      faults=$((faults + 1))
    fi
  done
done < <(grep -rnH --include='*.cpp' --include='*.hpp' --include='*.h' --include='*.c' \
              '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' $tops |
         sed -E 's/^([^:]*):([0-9]+):[^"]*"([^"]*)".*/\1:\2:\3/')

echo "layers, lowest first (each includes only those below it):"
for i in "${!layers[@]}"; do
  below=()
  for ((j = i; j >= 1; j--)); do
    [[ -n ${uses["$((i + 1)) $j"]:-} ]] && below+=("${layers[j - 1]}")
  done
  printf '  %d %-16s -> %s\n' $((i + 1)) "${layers[$i]}" "${below[*]:-(nothing)}"
done
if ((faults > 0)); then
  echo "layers.sh: $faults include(s) against the layers" >&2
  exit 1
fi
echo "layers.sh: no folder includes a folder above it"
