#!/usr/bin/env bash
# The voice benchmark's phrase through the built plug-in binary, as a host runs it: four chords of 1, 8
# and 24 notes, a quarter second each, rendered by torvex-render at 44.1 kHz in 512-sample blocks.
# Prints the real-time factor the tool measures for each voice count, with the effects off (the
# default sound) and with every effect on (equaliser, distortion with its cabinet, chorus, phaser,
# delay and reverb at their default settings).
#   bench/render-plugin.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${TORVEX_BUILD_DIR:-$root/build}}"
tool="$build/tools/render/torvex-render"
plugin="$build/plugin/Torvex_artefacts/Release/VST/Torvex.so"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for voices in 1 8 24; do
    python3 - "$voices" "$work/phrase-$voices.mid" <<'PY'
import struct, sys
voices, path = int(sys.argv[1]), sys.argv[2]
tpq, quarter_chord = 960, 480  # a quarter second at 120 bpm
events, now = [], 0
roots = [48, 53, 55, 50]
for c, root in enumerate(roots):
    for i in range(voices):
        events.append((c * quarter_chord, 0x90, root + i, 80 + i % 40))
        events.append(((c + 1) * quarter_chord, 0x80, root + i, 0))
events.sort(key=lambda e: (e[0], e[1]))
track, last = b"", 0
for t, status, note, vel in events:
    delta, buf = t - last, []
    buf.append(delta & 0x7F)
    delta >>= 7
    while delta:
        buf.insert(0, 0x80 | (delta & 0x7F))
        delta >>= 7
    track += bytes(buf) + bytes([status, note, vel])
    last = t
track += b"\x00\xff\x2f\x00"
with open(path, "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, tpq))
    f.write(b"MTrk" + struct.pack(">I", len(track)) + track)
PY
    for effects in off on; do
        switches=()
        if [ "$effects" = on ]; then
            for p in 292 299 300 301 302 303 304; do switches+=(--set-param "$p=1"); done
        fi
        speed=$("$tool" --plugin "$plugin" --midi "$work/phrase-$voices.mid" --seconds 1 --set-param 409=1.0 \
            "${switches[@]}" 2>/dev/null | grep "^render time:")
        echo "$voices voices, effects $effects: $speed"
    done
done
