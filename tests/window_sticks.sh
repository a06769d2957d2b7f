#!/usr/bin/env bash
# The stick monitor's window under Xvfb: it opens with the settings file
# that --config names, shows the simulated transmitter's channels, saves the
# mapping on S into that file (its other lines kept) and ends on Escape
# with status 0.
# Usage: window_sticks.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
kex=$1
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "SKIP: Xvfb or xdotool is not installed"
    exit 0
fi
. "$(dirname "$0")/../tools/xvfb.bash"
start_xvfb || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }

conf="$work/kex.conf"
printf '# mine\nscale = 1\njoystick-axes = 1,0,3,2\n' >"$conf"
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    "$kex" --sticks --radio sim --config "$conf" >"$work/out.txt" 2>"$work/err.txt" &
kexpid=$!
window=""
for _ in $(seq 100); do
    window=$(xdotool search --name '^Kestrix sticks$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    kill -0 "$kexpid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$window" ] || { echo "FAIL: no stick monitor window appeared"; cat "$work/err.txt"; exit 1; }
sleep 1
xwd -silent -id "$window" >"$work/window.xwd"
# The window as drawn: 800 x 600, and the radio's eight channel bars, each
# with its middle mark, where the view puts them.
python3 - "$work/window.xwd" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
h = struct.unpack('>25I', data[:100])
header_size, width, height, bpp, bpl, ncolors = h[0], h[4], h[5], h[11], h[12], h[19]
if (width, height) != (800, 600):
    sys.exit('FAIL: the window is %dx%d, not 800x600' % (width, height))
base, step = header_size + 12 * ncolors, bpp // 8
def pixel(x, y):
    o = base + y * bpl + x * step
    return int.from_bytes(data[o:o + step], 'little' if h[7] == 0 else 'big') & 0xFFFFFF
# The channels at rest: each bar's centre mark (white, 11 pixels high) in
# the column of the middle.
middle = 64 + (32768 * 319) // 65535
marks = sum(1 for y in range(height) if pixel(middle, y) == 0xFFFFFF)
if marks < 8 * 11:
    sys.exit('FAIL: %d pixels of centre marks in column %d, fewer than eight bars show' % (marks, middle))
print('ok: the monitor shows its bars')
PY
xdotool key --window "$window" s
sleep 0.5
xdotool key --window "$window" Escape
if ! wait_for_exit "$kexpid" 5; then
    echo "FAIL: the monitor did not end on Escape"
    exit 1
fi
status=0
wait "$kexpid" || status=$?
kexpid=""
[ $status = 0 ] || { echo "FAIL: the monitor ended with status $status"; cat "$work/err.txt"; exit 1; }
expected=$(printf '# mine\nscale = 1\njoystick-axes = 1,0,3,2')
if [ "$(cat "$conf")" != "$expected" ]; then
    echo "FAIL: the settings file after S:"
    cat "$conf"
    exit 1
fi
echo "ok: the mapping saved, the file's other lines kept"
