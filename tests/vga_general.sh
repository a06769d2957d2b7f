#!/usr/bin/env bash
# The adapter's bulk paths change nothing a program can see: recorded
# flights replayed through the general path (--vga-general) give the same
# telemetry, the same screenshot and the same count of video bytes.
# Usage: vga_general.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
kex=$1
src=$2
data=$src/tests/baseline/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Flights with turns, climbs, the chase view, a crash and its restart, the
# observer walking, a joystick and the simulated transmitter; each ends at a
# different moment, so the screenshots show different frames.
scripts=(
    "1 9 +220 Down*3 +60 Right*4 +90 c +120 Left*6 +100 c Down*2 +80"
    "1 9 +200 Down*6 +40 Up*9 +400 End*3 PgDn*2 +60"
    "1 joy:ax=0 +30 t joy:by=1 +120 joy:ay=0.2 +40 joy:ay=0 joy:ax=0.3 +60 c +90"
    "1 +200 tx:3=0.7 +120 tx:2=-0.3 +50 tx:2=0 tx:1=0.4 +100 c +60 q +300 1 +150"
)
radio=("" "" "" "--radio sim --radio-glitch 40")
for i in "${!scripts[@]}"; do
    # shellcheck disable=SC2086
    "$kex" --headless --data "$data" ${radio[$i]} --keys "${scripts[$i]}" --record "$work/$i.keys" \
        --log "$work/$i.bulk.csv" --screenshot "$work/$i.bulk.png" --video-bytes >"$work/$i.bulk.out" 2>"$work/$i.bulk.err"
    # shellcheck disable=SC2086
    "$kex" --headless --data "$data" ${radio[$i]} --keys-file "$work/$i.keys" --vga-general \
        --log "$work/$i.general.csv" --screenshot "$work/$i.general.png" --video-bytes >"$work/$i.general.out" 2>"$work/$i.general.err"
    [ "$(wc -l <"$work/$i.bulk.csv")" -gt 100 ] || { echo "FAIL: flight $i logged too little"; exit 1; }
    grep -q "video bytes written" "$work/$i.bulk.err" || { echo "FAIL: flight $i: no byte count"; exit 1; }
    for kind in csv png out err; do
        cmp "$work/$i.bulk.$kind" "$work/$i.general.$kind" ||
            { echo "FAIL: flight $i: the general path's $kind differs"; exit 1; }
    done
done
echo "PASS: ${#scripts[@]} recorded flights replay the same through the general path"
