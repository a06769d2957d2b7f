#!/usr/bin/env bash
# A ghost (--ghost RECORDING) beside the live flight: the live flight's log,
# recording and text are byte for byte those of the same flight without
# it, and the ghost is drawn over the picture (the screenshot shows it); a
# ghost that cannot be flown fails the run before anything is written, and
# leaves the user's files as they were.
# Usage: ghost_flights.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
run() { "$kex" --headless --no-config --data "$src/data" "$@"; }

# The ghost: a climb in a right bank, a second flight after it.
run --keys "1 9 +250 Down*5 +60 Right*6 +60 Left*3 Down*2 +300 q +400 2 9 +200 Right*3 +600 q Esc" --record "$work/ghost.keys" >/dev/null

# name | options | the live flight's keys (not used up: the screenshot is in flight)
flights="keyboard | | 1 9 +260 Down*4 +60 Left*4 +150
second flight | | 1 9 +200 q +400 2 9 +250 Down*3 +100
air and a task | --wind 4/45 --gusts light --task spot | 2 9 +250 Down*4 +200"
keep_going
while IFS='|' read -r name options keys; do
    name=$(echo $name)
    for with in without with; do
        ghost=()
        [ $with = with ] && ghost=(--ghost "$work/ghost.keys")
        # shellcheck disable=SC2086
        run $options --keys "$keys" "${ghost[@]}" --log "$work/$with.csv" --record "$work/$with.keys" \
            --screenshot "$work/$with.png" >"$work/$with.txt" 2>"$work/$with.err" \
            || { fail "$name $with the ghost: status $?"; cat "$work/$with.err"; }
    done
    for f in csv keys txt; do
        cmp -s "$work/without.$f" "$work/with.$f" || fail "$name: the ghost changed the $f"
    done
    cmp -s "$work/without.png" "$work/with.png" && fail "$name: the ghost is not in the picture"
done <<<"$flights"

# A ghost that cannot be flown: status 1 and why; the log the user had stays.
echo "the user's" >"$work/kept.csv"
status=0
run --keys "1 9 +60" --ghost "$work/no-such.keys" --log "$work/kept.csv" 2>"$work/err" >/dev/null || status=$?
[ $status = 1 ] || fail "a missing ghost: status $status, not 1"
grep -q -- "--ghost:.*no-such.keys" "$work/err" || { fail "a missing ghost is not told"; cat "$work/err"; }
[ "$(cat "$work/kept.csv")" = "the user's" ] || fail "a failed ghost touched the log"
status=0
run --keys "1 9 +60" --ghost 2>/dev/null >/dev/null || status=$?
[ $status = 2 ] || fail "--ghost without a file: status $status, not 2"

# --ghost best: the best flight kept of the task, once one is kept.
mkdir "$work/scores"
status=0
run --task spot --scores "$work/scores" --ghost best --keys "+60" >/dev/null 2>&1 || status=$?
[ $status = 2 ] || fail "--ghost best with none kept: status $status, not 2"
status=0
run --ghost best --keys "+60" >/dev/null 2>&1 || status=$?
[ $status = 2 ] || fail "--ghost best without --task: status $status, not 2"
run --task spot --scores "$work/scores" --keys "+200 9 +250 Down*3 +100 1 +600 q Esc" >/dev/null
for with in without with; do
    ghost=()
    [ $with = with ] && ghost=(--ghost best)
    run --task spot --scores "$work/scores" "${ghost[@]}" --keys "+200 9 +250 Down*2 +120" --log "$work/$with.csv" \
        --screenshot "$work/$with.png" >"$work/$with.txt" 2>"$work/$with.err" \
        || { fail "the task $with the best ghost: status $?"; cat "$work/$with.err"; }
done
cmp -s "$work/without.csv" "$work/with.csv" || fail "the best ghost changed the log"
cmp -s "$work/without.png" "$work/with.png" && fail "the best ghost is not in the picture"

[ $failures = 0 ] || exit 1
echo "ok: the ghost flies beside and changes nothing of the live flight"
