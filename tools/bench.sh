#!/usr/bin/env bash
# Runs every benchmark and prints one table (Markdown, for the README):
# the headless frame loop, the -d figure, the background redraw, the
# adapter's byte paths, the aircraft's frame, the intro, the present at each
# window size, start-up, and the window's CPU share, picture intervals and
# memory under Xvfb. Everything is built Release with link-time optimisation
# in build/release, as tools/run.sh builds the program.
# Usage: tools/bench.sh [SECONDS]   (each window measurement, default 60)
#        tools/bench.sh --against COMMIT
#   --against builds this tree's bench_back and bench_vga against the code of
#   COMMIT as well (in a scratch copy) and runs both side by side on the
#   frozen data (tests/baseline/data), printing the ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
dir=build/release
benches=(bench_back bench_front bench_vga bench_present bench_intro bench_render bench_check)

configure() {   # DIR SOURCE: a Release + LTO build of the benchmarks and kex
    cmake -S "$2" -B "$1" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON >/dev/null
}

# One benchmark program's results as JSON lines "name counter value".
json() {   # PROGRAM [ARGS]
    local out
    out=$(mktemp)
    "$@" --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1
    python3 - "$out" <<'PY'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    for k, v in b.items():
        if isinstance(v, (int, float)) and not isinstance(v, bool):
            print(b["name"], k, v)
PY
    rm -f "$out"
}

build() {   # DIR TARGETS...: quiet unless it fails
    local d=$1
    shift
    cmake --build "$d" --target "$@" -j4 >"$d/bench-build.log" 2>&1 || { cat "$d/bench-build.log"; exit 1; }
}

if [ "${1:-}" = --against ]; then
    commit=${2:?--against needs a commit}
    old=$(mktemp -d)
    trap 'rm -rf "$old"' EXIT
    git archive "$commit" | tar -x -C "$old"
    cp bench/bench_back.cpp bench/bench_vga.cpp "$old/bench/"
    configure "$old/build" "$old"
    build "$old/build" bench_back bench_vga
    tools/release.sh >/dev/null
    build "$dir" bench_back bench_vga
    export KEX_BENCH_DATA=$src/tests/baseline/data
    : >"$old/results"
    # Five rounds, old and new in turn, so that both see the same machine.
    for round in 1 2 3 4 5; do
        for side in old new; do
            b=$dir/bench
            [ $side = old ] && b=$old/build/bench
            json "$b/bench_back" --benchmark_filter=FullRepaint | sed "s/^/$side $round /" >>"$old/results"
            json "$b/bench_back" --benchmark_filter=Scripted | sed "s/^/$side $round /" >>"$old/results"
            json "$b/bench_vga" | sed "s/^/$side $round /" >>"$old/results"
        done
    done
    python3 - "$old/results" "$commit" <<'PY'
import sys, statistics
rows = [l.split() for l in open(sys.argv[1])]
def median(side, name, key):
    v = [float(r[4]) for r in rows if r[0] == side and r[2] == name and r[3] == key]
    return statistics.median(v) if v else float("nan")
print("| Measure (median of 5, side by side) | %s | this tree | ratio |" % sys.argv[2])
print("|---|---|---|---|")
for label, name, key, unit in [
    ("full 480-row repaint", "BM_FullRepaint", "real_time", "us"),
    ("flight frame: draw_back + draw_front", "BM_DrawBackScriptedFlight/iterations:5/manual_time", "frame_us_mean", "us"),
    ("draw_back", "BM_DrawBackScriptedFlight/iterations:5/manual_time", "host_us_mean", "us"),
    ("draw_front", "BM_DrawBackScriptedFlight/iterations:5/manual_time", "front_us_mean", "us"),
    ("one byte written (38,400 in a row)", "BM_ByteWrite", "real_time", "us"),
    ("hline3, one 640-pixel row", "BM_Hline3Row", "real_time", "ns"),
    ("copyline, 640 pixels", "BM_Copyline/640", "real_time", "ns"),
    ("copyline, 96 pixels", "BM_Copyline/96", "real_time", "ns"),
]:
    a, b = median("old", name, key), median("new", name, key)
    if label.startswith("one byte"):
        a, b, unit = a * 1000 / 38400, b * 1000 / 38400, "ns"
    print("| %s | %.2f %s | %.2f %s | %.3f |" % (label, a, unit, b, unit, b / a))
PY
    exit 0
fi

seconds=${1:-60}
tools/release.sh >/dev/null
build "$dir" "${benches[@]}"
kex=$dir/kex
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The scripted flight: full throttle, the chase view, climbing turns both
# ways (the window benchmark flies the same, longer).
keys="1 9 +200 c +40 Down*2 +100"
for _ in $(seq 10); do keys="$keys Right*2 +90 Left*2 +90 Down +60 Up +60"; done
t0=$(date +%s%N)
"$kex" --headless --no-vsync --data data --keys "$keys" --log "$work/loop.csv" >/dev/null
t1=$(date +%s%N)
echo "loop frames $(($(wc -l <"$work/loop.csv") - 1)) ns $((t1 - t0))" >"$work/results"
"$kex" --headless --no-vsync --data data -d --keys 1 2>&1 | grep -o "Frame rate is *[0-9.]*" |
    awk '{ print "d nosync " $4 }' >>"$work/results"
"$kex" --headless --data data -d --keys 1 2>&1 | grep -o "Frame rate is *[0-9.]*" |
    awk '{ print "d paced " $4 }' >>"$work/results"
for b in "${benches[@]}"; do json "$dir/bench/$b" | sed "s/^/$b /" >>"$work/results"; done

# Start-up to the first picture in the window, and the window itself.
if command -v Xvfb >/dev/null; then
    python3 - "$kex" "$src/data" >>"$work/results" <<'PY' &
import os, subprocess, sys, tempfile, time, statistics
kex, data = sys.argv[1:]
out = []
with tempfile.TemporaryDirectory() as d:
    # -noreset: an X server whose last client leaves starts itself over,
    # which the next run's start would otherwise wait for (a desktop's
    # server always has other clients).
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "2560x1600x24", "-nolisten", "tcp", "-noreset"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    display = xvfb.stdout.readline().decode().strip()
    env = dict(os.environ, DISPLAY=":" + display, KEX_PRESENT_LOG=d + "/log")
    for _ in range(7):
        t0 = time.monotonic_ns()
        subprocess.run([kex, "--data", data, "--keys", "+20 q"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        first = open(d + "/log").read().splitlines()[1].split()
        out.append((int(first[1]) - t0) / 1e6)
    xvfb.kill()
    xvfb.wait()
print("startup ms", statistics.median(out))
PY
    wait
    bench/window_cpu.sh "$kex" "$src" "$seconds" | grep -E '^(1|2|3|full) ' | sed 's/^/window /' >>"$work/results"
fi

python3 - "$work/results" "$seconds" <<'PY'
import sys, re
lines = [l.split() for l in open(sys.argv[1])]
seconds = sys.argv[2]
def get(*key):
    for l in lines:
        if tuple(l[:len(key)]) == key:
            return float(l[len(key)])
    return float("nan")
rows = []
def row(what, value, note=""):
    rows.append((what, value, note))
frames, ns = get("loop", "frames"), 0
for l in lines:
    if l[:2] == ["loop", "frames"]:
        ns = float(l[4])
row("frame loop, headless --no-vsync, scripted flight (turns, climbs, chase)",
    "%.0f frames/s, %.1f us a frame" % (frames / ns * 1e9, ns / frames / 1e3), "%d frames" % frames)
row("-d figure", "%.0f frames/s (--no-vsync); %.2f frames/s paced" % (get("d", "nosync"), get("d", "paced")))
fb = "bench_back BM_DrawBackScriptedFlight/iterations:5/manual_time"
row("video bytes per redraw against a full repaint",
    "%.0f of 38,400 (%.1f%%), worst %.0f" % (get(*fb.split(), "bytes_mean"), get(*fb.split(), "ratio_pct"),
                                              get(*fb.split(), "bytes_worst")), "bench_back, 2,400 frames")
row("one byte written (write mode 3)", "%.2f ns" % (get("bench_vga", "BM_ByteWrite", "real_time") * 1000 / 38400),
    "vmem_write, one at a time")
row("full 480-row repaint", "%.1f us host, %.0f us emulated" % (get("bench_back", "BM_FullRepaint", "real_time"),
                                                              get("bench_back", "BM_FullRepaint", "emu_us")))
row("hline3, one 640-pixel row", "%.0f ns" % get("bench_vga", "BM_Hline3Row", "real_time"))
row("copyline, 640 / 96 pixels", "%.0f / %.0f ns" % (get("bench_vga", "BM_Copyline/640", "real_time"),
                                                    get("bench_vga", "BM_Copyline/96", "real_time")))
row("draw_back per frame", "%.1f us host (worst %.0f), %.0f us emulated" % (
    get(*fb.split(), "host_us_mean"), get(*fb.split(), "host_us_worst"), get(*fb.split(), "emu_us_mean")),
    "scripted flight")
row("draw_front per frame", "%.1f us host" % get(*fb.split(), "front_us_mean"), "scripted flight")
for arg, what in (("120", "typical distance"), ("16", "close up")):
    n = "BM_FrontFrame/%s" % arg
    row("aircraft's drawing, %s" % what, "%.1f us host, %.0f us emulated" % (
        get("bench_front", n, "real_time"), get("bench_front", n, "pc_ns_per_frame") / 1000), "bench_front")
row("intro screen", "%.1f ms host, %.0f ms emulated" % (get("bench_intro", "BM_IntroScreen", "real_time"),
                                                      get("bench_intro", "BM_IntroScreen", "emulated_ms")))
row("emulated screen to pixels (vga_render)", "%.0f us" % (get("bench_render", "BM_RenderGraphicsFrame", "real_time") / 1000))
for i, name in enumerate(("scale 1", "scale 2", "scale 3", "full screen 2560 x 1600")):
    row("present, %s" % name, "%.0f us every row, %.0f us a flight frame" % (
        get("bench_present", "BM_Present/%d/1/manual_time" % i, "real_time"),
        get("bench_present", "BM_Present/%d/2/manual_time" % i, "real_time")),
        "render and expansion of the touched rows (vga_render_changed, as the window does); "
        "%.0f us rendering all and comparing with the last picture" %
        get("bench_present", "BM_Present/%d/0/manual_time" % i, "real_time"))
for n, small, what in (("BM_CheckSceneryReportPerRecord", 16384, "backgnd.dat, a report on each of %s records"),
                       ("BM_CheckParsWithoutModels", 4096, "%s .par files without their .dat")):
    t = get("bench_check", "%s/%d" % (n, small * 4), "real_time")
    quarter = get("bench_check", "%s/%d" % (n, small), "real_time")
    row("data checker, " + what % "{:,}".format(small * 4),
        "%.0f ms, %.1f times the time of a quarter as many" % (t, t / quarter), "bench_check")
st = get("startup", "ms")
if st == st:
    row("start-up to the first picture in the window", "%.0f ms" % st, "median of 7, Xvfb")
for l in lines:
    if l[0] == "window":
        t = " ".join(l[2:])
        m = re.search(r"cpu\s+([\d.]+)%.*\(\s*([\d.]+)/s\).*max interval\s+([\d.]+) ms\s+>17.5 ms: (\d+) \(machine stall (\d+), X server wait (\d+), kex (\d+).*rss (\d+) kB\s+Xvfb cpu ([\d.]+)%", t)
        if m:
            name = {"1": "scale 1", "2": "scale 2", "3": "scale 3", "full": "full screen"}[l[1]]
            row("window, %s: CPU share, pictures, largest interval, memory" % name,
                "%s%% of a core, %s/s, %s ms, %.1f MB" % (m.group(1), m.group(2), m.group(3), int(m.group(8)) / 1024),
                "%s s; %s over 17.5 ms (%s machine stalls, %s X server waits, %s kex); Xvfb %s%% of a core" % (
                    seconds, m.group(4), m.group(5), m.group(6), m.group(7), m.group(9)))
print("| Benchmark | Result | Notes |")
print("|---|---|---|")
for r in rows:
    print("| %s | %s | %s |" % r)
PY
