# Shared by the packaging tests: checks that count failures, a scratch
# directory, and a skip (status 77) when a tool is missing.
set -u
pk_failures=0
pk_work=$(mktemp -d "${TMPDIR:-/tmp}/voltrace_pkg.XXXXXX")
trap 'rm -rf "$pk_work"' EXIT

pk_check() { # description, then a test command
    local what=$1; shift
    if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; pk_failures=$((pk_failures + 1)); return 1; fi
}
pk_need() { # tools...
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/deps.sh test installs it)"; exit 77; }
    done
}
pk_done() { [ "$pk_failures" -eq 0 ] && echo "all checks passed" || echo "$pk_failures check(s) failed"; exit $((pk_failures > 0)); }
# Runs a diff and shows its first lines when the two differ.
pk_same() { diff -u "$1" "$2" >/dev/null || { diff -u "$1" "$2" | head -n 20 | sed 's/^/      | /'; return 1; }; }
