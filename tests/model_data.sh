#!/usr/bin/env bash
# The fleet's models (data/NAME.dat) are what tools/make_model.py makes of
# their descriptions (tools/models/NAME.txt), every description has its
# model, and the builder refuses a description the loader cannot take or
# that is drawn wrong, with a message, leaving the output as it was.
# Usage: model_data.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
tool="$src/tools/make_model.py"
out_name=bad.dat
. "$src/tests/support/tool_check.bash"

count=0
for description in "$src"/tools/models/*.txt; do
    name=$(basename "$description" .txt)
    python3 "$tool" "$description" "$work/$name.dat" >/dev/null
    cmp "$work/$name.dat" "$src/data/$name.dat" ||
        { echo "FAIL: data/$name.dat differs from its description; run tools/make_model.py"; exit 1; }
    count=$((count + 1))
done
for model in "$src"/data/*.dat; do
    name=$(basename "$model" .dat)
    [ "$name" = backgnd ] || [ -f "$src/tools/models/$name.txt" ] ||
        { echo "FAIL: data/$name.dat has no description in tools/models/"; exit 1; }
done
[ $count -ge 5 ] || { echo "FAIL: only $count model descriptions"; exit 1; }

square=$'point a 0 0 0\npoint b 1 0 0\npoint c 1 1 0\npoint d 0 1 0'
many=$(for k in $(seq 0 200); do echo "point p$k $k 0 0"; done)
long_shadow=$(for k in $(seq 0 30); do echo "point s$k $k $((k * k)) 0"; done;
              printf 'shadow s:'; for k in $(seq 0 30); do printf ' s%d' $k; done; echo)
printf 'kept\n' >"$work/$out_name"
refuse "an unknown point" "$square"$'\npoly 2 w: a b c e'
refuse "a point defined twice" "$square"$'\npoint a 2 2 2\npoly 2 w: a b c d'
refuse "an unknown statement" "$square"$'\nwing 2 w: a b c d'
refuse "the shadow's colour on a polygon" "$square"$'\npoly 1 w: a b c d'
refuse "a point without three coordinates" $'point a 0 0\npoly 2 w: a'
refuse "a coordinate that is no number" $'point a 0 0 x\npoly 2 w: a'
refuse "a point used by no polygon" "$square"$'\npoint e 5 5 5\npoly 2 w: a b c d'
refuse "a polygon that is not flat" $'point a 0 0 0\npoint b 1 0 0\npoint c 1 1 1\npoint d 0 1 0\npoly 2 w: a b c d'
refuse "a polygon without points" "$square"$'\npoly 2 w:'
refuse "more than 200 points" "$many"
refuse "a shadow of more than 30 points" "$long_shadow"
[ "$(cat "$work/$out_name")" = kept ] || { echo "FAIL: a refused description changed the output"; exit 1; }
echo "PASS: the fleet's models match their descriptions ($count) and the builder refuses broken ones"
