// The drawing work of one frame of the biplane: projection, ordering, span
// conversion into the band and the copy to the screen (the retrace wait
// left out), at a typical distance and close up. Besides host time, each
// case reports the emulated PC's time for the frame (pc_ns_per_frame): the
// port and video-memory accesses it charges. BM_FrontFrameManyPolygons is
// the same frame with the biplane's polygons repeated up to 194, where the
// painter's order weighs most.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "aircraft/front.h"
#include "bench/bench_data.h"
#include "flight/camera.h"
#include "flight/matrix.h"
#include "pc/clock.h"
#include "state/kex.h"
#include "video/graph.h"

namespace {

int load_biplane(void) {
    std::filesystem::current_path(bench_data_dir());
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

// The biplane's polygons repeated in their order up to `count`, each copy
// with a vertex block of its own (free_front releases them).
void repeat_polygons(int count) {
    int n = no_polys;
    for (int i = n; i < count && i < MAX_POLYS; i++) {
        const POLY& from = polys[i % n];
        int* verts = (int*)malloc(sizeof(int) * (size_t)from.no_points);
        memcpy(verts, from.verts, sizeof(int) * (size_t)from.no_points);
        polys[i] = POLY{from.color, from.no_points, verts};
        no_polys = i + 1;
    }
}

void front_frames(benchmark::State& state, int polygons) {
    if (load_biplane() != 0) {
        state.SkipWithError("bipe.dat does not load");
        return;
    }
    if (polygons) repeat_polygons(polygons);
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
    state.counters["polygons"] = no_polys;
    free_front();
}

void BM_FrontFrame(benchmark::State& state) { front_frames(state, 0); }
// 120 units: a typical distance in the pilot's view; 16: close up, the
// aircraft over about a third of the screen.
BENCHMARK(BM_FrontFrame)->Arg(120)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_FrontFrameManyPolygons(benchmark::State& state) { front_frames(state, 194); }
BENCHMARK(BM_FrontFrameManyPolygons)->Arg(120)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
