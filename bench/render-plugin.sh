#!/usr/bin/env bash
# The engine's cases through the built plug-in binary and through amsynth's Debian plug-in
# (/usr/lib/vst/amsynth_vst.so), as a host runs them: torvex-render at 44.1 kHz in 512-sample blocks.
# Each case runs RUNS times (default 7) pinned to one processor (CPU, default the last one) and the
# median is printed (processor time after a first untimed second, not the plug-ins' loading,
# preparation and first touch of their memory): real-time factor, nanoseconds per output sample and
# per voice-sample, and Torvex's cost as a ratio of amsynth's for the same notes (below 1: cheaper).
#   bench/render-plugin.sh [BUILD_DIR]          RUNS=7 CPU=3 SECONDS_PER_RUN=4 bench/render-plugin.sh
# TORVEX_PLUGIN names another Torvex.so to measure (an older build, say) with this build's renderer.
# ONLY=engine or ONLY=presets runs one half.
#
# Cases: held notes of the default sound (polyphony 24, 2x oversampling) and of four operators with and
# without frequency modulation; one four-operator note; all effects on; an idle instance, after its
# first second and in its first second (a burst after activation shows there); a played phrase of the
# default sound beside the same count of held notes; every factory preset as it is saved (its own
# polyphony, oversampling, sequencer and morph motion), with 8 held notes and with the played phrase,
# beside Initialize's cost for the same notes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${TORVEX_BUILD_DIR:-$root/build}}"
tool="$build/tools/render/torvex-render"
torvex="${TORVEX_PLUGIN:-$build/plugin/Torvex_artefacts/Release/VST/Torvex.so}"
factory="$(dirname "$torvex")/Torvex/Preset/Factory"
amsynth="/usr/lib/vst/amsynth_vst.so"
runs="${RUNS:-7}"
cpu="${CPU:-$(($(nproc) - 1))}"
seconds="${SECONDS_PER_RUN:-4}"
only="${ONLY:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Each plug-in keeps its settings in a home of its own for the run.
export HOME="$work/home"
mkdir -p "$HOME"

pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "$cpu"); fi

# Standard MIDI files at 120 bpm (1920 ticks a second) lasting past the end of the render:
#   held N       N keys from the start;
#   phrase N     keys started one after another, 8 a second, each held for N/8 s and then let go, so
#                that about N keys are down at any time and the released ones ring out meanwhile.
write_midi() {
    python3 - "$1" "$2" "$3" "$seconds" <<'PY'
import struct, sys
kind, notes, path, seconds = sys.argv[1], int(sys.argv[2]), sys.argv[3], float(sys.argv[4])
tpq = 960
def vlq(d):
    out = [d & 0x7F]
    d >>= 7
    while d:
        out.insert(0, 0x80 | (d & 0x7F))
        d >>= 7
    return bytes(out)
end = int((seconds + 1) * 1920)
events = []  # (tick, order, bytes)
if kind == "held":
    for i in range(notes):
        events.append((0, 1, bytes([0x90, 36 + (i * 7) % 48, 60 + i])))
else:
    step = 240  # 1/8 s
    length = step * notes - 60
    keys = [48, 55, 60, 64, 67, 72, 62, 57, 53, 65, 69, 74, 50, 59, 71, 76]
    t, i = 0, 0
    while t < end:
        key = keys[i % len(keys)]
        events.append((t, 1, bytes([0x90, key, 70 + (i * 13) % 50])))
        if t + length < end:
            events.append((t + length, 0, bytes([0x80, key, 64])))
        t += step
        i += 1
events.sort(key=lambda e: (e[0], e[1]))
track, now = b"", 0
for tick, _, data in events:
    track += vlq(tick - now) + data
    now = tick
track += vlq(end - now) + b"\xff\x2f\x00"
with open(path, "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, tpq))
    f.write(b"MTrk" + struct.pack(">I", len(track)) + track)
PY
}

# Median real-time factor of RUNS renders: plugin, MIDI file, untimed seconds, rendered seconds, then
# further torvex-render arguments.
median_speed() {
    local plugin="$1" midi="$2" untimed="$3" length="$4"
    shift 4
    local speeds=()
    for _ in $(seq "$runs"); do
        speeds+=("$("${pin[@]}" "$tool" --plugin "$plugin" --midi "$midi" --untimed "$untimed" \
            --seconds "$length" "$@" 2>/dev/null |
            sed -n 's/^render time:.*(\([0-9.e+-]*\) x real time)$/\1/p')")
    done
    printf '%s\n' "${speeds[@]}" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}
full() { awk -v s="$seconds" 'BEGIN { print s + 1 }'; }
ns() { awk -v x="$1" 'BEGIN { printf "%.1f", 1e9 / (x * 44100) }'; }

for n in 0 1 8 24; do write_midi held "$n" "$work/held-$n.mid"; done
write_midi phrase 8 "$work/phrase-8.mid"

poly=(--set-param 409=1.0)
four=(--set-param 131=0.7 --set-param 198=0.5 --set-param 265=0.35
    --set-param 41=0 --set-param 108=0.714286 --set-param 175=0.857143 --set-param 242=0.571429)
fm=(--set-param 268=0.3 --set-param 272=0.5 --set-param 277=0.45 --set-param 270=0.4
    --set-param 283=0.4 --set-param 275=0.2)
effects=()
for p in 292 299 300 301 302 303 304; do effects+=(--set-param "$p=1"); done

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); pinned: ${pin[*]:-no}; $runs runs of $seconds s each, medians"
printf '%-44s %10s %10s %12s %10s %8s\n' case "Torvex x rt" "ns/sample" "ns/voice-smp" "amsynth" ratio
# name, voices, Torvex's real-time factor, amsynth's (or empty).
row() {
    awk -v name="$1" -v voices="$2" -v ours="$3" -v theirs="$4" 'BEGIN {
        ns = 1e9 / (ours * 44100); pv = voices > 0 ? sprintf("%.1f", ns / voices) : "-";
        printf "%-44s %10.1f %10.1f %12s %10s %8s\n", name, ours, ns, pv,
            theirs == "" ? "-" : sprintf("%.1f", 1e9 / (theirs * 44100)),
            theirs == "" ? "-" : sprintf("%.3f", theirs / ours) }'
}

if [ "$only" != presets ]; then
    am0=$(median_speed "$amsynth" "$work/held-0.mid" 1 "$(full)")
    am0first=$(median_speed "$amsynth" "$work/held-0.mid" 0 1)
    am1=$(median_speed "$amsynth" "$work/held-1.mid" 1 "$(full)")
    am24=$(median_speed "$amsynth" "$work/held-24.mid" 1 "$(full)")
    echo "(amsynth column: its ns per output sample for the same notes; ratio: Torvex's cost / amsynth's)"
    row "idle (no notes)" 0 "$(median_speed "$torvex" "$work/held-0.mid" 1 "$(full)" "${poly[@]}")" "$am0"
    row "idle, first second after activation" 0 \
        "$(median_speed "$torvex" "$work/held-0.mid" 0 1 "${poly[@]}")" "$am0first"
    row "1 note, default sound" 1 "$(median_speed "$torvex" "$work/held-1.mid" 1 "$(full)" "${poly[@]}")" "$am1"
    row "1 note, 4 operators, 2x" 1 \
        "$(median_speed "$torvex" "$work/held-1.mid" 1 "$(full)" "${poly[@]}" "${four[@]}")" "$am1"
    plain24=$(median_speed "$torvex" "$work/held-24.mid" 1 "$(full)" "${poly[@]}")
    row "24 notes, default sound, 2x" 24 "$plain24" "$am24"
    row "24 notes, 4 operators, 2x" 24 \
        "$(median_speed "$torvex" "$work/held-24.mid" 1 "$(full)" "${poly[@]}" "${four[@]}")" "$am24"
    row "24 notes, 4 operators + FM, 2x" 24 \
        "$(median_speed "$torvex" "$work/held-24.mid" 1 "$(full)" "${poly[@]}" "${four[@]}" "${fm[@]}")" "$am24"
    fx24=$(median_speed "$torvex" "$work/held-24.mid" 1 "$(full)" "${poly[@]}" "${effects[@]}")
    row "24 notes, default sound, all effects" 24 "$fx24" "$am24"
    awk -v a="$plain24" -v b="$fx24" 'BEGIN { printf "  all effects on cost %.2fx the same notes without them\n", a / b }'
    awk -v a0="$am0" -v a24="$am24" 'BEGIN {
        printf "  amsynth: %.1f ns per voice-sample at 24 notes (%.1f above its idle cost)\n",
            1e9 / (a24 * 44100) / 24, (1e9 / (a24 * 44100) - 1e9 / (a0 * 44100)) / 24 }'
fi

if [ "$only" != engine ]; then
    am8=$(median_speed "$amsynth" "$work/held-8.mid" 1 "$(full)")
    amp=$(median_speed "$amsynth" "$work/phrase-8.mid" 1 "$(full)")
    echo "factory presets as saved; 8 held notes / a played phrase of about 8 keys down (amsynth: $(ns "$am8") /"
    echo "$(ns "$amp") ns per output sample); x Init: cost as a multiple of Initialize's for the same notes"
    printf '%-22s %12s %8s %8s %12s %8s %8s %8s\n' preset "held ns/smp" "x Init" "x ams" "phrase ns" \
        "x Init" "x ams" "x held"
    init_held="" init_phrase=""
    for file in "$factory/Initialize.tvxpreset" "$factory"/*.tvxpreset; do
        name="$(basename "$file" .tvxpreset)"
        if [ "$name" = Initialize ] && [ -n "$init_held" ]; then continue; fi
        held=$(median_speed "$torvex" "$work/held-8.mid" 1 "$(full)" --state "$file")
        phrase=$(median_speed "$torvex" "$work/phrase-8.mid" 1 "$(full)" --state "$file")
        if [ -z "$init_held" ]; then init_held="$held" init_phrase="$phrase"; fi
        awk -v name="$name" -v h="$held" -v p="$phrase" -v ih="$init_held" -v ip="$init_phrase" \
            -v ah="$am8" -v ap="$amp" 'BEGIN {
            printf "%-22s %12.1f %8.2f %8.2f %12.1f %8.2f %8.2f %8.2f\n", name, 1e9 / (h * 44100), ih / h,
                ah / h, 1e9 / (p * 44100), ip / p, ap / p, h / p }'
    done
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
