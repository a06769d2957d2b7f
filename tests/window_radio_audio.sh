#!/usr/bin/env bash
# A window flight with the transmitter through the sound card: SDL's disk
# audio driver captures the recorded pulse train at about the real rate and
# takes the engine's sound in place of a loudspeaker. The flight finds the
# radio interface, the sticks follow the recording, the engine is heard.
# Usage: window_radio_audio.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
kex=$1
src=$2
. "$(dirname "$0")/../tools/xvfb.bash"
window_test python3

# The recording as the capture's raw samples (32-bit float, mono, 44.1 kHz).
python3 - "$src/data/ppm-flight.wav" "$work/capture.raw" <<'PY'
import array, sys, wave
w = wave.open(sys.argv[1])
assert w.getsampwidth() == 1 and w.getnchannels() == 1 and w.getframerate() == 44100
a = array.array("f", [(b - 128) / 128.0 for b in w.readframes(w.getnframes())])
open(sys.argv[2], "wb").write(a.tobytes())
PY

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN="$work/capture.raw" SDL_DISKAUDIOFILE="$work/played.raw" \
SDL_DISKAUDIODELAY=6 ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    "$kex" --data "$src/tests/baseline/data" --scale 1 --radio audio --keys "1 @7 q Esc" \
    --log "$work/flight.csv" >"$work/out.txt" 2>"$work/err.txt" &
kexpid=$!
expect_exit 0 60 "after the script's q and Esc" "$work/err.txt"
grep -q "samples a second" "$work/err.txt" || { echo "FAIL: the capture's rate was not stated"; cat "$work/err.txt"; exit 1; }
grep -q "Radio interface  found" "$work/out.txt" || { echo "FAIL: no radio interface found"; cat "$work/out.txt"; exit 1; }

python3 - "$work/flight.csv" "$work/played.raw" <<'PY'
import array, csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
ajoy = [int(r["ajoy"]) for r in rows]
right = sum(1 for a in ajoy if abs(a - 100) <= 2)
left = sum(1 for a in ajoy if abs(a + 100) <= 2)
top = max(float(r["position_z"]) for r in rows)
assert rows and all(r["iiface"] == "2" for r in rows), "not flown by the transmitter"
assert right >= 15 and left >= 15, f"the rolls of the recording not seen: {right} frames right, {left} left"
assert top > 0, f"it did not climb: highest {top}"
played = array.array("h", open(sys.argv[2], "rb").read())
loud = sum(1 for s in played if s != 0)
assert loud > 44100, f"the engine was hardly heard: {loud} samples"
print(f"PASS: {len(rows)} frames by the sound card's transmitter, rolls of {right} and {left} frames, "
      f"climbed to {top:.1f}; {loud} samples of engine")
PY
