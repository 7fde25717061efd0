#!/usr/bin/env bash
# wine-run.sh TEMPLATE program.exe args...: CTest's emulator for the Windows
# build. The program runs in a Wine session of its own (wine-session.sh: a
# private Xvfb and a copy of the prepared prefix TEMPLATE), ended with it.
template=$1; shift
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/voltrace-wine.XXXXXX") || exit 1
trap '"$here/wine-session.sh" stop "$dir"; rm -rf "$dir"' EXIT
trap 'exit 143' TERM INT
"$here/wine-session.sh" start "$dir" "$template" || exit 1
source "$here/wine-env.sh" "$dir"
export DISPLAY="$(cat "$dir/display")"
wine "$@"
