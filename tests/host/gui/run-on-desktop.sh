#!/usr/bin/env bash
# Runs one command on a desktop like a user's: a virtual X server of its own (it picks a free display
# itself with -displayfd), the openbox window manager on it (every real desktop has one, and keyboard
# focus works differently with one), and a JACK server of its own with the dummy driver, for programs
# that need an audio device. Exits with 77, which ctest counts as skipped, when a tool is missing:
# scripts/setup.sh installs them. With --no-window-manager first, the desktop has no window manager.
set -euo pipefail
source "$(dirname "$0")/own-shm.sh"

windowManager=1
if [ "${1:-}" = "--no-window-manager" ]; then
    windowManager=0
    shift
fi

missing=()
for tool in Xvfb openbox xdotool xprop jackd jack_wait; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
    echo "SKIPPED: not installed: ${missing[*]} (scripts/setup.sh installs them)"
    exit 77
fi

dir=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$dir"
}
trap cleanup EXIT

mkfifo "$dir/display"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1600x1000x24 3>"$dir/display" 2>"$dir/server.log" &
pids+=($!)
read -r number <"$dir/display" || { cat "$dir/server.log" >&2; exit 1; }
export DISPLAY=":$number"

# The window manager and the sound server keep their files in a home of their own.
mkdir -p "$dir/home"
if ((windowManager)); then
    HOME="$dir/home" openbox >"$dir/openbox.log" 2>&1 &
    pids+=($!)
fi
export JACK_DEFAULT_SERVER="torvex-desktop-$number-$$"
HOME="$dir/home" jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 44100 -p 512 >"$dir/jack.log" 2>&1 &
pids+=($!)

# Both announce themselves when ready: the manager on the root window, the server to its clients.
if ((windowManager)); then
    for _ in $(seq 600); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.05
    done
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || { echo "openbox did not start" >&2; cat "$dir/openbox.log" >&2; exit 1; }
fi
jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 60 >/dev/null || { echo "jackd did not start" >&2; cat "$dir/jack.log" >&2; exit 1; }

"$@"
