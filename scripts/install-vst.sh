#!/usr/bin/env bash
# Copies the built VST 2 plug-in and its Torvex folder (images, factory presets, random preparation
# files) to ~/.vst, where Linux hosts look for VST 2 plug-ins. The plug-in reads them from the Torvex
# folder beside Torvex.so; it copies the factory presets into the user's preset folder on first run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TORVEX_BUILD_DIR:-$root/build}"
artefacts="$build/plugin/Torvex_artefacts/Release/VST"
plugin="$artefacts/Torvex.so"
[ -f "$plugin" ] || { echo "Build first: $plugin is missing" >&2; exit 1; }
[ -d "$artefacts/Torvex/Resource/Image" ] || { echo "Build first: $artefacts/Torvex/Resource is missing" >&2; exit 1; }
mkdir -p "$HOME/.vst"
cp "$plugin" "$HOME/.vst/Torvex.so"
mkdir -p "$HOME/.vst/Torvex"
for part in Resource Preset Random; do
    [ -d "$artefacts/Torvex/$part" ] || { echo "Build first: $artefacts/Torvex/$part is missing" >&2; exit 1; }
    rm -rf "$HOME/.vst/Torvex/$part"
    cp -R "$artefacts/Torvex/$part" "$HOME/.vst/Torvex/$part"
done
echo "Installed $HOME/.vst/Torvex.so and its data in $HOME/.vst/Torvex (Resource, Preset, Random)"
