#!/usr/bin/env bash
# The window shows exactly the picture that a headless run with the same
# data ends with: a window under Xvfb is captured from the X server and
# compared pixel by pixel with the headless screenshot (taken with --strip:
# the window shows the status strip under every picture).
# Usage: window_xvfb.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
kex=$1
src=$2

# same WINDOW.xwd HEADLESS.png: prints PASS and returns 0 when the two
# pictures are the same pixel for pixel, else says where they differ.
same() {
python3 - "$1" "$2" <<'PY'
import struct, sys, zlib

def read_xwd(path):
    data = open(path, 'rb').read()
    h = struct.unpack('>25I', data[:100])
    header_size, version, fmt, _depth, width, height = h[0:6]
    byte_order, bpp, bpl = h[7], h[11], h[12]
    rmask, gmask, bmask, ncolors = h[14], h[15], h[16], h[19]
    if version != 7 or fmt != 2 or bpp not in (24, 32):
        sys.exit('FAIL: unexpected XWD layout (version %d, format %d, %d bpp)' % (version, fmt, bpp))
    def shift(mask):
        s = 0
        while mask and not (mask >> s) & 1:
            s += 1
        return s
    rs, gs, bs = shift(rmask), shift(gmask), shift(bmask)
    order = 'little' if byte_order == 0 else 'big'
    step, base = bpp // 8, header_size + 12 * ncolors
    rows = []
    for y in range(height):
        line = data[base + y * bpl: base + y * bpl + width * step]
        rows.append([((v & rmask) >> rs, (v & gmask) >> gs, (v & bmask) >> bs)
                     for v in (int.from_bytes(line[x:x + step], order)
                               for x in range(0, width * step, step))])
    return width, height, rows

def read_png(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit('FAIL: the screenshot is not a PNG')
    pos, idat = 8, b''
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            width, height, bits, ctype, _, _, interlace = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    if bits != 8 or ctype not in (2, 6) or interlace:
        sys.exit('FAIL: unexpected PNG layout')
    ch = 3 if ctype == 2 else 4
    stride = width * ch
    raw = zlib.decompress(idat)
    prev, rows = bytearray(stride), []
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - ch] if i >= ch else 0
            b = prev[i]
            c = prev[i - ch] if i >= ch else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, ch)])
        prev = line
    return width, height, rows

ww, wh, window = read_xwd(sys.argv[1])
pw, ph, shot = read_png(sys.argv[2])
if (ww, wh) != (pw, ph):
    sys.exit('FAIL: window %dx%d, screenshot %dx%d' % (ww, wh, pw, ph))
wrong = [(x, y) for y in range(ph) for x in range(pw) if window[y][x] != shot[y][x]]
if wrong:
    x, y = wrong[0]
    sys.exit('FAIL: %d pixels differ, first at (%d, %d): window %s, screenshot %s'
             % (len(wrong), x, y, window[y][x], shot[y][x]))
print('PASS: the window shows the headless picture exactly (%dx%d)' % (pw, ph))
PY
}

set -euo pipefail
kex=$1
src=$2
. "$(dirname "$0")/../tools/xvfb.bash"
window_test xwd python3

# No keys: the intro screen waits in the chooser, a still picture once its
# picture is painted (about 1.7 s of emulated time). The headless picture
# first; then the window is captured until it shows that picture, or until
# 30 s have passed (the last capture is the one reported).
"$kex" --headless --strip --data "$src/data" --screenshot "$work/headless.png" >/dev/null

# Leaks inside the display libraries (D-Bus, GL drivers) are not ours: a
# sanitizer build checks for leaks in the headless run above only.
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    "$kex" --data "$src/data" --scale 1 >"$work/window.txt" 2>"$work/window.err" &
kexpid=$!
compared=""
for _ in $(seq 300); do
    kill -0 "$kexpid" 2>/dev/null || break
    if xwd -silent -name Kestrix >"$work/window.xwd" 2>/dev/null; then
        compared=1
        same "$work/window.xwd" "$work/headless.png" >"$work/compare.txt" 2>&1 && break
    fi
    sleep 0.1
done
[ -n "$compared" ] || { echo "FAIL: no Kestrix window appeared"; cat "$work/window.err"; exit 1; }
cat "$work/compare.txt"
grep -q '^PASS' "$work/compare.txt" || exit 1
kill "$kexpid"   # SIGTERM: the run stops at once as a cut, status 3
expect_exit 3 10 "on SIGTERM" "$work/window.err"
# Without a sound card (as under Xvfb here) the program says so in one line
# of its own; the sound library's lines stay off standard error.
if grep -q '^ALSA lib' "$work/window.err"; then
    echo "FAIL: the sound library's own messages reached standard error:"
    cat "$work/window.err"
    exit 1
fi
