#!/usr/bin/env bash
# The stick monitor's window under Xvfb: it opens with the settings file
# that --config names, shows the simulated transmitter's channels, saves the
# mapping on S into that file (its other lines kept) and ends on Escape
# with status 0. Keys go through XTEST to the focused window, so the
# monitor closing on the press cannot fail the sending of its release; the
# test waits for the bars and for the file's new line, never a fixed time.
# Usage: window_sticks.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
kex=$1
. "$(dirname "$0")/../tools/xvfb.bash"
window_test xdotool xwd python3

conf="$work/kex.conf"
printf '# mine\nscale = 1\njoystick-axes = 1,0,3,2\n' >"$conf"
# The command line's mapping wins over the file's; S writes it there.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    "$kex" --sticks --radio sim --config "$conf" --joystick-axes 0,1,2,3 \
    >"$work/out.txt" 2>"$work/err.txt" &
kexpid=$!
window=""
for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name '^Kestrix sticks$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    kill -0 "$kexpid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$window" ] || { echo "FAIL: no stick monitor window appeared"; cat "$work/err.txt"; exit 1; }

# The window as drawn: 800 x 600, and the radio's eight channel bars, each
# with its middle mark, where the view puts them. Status 3 while the
# picture does not show them yet.
bars() {
    xwd -silent -id "$window" >"$work/window.xwd" 2>/dev/null || return 3
    python3 - "$work/window.xwd" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
if len(data) < 100:
    sys.exit(3)
h = struct.unpack('>25I', data[:100])
header_size, width, height, bpp, bpl, ncolors = h[0], h[4], h[5], h[11], h[12], h[19]
if (width, height) != (800, 600):
    print('FAIL: the window is %dx%d, not 800x600' % (width, height))
    sys.exit(1)
base, step = header_size + 12 * ncolors, bpp // 8
def pixel(x, y):
    o = base + y * bpl + x * step
    return int.from_bytes(data[o:o + step], 'little' if h[7] == 0 else 'big') & 0xFFFFFF
# The channels at rest: each bar's centre mark (white, 11 pixels high) in
# the column of the middle.
middle = 64 + (32768 * 319) // 65535
marks = sum(1 for y in range(height) if pixel(middle, y) == 0xFFFFFF)
if marks < 8 * 11:
    print('FAIL: %d pixels of centre marks in column %d, fewer than eight bars show' % (marks, middle))
    sys.exit(3)
print('ok: the monitor shows its bars')
PY
}
shown=3
for _ in $(seq 200); do
    shown=0
    bars >"$work/bars.txt" || shown=$?
    [ $shown = 3 ] || break
    kill -0 "$kexpid" 2>/dev/null || break
    sleep 0.1
done
cat "$work/bars.txt"
[ $shown = 0 ] || exit 1

xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool key --delay 0 s
expected=$(printf '# mine\nscale = 1\njoystick-axes = 0,1,2,3')
for _ in $(seq 200); do
    [ "$(cat "$conf")" = "$expected" ] && break
    sleep 0.1
done
if [ "$(cat "$conf")" != "$expected" ]; then
    echo "FAIL: the settings file after S:"
    cat "$conf"
    exit 1
fi
echo "ok: the mapping saved, the file's other lines kept"

# The monitor ends on the press: whether the release still finds the window
# is not the test's concern; the program's exit is.
xdotool key --delay 0 Escape 2>/dev/null || true
expect_exit 0 10 "on Escape" "$work/err.txt"
echo "ok: the monitor ended on Escape with status 0"
