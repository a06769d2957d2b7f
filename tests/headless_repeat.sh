#!/usr/bin/env bash
# A headless run repeated with the same data, options and script gives the
# same picture, telemetry and text, byte for byte.
# Usage: headless_repeat.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"

# The first key chooses the aircraft; the flight starts once the intro
# picture is painted (about 100 frames).
script="1 5 +220 Down*3 +60"
for run in a b; do
    "$kex" --headless --data "$src/tests/baseline/data" --keys "$script" \
        --screenshot "$work/$run.png" --log "$work/$run.csv" >"$work/$run.txt"
done

[ -s "$work/a.png" ] || { echo "FAIL: no screenshot written"; exit 1; }
cmp "$work/a.png" "$work/b.png" || { echo "FAIL: the pictures differ"; exit 1; }
cmp "$work/a.txt" "$work/b.txt" || { echo "FAIL: the text output differs"; exit 1; }
if [ -e "$work/a.csv" ] || [ -e "$work/b.csv" ]; then
    cmp "$work/a.csv" "$work/b.csv" || { echo "FAIL: the telemetry differs"; exit 1; }
fi
echo "PASS: two headless runs are identical"
