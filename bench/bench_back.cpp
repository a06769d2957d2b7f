// The background redraw on a scripted flight with the bundled aircraft and
// scenery: take-off, a climb, turns both ways, the chase view on and off,
// and the view swinging across the seam. For each draw_back of the flight:
// the video bytes it wrote (against a full repaint of 480 rows of 80 bytes),
// and its cost in host time and in emulated time; and the whole frame's
// drawing (draw_back and draw_front) in host time. BM_DrawBackScriptedFlight
// flies at zoom 1 (the name it has had from the start, so that older trees'
// figures compare); BM_DrawBackScriptedFlightZoom at zoom 2 and 4 (its
// argument is ten times k). KEX_BENCH_DATA names another data directory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "aircraft/front.h"
#include "bench/bench_data.h"
#include "flight/camera.h"
#include "flight/flight.h"
#include "pc/clock.h"
#include "pc/vga.h"
#include "program/driver.h"
#include "scenery/back.h"
#include "state/kex.h"
#include "video/graph.h"

namespace {

enum { FRAMES = 2400, FULL_REPAINT_BYTES = 480 * 80 };

struct Sample {
    uint64_t bytes;
    double host_us;
    double emulated_us;
    double front_us;   // draw_front's host time in the same frame
};

// The scripted pilot: a phase table of wanted height, bank and view, flown
// by nudging the elevator and aileron (the keyboard's nudges, -64..64 a
// step) towards them. Frames count from the last start on the ground.
struct PHASE {
    int until;      // last frame of the phase
    double height;  // wanted height above the eye
    double bank;    // wanted bank, right wing down positive (sine)
    int chase;      // chase view on
};
const PHASE phases[] = {
    {200, -10, 0, 0},     // take-off roll
    {600, 50, 0.4, 0},    // climbing right turn
    {1000, 100, -0.5, 1}, // climbing left turn, chased
    {1300, 30, 0, 0},     // straight, descending
    {1500, 80, 0.6, 0},   // tight right turn
    {1800, 80, 0.6, 1},   // the same, chased
    {2400, 40, -0.4, 1},  // descending left turn, chased
};

int nudge(double v) { return v > 64 ? 64 : (v < -64 ? -64 : (int)v); }

void controls_at(int frame) {
    const PHASE* p = &phases[0];
    while (frame > p->until && p + 1 < phases + sizeof phases / sizeof phases[0]) p++;
    thrust = 8 * power;  // '9'
    if (chase_mode != p->chase) chase_mode = p->chase;  // 'c'
    if (p->height < 0) return;
    double climb = std::clamp((p->height - position.z) * 0.01, -0.15, 0.25);
    etrim = nudge((climb - xform[2][1]) * 400.0);
    atrim = nudge((xform[2][0] + p->bank) * 200.0);
}

// One scripted flight; every draw_back after the set-up is sampled.
std::vector<Sample> fly(double k) {
    std::filesystem::current_path(bench_data_dir());
    char line[TEXT_SIZE];
    char model[] = "bipe.dat";
    vmode(0x12);
    read_configuration("bipe.par", line);
    init_back();
    init_front(model, MAX_POINTS, MAX_POLYS);
    chase_mode = 0;
    view_position.x = view_position.y = view_position.z = 0;
    scale_per_step();
    zoom = k;
    autozoom = 0;
    init_flight();

    std::vector<Sample> samples;
    samples.reserve(FRAMES);
    int start = 0;
    for (int frame = 0; frame < FRAMES; frame++) {
        controls_at(frame - start);
        if (chase_mode) copy_pos_point();
        flyplane();
        if (touchdown() == CRASHED) {
            init_flight();
            start = frame;
        }
        findpix();
        findbackline();
        uint64_t bytes = vga_bytes_written, ns = pc_ns;
        auto t0 = std::chrono::steady_clock::now();
        draw_back(backline + 879, pix);
        auto t1 = std::chrono::steady_clock::now();
        Sample x = {vga_bytes_written - bytes, std::chrono::duration<double, std::micro>(t1 - t0).count(),
                    (pc_ns - ns) / 1000.0, 0};
        draw_front();
        x.front_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t1).count();
        samples.push_back(x);
    }
    zoom = 1.0;
    return samples;
}

void scripted_flight(benchmark::State& state, double k) {
    std::vector<Sample> all;
    for (auto _ : state) {
        std::vector<Sample> s = fly(k);
        double host = 0;
        for (const Sample& x : s) host += x.host_us;
        state.SetIterationTime(host / 1e6);
        all.insert(all.end(), s.begin(), s.end());
    }
    double bytes = 0, host = 0, emulated = 0, worst_host = 0, worst_emulated = 0, front = 0;
    uint64_t worst_bytes = 0;
    for (const Sample& x : all) {
        bytes += x.bytes;
        host += x.host_us;
        emulated += x.emulated_us;
        front += x.front_us;
        worst_host = std::max(worst_host, x.host_us);
        worst_emulated = std::max(worst_emulated, x.emulated_us);
        worst_bytes = std::max(worst_bytes, x.bytes);
    }
    double n = (double)all.size();
    state.counters["redraws"] = n;
    state.counters["bytes_mean"] = bytes / n;
    state.counters["bytes_worst"] = (double)worst_bytes;
    state.counters["ratio_pct"] = 100.0 * bytes / n / (double)FULL_REPAINT_BYTES;
    state.counters["host_us_mean"] = host / n;
    state.counters["host_us_worst"] = worst_host;
    state.counters["emu_us_mean"] = emulated / n;
    state.counters["emu_us_worst"] = worst_emulated;
    state.counters["front_us_mean"] = front / n;
    state.counters["frame_us_mean"] = (host + front) / n;
}

void BM_DrawBackScriptedFlight(benchmark::State& state) { scripted_flight(state, 1.0); }
BENCHMARK(BM_DrawBackScriptedFlight)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DrawBackScriptedFlightZoom(benchmark::State& state) { scripted_flight(state, state.range(0) / 10.0); }
BENCHMARK(BM_DrawBackScriptedFlightZoom)->Arg(20)->Arg(40)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// For comparison: every row of the window painted whole.
void BM_FullRepaint(benchmark::State& state) {
    vmode(0x12);
    writemode(3);
    planemask(15);
    std::filesystem::current_path(bench_data_dir());
    init_back();
    planemask(12);
    uint64_t bytes = 0, ns = 0, count = 0;
    for (auto _ : state) {
        uint64_t b0 = vga_bytes_written, t0 = pc_ns;
        for (int i = 0; i < 480; i++) wholeline(&run[880 - i], 2300, i);
        bytes += vga_bytes_written - b0;
        ns += pc_ns - t0;
        count++;
    }
    state.counters["bytes"] = (double)bytes / count;
    state.counters["emu_us"] = ns / 1000.0 / count;
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
