#!/usr/bin/env bash
# Makes the pictures of the README and docs/ from headless runs of the bundled data.
# Usage: tools/pictures.sh [KEX_BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
kex=${1:-build/normal/kex}
out=docs/pictures
mkdir -p "$out"
shot() {  # NAME SCRIPT [OPTIONS]
    "$kex" --headless --data data --keys "$2" --screenshot "$out/$1.png" ${3:-} >/dev/null
}
# The intro screen waiting for a choice; the first key of the others chooses
# the aircraft, whose flight starts after the intro picture (about 100 frames).
shot intro ""
shot climb "1 9 +320 Down*4 +60 Right*6 +40"
# A script that is not used up when the program ends leaves the last screen:
# with -d, the report after the flight.
shot report "1 +600 q" -d
# The biplane: climbing in the chase view, banked in the pilot's view (the
# observer stepped towards it) and in the chase view.
shot aircraft-chase-climb "1 9 +250 Down*6 +40 c +60"
shot aircraft-banked "1 9 +250 Down*6 +20 Left*14 +25 Home*55 +1"
shot aircraft-chase-banked "1 9 +250 Down*6 +40 c +60 Right*20 +20"
# The scenery (standing at the start is aircraft-bipe-standing below): the chase
# view along the runway during the take-off run, and looking back across the
# panorama's seam from beyond the runway.
shot scenery-chase "1 c 9 +200"
shot scenery-seam "1 Home*60 +130"
# The fleet, in the chooser's order (1 bipe, 2 cadet, 3 glider, 4 jet,
# 5 stunt): each standing at the start, seen by the pilot, and climbing away
# in the chase view, banked to the right, after the take-off run its kind
# needs. The slow glider, whose chase camera follows close behind, is shown
# level after a longer climb, its T-tail above the wing.
fleet() {  # NUMBER NAME CHASE_KEYS
    shot "aircraft-$2-standing" "$1 +102"
    shot "aircraft-$2-chase" "$1 9 $3"
}
fleet 1 bipe "+160 Down*4 +60 c +30 Right*25 +10"
fleet 2 cadet "+160 Down*4 +60 c +30 Right*25 +10"
fleet 3 glider "+360 Down*4 +400 c +60"
fleet 4 jet "+400 Down*4 +60 c +30 Right*25 +10"
fleet 5 stunt "+140 Down*4 +60 c +30 Right*25 +10"
# The field in four directions: the observer walks 100 units from the
# standing aircraft so that he looks at it straight ahead (along the runway,
# panorama column 1120), to his left (480), to his right (1760) and behind
# him (2400); each walk re-aims between its groups of steps.
shot field-ahead "1 +110 End*43 +30"
shot field-left "1 +110 PgDn*8 +1 PgDn*8 +1 End*32 +1 PgDn*8 +1 End*4 +30"
shot field-right "1 +110 Del*8 +1 Del*8 +1 End*32 +1 Del*8 +1 End*4 +30"
shot field-behind "1 +110 Home*4 +1 PgDn*3 +1 PgDn*8 +1 PgDn*8 +1 PgDn*8 +1 End*32 +1 PgDn*8 +1 End*3 +30"
# A take-off and landing of each aircraft as a plot of its telemetry: full
# throttle, the nose raised until it climbs away, levelled (the first three
# then rock their wings right and left), then the throttle closed for the
# glide down to the runway.
flights=$(mktemp -d)
plot() {  # NAME SCRIPT
    "$kex" --headless --data data --keys "$2" --log "$flights/$1.csv" >/dev/null
    "$kex" --plot "$flights/$1.csv" "$out/plot-$1.png"
}
plot bipe "1 9 +200 Down*3 +150 Up*3 Right*10 +60 Left*10 1 +675 q"
plot cadet "2 9 +200 Down*3 +300 Up*3 Right*10 +60 Left*10 1 +920 q"
plot glider "3 9 +400 Down*2 +900 Up*3 Right*10 +60 Left*10 1 +2010 q"
plot jet "4 9 +300 Down*3 +300 Up*3 1 +970 q"
plot stunt "5 9 +200 Down*3 +80 Up*3 1 +1020 q"
# The real flight model: a circuit of the cadet by keys (take-off, four
# turns to the left, the throttle closed and a landing); and the stunt on a
# scripted stick (r: its third axis is the rudder) slowed in steps with the
# throttle closed, spun with the stick back and full rudder, recovered with
# opposite rudder and the stick forward, and pulled out of the dive.
plot_real() {  # NAME SCRIPT
    "$kex" --headless --data data --flight real --keys "$2" --log "$flights/$1.csv" >/dev/null
    "$kex" --plot "$flights/$1.csv" "$out/plot-$1.png"
}
turn="Left*2 +20 Down*2 +20 Left +20 Down*2 +20 Left +20 Down*2 +20 Left +20 Down*2 +10 Right*3 +10 Right"
plot_real real-circuit "2 9 +250 Down*2 +20 Down*2 +300 7 +200 $turn +250 $turn +350 $turn +250 $turn +60 1 +1500 q"
plot_real real-spin "5 joy:ax=0 +30 r 9 +170 joy:ay=0.3 +30 joy:ay=0 +1300 1 joy:ay=0.05 +600 joy:ay=0.1 +900 \
joy:ay=1 joy:bx=1 +180 joy:bx=-1 joy:ay=-0.2 +30 joy:bx=0 joy:ay=0 +20 joy:ay=0.2 +90 joy:ay=0 9 +300 q"
# The sticks against time under the figures: a joystick flight's take-off,
# a turn each way and a dive.
plot sticks "1 j 9 +250 joy:ay=0.3 +40 joy:ay=0 +200 joy:ax=0.3 +40 joy:ax=0 +100 joy:ax=-0.3 +40 joy:ax=0 +150 joy:ay=-0.3 +30 joy:ay=0 +300 q"
rm -r "$flights"
# The air: the windsock at 5 m/s from ahead, the right, behind and the
# left, side by side; a crosswind landing in the chase view, 3 m/s from the
# right; the plot of the glider circling at throttle 1 in a thermal (the
# seed puts one where the climb-out ends), then gliding out of it.
air=$(mktemp -d)
for from in 0 90 180 270; do
    "$kex" --headless --data data --keys "1 +120" --wind "5/$from" --screenshot "$air/sock$from.png" >/dev/null
done
python3 tools/montage.py "$out/windsock-four-winds.png" 70 40 160 220 1 "$air"/sock{0,90,180,270}.png
shot crosswind-landing "1 9 +200 Down*3 +150 Up*3 c 1 +330" "--wind 3/90 --strip"
circle=$(for _ in $(seq 120); do printf 'Right*5 +20 '; done)
"$kex" --headless --data data --keys "3 9 +400 Down*2 +700 Up*2 +200 1 $circle +1500 q" --thermals 4 \
    --air-seed 133 --log "$air/thermal.csv" >/dev/null
"$kex" --plot "$air/thermal.csv" "$out/plot-thermal.png"
rm -r "$air"
# The tasks: each one's objects from the pilot's eye at the start (the
# circuit's markers with the pilot stepped back to see all four; the
# pattern has none); the strip during the limbo just after a pass under the
# ribbon; the report with the limbo's result (a taxi under the ribbon,
# after the timing run and demonstration of -d).
for task in spot touch-and-go limbo duration; do
    "$kex" --headless --data data --task "$task" --keys "+120" --screenshot "$out/task-$task.png" >/dev/null 2>&1
done
"$kex" --headless --data data --task circuit --keys "+110 End*30 +30" --screenshot "$out/task-circuit.png" \
    >/dev/null 2>&1
"$kex" --headless --data data --task limbo --keys "$(cut -d' ' -f1-640 tests/tasks/limbo-well.keys)" --strip \
    --screenshot "$out/task-strip.png" >/dev/null 2>&1
"$kex" --headless --data data --task limbo --keys "+400 9 +120 7 +600 q" -d --screenshot "$out/task-report.png" \
    >/dev/null 2>&1
# The stick monitor, as its test draws it with a virtual joystick and the
# simulated transmitter.
if [ -x build/normal/tests/kex_window_tests ]; then
    KEX_STICKS_PICTURE="$PWD/$out/sticks.png" build/normal/tests/kex_window_tests \
        --gtest_filter='Sticks.EachBar*' >/dev/null
fi
# Flying away from the pilot in a slight right bank, with the status strip:
# the same moment at zoom 1 and under autozoom; and the strip telling of a
# crash during the crash's pause.
shot zoom-k1 "1 9 +200 Down*6 +200 Up*6 +200 Right*8 +30" --strip
shot zoom-auto "1 9 +200 Down*6 +200 Up*6 +200 Right*8 +30" "--strip --autozoom"
shot strip-crash "1 9 +220 Down*3 +60 Up*12 +150" --strip
# A ghost beside the live aircraft: a recorded climb banking right, and the
# live climb a little later banking left, at zoom 4.
ghost=$(mktemp -d)
"$kex" --headless --data data --keys "1 9 +250 Down*4 +40 Right*3 +300 q Esc" --record "$ghost/ghost.keys" >/dev/null
shot ghost "1 9 +262 Down*4 +40 Left*2 +40" "--ghost $ghost/ghost.keys --zoom 4"
rm -r "$ghost"
# The replay's player in the window (under Xvfb, when it is there): a
# keyboard flight's recording (climbing in a right bank, its trims
# nudged) paused at 0:10, with the strip's note and the stick boxes.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    (
        . tools/xvfb.bash
        start_xvfb || exit 1
        "$kex" --headless --no-config --data data --record "$work/flight.keys" \
            --keys "1 9 +250 Down*5 +60 Right*6 +60 Left*3 Down*2 +400 q Esc" >/dev/null
        "$kex" --no-config --data data --scale 1 --strip --replay "$work/flight.keys" \
            --screenshot "$PWD/$out/replay-player.png" >/dev/null 2>"$work/err" &
        kexpid=$!
        find_window '^Kestrix$' "$work/err"
        type_key space Right Right
        wait_lines "$work/err" '^kex: replay at 0:10.0' 1
        type_key Escape
        expect_exit 0 30 "after Esc" "$work/err"
    )
fi
# The web page in flight, when tools/web.sh has built it and a browser is
# there.
if [ -e build/web/kex.wasm ] && command -v chromium-headless-shell >/dev/null; then
    python3 tests/web/browser_test.py --picture "$out/web-page.png" .
    python3 tests/web/browser_test.py --touch-picture "$out/web-touch.png" .
fi
echo "pictures in $out"
