#!/usr/bin/env bash
# A switch flies as its key: a simulated transmitter's channel 5 mapped to
# restart gives the same telemetry as the key i typed where the switch
# typed it; the recording replays the same with the switch still mapped
# (it types nothing again) and without it; a flip at the chooser types
# nothing, nor does one of a switch mapped to the end of the flight.
# Usage: switches.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"

data="$src/tests/baseline/data"
printf 'switch-restart = channel 5\nswitch-end = channel 6\n' >"$work/switch.conf"
fly() {  # NAME SCRIPT [options]
    local name=$1 script=$2
    shift 2
    "$kex" --headless --data "$data" --radio sim --keys "$script" --log "$work/$name.csv" "$@" \
        >"$work/$name.txt" 2>&1 || fail "$name: status $?"
}

# Throttle up, fly 4 s, flip channel 5, fly on.
flight="1 +120 tx:3=1 +240 tx:5=1 +120 tx:5=-1 +120 q Esc"
fly switched "$flight" --config "$work/switch.conf" --record "$work/switched.rec"
fly unswitched "$flight"
# The keys after the recording's header line (its options: --radio sim).
sed '1{/^# kex /d}' "$work/switched.rec" >"$work/body.rec"
head -c 12 "$work/body.rec" | grep -qx 'switches:off' || fail "the recording's keys do not begin switches:off"
count=$(grep -o ' i\b' "$work/switched.rec" | wc -l)
[ "$count" -eq 2 ] || fail "the two flips typed $count keys i, not 2"
cmp -s "$work/switched.csv" "$work/unswitched.csv" && fail "the switch changed nothing"

# The key i, typed at the switch's times.
sed 's/^switches:off//' "$work/body.rec" >"$work/keys.rec"
fly keyed "$(cat "$work/keys.rec")"
cmp "$work/switched.csv" "$work/keyed.csv" || fail "the switch flew otherwise than the key i"
# The recording replayed, the switch still mapped: nothing typed twice.
fly replayed "$(cat "$work/switched.rec")" --config "$work/switch.conf"
cmp "$work/switched.csv" "$work/replayed.csv" || fail "the replay with the switch mapped differs"
# Without switches:off the switch would type again, so the marker matters.
fly doubled "$(cat "$work/keys.rec")" --config "$work/switch.conf"
cmp -s "$work/switched.csv" "$work/doubled.csv" && fail "a replay without switches:off typed nothing again"

# At the chooser a flip types nothing: neither restart nor the end of the
# flight (q there would end the program).
fly chooser "+30 tx:5=1 tx:6=1 +30 1 +120 tx:3=1 +240 q Esc" --config "$work/switch.conf" --record "$work/chooser.rec"
fly plain "+30 tx:5=1 tx:6=1 +30 1 +120 tx:3=1 +240 q Esc"
cmp "$work/chooser.csv" "$work/plain.csv" || fail "a flip at the chooser typed a key"
grep -q ' i\b\| q\b.*q' "$work/chooser.rec" && fail "a flip at the chooser was recorded as a key"
echo "PASS: a switch types its key once a flip, in flight only, and its recording replays the same"
