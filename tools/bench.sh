#!/usr/bin/env bash
# Runs every benchmark and prints one table (Markdown, for docs/benchmarks.md):
# the headless frame loop and its instructions a frame (callgrind), the -d
# figure, the background redraw, the adapter's byte paths, the aircraft's
# frame, the intro, the present at each window size, the data checker, the
# real flight model's frame against the classic step, start-up, and the
# window's CPU share, picture intervals and memory under Xvfb. Everything is
# built Release with link-time optimisation in build/release, as
# tools/run.sh builds the program.
#
# The table carries the date, the machine and its load average. Host times
# are also given in yardsticks (Y): BM_Yardstick (bench/bench_yardstick.cpp,
# fixed work of the machine alone) measured before each program in the same
# run, so that a table of a loaded or slower machine means the same.
# Instructions counted by callgrind do not depend on the load at all.
#
# Every figure is found by its benchmark's name without the run options
# Google Benchmark appends (/iterations:5, /manual_time); a figure missing
# or not finite fails the script with status 1.
#
# Usage: tools/bench.sh [SECONDS]   (each window measurement, default 60)
#        tools/bench.sh --against COMMIT [ROUNDS]
#   --against builds COMMIT in a scratch copy: its kex, and for each
#   benchmark program this tree's source when it builds against COMMIT's
#   code, else COMMIT's own. Both trees fly the frozen data
#   (tests/baseline/data); old and new run in turn, ROUNDS times (default
#   5), and every figure both measure is printed with its ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
dir=build/release
benches=(bench_back bench_front bench_vga bench_present bench_intro bench_render bench_check bench_flight)
against_benches=(bench_back bench_front bench_vga bench_intro bench_render bench_check bench_flight bench_yardstick)

configure() {   # DIR SOURCE: a Release + LTO build of the benchmarks and kex
    cmake -S "$2" -B "$1" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON >/dev/null
}

build() {   # DIR TARGETS...: quiet unless it fails
    local d=$1
    shift
    cmake --build "$d" --target "$@" -j4 >"$d/bench-build.log" 2>&1 || { cat "$d/bench-build.log"; exit 1; }
}

# One benchmark program's results as lines "PROGRAM NAME FIGURE VALUE";
# NAME is the benchmark's name without the run options; FIGURE time_us is
# its real time in microseconds, whatever unit it reports in.
json() {   # PROGRAM_NAME PROGRAM [ARGS]
    local label=$1 out
    shift
    out=$(mktemp)
    "$@" --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1 || { rm -f "$out"; echo "$label failed" >&2; return 1; }
    python3 - "$out" "$label" <<'PY'
import json, re, sys
options = re.compile(r"^(iterations|repeats|threads|min_time|min_warmup_time):|^(manual_time|real_time|process_time)$")
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type", "iteration") != "iteration":
        continue
    name = "/".join(p for p in b["name"].split("/") if not options.search(p))
    for k, v in b.items():
        if isinstance(v, (int, float)) and not isinstance(v, bool):
            print(sys.argv[2], name, k, v)
    # The time in microseconds whatever unit the benchmark reports in.
    us = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
    print(sys.argv[2], name, "time_us", b["real_time"] * us)
PY
    rm -f "$out"
}

# The scripted flight: full throttle, the chase view, climbing turns both
# ways (the window benchmark flies the same, longer). `prefix` is its
# start alone: callgrind's count of the whole flight less the prefix's,
# over the frames between, is the instructions of a flight frame.
prefix="1 9 +200 c +40 Down*2 +100"
keys=$prefix
for _ in $(seq 10); do keys="$keys Right*2 +90 Left*2 +90 Down +60 Up +60"; done

# The program's own figures as lines "kex NAME FIGURE VALUE".
kex_figures() {   # KEX DATA WORK
    local kex=$1 data=$2 work=$3 t0 t1 frames
    t0=$(date +%s%N)
    "$kex" --headless --no-vsync --data "$data" --keys "$keys" --log "$work/loop.csv" >/dev/null
    t1=$(date +%s%N)
    frames=$(($(wc -l <"$work/loop.csv") - 1))
    echo "kex loop frames_per_s $(python3 -c "print($frames / (($t1 - $t0) / 1e9))")"
    echo "kex loop us_per_frame $(python3 -c "print(($t1 - $t0) / 1e3 / $frames)")"
    "$kex" --headless --no-vsync --data "$data" -d --keys 1 2>&1 | grep -o "Frame rate is *[0-9.]*" |
        awk '{ print "kex d frames_per_s " $4 }'
}

# Instructions a frame of the paced scripted flight (deterministic): the
# frames counted by a run with the log, the instructions by one without.
instructions() {   # KEX DATA WORK
    local kex=$1 data=$2 work=$3 k n=()
    for k in "$prefix" "$keys"; do
        "$kex" --headless --data "$data" --keys "$k" --log "$work/cg.csv" >/dev/null
        valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" \
            "$kex" --headless --data "$data" --keys "$k" >/dev/null 2>"$work/cg.err"
        n+=("$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' "$work/cg.err") $(($(wc -l <"$work/cg.csv") - 1))")
    done
    python3 -c "a, fa, b, fb = map(int, '${n[0]} ${n[1]}'.split()); print('kex flight instructions_per_frame', (b - a) / (fb - fa))"
}

machine() {   # the table's heading: date, machine, load
    local model
    model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
    echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores ($model), load average $1 at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end."
}

if [ "${1:-}" = --against ]; then
    commit=${2:?--against needs a commit}
    rounds=${3:-5}
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    command -v valgrind >/dev/null || { echo "valgrind is not installed"; exit 1; }
    old=$(mktemp -d)
    trap 'rm -rf "$old"' EXIT
    mkdir "$old/tree" "$old/work"
    git archive "$commit" | tar -x -C "$old/tree"
    # Both trees fly the frozen data; COMMIT's own benchmarks read their
    # tree's data/.
    frozen=$src/tests/baseline/data
    rm -rf "$old/tree/data"
    cp -r "$frozen" "$old/tree/data"
    # This tree's benchmarks beside COMMIT's own, as this_bench_*.
    mkdir -p "$old/tree/bench"
    cp bench/*.h "$old/tree/bench/"
    for b in "${against_benches[@]}"; do cp "bench/$b.cpp" "$old/tree/bench/this_$b.cpp"; done
    configure "$old/build" "$old/tree"
    build "$old/build" kex
    tools/release.sh >/dev/null
    build "$dir" "${against_benches[@]}"
    declare -A oldbench
    for b in "${against_benches[@]}"; do
        if cmake --build "$old/build" --target "this_$b" -j4 >/dev/null 2>&1; then
            oldbench[$b]=$old/build/bench/this_$b
        elif cmake --build "$old/build" --target "$b" -j4 >/dev/null 2>&1; then
            oldbench[$b]=$old/build/bench/$b
        fi
    done
    export KEX_BENCH_DATA=$frozen
    results=$old/results
    : >"$results"
    instructions "$old/build/kex" "$frozen" "$old/work" | sed "s/^/old 0 /" >>"$results"
    instructions "$dir/kex" "$frozen" "$old/work" | sed "s/^/new 0 /" >>"$results"
    # Old and new in turn, so that both see the same machine.
    for round in $(seq "$rounds"); do
        for side in old new; do
            kex=$dir/kex
            [ $side = old ] && kex=$old/build/kex
            kex_figures "$kex" "$frozen" "$old/work" | sed "s/^/$side $round /" >>"$results"
            for b in "${against_benches[@]}"; do
                # A program COMMIT cannot build runs on neither side.
                [ -n "${oldbench[$b]:-}" ] || continue
                p=$dir/bench/$b
                [ $side = old ] && p=${oldbench[$b]}
                json "$b" "$p" | sed "s/^/$side $round /" >>"$results"
            done
        done
    done
    used=""
    for b in "${against_benches[@]}"; do used="$used $b=${oldbench[$b]:-none}"; done
    python3 - "$results" "$commit" "$rounds" "$used" "$old/tree/" "$(machine "$load")" <<'PY'
import math, statistics, sys
rows = [l.split() for l in open(sys.argv[1])]
commit, rounds, used, prefix, heading = sys.argv[2:7]
values = {}
for side, _, prog, name, fig, v in rows:
    values.setdefault((prog, name, fig), {}).setdefault(side, []).append(float(v))
def pair(key):
    sides = values.get(key, {})
    if "old" not in sides or "new" not in sides:
        return None
    a, b = statistics.median(sides["old"]), statistics.median(sides["new"])
    if not (math.isfinite(a) and math.isfinite(b)) or a <= 0 or b <= 0:
        sys.exit("not a finite figure: %s %s %s (%s, %s)" % (key + (a, b)))
    return a, b
out = []
def row(label, key, unit, fmt="%.2f"):
    p = pair(key)
    if p is None:
        return False
    show = lambda v: ((fmt if v >= 1 else "%.3g") % v + " " + unit).strip()
    out.append("| %s | %s | %s | %.3f |" % (label, show(p[0]), show(p[1]), p[1] / p[0]))
    return True
# The program's rows: both trees always measure them.
for label, key, unit, fmt in [
    ("flight frame, instructions (callgrind, paced headless scripted flight)", ("kex", "flight", "instructions_per_frame"), "", "%.0f"),
    ("frame loop, headless --no-vsync, scripted flight", ("kex", "loop", "frames_per_s"), "frames/s", "%.0f"),
    ("frame loop, a frame", ("kex", "loop", "us_per_frame"), "us", "%.2f"),
    ("-d figure (--no-vsync)", ("kex", "d", "frames_per_s"), "frames/s", "%.0f"),
]:
    if not row(label, key, unit, fmt):
        sys.exit("missing figure: %s" % label)
# Every benchmark figure both trees measure: host time, then the counters
# of time and work (work equal on both sides shows the same work was done).
counters = ["time_us", "host_us_mean", "front_us_mean", "frame_us_mean", "emu_us_mean", "bytes_mean",
            "pc_ns_per_frame", "emulated_ms"]
shared = 0
for prog, name, fig in sorted(values, key=lambda k: (k[0], k[1], counters.index(k[2]) if k[2] in counters else 99)):
    if prog == "kex" or fig not in counters:
        continue
    unit = {"pc_ns_per_frame": "ns", "emulated_ms": "ms", "bytes_mean": "bytes"}.get(fig, "us")
    if row("%s %s %s" % (prog, name, fig), (prog, name, fig), unit):
        shared += 1
if shared == 0:
    sys.exit("no benchmark figure that both trees measure")
# A program built from this tree's source on both sides measures the same
# figures on both.
same_source = [u.split("=")[0] for u in used.split() if "/this_" in u]
for prog, name, fig in values:
    if prog in same_source and fig in counters and len(values[(prog, name, fig)]) != 2:
        sys.exit("missing figure on one side: %s %s %s" % (prog, name, fig))
print(heading)
print("Medians of %s rounds, old and new in turn, on tests/baseline/data; benchmarks of %s:%s." % (
    rounds, commit, used.replace(prefix, "")))
print()
print("| Measure | %s | this tree | ratio |" % commit)
print("|---|---|---|---|")
print("\n".join(out))
PY
    exit 0
fi

seconds=${1:-60}
load=$(cut -d' ' -f1-3 /proc/loadavg)
command -v valgrind >/dev/null || { echo "valgrind is not installed"; exit 1; }
tools/release.sh >/dev/null
build "$dir" "${benches[@]}" bench_yardstick
kex=$dir/kex
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

results=$work/results
yardstick() { json bench_yardstick "$dir/bench/bench_yardstick" >>"$results"; }
yardstick
kex_figures "$kex" data "$work" >>"$results"
# The same keys in the air: the gusts bring the scripted flight down and it
# stands beside the pilot, the aircraft drawn large, so this flies other
# pictures than calm's (its ratio is not the air's cost; the row below is).
t0=$(date +%s%N)
"$kex" --headless --no-vsync --data data --wind 4 --gusts moderate --thermals 4 --keys "$keys" --log "$work/air.csv" >/dev/null
t1=$(date +%s%N)
echo "kex loop_air frames_per_s $(python3 -c "print($(($(wc -l <"$work/air.csv") - 1)) / (($t1 - $t0) / 1e9))")" >>"$results"
"$kex" --headless --data data -d --keys 1 2>&1 | grep -o "Frame rate is *[0-9.]*" |
    awk '{ print "kex d paced " $4 }' >>"$results"
instructions "$kex" data "$work" >>"$results"
bench/replay_seek.sh "$kex" "$src" figures >>"$results"
for b in "${benches[@]}"; do
    yardstick
    json "$b" "$dir/bench/$b" >>"$results"
done

# Start-up to the first picture in the window, and the window itself.
if command -v Xvfb >/dev/null; then
    yardstick
    python3 - "$kex" "$src/data" >>"$results" <<'PY'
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
print("startup first ms", statistics.median(out))
PY
    bench/window_cpu.sh "$kex" "$src" "$seconds" | grep -E '^(1|2|3|full) ' | sed 's/^/window /' >>"$results"
    yardstick
fi

python3 - "$results" "$seconds" "$(machine "$load")" <<'PY'
import math, re, statistics, sys
lines = [l.split() for l in open(sys.argv[1])]
seconds, heading = sys.argv[2], sys.argv[3]
def get(prog, name, fig):
    v = [float(l[3]) for l in lines if l[:3] == [prog, name, fig]]
    if not v:
        sys.exit("missing figure: %s %s %s" % (prog, name, fig))
    m = statistics.median(v)
    if not math.isfinite(m):
        sys.exit("not a finite figure: %s %s %s" % (prog, name, fig))
    return m
Y = get("bench_yardstick", "BM_Yardstick", "time_us")   # us
runs = len([l for l in lines if l[:3] == ["bench_yardstick", "BM_Yardstick", "time_us"]])
def us(v):   # a host time given in us, and in yardsticks
    t = "%.2f ms" % (v / 1000) if v >= 1000 else ("%.1f us" % v if v >= 1 else "%.0f ns" % (v * 1000))
    return "%s (%s Y)" % (t, "%.3g" % (v / Y) if v / Y < 1000 else "{:,.0f}".format(v / Y))
rows = []
def row(what, value, note=""):
    rows.append((what, value, note))
row("flight frame, instructions (callgrind)", "%.0f" % get("kex", "flight", "instructions_per_frame"),
    "paced headless scripted flight; machine-independent")
row("frame loop, headless --no-vsync, scripted flight (turns, climbs, chase)",
    "%.0f frames/s, %s a frame" % (get("kex", "loop", "frames_per_s"), us(get("kex", "loop", "us_per_frame"))))
# The air's cost on the same pictures: calm's frame plus what the air adds
# to the step and the status record (bench_flight, in the air less calm).
air_add = get("bench_flight", "BM_ClassicFrameAndObjects/1", "time_us") - \
    get("bench_flight", "BM_ClassicFrameAndObjects/0", "time_us")
calm_frame = get("kex", "loop", "us_per_frame")
row("headless frames a second in the air (`--wind 4 --gusts moderate --thermals 4`) against calm",
    "%.3f of calm (%s added to a %s frame)" % (calm_frame / (calm_frame + air_add), us(air_add), us(calm_frame)),
    "the frame loop's calm frame and bench_flight's BM_ClassicFrameAndObjects (the step in the air and the windsock, "
    "less calm's step); the scripted flight itself in the air: %.0f frames/s, other pictures (it crashes and stands "
    "beside the pilot)" % get("kex", "loop_air", "frames_per_s"))
row("-d figure", "%.0f frames/s (--no-vsync, %s a frame); %.2f frames/s paced" % (
    get("kex", "d", "frames_per_s"), us(1e6 / get("kex", "d", "frames_per_s")), get("kex", "d", "paced")))
fb = ("bench_back", "BM_DrawBackScriptedFlight")
row("video bytes per redraw against a full repaint",
    "%.0f of 38,400 (%.1f%%), worst %.0f" % (get(*fb, "bytes_mean"), get(*fb, "ratio_pct"), get(*fb, "bytes_worst")),
    "bench_back, 2,400 frames")
row("one byte written (write mode 3)", "%.2f ns (%.3g Y)" % (get("bench_vga", "BM_ByteWrite", "time_us") * 1000 / 38400,
                                                          get("bench_vga", "BM_ByteWrite", "time_us") / 38400 / Y),
    "vmem_write, one at a time")
row("full 480-row repaint", "%s host, %.0f us emulated" % (us(get("bench_back", "BM_FullRepaint", "time_us")),
                                                          get("bench_back", "BM_FullRepaint", "emu_us")))
row("hline3, one 640-pixel row", us(get("bench_vga", "BM_Hline3Row", "time_us")))
row("copyline, 640 / 96 pixels", "%s / %s" % (us(get("bench_vga", "BM_Copyline/640", "time_us")),
                                            us(get("bench_vga", "BM_Copyline/96", "time_us"))))
row("draw_back per frame", "%s host (worst %.0f us), %.0f us emulated" % (
    us(get(*fb, "host_us_mean")), get(*fb, "host_us_worst"), get(*fb, "emu_us_mean")), "scripted flight")
row("draw_front per frame", "%s host" % us(get(*fb, "front_us_mean")), "scripted flight")
for arg in ("20", "40"):
    z = ("bench_back", "BM_DrawBackScriptedFlightZoom/" + arg)
    row("draw_back + draw_front per frame, zoom %d" % (int(arg) // 10), "%s host" % us(get(*z, "frame_us_mean")),
        "scripted flight")
for name, what in (("BM_FrontFrame/120", "typical distance"), ("BM_FrontFrame/16", "close up"),
                   ("BM_FrontFrameManyPolygons/120", "194 polygons, typical distance")):
    row("aircraft's drawing, %s" % what, "%s host, %.0f us emulated" % (
        us(get("bench_front", name, "time_us")), get("bench_front", name, "pc_ns_per_frame") / 1000), "bench_front")
intro_ms = get("bench_intro", "BM_IntroScreen", "emulated_ms")
for m in ("1", "10"):
    row("replay's seek backwards, %s-minute flight (mean, most; from power-on)" % m, "%.1f ms, %.1f ms; %.0f ms" % (
        get("replay", "seek%smin" % m, "mean_ms"), get("replay", "seek%smin" % m, "most_ms"),
        get("replay", "seek%smin" % m, "power_on_ms")), "bench/replay_seek.sh")
row("replay's kept state", "%.0f KiB, one every 10 s" % (get("replay", "state", "bytes") / 1024))
row("intro screen", "%s host, %.0f ms emulated" % (us(get("bench_intro", "BM_IntroScreen", "time_us")), intro_ms))
row("emulated screen to pixels (vga_render)", us(get("bench_render", "BM_RenderGraphicsFrame", "time_us")))
for i, name in enumerate(("scale 1", "scale 2", "scale 3", "full screen 2560 x 1600")):
    row("present, %s" % name, "%s every row, %s a flight frame" % (
        us(get("bench_present", "BM_Present/%d/1" % i, "time_us")),
        us(get("bench_present", "BM_Present/%d/2" % i, "time_us"))),
        "render and expansion of the touched rows (vga_render_changed, as the window does); "
        "%s rendering all and comparing with the last picture" % us(get("bench_present", "BM_Present/%d/0" % i, "time_us")))
for n, small, what in (("BM_CheckSceneryReportPerRecord", 16384, "backgnd.dat, a report on each of %s records"),
                       ("BM_CheckParsWithoutModels", 4096, "%s .par files without their .dat")):
    t = get("bench_check", "%s/%d" % (n, small * 4), "time_us")
    quarter = get("bench_check", "%s/%d" % (n, small), "time_us")
    row("data checker, " + what % "{:,}".format(small * 4),
        "%s, %.1f times the time of a quarter as many" % (us(t), t / quarter), "bench_check")
fleet = ("cadet", "glider", "jet", "stunt", "bipe")
for name, what in (("BM_RealFrameInTheAir", "in the air"), ("BM_RealFrameOnTheWheels", "on the wheels")):
    row("real flight model, a displayed frame (4 steps at 240 Hz) %s" % what,
        ", ".join("%s %s" % (a, us(get("bench_flight", "%s/%d" % (name, i), "time_us"))) for i, a in enumerate(fleet)),
        "bench_flight; the classic step: %s" % us(get("bench_flight", "BM_ClassicFrame", "time_us")))
window = [l for l in lines if l[0] == "window"]
if window or any(l[:2] == ["startup", "first"] for l in lines):
    row("start-up to the first picture in the window", "%.0f ms" % get("startup", "first", "ms"),
        "median of 7, Xvfb; the first picture is the text screen before the intro, whose painting takes "
        "%.0f ms of emulated time" % intro_ms)
    if len(window) != 4:
        sys.exit("missing figure: the window's line for each of scale 1, 2, 3 and full screen")
for l in window:
    t = " ".join(l[2:])
    m = re.search(r"cpu\s+([\d.]+)%.*\(\s*([\d.]+)/s\).*max interval\s+([\d.]+) ms\s+>17.5 ms: (\d+) \(machine stall (\d+), X server wait (\d+), kex (\d+).*rss (\d+) kB\s+Xvfb cpu ([\d.]+)%", t)
    if not m:
        sys.exit("missing figure: the window's line for %s" % l[1])
    name = {"1": "scale 1", "2": "scale 2", "3": "scale 3", "full": "full screen"}[l[1]]
    cpu = float(m.group(1))
    row("window, %s: CPU share, pictures, largest interval, memory" % name,
        "%.1f%% of a core (%.0f Y a second), %s/s, %s ms, %.1f MB" % (
            cpu, cpu * 1e4 / Y, m.group(2), m.group(3), int(m.group(8)) / 1024),
        "%s s; %s over 17.5 ms (%s machine stalls, %s X server waits, %s kex); Xvfb %s%% of a core" % (
            seconds, m.group(4), m.group(5), m.group(6), m.group(7), m.group(9)))
print(heading)
print("Yardstick Y = %.1f us (BM_Yardstick, median of %d runs, one before each program)." % (Y, runs))
print()
print("| Benchmark | Result | Notes |")
print("|---|---|---|")
for r in rows:
    print("| %s | %s | %s |" % r)
PY
