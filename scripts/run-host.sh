#!/usr/bin/env bash
# Starts the built TorvexHost. Builds nothing.
#   scripts/run-host.sh [BUILD_DIR]      (default: $TORVEX_BUILD_DIR, else ./build)
# The host plays the plug-in copy that the build puts beside it (host/Torvex.so).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${TORVEX_BUILD_DIR:-$root/build}}"
host="$build/host/TorvexHost"

if [[ ! -x "$host" ]]; then
    echo "run-host.sh: no TorvexHost in $build/host; build the project first" >&2
    exit 1
fi
if [[ ! -f "$build/host/Torvex.so" ]]; then
    echo "run-host.sh: note: $build/host/Torvex.so is missing; the host will say it cannot load the plug-in" >&2
fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "run-host.sh: no display; try: xvfb-run -a $0 $build" >&2
    exit 1
fi
exec "$host"
