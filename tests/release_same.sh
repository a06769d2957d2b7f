#!/usr/bin/env bash
# The optimised program that tools/run.sh builds (Release with link-time
# optimisation, build/release) flies the frozen flights and the comparison
# flights (tests/flights.bash) exactly as the test build does: the same
# telemetry, screenshot and text.
# Usage: release_same.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
data=$src/tests/baseline/data
release=$("$src/tools/release.sh")
. "$src/tests/flights.bash"
names=() scripts=() extra=()
while read -r name script; do
    case $name in ''|'#'*) continue ;; esac
    names+=("$name") scripts+=("$script") extra+=("")
done <"$src/tests/baseline/flights.txt"
for i in "${!flight_scripts[@]}"; do
    names+=("flight$i") scripts+=("${flight_scripts[$i]}") extra+=("${flight_options[$i]}")
done
for i in "${!names[@]}"; do
    name=${names[$i]}
    for kind in test release; do
        binary=$kex
        [ $kind = release ] && binary=$release
        # shellcheck disable=SC2086
        "$binary" --headless --data "$data" ${extra[$i]} --keys "${scripts[$i]}" \
            --log "$work/$name.$kind.csv" --screenshot "$work/$name.$kind.png" >"$work/$name.$kind.out" 2>&1
    done
    [ "$(wc -l <"$work/$name.test.csv")" -gt 50 ] || { echo "FAIL: $name logged too little"; exit 1; }
    for kind in csv png out; do
        cmp "$work/$name.test.$kind" "$work/$name.release.$kind" ||
            { echo "FAIL: $name: the Release + LTO program's $kind differs"; exit 1; }
    done
done
echo "PASS: ${#names[@]} flights fly the same in the Release + LTO build"
