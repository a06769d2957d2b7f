#!/usr/bin/env bash
# The replay's seek: how long a seek backwards takes from the kept states
# (put the nearest earlier state back, fly on to the target) in 1- and
# 10-minute flights, against the start again from power-on that it
# replaces (a headless run to the flight's end), and what a kept state
# costs. Headless, as the window's seek runs: at full speed, no pictures.
# Usage: bench/replay_seek.sh KEX SOURCE_DIR [figures]
# (figures: "replay NAME FIGURE VALUE" lines for tools/bench.sh instead)
set -euo pipefail
kex=$1
src=$2
figures=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() { "$kex" --headless --no-config --data "$src/data" "$@"; }
now_ms() { python3 -c 'import time; print(time.monotonic() * 1000)'; }

bytes=$(KEX_STATE_LIST=1 run 2>/dev/null | sed -n 's/ bytes$//p')
if [ "$figures" = figures ]; then echo "replay state bytes $bytes"; else
    echo "a kept state: $bytes bytes ($((bytes / 1024)) KiB), one every 10 s of the flight"; fi

for minutes in 1 10; do
    # A keyboard flight turning left and right every 3 s for the length.
    keys="1 9"
    for ((i = 0; i < minutes * 10; i++)); do keys+=" +180 Left +180 Right"; done
    keys+=" +60 q Esc"
    begin=$(now_ms)
    run --keys "$keys" >/dev/null
    straight=$(python3 -c "print('%.0f' % ($(now_ms) - $begin))")
    # Seeks backwards to just before the next state is kept, the longest
    # run on from a state: ten of them across the flight.
    end=$((minutes * 60))
    jumps=""
    for ((k = 0; k < 10; k++)); do
        target=$(python3 -c "print('%.3f' % (1.6 + 10 * ((${end} - 12) * $k // 100) + 9.9))")
        jumps+=" $((end - 2 - k))>$target"
    done
    KEX_SEEK_TEST="$jumps" run --keys "$keys" >/dev/null 2>"$work/seek.err"
    python3 - "$work/seek.err" "$minutes" "$straight" "$figures" <<'PY'
import re, sys
ms = [float(m) for m in re.findall(r"seek reached .* in ([0-9.]+) ms", open(sys.argv[1]).read())]
if len(ms) < 10:
    sys.exit("seeks missing: %d of 10" % len(ms))
if sys.argv[4] == "figures":
    for name, v in (("mean_ms", sum(ms) / len(ms)), ("most_ms", max(ms)), ("power_on_ms", float(sys.argv[3]))):
        print("replay seek%smin %s %.2f" % (sys.argv[2], name, v))
else:
    print("%s-minute flight: seek backwards %.1f ms mean, %.1f ms at most (%d seeks); from power-on %s ms"
          % (sys.argv[2], sum(ms) / len(ms), max(ms), len(ms), sys.argv[3]))
PY
done
