#!/usr/bin/env bash
# The frozen flights (tests/baseline/flights.txt) give the telemetry and
# screenshots kept in tests/baseline/flights/, byte for byte: at default
# settings the program flies and draws exactly as it did.
# Usage: baseline_flights.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
kex=$1
base=$2/tests/baseline
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0 flown=0
while read -r name script; do
    case $name in ''|'#'*) continue ;; esac
    "$kex" --headless --data "$base/data" --keys "$script" \
        --log "$work/$name.csv" --screenshot "$work/$name.png" >/dev/null
    for kind in csv png; do
        if ! cmp -s "$work/$name.$kind" "$base/flights/$name.$kind"; then
            echo "FAIL: $name.$kind differs from tests/baseline/flights/$name.$kind"
            failed=1
        fi
    done
    flown=$((flown + 1))
done <"$base/flights.txt"
[ "$flown" -ge 8 ] || { echo "FAIL: only $flown flights listed"; exit 1; }
[ "$failed" -eq 0 ] || exit 1
echo "PASS: $flown frozen flights unchanged"
