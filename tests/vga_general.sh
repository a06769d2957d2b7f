#!/usr/bin/env bash
# The adapter's bulk paths change nothing a program can see: recorded
# flights replayed through the general path (--vga-general) give the same
# telemetry, the same screenshot and the same count of video bytes.
# Usage: vga_general.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
data=$src/tests/baseline/data

. "$src/tests/flights.bash"
for i in "${!flight_scripts[@]}"; do
    # shellcheck disable=SC2086
    "$kex" --headless --data "$data" ${flight_options[$i]} --keys "${flight_scripts[$i]}" --record "$work/$i.keys" \
        --log "$work/$i.bulk.csv" --screenshot "$work/$i.bulk.png" --video-bytes >"$work/$i.bulk.out" 2>"$work/$i.bulk.err"
    # shellcheck disable=SC2086
    "$kex" --headless --data "$data" ${flight_options[$i]} --keys-file "$work/$i.keys" --vga-general \
        --log "$work/$i.general.csv" --screenshot "$work/$i.general.png" --video-bytes >"$work/$i.general.out" 2>"$work/$i.general.err"
    [ "$(wc -l <"$work/$i.bulk.csv")" -gt 100 ] || { echo "FAIL: flight $i logged too little"; exit 1; }
    grep -q "video bytes written" "$work/$i.bulk.err" || { echo "FAIL: flight $i: no byte count"; exit 1; }
    for kind in csv png out err; do
        cmp "$work/$i.bulk.$kind" "$work/$i.general.$kind" ||
            { echo "FAIL: flight $i: the general path's $kind differs"; exit 1; }
    done
done
echo "PASS: ${#flight_scripts[@]} recorded flights replay the same through the general path"
