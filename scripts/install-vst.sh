#!/usr/bin/env bash
# Copies the built VST 2 plug-in and its image folder to ~/.vst, where Linux hosts look for VST 2
# plug-ins. The editor reads its images from the Torvex folder beside Torvex.so.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TORVEX_BUILD_DIR:-$root/build}"
artefacts="$build/plugin/Torvex_artefacts/Release/VST"
plugin="$artefacts/Torvex.so"
[ -f "$plugin" ] || { echo "Build first: $plugin is missing" >&2; exit 1; }
[ -d "$artefacts/Torvex/Resource/Image" ] || { echo "Build first: $artefacts/Torvex/Resource is missing" >&2; exit 1; }
mkdir -p "$HOME/.vst"
cp "$plugin" "$HOME/.vst/Torvex.so"
rm -rf "$HOME/.vst/Torvex/Resource"
mkdir -p "$HOME/.vst/Torvex"
cp -R "$artefacts/Torvex/Resource" "$HOME/.vst/Torvex/Resource"
echo "Installed $HOME/.vst/Torvex.so and its images in $HOME/.vst/Torvex/Resource"
