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

# Plug-in libraries stay loaded until exit, so that leaks inside them are named.
mkdir -p "$root/build-asan"
cc -shared -fPIC -O2 -o "$root/build-asan/keep-modules.so" "$root/scripts/sanitize/keep-modules.c"
(
    test_preload="$root/build-asan/keep-modules.so"
    export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:verify_asan_link_order=0:fast_unwind_on_malloc=0"
    export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    run_sanitized asan "address,undefined"
    exit "$status"
) || status=1

(
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan-suppressions.txt"
    run_sanitized tsan "thread"
    exit "$status"
) || status=1

if [ "$status" -eq 0 ]; then
    echo "Sanitizers: no reports."
else
    echo "Sanitizers: see the reports above." >&2
fi
exit "$status"
