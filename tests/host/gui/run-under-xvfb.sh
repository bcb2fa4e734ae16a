#!/usr/bin/env bash
# Runs one command under its own virtual X server. The server keeps its atoms between clients
# (-noreset), so the atoms a test creates are still there when the program under test connects.
# The server picks a free display itself (-displayfd): two runs started at once never share one,
# which guessing a free number (xvfb-run -a) cannot promise.
set -euo pipefail
source "$(dirname "$0")/own-shm.sh"

dir=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$dir"' EXIT
mkfifo "$dir/display"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1600x1000x24 3>"$dir/display" 2>"$dir/server.log" &
server=$!
read -r number <"$dir/display" || { cat "$dir/server.log" >&2; exit 1; }
export DISPLAY=":$number"
"$@"
