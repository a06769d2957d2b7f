#!/usr/bin/env bash
# The sticks' latency in the window, by instrumentation, for three sources:
# - joystick: an SDL virtual joystick moved by a thread of kex's own at
#   random moments (KEX_LATENCY_STICK; host/window/latency_stick.h), flown
#   as the joystick;
# - transmitter: the same stick through the simulated transmitter
#   (--radio sim), whose frames take it where a transmitter would;
# - wav: the recorded pulse train data/ppm-flight.wav (--radio wav:), whose
#   stick moves fall at the times tools/ppm/flight.txt gives; the file's
#   first sample lies at power-on, so a move's moment on the wall clock is
#   its emulated time, placed by the retraces' starts of the present log.
# Three stamps an event: the input event (the move), the frame whose flight
# step first used the value (the first telemetry row whose stick column
# changed; its step runs as the present before that frame's ends), and the
# end of the present of that frame's picture (KEX_PRESENT_LOG). The aircraft
# stands on the runway at throttle 1, so nothing crashes or pauses.
# Printed: median, 95th percentile and largest, in ms, of event to present,
# event to step and step to present; the program's own timing is 8.3 ms at the
# median from the event to the sample (0 to 16.7) and 16.7 ms on to the step,
# so about 25 ms event to step. A benchmark: it prints figures and passes or
# fails on nothing but running.
# Usage: stick_latency.sh KEX_BINARY SOURCE_DIR [SECONDS [WAV_RUNS]]
# (KEEP=DIR keeps the logs there.)
set -euo pipefail
kex=$1
src=$(cd "$2" && pwd)
seconds=${3:-30}
wav_runs=${4:-5}
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "needs Xvfb and xdotool"; exit 1; }
. "$(dirname "$0")/../tools/xvfb.bash"
start_xvfb

fly() {   # NAME SECONDS KEYS [KEX OPTIONS...]: one window flight, its logs in $work/NAME.*
    local name=$1 secs=$2 keys=$3
    shift 3
    KEX_PRESENT_LOG="$work/$name.present" KEX_LATENCY_STICK="${stick_file:-}" \
        "$kex" --no-config --data "$src/data" --scale 1 --keys "$keys" --log "$work/$name.csv" "$@" \
        >/dev/null 2>"$work/kex.err" &
    kexpid=$!
    find_window '^Kestrix$' "$work/kex.err"
    sleep "$secs"
    # q ends the flight, Escape the chooser; again until kex has ended (a
    # key may fall in the crash pause or the report).
    for _ in $(seq 20); do
        kill -0 "$kexpid" 2>/dev/null || break
        type_key q
        sleep 0.5
        type_key Escape
        sleep 0.5
    done
    wait "$kexpid" || true
    kexpid=""
}

# Full throttle, the chase view (every frame's picture changes, so every
# frame is presented); the stick rolls it to and fro.
climb="1 9 +200 c +40 Down*2 +100"
stick_file=$work/joystick.moves fly joystick $((seconds + 6)) "$climb"
# The transmitter's throttle is its channel 3, the stick's fourth axis,
# at rest in the middle; the chase view as above.
stick_file=$work/transmitter.moves fly transmitter $((seconds + 6)) "1 +200 c" --radio sim
for r in $(seq "$wav_runs"); do
    stick_file="" fly "wav$r" 8 "1 +100 c" --radio "wav:$src/data/ppm-flight.wav"
done

[ -n "${KEEP:-}" ] && cp "$work"/*.csv "$work"/*.present "$work"/*.moves "$KEEP"/
python3 - "$work" "$src/tools/ppm/flight.txt" "$wav_runs" <<'PY'
import bisect, csv, os, re, sys
work, flight_txt, wav_runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
RETRACE_NS = 1e9 / 60

def presents(name):
    rows = [l.split() for l in open(os.path.join(work, name + ".present")).read().splitlines()[1:]]
    return [(int(r[0]), int(r[1]), int(r[4]), int(r[5])) for r in rows]   # begin, end, retrace, retrace_ns

def rows_of(name, column):
    """(retrace, changed, gap) of each row: whether its column changed from
    the row before, and the retraces since it (more than 2: a pause or a
    crash came between)."""
    out, last, last_retrace = [], None, None
    for row in csv.DictReader(open(os.path.join(work, name + ".csv"))):
        v, r = row[column], int(row["retrace"])
        if last is not None:
            out.append((r, v != last, r - last_retrace))
        last, last_retrace = v, r
    return out

def stamps(name, events, column):
    """Each event (wall ns) with the step and present of the first frame
    whose row shows a change after it; none where a pause came between."""
    ps = presents(name)
    retraces = [p[2] for p in ps]
    frames = []   # (step ns, present ns, changed, gap) of each row's frame
    for r, changed, gap in rows_of(name, column):
        k = bisect.bisect_left(retraces, r)
        if 0 < k < len(ps):
            frames.append((ps[k - 1][1], ps[k][1], changed, gap))
    ends = [f[1] for f in frames]
    got = []
    for e in events:
        k = bisect.bisect_right(ends, e)
        while k < len(frames) and not frames[k][2] and frames[k][3] <= 2:
            k += 1
        if k < len(frames) and frames[k][2] and frames[k][3] <= 2:
            got.append((e, frames[k][0], frames[k][1]))
    return got

def figures(label, got):
    def line(what, v):
        v = sorted(v)
        if not v:
            return print(f"{label} {what}: no events")
        pick = lambda q: v[min(len(v) - 1, int(q * len(v)))]
        print(f"{label} {what}: median {pick(0.5):.1f} ms, 95th {pick(0.95):.1f} ms, max {v[-1]:.1f} ms ({len(v)} events)")
    line("event to present", [(p - e) / 1e6 for e, u, p in got])
    line("event to step", [(u - e) / 1e6 for e, u, p in got])
    line("step to present", [(p - u) / 1e6 for e, u, p in got])

for name in ("joystick", "transmitter"):
    moves = [int(l.split()[0]) for l in open(os.path.join(work, name + ".moves")).read().splitlines()[1:]]
    figures(name, stamps(name, moves, "ajoy"))

# The recorded pulse train: its moves at emulated times, on the wall clock
# by the retraces' starts that the present log gives.
columns = {"1": "ajoy", "2": "ejoy", "3": "thrust", "4": "rudder"}
moves = []
for line in open(flight_txt):
    m = re.match(r"@([\d.]+)\s+(.*)", line)
    if m:
        for ch in re.findall(r"tx:(\d)=", m.group(2)):
            if ch != "3":
                moves.append((float(m.group(1)) * 1e9, columns[ch]))
got = []
for r in range(1, wav_runs + 1):
    ps = presents(f"wav{r}")
    for t, column in moves:
        R = int(t // RETRACE_NS)
        before = [p for p in ps if p[2] <= R]
        if not before:
            continue
        base = before[-1]
        wall = base[3] + (t - base[2] * RETRACE_NS)
        got += stamps(f"wav{r}", [wall], column)
figures("wav", got)
PY
