#!/usr/bin/env bash
# scripts/test.sh against stand-ins for the build, ctest and the fuzzer: whatever passes or fails, its
# last lines are the summary (after the fuzzer's report), and its exit status says whether all passed.
#   test-summary-check.sh PATH/TO/scripts/test.sh
set -euo pipefail
script="$1"
work="$(mktemp -d /tmp/torvex-test-summary-XXXXXX)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/root/scripts" "$work/bin"
cp "$script" "$work/root/scripts/test.sh"
printf '#!/bin/sh\nexit 0\n' >"$work/root/scripts/setup.sh"
printf '#!/bin/sh\nexit 0\n' >"$work/root/scripts/build.sh"
cat >"$work/root/scripts/fuzz-state.sh" <<'FUZZ'
#!/bin/sh
echo "Done 4321 runs in 30 second(s)"
echo "stat::peak_rss_mb: 99" >&2
echo "last line of the fuzzer"
exit "${FAKE_FUZZ_STATUS:-0}"
FUZZ
cat >"$work/bin/ctest" <<'CTEST'
#!/bin/sh
case "$FAKE_CTEST" in
pass)
    echo "100% tests passed, 0 tests failed out of 3"
    echo
    echo "The following tests did not run:"
    echo "	  2 - HostProgram.NeedsJack (Skipped)"
    echo
    exit 0 ;;
fail)
    echo "67% tests passed, 1 tests failed out of 3"
    echo
    echo "The following tests FAILED:"
    echo "	  3 - Engine.Golden (Failed)"
    echo "Errors while running CTest"
    exit 8 ;;
crash)
    echo "Segmentation fault" >&2
    exit 139 ;;
none)
    echo "No tests were found!!!"
    exit 0 ;;
esac
CTEST
chmod +x "$work/root/scripts/"*.sh "$work/bin/ctest"

failures=0
# ctest's outcome, the fuzzer's status, the expected exit (0 or 1), lines the summary must hold.
while IFS='|' read -r ctest_outcome fuzz_status expected_exit must_hold; do
    [[ -z "$ctest_outcome" ]] && continue
    set +e
    output="$(PATH="$work/bin:$PATH" FAKE_CTEST="$ctest_outcome" FAKE_FUZZ_STATUS="$fuzz_status" \
        TORVEX_BUILD_DIR="$work/build" bash "$work/root/scripts/test.sh" 2>&1)"
    status=$?
    set -e
    case_name="ctest $ctest_outcome, fuzzer status $fuzz_status"
    summary="$(printf '%s\n' "$output" | sed -n '/^== Summary$/,$p')"
    if { [[ "$expected_exit" -eq 0 ]] && [[ "$status" -ne 0 ]]; } || { [[ "$expected_exit" -ne 0 ]] && [[ "$status" -eq 0 ]]; }; then
        echo "FAIL ($case_name): exit status $status"
        failures=$((failures + 1))
    fi
    # grep reads here-strings: fed by a pipe under pipefail, a grep -q that stops at its first match can
    # leave the writer to die of SIGPIPE and the check to fail now and then.
    if [[ -z "$summary" ]] || grep -q "last line of the fuzzer" <<<"$summary"; then
        echo "FAIL ($case_name): the summary does not come after the fuzzer's report:"
        printf '%s\n' "$output" | tail -n 12
        failures=$((failures + 1))
    fi
    IFS=';' read -ra lines <<<"$must_hold"
    for line in "${lines[@]}"; do
        if ! grep -qF -- "$line" <<<"$summary"; then
            echo "FAIL ($case_name): the summary lacks \"$line\":"
            printf '%s\n' "$summary"
            failures=$((failures + 1))
        fi
    done
    last="$(printf '%s\n' "$output" | tail -n 1)"
    if [[ "$last" != "Result: PASSED" && "$last" != "Result: FAILED" ]]; then
        echo "FAIL ($case_name): the last line is \"$last\""
        failures=$((failures + 1))
    fi
done <<'CASES'
pass|0|0|Tests: 100% tests passed, 0 tests failed out of 3;HostProgram.NeedsJack (Skipped);State fuzzer: passed (Done 4321 runs;Result: PASSED
fail|0|1|Tests: 67% tests passed, 1 tests failed out of 3;Engine.Golden (Failed);Result: FAILED
pass|1|1|Tests: 100% tests passed;State fuzzer: FAILED (exit status 1);Result: FAILED
fail|1|1|Engine.Golden (Failed);State fuzzer: FAILED;Result: FAILED
crash|0|1|ctest gave no tally (exit status 139);Result: FAILED
none|0|1|ctest gave no tally (exit status 0);Result: FAILED
CASES

if [[ "$failures" -ne 0 ]]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "test.sh summaries: all cases as expected"
