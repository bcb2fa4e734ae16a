#!/usr/bin/env bash
# The desktop scripts' JACK servers list themselves in a /dev/shm of the run's own, for root and for
# any other user: a file made there by a script that sources own-shm.sh never shows in the machine's
# /dev/shm, and the script's programs still run as the user who started it. Run as root, the check is
# made again as the unprivileged user "nobody" (setpriv); it skips (77) where the kernel allows no
# namespaces of one's own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = "--probe" ]; then
    source "$here/own-shm.sh"
    [ -n "${TORVEX_OWN_SHM:-}" ] || exit 77
    [ "$(id -u)" = "$2" ] || { echo "runs as user $(id -u), started by $2" >&2; exit 1; }
    [ "$3" = "an argument with spaces" ] || { echo "arguments changed on the way: $3" >&2; exit 1; }
    touch "/dev/shm/torvex-own-shm-$4"
    exit 0
fi

check() {
    local name="$1" rc=0
    shift
    "$@" "$here/own-shm-check.sh" --probe "$(id -u "$user")" "an argument with spaces" "$name" || rc=$?
    # A user who can make a user and a mount namespace gets a /dev/shm of their own.
    if ((rc == 77)) && "$@" unshare --map-root-user --mount true 2>/dev/null; then
        echo "FAILED: $name: the machine's /dev/shm is shared though a namespace of one's own can be made" >&2
        return 1
    fi
    if [ -e "/dev/shm/torvex-own-shm-$name" ]; then
        rm -f "/dev/shm/torvex-own-shm-$name"
        echo "FAILED: $name: the probe's file shows in the machine's /dev/shm" >&2
        return 1
    fi
    return $rc
}

user=$(id -un)
status=0
check "$user-$$" env || status=$?
if [ "$(id -u)" = 0 ] && ((status == 0)) && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    # The checkout may lie where nobody may not look: the scripts run from a copy nobody can read.
    copy=$(mktemp -d)
    trap 'rm -rf "$copy"' EXIT
    cp "$here/own-shm.sh" "$here/own-shm-check.sh" "$copy/"
    chmod 755 "$copy" "$copy/own-shm.sh" "$copy/own-shm-check.sh"
    here=$copy
    user=nobody
    cd /
    check "nobody-$$" setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups || status=$?
fi
((status == 77)) && echo "SKIPPED: no mount namespace of our own here"
exit $status
