#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test. The last lines say how many tests passed and
# failed; the exit status is non-zero when any test or the fuzzer failed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TORVEX_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
# Tests never touch the real user's folders, and leave nothing behind.
home="$(mktemp -d /tmp/torvex-home-XXXXXX)"
logs="$(mktemp -d /tmp/torvex-test-logs-XXXXXX)"
trap 'rm -rf "$home" "$logs"' EXIT
export HOME="$home"

tests_status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" 2>&1 | tee "$logs/ctest.log" || tests_status=$?
# The state reader's fuzzer (its own clang build) for half a minute from the committed saved states.
fuzz_status=0
"$root/scripts/fuzz-state.sh" 30 2>&1 | tee "$logs/fuzz.log" || fuzz_status=$?

# The summary comes last, after the fuzzer's own report.
echo
echo "== Summary"
tally="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$logs/ctest.log" | tail -n 1 || true)"
if [[ -n "$tally" ]]; then
    echo "Tests: $tally"
else
    echo "Tests: ctest gave no tally (exit status $tests_status)"
    [[ "$tests_status" -ne 0 ]] || tests_status=1
fi
# ctest lists skipped tests under "did not run" and failures under "FAILED", one per line.
skipped="$(sed -n '/^The following tests did not run:/,/^$/p' "$logs/ctest.log" | grep -E '^[[:space:]]+[0-9]+ - ' || true)"
failed="$(sed -n '/^The following tests FAILED:/,/^$/p' "$logs/ctest.log" | grep -E '^[[:space:]]+[0-9]+ - ' || true)"
if [[ -n "$skipped" ]]; then
    echo "Skipped:"
    echo "$skipped"
fi
if [[ -n "$failed" ]]; then
    echo "Failed:"
    echo "$failed"
fi
runs="$(grep -E '^Done [0-9]+ runs' "$logs/fuzz.log" | tail -n 1 || true)"
if [[ "$fuzz_status" -eq 0 ]]; then
    echo "State fuzzer: passed${runs:+ ($runs)}"
else
    echo "State fuzzer: FAILED (exit status $fuzz_status)${runs:+ ($runs)}"
fi
if [[ "$tests_status" -eq 0 && "$fuzz_status" -eq 0 ]]; then
    echo "Result: PASSED"
    exit 0
fi
echo "Result: FAILED"
exit 1
