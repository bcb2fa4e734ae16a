#!/usr/bin/env bash
# Sets up the machine, builds, and plays Torvex: TorvexHost with the plug-in when there is a display;
# without one, a demo phrase rendered through the plug-in binary to a WAV file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TORVEX_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    exec "$root/scripts/run-host.sh" "$build"
fi

out="$build/torvex-demo.wav"
echo "No display: rendering the demo phrase through the plug-in instead of opening TorvexHost."
"$build/tools/render/torvex-render" --plugin "$build/plugin/Torvex_artefacts/Release/VST/Torvex.so" \
    --seconds 6 --out "$out"
echo "Wrote $out"
