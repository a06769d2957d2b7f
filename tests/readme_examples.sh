#!/usr/bin/env bash
# The worked examples of the README and docs/ work as they say: the small
# delta, built by tools/make_model.py from the description given and flown
# with its .par (cadet.par with the given line 18) beside the fleet, checks
# clean, is offered as '3' and flies; the scenery example's cloud, added to
# the bundled description, builds, gives the record shown and checks clean.
# The blocks are found wherever they stand, in README.md or docs/*.md.
# Usage: readme_examples.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
readme="$work/docs.md"
cat "$src/README.md" "$src"/docs/*.md >"$readme"

# The indented block of lines (of the README and docs/) from the one
# matching FIRST to the one matching LAST, without its indentation.
block() {  # FIRST LAST
    awk -v first="$1" -v last="$2" '
        index($0, first) { on = 1 }
        on { sub(/^ +/, ""); print }
        on && index($0, last) { exit }' "$readme"
}

mkdir "$work/mydata"
cp -LR "$src"/data/* "$work/mydata/"
block "title a small delta" "shadow wing:" >"$work/dart.txt"
[ "$(wc -l <"$work/dart.txt")" -gt 10 ] || fail "the delta's description is not in the docs"
built=$(python3 "$src/tools/make_model.py" "$work/dart.txt" "$work/mydata/dart.dat") ||
    fail "the builder refuses the docs' delta"
[ "$built" = "$work/mydata/dart.dat: 9 points, 4 polygons (1 shadows)" ] || fail "the builder says: $built"
block "9        points: a small delta" "300 -100 65" >"$work/head.txt"
head -n "$(wc -l <"$work/head.txt")" "$work/mydata/dart.dat" | cmp -s - "$work/head.txt" ||
    fail "dart.dat does not begin as the docs show"
colours=$(grep -m1 '^ *2d 36 ' "$readme" | sed 's/^ *//' || true)
[ -n "$colours" ] || fail "the delta's colours are not in the docs"
awk -v line="$colours" 'NR == 18 { print line; next } { print }' "$src/data/cadet.par" >"$work/mydata/dart.par"
"$kex" --check "$work/mydata" || fail "the worked example's directory does not check clean"
"$kex" --headless --data "$work/mydata" --keys "3 +102" --log "$work/dart.csv" >"$work/out" ||
    fail "the delta's flight ended with status $?"
grep -q "kex dart" "$work/out" || fail "'3' does not choose dart"

# The cloud: the docs' description lines after the bundled field's.
cp "$src/tools/scenery/backgnd.txt" "$work/field.txt"
block "feature cloud 12" "1006..1005" >>"$work/field.txt"
python3 "$src/tools/make_scenery.py" "$work/field.txt" "$work/mydata/backgnd.dat" ||
    fail "the scenery tool refuses the docs' cloud"
block "1012   line: cloud" "0 1" >"$work/record.txt"
grep -A6 '^1012 ' "$work/mydata/backgnd.dat" | cmp -s - "$work/record.txt" ||
    fail "the cloud's first record is not the one the docs show"
"$kex" --check "$work/mydata" || fail "the field with the cloud does not check clean"
echo "PASS: the worked examples of the README and docs/ build, check clean and fly"
