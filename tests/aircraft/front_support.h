// Shared helpers of the aircraft tests: the adapter as a flight leaves it
// before the first frame, pixel access to the aircraft layer, and models
// written into the scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "aircraft/front.h"
#include "pc/vga.h"
#include "state/kex.h"
#include "tests/support/test_pc.h"
#include "video/graph.h"

namespace front_test {

// Mode 12h in write mode 3, empty span table, identity attitude and view.
inline void start_flight(void) {
    test_pc::reset();
    vmode(0x12);
    writemode(3);
    planemask(15);
    clear_spans();
    for (ENTRY& e : fscanline) e.done = 0;
    row_offset = 380;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) xform[i][j] = view[i][j] = (i == j) ? 1.0 : 0.0;
    position = POINT{0, 0, 0, 0, 0, 0};
    view_position = POINT{0, 0, 0, 0, 0, 0};
}

// Aircraft value (planes 0 and 1) of pixel (x, y); y may be a band row.
inline int aircraft(int x, int y) {
    unsigned off = 80u * (unsigned)y + ((unsigned)x >> 3);
    int bit = 7 - (x & 7);
    return ((vga.plane[0][off] >> bit) & 1) | (((vga.plane[1][off] >> bit) & 1) << 1);
}

// Number of pixels of row y (screen or band) with a non-zero aircraft value.
inline int aircraft_count(int y) {
    int n = 0;
    for (int x = 0; x < 640; x++) n += aircraft(x, y) != 0;
    return n;
}

inline bool band_is_clean(void) {
    for (unsigned off = 80u * BAND_FIRST_ROW; off < 80u * (BAND_LAST_ROW + 1); off++)
        if (vga.plane[0][off] || vga.plane[1][off]) return false;
    return true;
}

inline bool spans_between_frames(void) {
    for (const ENTRY& e : fscanline)
        if (e.start != 640 || e.end != 0 || e.draw_start != 640 || e.draw_end != 0 || e.done != 0)
            return false;
    return true;
}

// A point at a screen position (only row and col matter to the spans).
inline POINT at(int col, int row) {
    POINT p{};
    p.col = col;
    p.row = row;
    return p;
}

}  // namespace front_test
