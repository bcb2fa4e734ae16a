# Sourced first by the scripts that start a desktop for a test. JACK lists its servers in /dev/shm:
# one list for the whole machine, with room for eight servers, so runs side by side (and anyone's own
# servers) can leave a run's server unable to start or its clients unable to connect. The calling
# script runs again with a /dev/shm of its own, where only its own run's servers are listed. That
# takes a mount namespace of its own, which root can make; otherwise it runs with the machine's.
if [ -z "${TORVEX_OWN_SHM:-}" ] && [ "$(id -u)" = 0 ] && unshare --mount true 2>/dev/null; then
    export TORVEX_OWN_SHM=1
    exec unshare --mount bash -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm || echo "own-shm: /dev/shm stays shared" >&2
exec "$@"' bash "$0" "$@"
fi
