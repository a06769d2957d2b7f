#!/usr/bin/env bash
# Slow motion (--slow, o) and the instant replay (--instant-replay after a
# crash, b) change only what the window shows and when: the flight flown in
# the window is recorded without their keys, and its recording replays
# headless with the window's log row for row.
# Usage: window_slow.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
kex=$1
src=$2
. "$(dirname "$0")/../tools/xvfb.bash"
window_test xdotool python3

# Up*6 pulls the aircraft into a crash that is too fast.
mkfifo "$work/log.fifo"
cat "$work/log.fifo" >"$work/window.csv" &
reader=$!
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    "$kex" --data "$src/data" --scale 1 --slow 1/2 --instant-replay --keys "1 9 +200 Up*6" \
    --record "$work/flight.keys" --log "$work/log.fifo" >"$work/window.txt" 2>"$work/window.err" &
kexpid=$!
find_window '^Kestrix$' "$work/window.err"

wait_lines "$work/window.err" '^kex: instant replay of' 1   # the crash's
type_key b                             # b ends it
wait_lines "$work/window.err" '^kex: instant replay over' 1
frames=$(log_rows "$work/window.csv")
wait_log_rows "$work/window.csv" $((frames + 30)) "$work/window.err"
type_key o                             # 1/2 -> real time
type_key b
wait_lines "$work/window.err" '^kex: instant replay of' 2
type_key b
wait_lines "$work/window.err" '^kex: instant replay over' 2
frames=$(log_rows "$work/window.csv")
wait_log_rows "$work/window.csv" $((frames + 30)) "$work/window.err"
type_key o                             # real time -> 1/4
frames=$(log_rows "$work/window.csv")
wait_log_rows "$work/window.csv" $((frames + 10)) "$work/window.err"
type_key q
type_key Escape 2>/dev/null || true
expect_exit 0 60 "after the chooser's Esc" "$work/window.err"
wait "$reader"

if grep -Eq ' (o|b)( |$)' "$work/flight.keys"; then
    echo "FAIL: the window's own keys reached the recording"; cat "$work/flight.keys"; exit 1
fi
grep -q 'too fast' "$work/window.txt" || { echo "FAIL: the flight did not crash"; cat "$work/window.txt"; exit 1; }
"$kex" --headless --data "$src/data" --keys-file "$work/flight.keys" --log "$work/replay.csv" >"$work/replay.txt"
cmp -s "$work/window.csv" "$work/replay.csv" \
    || { echo "FAIL: the replay's log differs from the window's"; diff "$work/window.csv" "$work/replay.csv" | head -5; exit 1; }
cmp -s "$work/window.txt" "$work/replay.txt" || { echo "FAIL: the replay's text differs"; exit 1; }
echo "PASS: $(log_rows "$work/window.csv") frames in slow motion with two instant replays replay headless row for row"
grep '^kex: instant replay of' "$work/window.err"
