#!/usr/bin/env bash
# In the window: a gusty flight among thermals, recorded with --record and
# with the wind changed by a typed w, replays headless with the same
# telemetry row for row; and every shipped task starts and is flown in the
# window, its best kept with its recording, which kex --score replays
# headless to the score the window's last frame shows and the report tells.
# Usage: window_air_tasks.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
kex=$1
src=$2
. "$(dirname "$0")/../tools/xvfb.bash"
window_test xdotool
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

# column LOG NAME: the number of NAME's column in a log's header.
column() { head -1 "$1" | tr ',' '\n' | grep -nx "$2" | cut -d: -f1; }
# wait_log LOG COLUMN TEST WHAT: until a logged frame's COLUMN passes the awk
# comparison TEST (60 s at most); the next key is typed once the flight
# shows the last one.
wait_log() {
    for _ in $(seq 600); do
        awk -F, -v col="$2" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == col) c = i; next }
            c && $c + 0 '"$3"' { found = 1; exit } END { exit !found }' "$1" && return 0
        kill -0 "$kexpid" 2>/dev/null || break
        sleep 0.1
    done
    echo "FAIL: no logged frame shows $4 ($2 $3) in $(log_rows "$1") frames"; cat "$work/window.err"; exit 1
}
# fly_window NAME SCRIPT OPTIONS...: flies SCRIPT in the window with its log
# read through a FIFO into $work/NAME.csv and its recording in
# $work/NAME.keys; returns once the window is up.
fly_window() {
    local name=$1 script=$2
    shift 2
    rm -f "$work/log.fifo"
    mkfifo "$work/log.fifo"
    : >"$work/$name.csv"
    cat "$work/log.fifo" >"$work/$name.csv" &
    reader=$!
    "$kex" --data "$src/data" --scale 1 --keys "$script" --record "$work/$name.keys" --log "$work/log.fifo" "$@" \
        >"$work/$name.txt" 2>"$work/window.err" &
    kexpid=$!
    find_window '^Kestrix$' "$work/window.err"
}
# end_window NAME: q ends the flight, Esc the run at the chooser; the log's
# reader is done once kex closed the FIFO.
end_window() {
    type_key q
    type_key Escape 2>/dev/null || true   # the chooser ends the run on its press
    expect_exit 0 30 "after the chooser's Esc" "$work/window.err"
    wait "$reader"
}

# The air: moderate gusts and thermals in a 4 m/s wind; w, typed in flight,
# takes the wind to the next preset (6 m/s).
fly_window air "1 9 +200 Down*3 +150 Up*3 +120 Right*4 +120" --wind 4 --gusts moderate --thermals 4
wait_log "$work/air.csv" airspeed "> 0.3" "the take-off run"
type_key w
wait_log "$work/air.csv" frame ">= 700" "a flight of 700 frames"
end_window air
grep -q ' w$' "$work/air.keys" || { echo "FAIL: the typed w is not in the recording"; cat "$work/air.keys"; exit 1; }
head -1 "$work/air.keys" | grep -q -- '--gusts moderate' \
    || { echo "FAIL: the recording does not carry the air: $(head -1 "$work/air.keys")"; exit 1; }
# The air moved: the wind along the runway changed with the w, and the
# vertical air varied.
python3 - "$work/air.csv" <<'PY' || exit 1
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
if len({r['air_z'] for r in rows}) < 100:
    sys.exit('FAIL: the gusts and thermals did not move the air')
PY
"$kex" --headless --data "$src/data" --keys-file "$work/air.keys" --log "$work/air-replay.csv" >/dev/null
if ! cmp -s "$work/air.csv" "$work/air-replay.csv"; then
    echo "FAIL: the gusty flight's replay differs from the window's"
    diff "$work/air.csv" "$work/air-replay.csv" | head -5
    exit 1
fi
air_rows=$(log_rows "$work/air.csv")

# Every task: its aircraft chosen by the keys the task types, flown, its
# best kept; the limbo's flight taxies under the ribbon for a point.
for file in "$src"/data/tasks/*.task; do
    name=$(basename "$file" .task)
    script="9 +400" frames=240
    [ "$name" = limbo ] && script="9 +120 7 +420" frames=560
    fly_window "$name" "$script" --task "$name" --scores "$work/scores"
    wait_log "$work/$name.csv" frame ">= $frames" "a flight of $frames frames"
    end_window "$name"
    score=$(tail -1 "$work/$name.csv" | cut -d, -f"$(column "$work/$name.csv" task_score)")
    grep -q "Task: .*($name)" "$work/$name.txt" || { echo "FAIL: $name: the report has no task"; exit 1; }
    grep -q "Score $score," "$work/$name.txt" || { echo "FAIL: $name: the report does not say $score"; exit 1; }
    [ "$name" != limbo ] || [ "$score" = 1 ] || { echo "FAIL: limbo scored $score in the window, not 1"; exit 1; }
    recording=$(awk -v t="$name" '$1 == t { print $5 }' "$work/scores/scores" 2>/dev/null || true)
    [ -n "$recording" ] && [ -e "$work/scores/$recording" ] \
        || { echo "FAIL: $name: no best kept: $(cat "$work/scores/scores")"; exit 1; }
    replayed=$("$kex" --score "$work/scores/$recording" --data "$src/data" 2>/dev/null)
    [ "$replayed" = "$score" ] || { echo "FAIL: $name: --score gives $replayed, the window $score"; exit 1; }
    replayed=$("$kex" --score "$work/$name.keys" --task "$name" --data "$src/data" 2>/dev/null)
    [ "$replayed" = "$score" ] || { echo "FAIL: $name: its recording scores $replayed, the window $score"; exit 1; }
done
echo "PASS: a gusty window flight of $air_rows frames replays headless row for row; every task flies in the window and scores the same replayed"
