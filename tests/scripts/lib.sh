# Shared by the tests of the source checks in scripts/: a scratch copy of the
# program's folders with one line planted in a file, the check under test run
# on it, and checks that count failures.
# Before sourcing: root (the repository) and script (the check, under scripts/).
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/voltrace_script_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
check() { # description, then a test command
  local what=$1; shift
  if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failures=$((failures + 1)); fi
}
# A fresh copy of the program's folders with one line added to a file.
plant() { # file, line
  rm -rf "$work/tree" && mkdir -p "$work/tree"
  cp -r "$root/x11_win32" "$root/mosskit" "$root/app" "$work/tree/"
  mkdir -p "$work/tree/$(dirname "$1")"
  printf '%s\n' "$2" >>"$work/tree/$1"
}
run() { bash "$root/scripts/$script" "$work/tree" >"$work/out" 2>&1; }
fails_with() { # the text the report must hold
  ! run && grep -qF "$1" "$work/out" || { sed 's/^/      | /' "$work/out"; return 1; }
}
passes() { run || { sed 's/^/      | /' "$work/out"; return 1; }; }
done_checks() {
  [ "$failures" -eq 0 ] && echo "all checks passed" || echo "$failures check(s) failed"
  exit $((failures > 0))
}
