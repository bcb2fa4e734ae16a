#!/usr/bin/env bash
# Builds the tests once with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/) and once with
# ThreadSanitizer (build-tsan/), runs every test in each, and then a parameter storm of
# ${TORVEX_STORM_SECONDS:-10} seconds: a host thread sets every parameter while the audio thread renders.
# Any sanitizer report fails the test it appears in; the script ends with status 0 only when none did.
# Suppressions (scripts/*-suppressions.txt) cover only code that is not ours. Slow: both builds compile
# JUCE's modules with the sanitizers.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
# shellcheck source=sanitize/options.sh
. "$root/scripts/sanitize/options.sh"
export CCACHE_BASEDIR="$root"
storm_seconds="${TORVEX_STORM_SECONDS:-10}"
jobs="${TORVEX_SANITIZE_JOBS:-$(nproc)}"

status=0
test_preload=""
run_sanitized() {
    local name="$1" sanitizers="$2"
    local build="$root/build-$name"
    echo "== $name: $sanitizers"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTORVEX_SANITIZE="$sanitizers" -DTORVEX_BUILD_BENCH=OFF >/dev/null
    cmake --build "$build" -j "$jobs"

    # Tests never touch the real user's folders.
    local home
    home="$(mktemp -d /tmp/torvex-sanitize-home-XXXXXX)"
    env ${test_preload:+LD_PRELOAD="$test_preload"} HOME="$home" \
        ctest --test-dir "$build" --output-on-failure -j "$jobs" || status=1
    echo "== $name: parameter storm, $storm_seconds s"
    env ${test_preload:+LD_PRELOAD="$test_preload"} HOME="$home" TORVEX_STORM_SECONDS="$storm_seconds" \
        "$build/tests/torvex_core_tests" --gtest_filter='ParameterStorm.*' || status=1
    rm -rf "$home"
}

(
    test_preload="$(keep_modules_library)"
    use_address_options
    run_sanitized asan "address,undefined"
    exit "$status"
) || status=1

(
    use_thread_options
    run_sanitized tsan "thread"
    exit "$status"
) || status=1

if [ "$status" -eq 0 ]; then
    echo "Sanitizers: no reports."
else
    echo "Sanitizers: see the reports above." >&2
fi
exit "$status"
