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
fails=0
while IFS='|' read -r name options keys; do
    name=$(echo $name)
    for with in without with; do
        ghost=()
        [ $with = with ] && ghost=(--ghost "$work/ghost.keys")
        # shellcheck disable=SC2086
        run $options --keys "$keys" "${ghost[@]}" --log "$work/$with.csv" --record "$work/$with.keys" \
            --screenshot "$work/$with.png" >"$work/$with.txt" 2>"$work/$with.err" \
            || { echo "FAIL: $name $with the ghost: status $?"; cat "$work/$with.err"; fails=1; }
    done
    for f in csv keys txt; do
        cmp -s "$work/without.$f" "$work/with.$f" || { echo "FAIL: $name: the ghost changed the $f"; fails=1; }
    done
    cmp -s "$work/without.png" "$work/with.png" && { echo "FAIL: $name: the ghost is not in the picture"; fails=1; }
done <<<"$flights"

# A ghost that cannot be flown: status 1 and why; the log the user had stays.
echo "the user's" >"$work/kept.csv"
status=0
run --keys "1 9 +60" --ghost "$work/no-such.keys" --log "$work/kept.csv" 2>"$work/err" >/dev/null || status=$?
[ $status = 1 ] || { echo "FAIL: a missing ghost: status $status, not 1"; fails=1; }
grep -q -- "--ghost:.*no-such.keys" "$work/err" || { echo "FAIL: a missing ghost is not told"; cat "$work/err"; fails=1; }
[ "$(cat "$work/kept.csv")" = "the user's" ] || { echo "FAIL: a failed ghost touched the log"; fails=1; }
status=0
run --keys "1 9 +60" --ghost 2>/dev/null >/dev/null || status=$?
[ $status = 2 ] || { echo "FAIL: --ghost without a file: status $status, not 2"; fails=1; }

# --ghost best: the best flight kept of the task, once one is kept.
mkdir "$work/scores"
status=0
run --task spot --scores "$work/scores" --ghost best --keys "+60" >/dev/null 2>&1 || status=$?
[ $status = 2 ] || { echo "FAIL: --ghost best with none kept: status $status, not 2"; fails=1; }
status=0
run --ghost best --keys "+60" >/dev/null 2>&1 || status=$?
[ $status = 2 ] || { echo "FAIL: --ghost best without --task: status $status, not 2"; fails=1; }
run --task spot --scores "$work/scores" --keys "+200 9 +250 Down*3 +100 1 +600 q Esc" >/dev/null
for with in without with; do
    ghost=()
    [ $with = with ] && ghost=(--ghost best)
    run --task spot --scores "$work/scores" "${ghost[@]}" --keys "+200 9 +250 Down*2 +120" --log "$work/$with.csv" \
        --screenshot "$work/$with.png" >"$work/$with.txt" 2>"$work/$with.err" \
        || { echo "FAIL: the task $with the best ghost: status $?"; cat "$work/$with.err"; fails=1; }
done
cmp -s "$work/without.csv" "$work/with.csv" || { echo "FAIL: the best ghost changed the log"; fails=1; }
cmp -s "$work/without.png" "$work/with.png" && { echo "FAIL: the best ghost is not in the picture"; fails=1; }

[ $fails = 0 ] && echo "ok: the ghost flies beside and changes nothing of the live flight"
exit $fails
