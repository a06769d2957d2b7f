// Converting the adapter's memory into a picture: a full mode-12h frame and
// the 80 x 25 text screen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "pc/console.h"
#include "pc/vga.h"

namespace {

uint32_t picture[SCREEN_W * SCREEN_H];

// A frame like a flight's: sky and ground bands in the scenery planes, a
// runway trapezoid, scattered noise, and an aircraft-sized blob in planes 0
// and 1, under the flight palette.
void fill_flight_frame() {
    vga_reset(0x12);
    std::mt19937 rng(42);
    for (int y = 0; y < SCREEN_H; y++)
        for (int b = 0; b < 80; b++) {
            unsigned o = 80 * y + b;
            uint8_t ground = y > 220 ? 0xFF : 0x00;
            int left = 40 - (y - 300) / 8, right = 40 + (y - 300) / 8;
            uint8_t runway = y > 300 && b >= left && b <= right ? 0xFF : 0x00;
            vga.plane[2][o] = ground & ~runway;
            vga.plane[3][o] = runway | (uint8_t)(rng() & rng() & rng());
            bool aircraft = y > 150 && y < 200 && b > 30 && b < 45;
            vga.plane[0][o] = aircraft ? (uint8_t)rng() : 0;
            vga.plane[1][o] = aircraft ? 0xF0 : 0;
        }
    const int pal[16] = {3, 3, 38, 44, 16, 0, 38, 44, 2, 56, 38, 44, 63, 63, 38, 44};
    for (int i = 0; i < 16; i++) vga.palette[i] = (uint8_t)pal[i];
}

void BM_RenderGraphicsFrame(benchmark::State& state) {
    fill_flight_frame();
    int w, h;
    for (auto _ : state) {
        vga_render(picture, &w, &h);
        benchmark::DoNotOptimize(picture);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SCREEN_W * SCREEN_H);
}
BENCHMARK(BM_RenderGraphicsFrame);

void BM_RenderTextScreen(benchmark::State& state) {
    vga_reset(3);
    for (int i = 0; i < CON_ROWS; i++) {
        std::string line = "Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog\n";
        console_write(line.data(), line.size());
    }
    int w, h;
    for (auto _ : state) {
        vga_render(picture, &w, &h);
        benchmark::DoNotOptimize(picture);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SCREEN_W * CON_ROWS * FONT_H);
}
BENCHMARK(BM_RenderTextScreen);

}  // namespace

BENCHMARK_MAIN();
