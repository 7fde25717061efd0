#!/usr/bin/env bash
# fresh-machine.sh [REF]: tries voltrace as a newcomer would, on a brand-new
# Debian 12 without a display. Builds a minimal chroot (debootstrap minbase,
# plus only git and ca-certificates), clones this repository into it at REF
# (default HEAD; committed work only) and runs the README's two commands
# there: `scripts/run.sh --screenshot` (so it ends by itself) and
# `scripts/test.sh`. Prints each command's status and time; exits 0 only when
# both passed. Needs root and about 3 GB under FRESH_DIR (default /var/tmp).
# Slow (a package download and two full builds): not part of .ci/run.
set -u
[ "$(id -u)" -eq 0 ] || { echo "fresh-machine.sh: needs root (debootstrap, mount, chroot)" >&2; exit 1; }
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/deps.sh" fresh-machine || exit 1
ref=$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}") || exit 1
git_dir=$(cd "$repo" && cd "$(git rev-parse --git-common-dir)" && pwd)

# The host's own Debian mirror, from either sources format.
mirror=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^https?:/) { print $i; exit } }' /etc/apt/sources.list 2>/dev/null)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian

# Everything below works under this folder: without it nothing may run.
work=$(mktemp -d "${FRESH_DIR:-/var/tmp}/voltrace-fresh.XXXXXX") || {
    echo "fresh-machine.sh: cannot make a folder under ${FRESH_DIR:-/var/tmp}" >&2
    exit 1
}
root=$work/root
mounted=()

# Ends what is still running inside the chroot (an Xvfb, a wineserver), then
# unmounts everything in reverse order, whatever happened before.
cleanup() {
    local p pids=()
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && pids+=("${p#/proc/}")
    done
    [ ${#pids[@]} -gt 0 ] && kill -KILL "${pids[@]}" 2>/dev/null
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}"
    done
    mounted=()
    [ -n "${FRESH_KEEP:-}" ] && { echo "kept $work"; return; }
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mnt() { # mount ARGS... TARGET, remembered for cleanup
    mkdir -p "${@: -1}"
    mount "$@" && mounted+=("${@: -1}")
}

# step NAME COMMAND...: runs it with its output in a log, prints its status
# and wall time, and the log's end when it failed.
results=()
nlog=0
step() {
    local name=$1; shift
    local t0 t1 status log
    nlog=$((nlog + 1))
    log="$work/step$nlog.log"
    echo "== $name"
    t0=$(date +%s)
    # In the background, so a signal to this script ends the wait at once.
    "$@" >"$log" 2>&1 &
    wait $!
    status=$?
    t1=$(date +%s)
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$log" | sed 's/^/   | /'
        cp "$log" "$work.step$nlog.log" && echo "   (whole log kept in $work.step$nlog.log)"
    fi
    grep -h -E '^(Need to get|After this operation)|tests passed|tests failed' "$log" | sed 's/^/   | /'
    results+=("$(printf '%-40s status %3d  %4d s' "$name" "$status" $((t1 - t0)))")
    echo "== $name: status $status in $((t1 - t0)) s"
    return "$status"
}

in_chroot() { # a login-like environment without DISPLAY
    chroot "$root" /usr/bin/env -i HOME=/root USER=root LANG=C.UTF-8 TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

main() {
echo "fresh machine in $work: Debian bookworm from $mirror, voltrace at $ref"
step "debootstrap minbase + git, ca-certificates" \
    debootstrap --variant=minbase --include=git,ca-certificates bookworm "$root" "$mirror" || exit 1

# The chroot's root is a mount point of its own, as / is on a real machine,
# so tests can make it private inside their own mount namespaces.
mnt --bind "$root" "$root"
mnt -t proc proc "$root/proc"
mnt -t sysfs sysfs "$root/sys"
mnt --bind /dev "$root/dev"
mnt --bind /dev/pts "$root/dev/pts"
mnt -t tmpfs -o mode=1777 shm "$root/dev/shm"
mnt -t tmpfs -o mode=1777 tmp "$root/tmp"
mnt --bind -o ro "$git_dir" "$root/mnt/voltrace.git"
# A chroot has no init: packages must not start services that would outlive it.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

step "git clone" in_chroot sh -c "git -c safe.directory='*' clone -q /mnt/voltrace.git /root/voltrace &&
    cd /root/voltrace && git -c advice.detachedHead=false checkout -q $ref" || exit 1

step "scripts/run.sh --screenshot" in_chroot sh -c \
    'cd /root/voltrace && scripts/run.sh --screenshot /tmp/fresh.png && test -s /tmp/fresh.png'
run_status=$?
step "scripts/test.sh" in_chroot sh -c 'cd /root/voltrace && scripts/test.sh'
test_status=$?

# Sizes on disk: the repository bind mount and the mounted file systems aside.
mb() { du -sm --one-file-system --exclude=voltrace.git "$@" 2>/dev/null | awk '{ n += $1 } END { print n + 0 }'; }
echo
echo "fresh machine summary (voltrace $ref):"
printf '  %s\n' "${results[@]}"
echo "  on disk: chroot $(mb "$root") MB, of which apt's downloaded packages" \
     "$(mb "$root/var/cache/apt/archives") MB, the clone $(mb "$root/root/voltrace/.git") MB," \
     "builds $(mb "$root/root/voltrace/build") MB"
[ "$run_status" -eq 0 ] && [ "$test_status" -eq 0 ]
}
# main is parsed whole before it runs and the script ends on this line, so
# editing this file while it runs is harmless.
main; exit $?
