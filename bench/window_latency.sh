#!/usr/bin/env bash
# The window's picture as the X server holds it, watched from outside kex:
# Xvfb keeps its screen in a file (-fbdir), which is polled every few
# microseconds, and keys are sent through XTEST with the time of sending.
# Two figures:
# - torn pictures in PRESSES `z` presses standing on the ground (a still
#   screen that changes): a picture is torn when the first picture shown
#   after the press holds some of the rows that the zoom changes as they
#   were and others as they end (rows of the aircraft alone do not count);
# - `h` in flight: from the press to the strip's disappearance (the picture
#   moves down by half the strip) or reappearance, PRESSES presses at random
#   moments: median, 95th percentile and largest.
# With each, from kex's present log (KEX_PRESENT_LOG): the presents that
# began more than 1 ms after their retrace's start, less a late wake of the
# sleep before them (a log without the retraces' times, of older code,
# gives them from the earliest present against its retrace).
# Usage: window_latency.sh KEX_BINARY SOURCE_DIR [PRESSES]
set -euo pipefail
kex=$1
src=$2
presses=${3:-50}
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "needs Xvfb and xdotool"; exit 1; }
. "$(dirname "$0")/../tools/xvfb.bash"
mkdir "$work/fb"
Xvfb -displayfd 3 -screen 0 1024x768x24 -fbdir "$work/fb" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

run() {   # run MODE: one kex, measured by the watcher
    local mode=$1 keys
    keys="1"
    if [ "$mode" = h ]; then   # climbing turns, as bench/window_cpu.sh flies
        keys="1 9 +200 c +40 Down*2 +100"
        for _ in $(seq 60); do keys="$keys Right*2 +90 Left*2 +90 Down +60 Up +60"; done
    fi
    KEX_PRESENT_LOG="$work/present.$mode" "$kex" --data "$src/data" --scale 1 --keys "$keys" >/dev/null 2>"$work/kex.err" &
    kexpid=$!
    find_window '^Kestrix$' "$work/kex.err"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    python3 - "$mode" "$work/fb/Xvfb_screen0" "$X" "$Y" "$WIDTH" "$HEIGHT" "$presses" <<'PY'
import ctypes, mmap, random, struct, sys, time
mode, path, wx, wy, ww, wh, presses = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:])
x11 = ctypes.CDLL('libX11.so.6'); xtst = ctypes.CDLL('libXtst.so.6')
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XStringToKeysym.restype = ctypes.c_ulong
d = ctypes.c_void_p(x11.XOpenDisplay(None))
def press(name):
    code = x11.XKeysymToKeycode(d, ctypes.c_ulong(x11.XStringToKeysym(name.encode())))
    xtst.XTestFakeKeyEvent(d, code, 1, 0); x11.XFlush(d)
    t = time.monotonic_ns()
    xtst.XTestFakeKeyEvent(d, code, 0, 0); x11.XFlush(d)
    return t
f = open(path, 'rb')
fb = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
h = struct.unpack('>25I', fb[:100])
base, bpl = h[0] + 12 * h[19], h[12]
def row(y, x0=0, n=None):
    o = base + (wy + y) * bpl + (wx + x0) * 4
    return fb[o:o + 4 * (ww if n is None else n)]
def picture():
    return [row(y) for y in range(wh)]
def wait(s):
    end = time.monotonic() + s
    while time.monotonic() < end: time.sleep(0.01)

if mode == 'z':
    wait(4)   # the intro, the chooser, the flight's start
    torn = steps = 0
    samples = [(y, x) for y in range(4, 480, 24) for x in (40, 200, 330, 460, 600)]
    for i in range(presses):
        wait(0.5 + random.random() * 0.3)
        before = picture()
        probe = [row(y, x, 1) for y, x in samples]
        t = press('z'); end = t + 400_000_000
        first = None
        while time.monotonic_ns() < end:
            if any(row(y, x, 1) != p for (y, x), p in zip(samples, probe)):
                time.sleep(0.002)   # the server's copy of that picture is complete
                first = picture(); break
        wait(0.4)
        after = picture()
        if first is None: continue
        changing = [y for y in range(480) if before[y] != after[y]]
        old = [y for y in changing if first[y] == before[y]]
        # rows still as they were, beside rows already as they end
        new = [y for y in changing if first[y] == after[y]]
        if old and new and len(old) > len(changing) // 20: torn += 1
        steps += 1
    print('z standing: %d of %d first pictures torn' % (torn, steps))
else:
    wait(9)   # the take-off, the climb
    lat = []
    for i in range(presses):
        wait(0.3 + random.random() * 0.2)
        black = b'\0' * 160   # the margin above a picture without its strip
        hidden = row(2, 300, 40) == black
        t = press('h')
        while (row(2, 300, 40) == black) == hidden and time.monotonic_ns() - t < 500_000_000:
            pass
        lat.append((time.monotonic_ns() - t) / 1e6)
    lat.sort()
    q = lambda p: lat[min(len(lat) - 1, int(p * len(lat)))]
    print('h in flight: median %.1f ms, 95th %.1f, min %.1f, max %.1f (%d presses)' % (q(0.5), q(0.95), lat[0], lat[-1], len(lat)))
PY
    kill "$kexpid"; wait "$kexpid" 2>/dev/null || true; kexpid=""
    python3 - "$work/present.$mode" "$mode" <<'PY'
import sys
lines = open(sys.argv[1]).read().splitlines()
head = lines[0].split()
log = [dict(zip(head, map(int, l.split()))) for l in lines[1:]]
log = log[len(log) // 10:]   # past the intro
start = lambda r: r // 3 * 50_000_000 + r % 3 * 1_000_000_000 // 60
if 'retrace_ns' not in head:
    base = min(p['begin_ns'] - p['wake_late_ns'] - start(p['retrace']) for p in log)
    for p in log: p['retrace_ns'] = base + start(p['retrace'])
late = [p for p in log if p['begin_ns'] - p['retrace_ns'] - p['wake_late_ns'] - p.get('stall_ns', 0) > 1_000_000]
print('  %s run: %d of %d presents began more than 1 ms after their retrace\'s start' % (sys.argv[2], len(late), len(log)))
PY
}
run z
run h
