#!/usr/bin/env bash
# The keyboard's latency in the window by instrumentation (KEX_LATENCY_LOG):
# for PRESSES presses of `h` at random moments in flight, sent through XTEST,
# the time from the window host taking the key event to the present of the
# picture of the frame that read it, split at the present's start (the
# frame's moment): median, 95th percentile and largest, in ms. A benchmark:
# it prints figures, it passes or fails on nothing but running.
# Usage: input_latency.sh KEX_BINARY SOURCE_DIR [PRESSES]
set -euo pipefail
kex=$1
src=$2
presses=${3:-40}
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "needs Xvfb and xdotool"; exit 1; }
. "$(dirname "$0")/../tools/xvfb.bash"
start_xvfb
keys="1 9 +200 c +40"
for _ in $(seq 60); do keys="$keys Right*2 +90 Left*2 +90"; done
KEX_LATENCY_LOG="$work/latency" "$kex" --no-config --data "$src/data" --scale 1 --keys "$keys" >/dev/null 2>"$work/kex.err" &
kexpid=$!
find_window '^Kestrix$' "$work/kex.err"
sleep 5   # the intro, the chooser, the flight's start
for _ in $(seq "$presses"); do
    sleep "0.$((RANDOM % 300 + 200))"
    type_key h
done
sleep 0.5
type_key q Escape
wait "$kexpid" || true
python3 - "$work/latency" <<'PY'
import sys
rows = [l.split() for l in open(sys.argv[1]).read().splitlines()[1:]]
def figures(name, values):
    v = sorted(values)
    if not v: return print(f"{name}: no events")
    pick = lambda q: v[min(len(v) - 1, int(q * len(v)))]
    print(f"{name}: median {pick(0.5):.2f} ms, 95th {pick(0.95):.2f} ms, max {v[-1]:.2f} ms ({len(v)} events)")
for source in sorted({r[0] for r in rows}):
    got = [(int(r[1]), int(r[2]), int(r[3])) for r in rows if r[0] == source]
    figures(f"{source} event to present", [(p - e) / 1e6 for e, u, p in got])
    figures(f"{source} event to its frame", [(u - e) / 1e6 for e, u, p in got])
    figures(f"{source} frame to present", [(p - u) / 1e6 for e, u, p in got])
PY
