#!/usr/bin/env bash
# The window shows each picture whole, at the retrace, with the status strip
# that goes with it. A flight under Xvfb stands still on the ground, then
# zooms by `z` (a still screen that changes), and hides and shows the strip
# by `h`; the window's present log (KEX_PRESENT_LOG) then shows:
# - every present in the flight is made at the program's moment between
#   pictures after the retrace it took (the log's why = 1): the picture is
#   whole, never one shown while the program draws. How long after the
#   retrace's start it began on the wall clock is printed, not judged: on a
#   loaded machine that is the machine's, and bench/window_latency.sh
#   measures it;
# - the strip hidden exactly in the presents made after the program's
#   keyboard read took an odd number of h's (the log counts the keys taken):
#   a key's effect is shown with the picture of the frame that read it.
# Usage: window_present.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
kex=$1
src=$2
. "$(dirname "$0")/../tools/xvfb.bash"
window_test xdotool python3

# The telemetry comes through a FIFO, so the test types each key a number of
# frames after the last, whatever the machine's speed.
mkfifo "$work/log.fifo"
: >"$work/flight.csv"   # there before the test reads it
cat "$work/log.fifo" >"$work/flight.csv" &
reader=$!
KEX_PRESENT_LOG="$work/present.log" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    "$kex" --data "$src/data" --scale 1 --log "$work/log.fifo" >"$work/window.txt" 2>"$work/window.err" &
kexpid=$!
find_window '^Kestrix$' "$work/window.err"

rows() { log_rows "$work/flight.csv"; }
wait_rows() { wait_log_rows "$work/flight.csv" "$1" "$work/window.err"; }
type_key 1      # the first aircraft, standing on the ground at no throttle
wait_rows 90    # a still screen for a second and a half
for _ in 1 2 3; do
    type_key z
    wait_rows $(( $(rows) + 45 ))
done
for _ in 1 2 3 4; do
    type_key h
    wait_rows $(( $(rows) + 12 ))
done
type_key q
# Esc waits in the buffer through the report; the chooser ends the run on
# its press, so its release may find no window: the exit decides.
type_key Escape 2>/dev/null || true
expect_exit 0 15 "after the chooser's Esc" "$work/window.err"
wait "$reader"
[ -n "${KEEP_LOGS:-}" ] && cp "$work/present.log" "$work/flight.csv" "$KEEP_LOGS/"

python3 - "$work/present.log" "$work/flight.csv" <<'PY'
import csv, sys
lines = open(sys.argv[1]).read().splitlines()
head = lines[0].split()
log = [dict(zip(head, map(int, l.split()))) for l in lines[1:]]
frames = list(csv.DictReader(open(sys.argv[2])))
first, last = int(frames[0]['retrace']), int(frames[-1]['retrace'])
flight = [p for p in log if first <= p['retrace'] <= last]
if len(flight) < 20:
    sys.exit('FAIL: only %d presents in the flight' % len(flight))
fails = []
lates = []
for p in flight:
    if p['why'] != 1:
        fails.append('present of retrace %d made at moment %d, not at the end of its frame' % (p['retrace'], p['why']))
    late = p['begin_ns'] - p['retrace_ns'] - p['wake_late_ns'] - p['stall_ns']
    lates.append(late / 1e6)
    if late < -100_000:
        fails.append('present of retrace %d begins %.3f ms before its start' % (p['retrace'], -late / 1e6))
lates.sort()
# The still screen: a second without a present before the first zoom.
gaps = [b['retrace'] - a['retrace'] for a, b in zip(flight, flight[1:])]
if not gaps or max(gaps) < 60:
    fails.append('no still screen of a second in the flight (longest gap %d retraces)' % max(gaps or [0]))
# Keys taken in the flight: 3 z, then 4 h. The strip shows in every present
# until the first h is taken, and flips with each h taken.
base = flight[0]['keys']
shown = flight[0]['strip']
if shown == 0:
    fails.append('the strip is not shown at the flight start')
flips = 0
for p in flight:
    hs = max(0, p['keys'] - base - 3)
    want = shown if hs % 2 == 0 else 0
    if p['strip'] != want:
        fails.append('present of retrace %d, %d h taken: strip %d rows, not %d' % (p['retrace'], hs, p['strip'], want))
    flips = max(flips, hs)
if flips != 4:
    fails.append('%d h taken in the presents, not 4' % flips)
if fails:
    print('FAIL: ' + '\n      '.join(fails[:10]))
    sys.exit(1)
print('PASS: %d presents in the flight, each at the end of its frame (begun %.3f ms after the retrace at the median, '
      '%.3f at most, less the machine\'s delays); the strip follows each h with the frame that read it'
      % (len(flight), lates[len(lates) // 2], lates[-1]))
PY
