#!/usr/bin/env bash
# Flights in the air options, headless: --wind 0 flies every flight column
# as calm does and only adds the air columns; a gusty thermal flight
# repeats byte for byte with its seed and differs with another; a bad air
# option is refused with status 2.
# Usage: air_flights.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"

fly() {   # NAME SCRIPT OPTIONS...
    local name=$1 script=$2
    shift 2
    "$kex" --headless --data "$src/tests/baseline/data" --keys "$script" --log "$work/$name.csv" "$@" \
        >"$work/$name.txt"
}

script="1 9 +220 Down*3 +60 Right*4 +90 c +120 Left*6 +100 c Down*2 +80 i +60"
fly calm "$script"
fly still "$script" --wind 0
head -1 "$work/calm.csv" | grep -q ',chase_mode$' || fail "the calm log has columns after chase_mode"
head -1 "$work/still.csv" | grep -q ',chase_mode,air_x,air_y,air_z,airspeed,restarts$' ||
    fail "the log with --wind 0 lacks the air columns"
cut -d, -f1-33 "$work/still.csv" | cmp - "$work/calm.csv" || fail "--wind 0 flies differently from calm"
cmp "$work/still.txt" "$work/calm.txt" || fail "--wind 0 reports differently from calm"

for run in a b; do fly "gusty_$run" "$script" --wind 3/60 --gusts moderate --thermals 8 --air-seed 7; done
cmp "$work/gusty_a.csv" "$work/gusty_b.csv" || fail "the same seed flew two different gusty flights"
fly gusty_c "$script" --wind 3/60 --gusts moderate --thermals 8 --air-seed 8
if cmp -s "$work/gusty_a.csv" "$work/gusty_c.csv"; then fail "two seeds flew the same gusty flight"; fi
cmp -s "$work/gusty_a.csv" "$work/still.csv" && fail "the gusts changed nothing"

for bad in "--wind 31" "--wind 4/361" "--wind -1" "--wind 4/" "--gusts strong" "--thermals 65" \
           "--thermals" "--air-seed x" "--vario maybe"; do
    set +e
    # shellcheck disable=SC2086
    "$kex" --headless --data "$src/tests/baseline/data" --keys "1 +10" $bad >/dev/null 2>"$work/err.txt"
    status=$?
    set -e
    [ "$status" = 2 ] || fail "$bad gave status $status, not 2"
done
echo "PASS: still air is calm, gusts repeat with their seed, bad air options are refused"
