// The drawing work of one frame of the biplane: projection, ordering, span
// conversion into the band and the copy to the screen (the retrace wait
// left out), at a typical distance and close up. Besides host time, each
// case reports the emulated PC's time for the frame (pc_ns_per_frame): the
// port and video-memory accesses it charges.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "aircraft/front.h"
#include "flight/camera.h"
#include "flight/matrix.h"
#include "pc/clock.h"
#include "state/kex.h"
#include "video/graph.h"

namespace {

int load_biplane(void) {
    std::filesystem::current_path(std::string(KEX_SOURCE_DIR) + "/data");
    vmode(0x12);
    writemode(3);
    char name[] = "bipe.dat";
    return init_front(name, MAX_POINTS, MAX_POLYS);
}

// The aircraft `range` ahead of the pilot, 10 above the ground, banked and
// turned a little, the camera on it as in a flight.
void place(double range) {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) xform[i][j] = i == j;
    appendz(xform, -0.6);
    appendy(xform, 0.4);
    view_position = POINT{0, 0, 0, 0, 0, 0};
    position = POINT{range * 0.3, range, 0.0, 0, 0, 0};
    findpix();
    findbackline();
}

void frame_work(void) {
    for (int i = 0; i < no_points; i++) project(&points[i], 0);
    drawinorder();
    dumpscan();
}

void BM_FrontFrame(benchmark::State& state) {
    if (load_biplane() != 0) {
        state.SkipWithError("bipe.dat does not load");
        return;
    }
    place((double)state.range(0));
    frame_work();  // the first frame erases nothing; measure steady frames
    uint64_t emulated = 0;
    for (auto _ : state) {
        uint64_t t0 = pc_ns;
        frame_work();
        emulated += pc_ns - t0;
    }
    state.counters["pc_ns_per_frame"] =
        benchmark::Counter((double)emulated / (double)state.iterations());
    state.counters["frame_share"] =
        benchmark::Counter((double)emulated / (double)state.iterations() / (1e9 / 60.0));
    int rows = 0, pixels = 0;
    for (const ENTRY& e : fscanline)
        if (e.erase_start != 640) {
            rows++;
            pixels += e.erase_end - e.erase_start + 1;
        }
    state.counters["rows"] = rows;
    state.counters["extent_pixels"] = pixels;
    free_front();
}
// 120 units: a typical distance in the pilot's view; 16: close up, the
// aircraft over about a third of the screen.
BENCHMARK(BM_FrontFrame)->Arg(120)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
