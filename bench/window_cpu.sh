#!/usr/bin/env bash
# The paced window during a flight under Xvfb (a 2560 x 1600 screen): for
# each of scale 1, 2, 3 and full screen, kex flies for SECONDS (default 60)
# after the take-off, and one line gives its CPU share (user plus system
# time over the span, as a share of one CPU), the presents and the
# intervals between presents of consecutive retraces: the largest, and how
# many exceed 17.5 ms, told apart into those where the machine stalled
# (kex's sleep before the present woke more than 1 ms late, or a probe
# process that sleeps 1 ms at a time woke more than 1 ms late within the
# interval: the scheduler did not run a waiting process), those after a
# present that took more than 10 ms (its update waited on the X server;
# our own part of a present takes at most a few ms, bench_present) and the
# rest, where kex itself was late (the PC behind). Xvfb's own CPU share
# is shown too. Where strace is installed, a second span (at most 10 s,
# after the first, so that tracing does not weigh on the CPU share) counts
# kex's system calls a second, all threads, with the three most frequent.
# Usage: window_cpu.sh KEX_BINARY SOURCE_DIR [SECONDS] [MODES...]
#   MODES: 1 2 3 full (default all)
set -euo pipefail
kex=$1
src=$2
seconds=${3:-60}
shift $(( $# < 3 ? $# : 3 ))
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(1 2 3 full)
command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 1; }

export XVFB_SCREEN=2560x1600x24
. "$(dirname "$0")/../tools/xvfb.bash"
start_xvfb || { echo "Xvfb did not start"; exit 1; }

# Full throttle, then the chase view, climbing turns both ways: the
# panorama moves in most frames. The first key chooses the aircraft; the
# flight starts after the intro picture (about 100 frames).
keys="1 9 +200 c +40 Down*2 +100"
for _ in $(seq 60); do keys="$keys Right*2 +90 Left*2 +90 Down +60 Up +60"; done

probe() {   # writes the monotonic ns of every wake-up more than 1 ms late
    exec python3 - "$1" <<'PY'
import sys, time
out = open(sys.argv[1], "w")
while True:
    t = time.monotonic_ns()
    time.sleep(0.001)
    late = time.monotonic_ns() - t - 1_000_000
    if late > 1_000_000:
        out.write("%d %d\n" % (t, time.monotonic_ns())); out.flush()
PY
}

for mode in "${modes[@]}"; do
    size=(--scale "$mode")
    [ "$mode" = full ] && size=(--scale 1 --fullscreen)
    log=$work/present.$mode
    probe "$work/probe.$mode" &
    probepid=$!
    KEX_PRESENT_LOG=$log "$kex" --data "$src/data" "${size[@]}" --keys "$keys" >/dev/null 2>"$work/kex.$mode.err" &
    kexpid=$!
    sleep 4   # past the intro and the take-off
    hz=$(getconf CLK_TCK)
    t0=$(date +%s.%N)
    c0=$(awk '{ print $14 + $15 }' "/proc/$kexpid/stat")
    x0=$(awk '{ print $14 + $15 }' "/proc/$xvfb/stat")
    m0=$(python3 -c 'import time; print(time.monotonic_ns())')
    sleep "$seconds"
    c1=$(awk '{ print $14 + $15 }' "/proc/$kexpid/stat")
    x1=$(awk '{ print $14 + $15 }' "/proc/$xvfb/stat")
    m1=$(python3 -c 'import time; print(time.monotonic_ns())')
    t1=$(date +%s.%N)
    rss=$(awk '/VmRSS/ { print $2 }' "/proc/$kexpid/status")
    kill -0 "$kexpid" || { echo "kex ended early"; exit 1; }
    calls="strace not installed"
    if command -v strace >/dev/null; then
        traced=$(( seconds < 10 ? seconds : 10 ))
        timeout -s INT "$traced" strace -c -f -q -p "$kexpid" -o "$work/strace.$mode" 2>/dev/null || true
        calls=$(python3 - "$work/strace.$mode" "$traced" <<'PY'
import sys
rows = []
for line in open(sys.argv[1]):
    f = line.split()
    if len(f) >= 5 and f[0][0].isdigit() and f[-1] != 'total':
        calls = int(f[3]); errors = int(f[4]) if len(f) == 6 else 0
        rows.append((calls, errors, f[-1]))
span = float(sys.argv[2])
total = sum(c for c, _, _ in rows)
top = ', '.join('%s %.0f%s' % (n, c / span, ' (%d%% errors)' % (100 * e // c) if e else '') for c, e, n in sorted(rows, reverse=True)[:3])
own = sum(c for c, _, n in rows if n in ('write', 'clock_gettime'))   # the present log's lines and CPU clock
print('syscalls %.0f/s (%.0f/s without the present log\'s write and clock_gettime): %s' % (total / span, (total - own) / span, top))
PY
)
    fi
    kill "$kexpid"
    wait "$kexpid" 2>/dev/null || true
    kexpid=""
    [ -n "${KEEP_LOGS:-}" ] && cp "$log" "$work/probe.$mode" "$KEEP_LOGS/"
    kill "$probepid"
    wait "$probepid" 2>/dev/null || true
    python3 - "$log" "$work/probe.$mode" "$m0" "$m1" "$mode" "$((c1 - c0))" "$hz" "$t0" "$t1" "$rss" "$((x1 - x0))" "$calls" <<'PY'
import sys
log, probe, m0, m1, mode, ticks, hz, t0, t1, rss, xticks, calls = sys.argv[1:]
m0, m1 = int(m0), int(m1)
rows = [tuple(map(int, l.split())) for l in open(log).read().splitlines()[1:]]
rows = [r for r in rows if m0 <= r[0] <= m1]
stalls = [tuple(map(int, l.split())) for l in open(probe).read().splitlines()]
over = own = machine = display = 0
worst = 0.0
worst_own = 0.0
for a, b in zip(rows, rows[1:]):
    if b[4] != a[4] + 1:
        continue   # not consecutive retraces (the picture did not change, a crash pause)
    gap = (b[0] - a[0]) / 1e6
    worst = max(worst, gap)
    if gap <= 17.5:
        continue
    over += 1
    if b[2] > 1_000_000 or any(s < b[0] and e > a[0] for s, e in stalls):
        machine += 1
    elif a[1] - a[0] > 10_000_000:
        display += 1   # the present before waited on the X server (its update's round trip)
    else:
        own += 1
        worst_own = max(worst_own, gap)
span = (m1 - m0) / 1e9
cpu = 100.0 * int(ticks) / int(hz) / (float(t1) - float(t0))
xcpu = 100.0 * int(xticks) / int(hz) / (float(t1) - float(t0))
print("%-5s cpu %5.1f%%  presents %4d (%5.1f/s)  max interval %5.1f ms  >17.5 ms: %d (machine stall %d, X server wait %d, kex %d, kex worst %.1f ms)  rss %d kB  Xvfb cpu %.1f%%  %s"
      % (mode, cpu, len(rows), len(rows) / span, worst, over, machine, display, own, worst_own, int(rss), xcpu, calls))
PY
done
