#!/usr/bin/env bash
# CPU use of the paced window during a flight: kex runs at --scale 1 under
# Xvfb for about ten seconds with the throttle open, and the process's user
# plus system time over that span is printed as a share of one CPU.
# Usage: window_cpu.sh KEX_BINARY SOURCE_DIR [SECONDS]
set -euo pipefail
kex=$1
src=$2
seconds=${3:-10}
command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 1; }

. "$(dirname "$0")/../tools/xvfb.bash"

start_xvfb || { echo "Xvfb did not start"; exit 1; }

# Open the throttle, nudge the elevator now and then.
# The first key chooses the aircraft; the flight starts after the intro
# picture (about 100 frames).
"$kex" --data "$src/data" --scale 1 --keys "1 7 +220 Down*2 +120 Down*2 +240 Up" >/dev/null &
kexpid=$!
sleep 4   # past the intro and the take-off

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$kexpid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(date +%s.%N)
c0=$(cpu_ticks)
sleep "$seconds"
c1=$(cpu_ticks)
t1=$(date +%s.%N)
kill -0 "$kexpid" || { echo "kex ended early"; exit 1; }
awk -v c="$((c1 - c0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "kex window at 60 frames/s: %.1f%% of one CPU over %.1f s\n", 100 * c / hz / (t1 - t0), t1 - t0 }'
