#!/usr/bin/env bash
# Runs one command under its own virtual X server. The server keeps its atoms between clients
# (-noreset), so the atoms a test creates are still there when the program under test connects.
set -euo pipefail
exec xvfb-run -a -s "-noreset -screen 0 1600x1000x24" "$@"
