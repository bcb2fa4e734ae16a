#!/usr/bin/env bash
# The engine stands alone: it includes nothing from the plug-in core, the editor, the host or the
# plug-in glue, so it builds and is tested without them.
#   layering-check.sh ENGINE_FOLDER
set -euo pipefail
found=$(grep -rnE '#[[:space:]]*include[[:space:]]*"(core|ui|host|plugin|platform)/' "$1" || true)
if [ -n "$found" ]; then
    echo "the engine includes code from above it:"
    printf '%s\n' "$found"
    exit 1
fi
