#!/usr/bin/env bash
# A replay's kept states: at the top of a pass, a state put back (a seek
# backwards, or forwards to a state kept before) and the run flown on from
# it gives the straight run's log, screenshot and text byte for byte, for
# flights that use each part of the state: the keyboard with the chase
# view, the real flight model in wind, gusts and thermals on a joystick, and
# the simulated transmitter in a task with crashes. KEX_SEEK_TEST="A>B"
# makes the seek to B at the first top of a pass at or after A (seconds).
# Usage: replay_states.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
run() { "$kex" --headless --no-config --data "$src/data" "$@"; }

# name | options | keys
flights="keyboard | | 1 9 +100 Left*3 +60 Right*2 +200 Up +300 Down*2 +400 c +300 Left +200 q Esc
air | --flight real --wind 6/90 --gusts moderate --thermals 20 | 1 9 +60 joy:ax=0.3 joy:ay=-0.2 +120 joy:ax=-0.4 +200 joy:ay=0.5 +300 joy:ay=0 joy:ax=0 +600 q Esc
transmitter | --radio sim --task spot | 2 +60 tx:3=0.8 +100 tx:2=0.9 +300 tx:2=0 +200 tx:2=-0.6 +900 q Esc"

# The seeks, and how each is made: from a kept state ("state"), on from where
# the run is ("on": forward past every kept state), or not at all ("none":
# before the flight's first state).
seeks="18>5 | state
5>5 | state
12>3 | state
12>3 15>19 | state on
19>3 6>15 | state state
19>3 6>15 16>11 | state state state
3>0.5 | none
3.51>3.5 | state"

keep_going
while IFS='|' read -r name options keys; do
    name=$(echo $name)
    # shellcheck disable=SC2086
    run $options --keys "$keys" --log "$work/straight.csv" --screenshot "$work/straight.png" >"$work/straight.txt"
    while IFS='|' read -r jumps ways; do
        jumps=$(echo $jumps) ways=$(echo $ways)
        # shellcheck disable=SC2086
        KEX_SEEK_TEST="$jumps" run $options --keys "$keys" --log "$work/seek.csv" --screenshot "$work/seek.png" \
            >"$work/seek.txt" 2>"$work/seek.err" || { fail "$name, $jumps: status $?"; continue; }
        made=$(sed -n 's/^kex: seek at .*: state of .*/state/p; s/^kex: seek at .*: on from .*/on/p; s/^kex: no state .*/none/p' "$work/seek.err" | tr '\n' ' ')
        [ "$(echo $made)" = "$ways" ] || { fail "$name, $jumps: made '$made', not '$ways'"; cat "$work/seek.err"; }
        for f in csv png txt; do
            cmp -s "$work/straight.$f" "$work/seek.$f" || fail "$name, $jumps: the $f differs from the straight run's"
        done
    done <<<"$seeks"
done <<<"$flights"
[ $failures = 0 ] || exit 1
echo "ok: every seek flew on as the straight run"
