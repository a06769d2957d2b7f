// libFuzzer target: any bytes as backgnd.dat, read by a flight's set-up and
// shown through redraws that scroll across the seam with the runway in
// view. After each redraw the screen's scenery layer must be a painting of
// the rows just painted; a difference aborts. Built with -DKEX_FUZZ=ON and
// clang (tools/fuzz.sh).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/vga.h"
#include "scenery/back.h"
#include "state/kex.h"
#include "video/graph.h"
#include "fuzz/fuzz_support.h"

// Row y against the record painted at pixel, its span taken round the
// circle of 2560 columns.
__attribute__((no_sanitize("coverage"))) static void check_row(const SCANLINE& r, int pixel, int y) {
    int want[640];
    for (int c = 0; c < 640; c++) want[c] = (r.pri >> 2) & 3;
    if (r.sec != 0 && r.end != -1 && r.start < r.end)
        for (long k = -2; k <= 2; k++) {
            long a = r.start + k * PANORAMA_COLUMNS - pixel, b = r.end + k * PANORAMA_COLUMNS - pixel;
            for (long c = a < 0 ? 0 : a; c < b && c < 640; c++) want[c] = (r.sec >> 2) & 3;
        }
    uint8_t low[80] = {}, high[80] = {};
    for (int c = 0; c < 640; c++) {
        low[c >> 3] |= (uint8_t)((want[c] & 1) << (7 - (c & 7)));
        high[c >> 3] |= (uint8_t)((want[c] >> 1) << (7 - (c & 7)));
    }
    if (memcmp(low, &vga.plane[2][80 * y], 80) != 0 || memcmp(high, &vga.plane[3][80 * y], 80) != 0) abort();
}

static void check_screen(void) {
    for (int y = 0; y < 480; y++) check_row(run[startline - y], startpixel, y);
}

static int one_input(const uint8_t* data, size_t size) {
    write_file("backgnd.dat", data, size);
    vmode(0x12);
    writemode(3);
    planemask(15);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) view[i][j] = i == j ? 1.0 : 0.0;
    view_position.x = view_position.y = view_position.z = 0;
    init_back();
    check_screen();
    const int windows[][2] = {{1279, 2300}, {1100, 2559}, {900, 10}, {700, 2400}, {479, 1000}};
    for (const auto& w : windows) {
        draw_back(w[0], w[1]);
        check_screen();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter("scenery");
    one_input(data, size);
    fuzz_leave();
    return 0;
}
