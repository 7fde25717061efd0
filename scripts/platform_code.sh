#!/usr/bin/env bash
# platform_code.sh [ROOT]: checks that the program's shared code (app/,
# mosskit/) asks which platform it is built for only in platform files
# (*_posix.*, *_win32.*) and in mosskit/runtime/platform.hpp. Lists every
# other `#if ... _WIN32` (or __linux__) and exits 1 if there is one.
set -eu
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
found=$(grep -rnE --include='*.cpp' --include='*.hpp' --include='*.h' --include='*.c' \
          '^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|__linux__)\b' app mosskit |
        grep -vE '^[^:]*_(posix|win32)\.[a-z]+:|^mosskit/runtime/platform\.hpp:' || true)
if [ -n "$found" ]; then
  echo "$found" | sed 's/^/platform_code.sh: outside a platform file: /' >&2
  exit 1
fi
echo "platform_code.sh: platform conditionals only in platform files and mosskit/runtime/platform.hpp"
