#!/usr/bin/env bash
# Every shipped task flown for real by key script, headless, once well and
# once badly: each flight scores in its range, the report, the log's last
# task_score and kex --score of the flight's recording all agree.
# The well-flown scripts (tests/tasks/NAME-well.keys) were flown by
# tools/task_pilot.py, which steers by replaying the flight so far.
# Usage: task_scores.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
# repeat N TOKENS...: the tokens N times over, for a figure flown key by key.
repeat() { local n=$1; shift; for _ in $(seq "$n"); do printf '%s ' "$*"; done; }

pattern_climb="9 +200 Down*6 +700 Up*6 +60"
# A loop pulled slowly over the top and fast down the back (an egg), then
# a roll with the rudder held (it turns and ends off level).
pattern_bad="$pattern_climb $(repeat 105 'Down +2') $(repeat 27 'Down*4 +1') +60 $(repeat 70 'Right*3 . +1') +120 q"

# TASK | SCRIPT (@FILE: a file in tests/tasks) | LOWEST | HIGHEST | WHAT
cases=$(cat <<EOF
spot         | @spot-well.keys                      | 25 | 25  | stops within 1 m of the spot
spot         | 9 +200 Down +100 Up +100 1 +8000      | 0  | 0   | lands far beyond the spot
touch-and-go | @touch-and-go-well.keys              | 3  | 12  | touch-and-goes in the circles
touch-and-go | 9 +200 Down +100 Up +100 1 +8000      | 0  | 0   | one landing, far beyond the circles
limbo        | @limbo-well.keys                     | 5  | 8   | passes under the ribbon, no crash
limbo        | 9 +200 Down*6 +60 Up*6 +2000 q       | 0  | 0   | pushed into the ground after the take-off
duration     | @duration-well.keys                  | 85 | 120 | a glide near its two minutes
duration     | 9 +400 Down*8 +300 Up*20 +400 q      | 0  | 0   | back on the ground long before the ceiling
circuit      | @circuit-well.keys                   | 30 | 50  | the four legs and a landing on the runway
circuit      | 9 +200 Down +100 Up +100 1 +8000      | 0  | 0   | never over the first marker
pattern      | @pattern-well.keys                   | 40 | 45  | the four figures
pattern      | $pattern_bad | 0 | 25 | an egg and a roll that turns
EOF
)

summary=""
while IFS='|' read -r task script low high what; do
    task=$(echo $task)
    script=$(echo $script)
    low=$(echo $low)
    high=$(echo $high)
    keys=(--keys "$script")
    [ "${script:0:1}" = @ ] && keys=(--keys-file "$src/tests/tasks/${script:1}")
    "$kex" --headless --data "$src/data" --task "$task" "${keys[@]}" --log "$work/flight.csv" \
        --record "$work/flight.keys" >"$work/report.txt" 2>&1 || fail "$task ($what): the run failed"
    score=$(sed -n 's/^  Score \([0-9.]*\), best so far.*/\1/p' "$work/report.txt")
    [ -n "$score" ] || fail "$task ($what): the report has no score: $(tail -3 "$work/report.txt")"
    logged=$(tail -1 "$work/flight.csv" | awk -F, '{print $(NF-2)}')
    [ "$logged" = "$score" ] || fail "$task ($what): the report says $score, the log $logged"
    awk -v s="$score" -v a="$low" -v b="$high" 'BEGIN { exit !(s >= a && s <= b) }' \
        || fail "$task ($what): scored $score, not $low to $high"
    replayed=$("$kex" --score "$work/flight.keys" --task "$task" --data "$src/data" 2>/dev/null)
    [ "$replayed" = "$score" ] || fail "$task ($what): kex --score gives $replayed, the flight $score"
    summary="$summary $task $score;"
done <<<"$cases"
echo "PASS: every task flown well and badly scores in its range, and so does its recording:$summary"
