#!/usr/bin/env bash
# The plug-in must run on any x86-64 processor: VEX- or EVEX-encoded (AVX) instructions may appear only in
# the functions named for AVX2 or AVX-512, which the engine calls after checking the processor, and no
# instruction anywhere may fuse a multiply with an add (the engine's numbers are rounded after every product).
#   vector-code-check.sh Torvex.so
set -euo pipefail
plugin="$1"
listing="$(mktemp)"
trap 'rm -f "$listing"' EXIT
objdump -d --no-show-raw-insn "$plugin" > "$listing"

vex_functions=$(awk '/^[0-9a-f]+ <.*>:$/ { fn = $2 } /\tv[a-z0-9]+ / { print fn }' "$listing" | sort -u)
if [ -z "$vex_functions" ]; then
    echo "no AVX2 lane kernel in $plugin"
    exit 1
fi
outside=$(printf '%s\n' "$vex_functions" | grep -Ev 'Avx2|Avx512' || true)
if [ -n "$outside" ]; then
    echo "AVX instructions outside the functions named for AVX2 or AVX-512:"
    printf '%s\n' "$outside"
    exit 1
fi
if grep -Eq $'\tv?f(n)?m(add|sub)' "$listing"; then
    echo "fused multiply-add instructions in $plugin:"
    grep -E $'\tv?f(n)?m(add|sub)' "$listing" | head
    exit 1
fi
echo "AVX only in: $(printf '%s ' $vex_functions)"
