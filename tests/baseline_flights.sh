#!/usr/bin/env bash
# The frozen flights (tests/baseline/flights.txt) give the telemetry and
# screenshots kept in tests/baseline/flights/, byte for byte: at default
# settings the program flies and draws exactly as it did. So do they with
# --zoom 1, and with the zoom keys pressed round to k = 1 and autozoom
# switched on and off with the keys after the script's first wait.
# Usage: baseline_flights.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
. "$(dirname "$0")/shell.bash"
base=$src/tests/baseline
failed=0 flown=0
while read -r name script; do
    case $name in ''|'#'*) continue ;; esac
    # The keys after the first wait ("+N"), when the flight has begun.
    before=${script%%+*} after=${script#*+}
    wait=${after%% *}
    case $after in *' '*) after=${after#* } ;; *) after= ;; esac
    for variant in default zoom1 keys; do
        options=() keys=$script
        [ $variant = zoom1 ] && options=(--zoom 1)
        [ $variant = keys ] && keys="$before+$wait z*5 a a $after"
        "$kex" --headless --data "$base/data" --keys "$keys" "${options[@]}" \
            --log "$work/$name.csv" --screenshot "$work/$name.png" >/dev/null
        for kind in csv png; do
            if ! cmp -s "$work/$name.$kind" "$base/flights/$name.$kind"; then
                echo "FAIL: $name.$kind ($variant) differs from tests/baseline/flights/$name.$kind"
                failed=1
            fi
        done
    done
    flown=$((flown + 1))
done <"$base/flights.txt"
[ "$flown" -ge 8 ] || { echo "FAIL: only $flown flights listed"; exit 1; }
[ "$failed" -eq 0 ] || exit 1
echo "PASS: $flown frozen flights unchanged"
