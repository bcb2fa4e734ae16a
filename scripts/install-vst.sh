#!/usr/bin/env bash
# Copies the built VST 2 plug-in to ~/.vst, where Linux hosts look for VST 2 plug-ins.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TORVEX_BUILD_DIR:-$root/build}"
plugin="$build/plugin/Torvex_artefacts/Release/VST/Torvex.so"
[ -f "$plugin" ] || { echo "Build first: $plugin is missing" >&2; exit 1; }
mkdir -p "$HOME/.vst"
cp "$plugin" "$HOME/.vst/Torvex.so"
echo "Installed $HOME/.vst/Torvex.so"
