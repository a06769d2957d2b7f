#!/usr/bin/env bash
# A window flight made with a zoom from the settings file, recorded with
# --record, replays headless (which reads no settings file) row for row:
# the recording's header carries the zoom.
# Usage: window_record_settings.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
kex=$1
src=$2
. "$(dirname "$0")/../tools/xvfb.bash"
window_test xdotool
mkdir -p "$XDG_CONFIG_HOME/kestrix"
echo "zoom = 2" >"$XDG_CONFIG_HOME/kestrix/kex.conf"

# The log and the recording go through FIFOs, written row by row and group
# by group, so the test sees how far the flight has come.
mkfifo "$work/log.fifo" "$work/keys.fifo"
: >"$work/window.csv"   # there before the test reads it
cat "$work/log.fifo" >"$work/window.csv" &
readers=$!
: >"$work/flight.keys"   # there before the test reads it
cat "$work/keys.fifo" >"$work/flight.keys" &
readers="$readers $!"
rows() { echo $(($(wc -l <"$work/window.csv") - 1)); }
# wait_until TEST...: runs TEST until it holds, while kex runs (30 s at most).
wait_until() {
    for _ in $(seq 300); do
        "$@" && return 0
        kill -0 "$kexpid" 2>/dev/null || break
        sleep 0.1
    done
    "$@"
}
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    "$kex" --data "$src/data" --scale 1 --keys "1 9" --record "$work/keys.fifo" \
    --log "$work/log.fifo" >"$work/window.txt" 2>"$work/window.err" &
kexpid=$!
window=""
found_window() {
    window=$(xdotool search --onlyvisible --name '^Kestrix$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ]
}
wait_until found_window || { echo "FAIL: no Kestrix window appeared"; cat "$work/window.err"; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"

# Keys typed into the X server (no --window: XTEST), each once the flight
# shows it is where the key belongs.
flown() { [ "$(rows)" -ge "$1" ]; }
recorded() { grep -q " $1\( \|\$\)" "$work/flight.keys"; }
wait_until flown 60 || { echo "FAIL: the flight did not start"; cat "$work/window.err"; exit 1; }
xdotool key z   # zoom 2 -> 3
wait_until recorded z || { echo "FAIL: the z typed is not in the recording"; exit 1; }
wait_until flown 120 || { echo "FAIL: the flight stopped"; exit 1; }
xdotool key q Escape   # q ends the flight; Esc waits through the report and ends the chooser
status=0
if ! wait_for_exit "$kexpid" 30; then
    echo "FAIL: kex did not end after q and Esc; it received:"
    cat "$work/flight.keys"
    exit 1
fi
wait "$kexpid" || status=$?
kexpid=""
# shellcheck disable=SC2086
wait $readers
[ $status = 0 ] || { echo "FAIL: the window run ended with status $status"; cat "$work/window.err"; exit 1; }

[ "$(head -n1 "$work/flight.keys")" = "# kex --zoom 2" ] ||
    { echo "FAIL: the recording's header is not the settings file's zoom"; head -n2 "$work/flight.keys"; exit 1; }
"$kex" --headless --data "$src/data" --keys-file "$work/flight.keys" --log "$work/replay.csv" >"$work/replay.txt"
if ! cmp -s "$work/window.csv" "$work/replay.csv"; then
    echo "FAIL: the replay's telemetry differs from the window's"
    diff "$work/window.csv" "$work/replay.csv" | head -5 || true
    exit 1
fi
# Without the header the replay starts at zoom 1: the zoom is in the log.
tail -n +2 "$work/flight.keys" >"$work/bare.keys"
"$kex" --headless --data "$src/data" --keys-file "$work/bare.keys" --log "$work/bare.csv" >/dev/null
! cmp -s "$work/window.csv" "$work/bare.csv" || { echo "FAIL: the zoom changed nothing in the log"; exit 1; }
echo "PASS: a window flight with the settings file's zoom, $(rows) frames, replays headless row for row"
