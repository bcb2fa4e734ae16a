#!/usr/bin/env bash
# Builds the state reader's fuzzer with clang and libFuzzer (into ${TORVEX_FUZZ_BUILD_DIR:-build-fuzz})
# and runs it from the saved states in tests/fuzz/corpus:
#   fuzz-state.sh [SECONDS]     run for SECONDS (default 30)
#   fuzz-state.sh --runs N      run N inputs
# New inputs go to a temporary folder, so the committed corpus stays as it is. A crash, a sanitizer
# report or an input that takes longer than the time limit fails the run; the input is kept in the
# build folder (crash-*, timeout-*).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TORVEX_FUZZ_BUILD_DIR:-$root/build-fuzz}"
export CCACHE_BASEDIR="$root"
CC=clang CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)"

work="$(mktemp -d /tmp/torvex-fuzz-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/home"
args=(-max_len=65536 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$build/")
if [ "${1:-}" = "--runs" ]; then
    args+=(-runs="$2")
else
    args+=(-max_total_time="${1:-30}")
fi
# The plug-in reads and writes under HOME (settings, preset folder): a fresh one, gone afterwards.
HOME="$work/home" "$build/torvex_state_fuzzer" "${args[@]}" "$work/corpus" "$root/tests/fuzz/corpus"
