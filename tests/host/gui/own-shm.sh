# Sourced first by the scripts that start a desktop for a test. JACK lists its servers in /dev/shm:
# one list for the whole machine, with room for eight servers, so runs side by side (and anyone's own
# servers) can leave a run's server unable to start or its clients unable to connect. The calling
# script runs again with a /dev/shm of its own, where only its own run's servers are listed. That
# takes a mount namespace of its own: root makes one directly; any other user makes a user namespace
# first, where it counts as root for the mount, and a second one inside that gives it back its own
# user and group ids, so the test's programs run as the user who started them. Where neither can be
# made, the script runs with the machine's /dev/shm.
if [ -z "${TORVEX_OWN_SHM:-}" ]; then
    if [ "$(id -u)" = 0 ] && unshare --mount true 2>/dev/null; then
        export TORVEX_OWN_SHM=1
        exec unshare --mount bash -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm || echo "own-shm: /dev/shm stays shared" >&2
exec "$@"' bash "$0" "$@"
    elif [ "$(id -u)" != 0 ] &&
        unshare --map-root-user --mount bash -c 'exec unshare --map-user="$1" --map-group="$2" true' bash \
            "$(id -u)" "$(id -g)" 2>/dev/null; then
        export TORVEX_OWN_SHM=1
        exec unshare --map-root-user --mount bash -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm || echo "own-shm: /dev/shm stays shared" >&2
exec unshare --map-user="$1" --map-group="$2" "${@:3}"' bash "$(id -u)" "$(id -g)" bash "$0" "$@"
    fi
fi
