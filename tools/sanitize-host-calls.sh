#!/usr/bin/env bash
# The built plug-in under the sanitizers as hosts drive it from several threads: builds the plug-in and
# the tests that host it with ThreadSanitizer (build-tsan/) and with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), and runs the host call sequences (the audio thread rendering
# while other threads switch the plug-in off and on, automate parameters and save and restore its
# chunk), the chunk round trips, the parameter storm (${TORVEX_STORM_SECONDS:-10} seconds) and the
# state reader over the saved states. Only our own targets and the tests are built, so it is quicker
# than scripts/sanitize.sh, which runs every test. `tools/sanitize-host-calls.sh thread` (or `address`)
# runs one of the two. Status 0 only when no sanitizer reported anything.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR="$root"
jobs="${TORVEX_SANITIZE_JOBS:-3}"
storm_seconds="${TORVEX_STORM_SECONDS:-10}"
which="${1:-both}"

status=0
run() {
    local name="$1" sanitizers="$2"
    local build="$root/build-$name"
    echo "== $name: $sanitizers"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTORVEX_SANITIZE="$sanitizers" -DTORVEX_BUILD_BENCH=OFF >/dev/null
    cmake --build "$build" -j "$jobs" --target torvex_plugin_tests torvex_core_tests Torvex_VST_images
    local home
    home="$(mktemp -d /tmp/torvex-sanitize-home-XXXXXX)"
    env ${preload:+LD_PRELOAD="$preload"} HOME="$home" "$build/tests/torvex_plugin_tests" \
        --gtest_filter='PluginHostCalls.*:PluginState.*:Vst2Plugin.TorvexStateChunk*' || status=1
    env ${preload:+LD_PRELOAD="$preload"} HOME="$home" TORVEX_STORM_SECONDS="$storm_seconds" \
        "$build/tests/torvex_core_tests" --gtest_filter='ParameterStorm.*:StateDocument*' || status=1
    rm -rf "$home"
}

if [ "$which" = both ] || [ "$which" = address ]; then
    mkdir -p "$root/build-asan"
    cc -shared -fPIC -O2 -o "$root/build-asan/keep-modules.so" "$root/scripts/sanitize/keep-modules.c"
    (
        preload="$root/build-asan/keep-modules.so"
        export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:verify_asan_link_order=0:fast_unwind_on_malloc=0"
        export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
        run asan "address,undefined"
        exit "$status"
    ) || status=1
fi

if [ "$which" = both ] || [ "$which" = thread ]; then
    (
        preload=""
        export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan-suppressions.txt"
        run tsan "thread"
        exit "$status"
    ) || status=1
fi

if [ "$status" -eq 0 ]; then
    echo "Sanitizers: no reports."
else
    echo "Sanitizers: see the reports above." >&2
fi
exit "$status"
