#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TORVEX_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
# Tests never touch the real user's folders, and leave nothing behind.
home="$(mktemp -d /tmp/torvex-home-XXXXXX)"
trap 'rm -rf "$home"' EXIT
export HOME="$home"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
# The state reader's fuzzer (its own clang build) for half a minute from the committed saved states.
"$root/scripts/fuzz-state.sh" 30
