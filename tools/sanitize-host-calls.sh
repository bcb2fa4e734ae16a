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
# shellcheck source=../scripts/sanitize/options.sh
. "$root/scripts/sanitize/options.sh"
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
    (
        preload="$(keep_modules_library)"
        use_address_options
        run asan "address,undefined"
        exit "$status"
    ) || status=1
fi

if [ "$which" = both ] || [ "$which" = thread ]; then
    (
        preload=""
        use_thread_options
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
