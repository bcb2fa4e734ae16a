#!/usr/bin/env bash
# What Torvex costs at rest, beside amsynth's Debian plug-in (/usr/lib/vst/amsynth_vst.so) in one run:
# torvex_bench_idle_host (a plain VST 2 host of our own) loads each plug-in under a virtual X server,
# plays silence through it in real time and opens its editor. Each measure runs RUNS times (default 3),
# the whole process pinned to one processor (CPU, default the last one), and the median is printed:
#   load ms            loading the binary to the end of the first block (LOADS runs, default 7)
#   closed / open      processor time of the process, % of a core, editor closed / open and idle
#   reclosed           the same, editor closed again after its first opening
#   growth MB          resident memory after REOPEN (default 20) more openings, less after the first
# and the resident memory after each opening of the last Torvex run.
# LIBRARY=N also times Torvex's load with N more presets in its preset folder (copies of the factory
# ones). TORVEX_PLUGIN names another Torvex.so (an older build, say).
#   bench/idle-plugin.sh [BUILD_DIR]          RUNS=3 SECONDS_PER_RUN=10 LIBRARY=1000 bench/idle-plugin.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${TORVEX_BUILD_DIR:-$root/build}}"
host="$build/bench/torvex_bench_idle_host"
torvex="${TORVEX_PLUGIN:-$build/plugin/Torvex_artefacts/Release/VST/Torvex.so}"
amsynth="/usr/lib/vst/amsynth_vst.so"
runs="${RUNS:-3}"
loads="${LOADS:-7}"
cpu="${CPU:-$(($(nproc) - 1))}"
seconds="${SECONDS_PER_RUN:-10}"
reopen="${REOPEN:-20}"
library="${LIBRARY:-0}"

if [ -z "${DISPLAY:-}" ] || [ -z "${IDLE_PLUGIN_UNDER_XVFB:-}" ]; then
    IDLE_PLUGIN_UNDER_XVFB=1 exec "$root/tests/host/gui/run-under-xvfb.sh" "$0" "$@"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/.local/share"

pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "$cpu"); fi

median() { sort -g | awk '{v[NR] = $1} END {if (NR) print v[int((NR + 1) / 2)]; else print "-"}'; }

# Median load time of LOADS loads.
load_ms() {
    for _ in $(seq "$loads"); do
        "${pin[@]}" "$host" "$1" --load-only | sed -n 's/^load ms: //p'
    done | median
}

# The first start copies the factory presets: not what a load costs afterwards.
"$host" "$torvex" --load-only >/dev/null

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); pinned: ${pin[*]:-no}; $runs runs of ${seconds} s per phase, medians"
for name in Torvex amsynth; do
    plugin="$torvex"
    [ "$name" = amsynth ] && plugin="$amsynth"
    for i in $(seq "$runs"); do
        IDLE_HOST_RSS_EACH=1 "${pin[@]}" "$host" "$plugin" --seconds "$seconds" --reopen "$reopen" \
            >"$work/$name-$i.txt"
    done
done

field() { # name, pattern that prints one number per run
    for i in $(seq "$runs"); do sed -n "$2" "$work/$1-$i.txt"; done | median
}
printf '%-10s %10s %10s %10s %14s %12s %10s %10s\n' "" "load ms" "closed %" "open %" "open-closed %" "reclosed %" \
    "rss MB" "growth MB"
for name in Torvex amsynth; do
    plugin="$torvex"
    [ "$name" = amsynth ] && plugin="$amsynth"
    closed=$(field "$name" 's/^cpu closed: \([0-9.]*\) %$/\1/p')
    open=$(field "$name" 's/^cpu open: \([0-9.]*\) %$/\1/p')
    reclosed=$(field "$name" 's/^cpu reclosed: \([0-9.]*\) %$/\1/p')
    delta=$(for i in $(seq "$runs"); do
        awk '/^cpu closed:/ {c = $3} /^cpu open:/ {o = $3} END {print o - c}' "$work/$name-$i.txt"
    done | median)
    rss=$(field "$name" 's/^rss MB: .*after first close \([0-9.]*\),.*/\1/p')
    growth=$(field "$name" 's/^rss MB: .*(growth \(-*[0-9.]*\))$/\1/p')
    printf '%-10s %10s %10s %10s %14s %12s %10s %10s\n' "$name" "$(load_ms "$plugin")" "$closed" "$open" "$delta" \
        "$reclosed" "$rss" "$growth"
done
echo "threads of the last Torvex run:"
grep '^threads' "$work/Torvex-$runs.txt" | sed 's/^/  /'
echo "Torvex rss MB after each opening (the first, then $reopen more):"
{
    sed -n 's/^rss MB: .*after first close \([0-9.]*\),.*/\1/p' "$work/Torvex-$runs.txt"
    sed -n 's/^rss after opening [0-9]*: \([0-9.]*\) MB$/\1/p' "$work/Torvex-$runs.txt"
} | tr '\n' ' ' | fold -s -w 100 | sed 's/^/  /'
echo

if [ "$library" -gt 0 ]; then
    user="$HOME/Documents/Vastrel/Torvex/Preset/User/library"
    mkdir -p "$user"
    mapfile -t factory < <(find "$HOME/Documents/Vastrel/Torvex/Preset/Factory" -name '*.tvxpreset')
    for i in $(seq "$library"); do
        cp "${factory[$((i % ${#factory[@]}))]}" "$user/copy-$i.tvxpreset"
    done
    echo "Torvex load ms with $library more presets: $(load_ms "$torvex")"
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
