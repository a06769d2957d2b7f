// Helpers of the scenery tests: a flight's video set-up in a scratch
// directory, the observer's view, reading the screen's scenery layer, and a
// from-scratch pixel model of what a panorama row looks like on screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pc/vga.h"
#include "scenery/back.h"
#include "state/kex.h"
#include "tests/support/test_pc.h"
#include "video/graph.h"

namespace scenery_test {

// Scenery value 0..3 of screen pixel (x, y): planes 2 and 3.
inline int scenery_at(int x, int y) {
    unsigned o = 80u * y + (x >> 3);
    int bit = 7 - (x & 7);
    return ((vga.plane[2][o] >> bit) & 1) | (((vga.plane[3][o] >> bit) & 1) << 1);
}

// The scenery values 0..3 that screen row columns 0..639 show for record r
// with panorama column pixel at the left of the screen, painted from
// scratch. The span covers the columns x with start <= x < end, taken round
// the circle of 2560 columns (so a span stored past either end of 0..2560
// shows where its columns fall); an empty span, and a runway row waiting
// for its second edge (end -1), show nothing.
inline void model_row(const SCANLINE& r, int pixel, int out[640]) {
    for (int c = 0; c < 640; c++) out[c] = (r.pri >> 2) & 3;
    if (r.sec == 0 || r.end == -1 || r.start >= r.end) return;
    for (long k = -2; k <= 2; k++) {
        long a = r.start + k * PANORAMA_COLUMNS - pixel, b = r.end + k * PANORAMA_COLUMNS - pixel;
        for (long c = a < 0 ? 0 : a; c < b && c < 640; c++) out[c] = (r.sec >> 2) & 3;
    }
}

// The first screen column of row y whose scenery differs from the record
// painted at pixel, or -1.
inline int first_difference(const SCANLINE& r, int pixel, int y) {
    int want[640];
    model_row(r, pixel, want);
    for (int c = 0; c < 640; c++)
        if (scenery_at(c, y) != want[c]) return c;
    return -1;
}

// The scenery layer of the whole screen, row by row.
inline std::vector<int> scenery_screen(void) {
    std::vector<int> s(640 * 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) s[640 * y + x] = scenery_at(x, y);
    return s;
}

// The first pixel of `zoomed` whose colour none of the k = 1 pixels within
// `near` of its pre-image shows, as "x,y"; "" when there is none. (The k = 1
// picture truncates each edge to whole pixels, and its runway outline may
// leave out an edge's first row, or a row along its far edge where the
// outline meets that row once.)
inline std::string unlike_magnified(const std::vector<int>& zoomed, const std::vector<int>& at_k1, double k, int cx,
                                    int cy, int near = 2) {
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            int x1 = (int)floor(cx + (x - cx) / k), y1 = (int)floor(cy + (y - cy) / k);
            bool seen = false;
            for (int j = std::max(0, y1 - near); j <= std::min(479, y1 + near) && !seen; j++)
                for (int i = std::max(0, x1 - near); i <= std::min(639, x1 + near) && !seen; i++)
                    seen = at_k1[640 * j + i] == zoomed[640 * y + x];
            if (!seen) return std::to_string(x) + "," + std::to_string(y);
        }
    return "";
}

inline void set_identity_view(void) {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) view[i][j] = i == j ? 1.0 : 0.0;
}

// Looking straight back, away from the runway.
inline void set_view_away(void) {
    set_identity_view();
    view[0][0] = -1.0;
    view[1][1] = -1.0;
}

// A flight's start in a scratch directory: mode 12h cleared, write mode 3,
// all planes, the standing pilot at the origin looking away from the runway.
class Flight : public test_pc::ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        vmode(0x12);
        writemode(3);
        planemask(15);
        view_position = POINT{0, 0, 0, 0, 0, 0};
        set_view_away();
    }
    // Both buffers as the record at row r; fails the test where they differ.
    static SCANLINE row_of_both(int r) {
        const SCANLINE& a = scanline[r];
        const SCANLINE& b = scanline2[r];
        EXPECT_EQ(a.pri, b.pri) << "row " << r;
        EXPECT_EQ(a.sec, b.sec) << "row " << r;
        EXPECT_EQ(a.start, b.start) << "row " << r;
        EXPECT_EQ(a.end, b.end) << "row " << r;
        return a;
    }
};

}  // namespace scenery_test
