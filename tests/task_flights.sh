#!/usr/bin/env bash
# Task flights, headless: a task run's log rows, but for the task columns,
# equal the same keys flown without the task with its aircraft's key and
# its air as options; the spot landing scores its top ring 1 unit from
# where the flight stops and nothing 30 units off; a crash in limbo costs
# its 30 s; a best is kept with its recording and kex --score replays it to
# the same score; a hostile task file is refused with FILE:LINE.
# Usage: task_flights.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
data=$src/data
script="9 +200 Down +100 Up +100 1 +8000"

# The task types the chooser's key for its aircraft: the recording's first.
"$kex" --headless --data "$data" --task spot --keys "$script" --log "$work/task.csv" --record "$work/task.keys" \
    >"$work/task.txt" 2>&1
# The first group after the header line (the recording carries --task).
digit=$(sed '1{/^# kex /d}' "$work/task.keys" | head -1 | awk '{print $2}')
head -1 "$work/task.keys" | grep -q "^# kex .*--task spot" || fail "the recording does not carry its task"
[ -n "$digit" ] || fail "the recording holds no chooser key"
"$kex" --headless --data "$data" --keys "$digit $script" --wind 0/0 --air-seed 1 --log "$work/plain.csv" \
    >"$work/plain.txt" 2>&1
head -1 "$work/task.csv" | grep -q ',restarts,task_score,task_left,task_over$' || fail "the task columns are missing"
columns=$(head -1 "$work/plain.csv" | tr ',' '\n' | wc -l)
cut -d, -f1-"$columns" "$work/task.csv" | cmp - "$work/plain.csv" || fail "the task changed the flight"
grep -q "Task: Spot landing" "$work/task.txt" || fail "the report has no task lines"

# Where the flight stops after its landing (under 0.01 units a step), in
# metres; spots 1 and 30 units off.
read -r x y < <(awk -F, 'NR > 1 && landed && sqrt(($5 - px)^2 + ($6 - py)^2) < 0.01 {
                             printf "%.6f %.6f\n", $5 * 0.15, $6 * 0.15; exit }
                         NR > 1 { if ($4 == 1) landed = 1; px = $5; py = $6 }' "$work/plain.csv")
[ -n "$y" ] || fail "the flight never stops"
spot_task() {   # FILE OFFSET_M
    awk -v x="$x" -v y="$y" -v d="$2" 'BEGIN {
        sx = x + d; printf "kind spot\naircraft cadet\ntime 300\nwind 0 0\nseed 1\nspot %.6f %.6f\n", sx, y
        printf "circle %.6f %.6f 1 25\ncircle %.6f %.6f 2 10\ncircle %.6f %.6f 4 5\n", sx, y, sx, y, sx, y }' >"$1"
}
score_of() { tail -1 "$1" | awk -F, '{print $(NF-2)}'; }
spot_task "$work/near.task" 0.15
spot_task "$work/far.task" 4.5
"$kex" --headless --data "$data" --task "$work/near.task" --keys "$script" --log "$work/near.csv" \
    --scores "$work/scores" >/dev/null 2>&1
"$kex" --headless --data "$data" --task "$work/far.task" --keys "$script" --log "$work/far.csv" >/dev/null 2>&1
[ "$(score_of "$work/near.csv")" = 25 ] || fail "1 unit from the spot scored $(score_of "$work/near.csv"), not 25"
[ "$(score_of "$work/far.csv")" = 0 ] || fail "30 units from the spot scored $(score_of "$work/far.csv"), not 0"

# The best is kept with its recording; --score replays it to the same score,
# twice alike; headless without --scores keeps nothing.
grep -q '^near cadet 25 ' "$work/scores/scores" || fail "the best was not kept: $(cat "$work/scores/scores")"
recording=$(ls "$work/scores/"*.keys)
[ "$("$kex" --score "$recording" --data "$data" 2>/dev/null)" = 25 ] || fail "--score does not give 25"
[ "$("$kex" --score "$recording" --data "$data" 2>/dev/null)" = 25 ] || fail "--score differs on a second run"
# Away from its kept scores the recording's header names its task; with
# neither, --score is refused.
mkdir "$work/moved"
cp "$recording" "$work/moved/flight.keys"
[ "$("$kex" --score "$work/moved/flight.keys" --data "$data" 2>/dev/null)" = 25 ] ||
    fail "--score of a recording away from its scores does not give 25"
sed 1d "$recording" >"$work/moved/bare.keys"
status=0
"$kex" --score "$work/moved/bare.keys" --data "$data" >/dev/null 2>"$work/bare.txt" || status=$?
[ $status = 2 ] && grep -q "nor named in its header" "$work/bare.txt" ||
    fail "--score of a recording with no task anywhere: status $status, $(cat "$work/bare.txt")"
[ ! -e "$work/home/kestrix" ] || fail "a headless run kept scores"
XDG_DATA_HOME=$work/home "$kex" --headless --data "$data" --task spot --keys "+2" >/dev/null 2>&1
[ ! -e "$work/home/kestrix" ] || fail "a headless run kept scores"

# Limbo: a crash costs its penalty besides the time flown.
"$kex" --headless --data "$data" --task limbo --keys "9 +200 Down*2 +60 Up*8 +200" --log "$work/limbo.csv" \
    >/dev/null 2>&1
awk -F, 'NR > 2 && $4 == 2 { cost = left - $(NF-1) - ($3 - retrace) / 60; found = 1
                             if (cost < 29.9 || cost > 30.1) { print "a crash cost " cost " s"; exit 1 } }
         NR > 1 { left = $(NF-1); retrace = $3 }
         END { if (!found) { print "no crash"; exit 1 } }' "$work/limbo.csv" || fail "limbo's penalty"

# A hostile task file: FILE:LINE from the checker and a refusal at --task.
printf 'kind limbo\ntime 60\ngate 0 20 0 2 0\n' >"$work/zero.task"
set +e
"$kex" --headless --data "$data" --task "$work/zero.task" --keys "+2" 2>"$work/err.txt" >/dev/null
status=$?
set -e
[ $status = 2 ] || fail "a gate of zero width gave status $status"
grep -q "zero.task:3: gate: the width" "$work/err.txt" || fail "the refusal has no FILE:LINE: $(cat "$work/err.txt")"
echo "PASS: the task changes no flight, the spot's rings score, limbo's penalty, --score replays the best"
