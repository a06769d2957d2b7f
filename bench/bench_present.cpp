// The window's present without SDL, for each window size the window
// benchmark uses: the emulated screen rendered, the rows that changed found
// against the last picture, and the picture expanded into the window's
// pixels. "whole": every row expanded (a full repaint, or a new layout);
// "flight": a flight's frame, where the aircraft's rows and a third of the
// scenery changed, found by comparing with the last picture; "kept": the
// same frame with the picture kept and only the rows the adapter's writes
// touched rendered and expanded (vga_render_changed), nothing compared.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "host/window/present.h"
#include "pc/pc.h"
#include "pc/vga.h"

namespace {

// Marks in changed[row] the rows where a and b (stride AREA_MAX_W, w pixels
// wide, h rows) differ; returns how many do: the present path that compares
// whole pictures, which the window's changed rows replaced.
int changed_rows(const uint32_t* a, const uint32_t* b, int w, int h, uint8_t* changed) {
    const size_t bytes = (size_t)w * sizeof *a;
    int n = 0;
    for (int row = 0; row < h; row++) {
        changed[row] = memcmp(a + (size_t)row * AREA_MAX_W, b + (size_t)row * AREA_MAX_W, bytes) != 0;
        n += changed[row];
    }
    return n;
}

struct SIZE {
    const char* name;
    int w, h;
};
// Scale 1, 2, 3 windows, and full screen on a 2560 x 1600 screen.
const SIZE sizes[] = {{"scale1", 640, 480}, {"scale2", 1280, 960}, {"scale3", 1920, 1440}, {"full", 2560, 1600}};

uint32_t area[AREA_MAX_W * AREA_MAX_H], shown[AREA_MAX_W * AREA_MAX_H];

void flight_picture(int frame) {
    vga_reset(0x12);
    std::mt19937 rng(7);
    for (int y = 0; y < SCREEN_H; y++)
        for (int b = 0; b < 80; b++) {
            unsigned o = 80 * y + b;
            vga.plane[2][o] = y > 220 ? 0xFF : 0;
            vga.plane[3][o] = (uint8_t)(rng() & rng());
            // The scenery moves in a third of the rows, the aircraft elsewhere.
            if (y % 3 == 0) vga.plane[3][o] ^= (uint8_t)frame;
            bool aircraft = y > 150 + frame % 8 && y < 200 + frame % 8 && b > 30 && b < 45;
            vga.plane[0][o] = aircraft ? 0xA5 : 0;
        }
    vga_dirty = 1;
}

// The same rows as flight_picture changes, written through the adapter
// (write mode 0 after the mode set: the byte into every plane).
void touch_rows(int frame) {
    for (int y = 0; y < SCREEN_H; y++) {
        bool aircraft = y > 150 + frame % 8 && y < 200 + frame % 8;
        if (y % 3 != 0 && !aircraft) continue;
        for (unsigned b = 0; b < 80; b++) vmem_write(80 * y + b, (uint8_t)(frame * 31 + b));
    }
}

void BM_Present(benchmark::State& state) {
    const SIZE& s = sizes[state.range(0)];
    int whole = (int)state.range(1);
    std::vector<uint8_t> window((size_t)s.w * s.h * 4);
    LAYOUT l = present_layout(s.w, s.h, SCREEN_W, SCREEN_H);
    uint8_t changed[AREA_MAX_H];
    int w, h, frame = 0;
    flight_picture(0);
    vga_render(shown, &w, &h);
    flight_picture(1);
    int rows = 0;
    if (whole == 2) {
        vga_reset(0x12);
        vga_render_changed(area, &w, &h, changed);
    }
    for (auto _ : state) {
        if (whole == 2) touch_rows(frame);   // outside the time measured
        auto t0 = std::chrono::steady_clock::now();
        if (whole == 2) {
            rows = vga_render_changed(area, &w, &h, changed);
        } else {
            vga_render(area, &w, &h);
            if (whole) memset(changed, 1, sizeof changed), rows = h;
            else rows = changed_rows(area, shown, w, h, changed);
        }
        present_expand(l, area, changed, window.data(), s.w * 4);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        benchmark::ClobberMemory();
        frame++;
    }
    state.counters["scale"] = l.scale;
    state.counters["rows"] = rows;
    state.SetLabel(s.name);
}
BENCHMARK(BM_Present)->ArgsProduct({{0, 1, 2, 3}, {1, 0, 2}})->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
