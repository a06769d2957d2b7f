#!/usr/bin/env bash
# Writes the frozen flights' telemetry and screenshots anew, from the kex
# given. Run it only when the default program is meant to change.
# Usage: tests/baseline/regenerate.sh [KEX_BINARY]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kex=${1:-$here/../../build/normal/kex}
while read -r name script; do
    case $name in ''|'#'*) continue ;; esac
    "$kex" --headless --data "$here/data" --keys "$script" \
        --log "$here/flights/$name.csv" --screenshot "$here/flights/$name.png" >/dev/null
    echo "wrote $name"
done <"$here/flights.txt"
