#!/usr/bin/env bash
# The soak run: a headless kex flies every aircraft of data/ in turn with
# random keys (never ESC or q at the chooser; zoom, autozoom, the strip and
# short pauses among them), scripted stick moves and a
# jittery simulated transmitter, crashing and restarting, for at least
# FRAMES flight frames (default 1,000,000), from a fixed SEED (printed, so
# that a failure can be replayed). It must end normally, fly the frames, and
# its resident memory after the first flight must stay within 1 MB of what
# it was when the second began.
# Usage: tools/soak.sh [FRAMES [SEED [KEX_BINARY]]]
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-1000000}
seed=${2:-16061}
kex=${3:-build/normal/kex}
work=$(mktemp -d)
kexpid=""
trap '[ -n "$kexpid" ] && kill "$kexpid" 2>/dev/null; rm -rf "$work"' EXIT
echo "soak: $frames frames, seed $seed, aircraft: $(cd data && ls ./*.par | sed 's|^\./||; s|\.par$||' | tr '\n' ' ')"
# About half the retraces planned are flight frames: the rest pass in the
# crash pauses, the reports and the intro.
python3 tools/soak_keys.py data $((frames * 5 / 2)) "$seed" >"$work/keys"
mkfifo "$work/log"
# Flight rows counted, and the flight number written as it changes.
awk -F, -v status="$work/flight" 'NR > 1 { rows++; if ($4 == 2) crashes++; if ($2 != f) { f = $2; print f > status; close(status) } }
     END { print rows + 0 > (status ".rows"); print crashes + 0 > (status ".crashes") }' "$work/log" &
awkpid=$!
"$kex" --headless --data data --radio sim --radio-glitch 30 --keys-file "$work/keys" --log "$work/log" \
    >"$work/out" 2>&1 &
kexpid=$!
base=""
peak=0
while kill -0 "$kexpid" 2>/dev/null; do
    rss=$(awk '/VmRSS/ { print $2 }' "/proc/$kexpid/status" 2>/dev/null || true)
    flight=$(cat "$work/flight" 2>/dev/null || echo 0)
    if [ -n "$rss" ] && [ "${flight:-0}" -ge 2 ]; then
        [ -n "$base" ] || base=$rss
        [ "$rss" -gt "$peak" ] && peak=$rss
    fi
    sleep 0.2
done
status=0
wait "$kexpid" || status=$?
kexpid=""
wait "$awkpid" || true
rows=$(cat "$work/flight.rows" 2>/dev/null || echo 0)
crashes=$(cat "$work/flight.crashes" 2>/dev/null || echo 0)
flights=$(cat "$work/flight" 2>/dev/null || echo 0)
echo "soak: status $status, $rows flight frames in $flights flights, $crashes crashes," \
     "resident memory ${base:-?} kB when the second flight began, at most $peak kB after"
fail=0
[ "$status" -eq 0 ] || { echo "soak: FAIL: kex ended with status $status"; tail -n 20 "$work/out"; fail=1; }
[ "$rows" -ge "$frames" ] || { echo "soak: FAIL: fewer than $frames flight frames"; fail=1; }
for name in $(cd data && ls ./*.par | sed 's|^\./||; s|\.par$||'); do
    grep -q " $name\.dat " "$work/out" || { echo "soak: FAIL: $name was never flown"; fail=1; }
done
[ "$crashes" -gt 0 ] || { echo "soak: FAIL: no crash"; fail=1; }
[ -n "$base" ] || { echo "soak: FAIL: no second flight"; fail=1; }
[ -z "$base" ] || [ $((peak - base)) -le 1024 ] || { echo "soak: FAIL: resident memory grew by $((peak - base)) kB"; fail=1; }
[ $fail -eq 0 ] && echo "soak: PASS (replay: tools/soak.sh $frames $seed)"
exit $fail
