#!/usr/bin/env bash
# The replay's player in the window (--replay): a recording played through,
# at the speed the typed Up keys set, gives the headless run's log row for
# row, for no typed key reaches the flight; and a seek, forward or backward
# (from a kept state, or a start again from power-on before the flight's
# first), shows at its 5-second mark the picture and
# the log of a headless run of the recording cut there.
# Usage: window_replay.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
kex=$1
src=$2
. "$(dirname "$0")/../tools/xvfb.bash"
window_test xdotool python3
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

# A keyboard flight of 26 s with a turn, a chase view and a throttle change.
"$kex" --headless --data "$src/data" --keys "1 9 +100 Left*3 +60 Right*2 +200 Up +300 Down*2 +400 c +300 Left +200 q Esc" \
    --record "$work/flight.keys" >/dev/null
"$kex" --headless --data "$src/data" --keys-file "$work/flight.keys" --log "$work/headless.csv" >"$work/headless.txt"

# Played through at eight times, Space pausing and resuming on the way.
"$kex" --data "$src/data" --scale 1 --replay "$work/flight.keys" --log "$work/window.csv" \
    >"$work/window.txt" 2>"$work/window.err" &
kexpid=$!
find_window '^Kestrix$' "$work/window.err"
type_key Up Up Up space q 1 space
expect_exit 0 60 "at the recording's end" "$work/window.err"
cmp -s "$work/window.csv" "$work/headless.csv" \
    || { echo "FAIL: the replay's log differs from the headless run's"; diff "$work/window.csv" "$work/headless.csv" | head -5; exit 1; }
cmp -s "$work/window.txt" "$work/headless.txt" || { echo "FAIL: the replay's text differs"; exit 1; }

# Seeks: the keys after a pause (Home: to power-on, paused), the second they
# reach. Each key is typed once the player has arrived from the last.
while read -r line; do
    keys=${line% *} at=${line##* }
    "$kex" --data "$src/data" --scale 1 --replay "$work/flight.keys" --log "$work/seek.csv" \
        --screenshot "$work/seek.png" >/dev/null 2>"$work/window.err" &
    kexpid=$!
    find_window '^Kestrix$' "$work/window.err"
    type_key space
    n=0
    for key in $keys; do
        type_key "$key"
        n=$((n + 1))
        wait_lines "$work/window.err" '^kex: replay at' $n
        find_window '^Kestrix$' "$work/window.err"   # a new one after a start again
    done
    grep -q "^kex: replay at 0:$(printf %02d "$at").0, paused" "$work/window.err" \
        || { echo "FAIL: $keys did not arrive at $at s"; cat "$work/window.err"; exit 1; }
    type_key Escape
    expect_exit 0 30 "after Esc" "$work/window.err"
    # The recording cut at that second, headless: it ends at the first look
    # for a key from then on.
    python3 - "$work/flight.keys" "$at" >"$work/cut.keys" <<'PY'
import sys
at = float(sys.argv[2])
for line in open(sys.argv[1]):
    if line.startswith('@') and float(line.split()[0][1:]) > at:
        break
    sys.stdout.write(line)
print('@%d' % at)
PY
    "$kex" --headless --data "$src/data" --keys-file "$work/cut.keys" --log "$work/cut.csv" \
        --screenshot "$work/cut.png" >/dev/null
    cmp -s "$work/seek.csv" "$work/cut.csv" \
        || { echo "FAIL: after $keys the log differs from the recording cut at $at s"; diff "$work/seek.csv" "$work/cut.csv" | head -5; exit 1; }
    cmp -s "$work/seek.png" "$work/cut.png" \
        || { echo "FAIL: after $keys the picture differs from the recording cut at $at s"; exit 1; }
    # A seek backwards to within the flight runs on from a kept state.
    if [ "${keys##* }" = Left ]; then
        grep '^kex: replay at' "$work/window.err" | tail -n1 | grep -q 'from a kept state' \
            || { echo "FAIL: $keys did not seek from a kept state"; cat "$work/window.err"; exit 1; }
    fi
    echo "seek $keys: at $at s as the headless run ($(grep '^kex: replay at' "$work/window.err" | tail -n1))"
done <<'CASES'
Home Right Right 10
Home Right Right Right Left 10
Home Right Right Right Right 20
Home Right Right Right Left Left 5
Home Right Right Right Right Left Left Left Right Right 15
CASES
echo "PASS: a replay in the window flies as headless; seeks show the headless pictures"
