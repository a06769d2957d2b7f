// The emulated adapter's byte paths as a flight uses them (write mode 3,
// replace, no rotation, bit mask FFh): one byte written, a screen row
// filled with hline3, and copyline moving a row of the aircraft's band to
// the screen, whole (640 pixels) and a typical aircraft span (96 pixels at
// an odd column).
#include <benchmark/benchmark.h>

#include "pc/pc.h"
#include "pc/vga.h"
#include "video/graph.h"

namespace {

void flight_registers(int planes) {
    vmode(0x12);
    writemode(3);
    planemask(planes);
    mypencolor(0);
}

void BM_ByteWrite(benchmark::State& state) {
    flight_registers(12);
    enum { BYTES = 80 * 480 };
    for (auto _ : state) {
        for (unsigned i = 0; i < BYTES; i++) vmem_write(i, (unsigned char)i);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * BYTES);   // items/s: bytes a second
}
BENCHMARK(BM_ByteWrite)->Unit(benchmark::kMicrosecond);

void BM_Hline3Row(benchmark::State& state) {
    flight_registers(12);
    int y = 0;
    for (auto _ : state) {
        hline3(0, y, 640);
        y = (y + 1) % 480;
    }
}
BENCHMARK(BM_Hline3Row)->Unit(benchmark::kNanosecond);

void BM_Copyline(benchmark::State& state) {
    flight_registers(3);
    int bits = (int)state.range(0), x = bits == 640 ? 0 : 203;
    int y = 0;
    for (auto _ : state) {
        copyline(x, y, bits, BAND_FIRST_ROW + y % 300);
        y = (y + 1) % 480;
    }
}
BENCHMARK(BM_Copyline)->Arg(640)->Arg(96)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
