#!/usr/bin/env bash
# A flight flown in the window, from real key events (typed into the X
# server with xdotool) and the script's scripted stick, and recorded with
# --record, replays headless with the same telemetry row for row.
# Usage: window_record.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
kex=$1
src=$2
. "$(dirname "$0")/../tools/xvfb.bash"
window_test xdotool python3

# The script moves the game port's stick; the keys come from the X server,
# through XTEST to the focused window. The log goes through a FIFO, so the
# test sees the flight's frames as they are flown and types each key once
# the flight shows the last one, whatever the machine's speed.
script="1 joy:ax=0 +160 joy:ax=0.3 +60 joy:ax=-0.2 joy:ay=0.02 +60 joy:ax=0 joy:ay=0"
mkfifo "$work/log.fifo"
: >"$work/window.csv"   # there before the test reads it
cat "$work/log.fifo" >"$work/window.csv" &
reader=$!
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    "$kex" --data "$src/data" --scale 1 --keys "$script" --record "$work/flight.keys" \
    --log "$work/log.fifo" >"$work/window.txt" 2>"$work/window.err" &
kexpid=$!
find_window '^Kestrix$' "$work/window.err"

rows() { log_rows "$work/window.csv"; }
# wait_log COLUMN TEST WHAT: until a logged frame's COLUMN passes the awk
# comparison TEST, e.g. "== 1" (60 s at most). The X server may deliver a typed key late on a
# loaded machine: the next key is typed once the flight has shown the last one.
wait_log() {
    for _ in $(seq 600); do
        awk -F, -v col="$1" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == col) c = i; next }
            c && $c + 0 '"$2"' { found = 1; exit } END { exit !found }' "$work/window.csv" && return 0
        kill -0 "$kexpid" 2>/dev/null || break
        sleep 0.1
    done
    echo "FAIL: no logged frame shows $3 ($1 $2) in $(rows) frames"; cat "$work/window.err"; exit 1
}
wait_log iiface "== 1" "the flight begun"   # the script's 1 chose
type_key 2    # throttle 2: too slow to take off, nothing crashes
wait_log thrust "> 0" "the typed 2"
# atrim is the frame's aileron nudges: a Right shows as 1 in its frame.
type_key Right
wait_log atrim ">= 1" "the typed Right"
type_key c
wait_log chase_mode "== 1" "the typed c"
wait_log ajoy "> 50" "the script's stick"
wait_log ajoy "< -50" "the script's stick moved back"
wait_log frame ">= 180" "a flight of 180 frames"
type_key q
# Esc waits in the buffer through the report; the chooser ends the run on
# its press, so its release may find no window: the exit decides.
type_key Escape 2>/dev/null || true
expect_exit 0 15 "after the chooser's Esc" "$work/window.err"
wait "$reader"   # the log's reader, once kex closed the FIFO

grep -q ' 2' "$work/flight.keys" && grep -q ' Right' "$work/flight.keys" && grep -q ' Esc' "$work/flight.keys" \
    || { echo "FAIL: the typed keys are not in the recording"; cat "$work/flight.keys"; exit 1; }
grep -q 'joy:ax=0.3' "$work/flight.keys" \
    || { echo "FAIL: the script's stick is not in the recording"; cat "$work/flight.keys"; exit 1; }
rows=$(($(wc -l <"$work/window.csv") - 1))
[ $rows -gt 120 ] || { echo "FAIL: only $rows frames flown in the window"; exit 1; }
# The window's own telemetry: the stick (iiface 1) and the typed keys acted.
python3 - "$work/window.csv" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
if not any(r['iiface'] == '1' and int(r['ajoy']) > 50 for r in rows):
    sys.exit('FAIL: the scripted stick did not reach the game port')
if not any(int(r['atrim']) > 0 for r in rows) or not any(r['chase_mode'] == '1' for r in rows):
    sys.exit('FAIL: the typed keys did not reach the flight')
PY

"$kex" --headless --data "$src/data" --keys-file "$work/flight.keys" --log "$work/replay.csv" \
    >"$work/replay.txt"
if ! cmp -s "$work/window.csv" "$work/replay.csv"; then
    echo "FAIL: the replay's telemetry differs from the window's"
    diff "$work/window.csv" "$work/replay.csv" | head -5
    exit 1
fi
cmp -s "$work/window.txt" "$work/replay.txt" || { echo "FAIL: the replay's text differs"; exit 1; }
echo "PASS: a window flight of $rows frames replays headless row for row"
