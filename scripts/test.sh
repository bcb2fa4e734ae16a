#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TORVEX_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
# Tests never touch the real user's folders.
export HOME="$(mktemp -d /tmp/torvex-home-XXXXXX)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
