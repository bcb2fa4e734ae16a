#!/usr/bin/env bash
# The engine benchmark's cases through the built plug-in binary and through amsynth's Debian plug-in
# (/usr/lib/vst/amsynth_vst.so), as a host runs them: torvex-render at 44.1 kHz in 512-sample blocks,
# held notes, Torvex at polyphony 24 and 2x oversampling. Each case runs RUNS times (default 7) pinned to
# one processor (CPU, default the last one) and the median is printed (processor time after a first
# untimed second, not the plug-ins' loading, preparation and first touch of their memory): real-time
# factor, nanoseconds
# per output sample and per voice-sample, and Torvex's speed as a ratio of amsynth's.
#   bench/render-plugin.sh [BUILD_DIR]          RUNS=7 CPU=3 SECONDS_PER_RUN=4 bench/render-plugin.sh
# TORVEX_PLUGIN names another Torvex.so to measure (an older build, say) with this build's renderer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${TORVEX_BUILD_DIR:-$root/build}}"
tool="$build/tools/render/torvex-render"
torvex="${TORVEX_PLUGIN:-$build/plugin/Torvex_artefacts/Release/VST/Torvex.so}"
amsynth="/usr/lib/vst/amsynth_vst.so"
runs="${RUNS:-7}"
cpu="${CPU:-$(($(nproc) - 1))}"
seconds="${SECONDS_PER_RUN:-4}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Each plug-in keeps its settings in a home of its own for the run.
export HOME="$work/home"
mkdir -p "$HOME"

pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "$cpu"); fi

# A standard MIDI file holding `notes` keys from the start to past the end of the render.
held_phrase() {
    python3 - "$1" "$2" "$seconds" <<'PY'
import struct, sys
notes, path, seconds = int(sys.argv[1]), sys.argv[2], float(sys.argv[3])
tpq = 960  # 120 bpm: 1920 ticks a second
def vlq(d):
    out = [d & 0x7F]
    d >>= 7
    while d:
        out.insert(0, 0x80 | (d & 0x7F))
        d >>= 7
    return bytes(out)
track = b""
for i in range(notes):
    track += vlq(0) + bytes([0x90, 36 + (i * 7) % 48, 60 + i])
end = int((seconds + 1) * 1920)
track += vlq(end) + b"\xff\x2f\x00"
with open(path, "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, tpq))
    f.write(b"MTrk" + struct.pack(">I", len(track)) + track)
PY
}

# Median real-time factor of RUNS renders: plugin, notes, then --set-param arguments.
median_speed() {
    local plugin="$1" notes="$2"
    shift 2
    local speeds=()
    for _ in $(seq "$runs"); do
        speeds+=("$("${pin[@]}" "$tool" --plugin "$plugin" --midi "$work/held-$notes.mid" --untimed 1 \
            --seconds "$(awk -v s="$seconds" 'BEGIN { print s + 1 }')" \
            "$@" 2>/dev/null | sed -n 's/^render time:.*(\([0-9.e+-]*\) x real time)$/\1/p')")
    done
    printf '%s\n' "${speeds[@]}" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}

for n in 0 1 24; do held_phrase "$n" "$work/held-$n.mid"; done

poly=(--set-param 409=1.0)
four=(--set-param 131=0.7 --set-param 198=0.5 --set-param 265=0.35
    --set-param 41=0 --set-param 108=0.714286 --set-param 175=0.857143 --set-param 242=0.571429)
fm=(--set-param 268=0.3 --set-param 272=0.5 --set-param 277=0.45 --set-param 270=0.4
    --set-param 283=0.4 --set-param 275=0.2)
effects=()
for p in 292 299 300 301 302 303 304; do effects+=(--set-param "$p=1"); done

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); pinned: ${pin[*]:-no}; $runs runs of $seconds s each, medians"
printf '%-36s %12s %12s %14s %12s %10s\n' case "Torvex x rt" "ns/sample" "ns/voice-smp" "amsynth x rt" ratio
row() {
    local name="$1" notes="$2" theirs="$3"
    shift 3
    local ours
    ours=$(median_speed "$torvex" "$notes" "${poly[@]}" "$@")
    awk -v name="$name" -v ours="$ours" -v theirs="$theirs" -v notes="$notes" 'BEGIN {
        ns = 1e9 / (ours * 44100); pv = notes > 0 ? sprintf("%.1f", ns / notes) : "-";
        printf "%-36s %12.1f %12.1f %14s %12s %10s\n", name, ours, ns, pv,
            theirs == "" ? "-" : sprintf("%.1f", theirs), theirs == "" ? "-" : sprintf("%.3f", ours / theirs) }'
}
am0=$(median_speed "$amsynth" 0)
am1=$(median_speed "$amsynth" 1)
am24=$(median_speed "$amsynth" 24)
row "silence (no notes)" 0 "$am0"
row "1 note, default sound" 1 "$am1"
row "24 notes, default sound, 2x" 24 "$am24"
row "24 notes, 4 operators, 2x" 24 "" "${four[@]}"
row "24 notes, 4 operators + FM, 2x" 24 "" "${four[@]}" "${fm[@]}"
row "24 notes, default sound, all effects" 24 "" "${effects[@]}"
awk -v a0="$am0" -v a24="$am24" 'BEGIN {
    printf "amsynth: %.1f ns per voice-sample at 24 notes (%.1f above its silence)\n",
        1e9 / (a24 * 44100) / 24, (1e9 / (a24 * 44100) - 1e9 / (a0 * 44100)) / 24 }'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
