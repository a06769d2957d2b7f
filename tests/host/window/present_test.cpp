// The window's layout and expansion without a window: the largest whole
// scale that fits, centred, letterboxed, clipped when even scale 1 does not
// fit; the margins and the picture tile the window; the expansion equals a
// plain nearest-neighbour scaling; the changed rows and their rectangles.
#include "host/window/present.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

TEST(PresentLayout, LargestWholeScaleCentredAndClipped) {
    struct Case {
        int window_w, window_h, area_w, area_h;
        int scale, x, y, shown_w, shown_h;
    };
    const Case cases[] = {
        {640, 480, 640, 480, 1, 0, 0, 640, 480},          // exactly scale 1
        {1280, 960, 640, 480, 2, 0, 0, 1280, 960},        // exactly scale 2
        {1279, 960, 640, 480, 1, 319, 240, 640, 480},     // a pixel short of 2
        {2560, 1600, 640, 480, 3, 320, 80, 1920, 1440},   // full screen 2560 x 1600
        {1920, 1080, 640, 480, 2, 320, 60, 1280, 960},    // full HD: the height decides
        {640, 480, 640, 400, 1, 0, 40, 640, 400},         // the text screen in a flight-sized window
        {1920, 1440, 640, 400, 3, 0, 120, 1920, 1200},
        {1920, 1440, 640, 600, 2, 320, 120, 1280, 1200},  // a taller area (a strip below)
        {500, 300, 640, 480, 1, 0, 0, 500, 300},          // smaller than scale 1: clipped
    };
    for (const Case& c : cases) {
        LAYOUT l = present_layout(c.window_w, c.window_h, c.area_w, c.area_h);
        SCOPED_TRACE(::testing::Message() << c.window_w << "x" << c.window_h << " " << c.area_w << "x" << c.area_h);
        EXPECT_EQ(l.scale, c.scale);
        EXPECT_EQ(l.x, c.x);
        EXPECT_EQ(l.y, c.y);
        EXPECT_EQ(l.shown_w, c.shown_w);
        EXPECT_EQ(l.shown_h, c.shown_h);
    }
}

// Every window pixel is covered exactly once by the picture or a margin.
TEST(PresentLayout, MarginsAndPictureTileTheWindow) {
    for (int ww : {500, 640, 641, 1000, 1920}) {
        for (int wh : {300, 400, 480, 777, 1080}) {
            for (int ah : {400, 480, 560}) {
                LAYOUT l = present_layout(ww, wh, 640, ah);
                std::vector<int> cover((size_t)ww * wh, 0);
                auto add = [&](int x, int y, int w, int h) {
                    for (int j = y; j < y + h; j++)
                        for (int i = x; i < x + w; i++) {
                            ASSERT_TRUE(i >= 0 && i < ww && j >= 0 && j < wh);
                            cover[(size_t)j * ww + i]++;
                        }
                };
                add(l.x, l.y, l.shown_w, l.shown_h);
                int rects[4][4];
                int n = present_margins(l, rects);
                for (int k = 0; k < n; k++) add(rects[k][0], rects[k][1], rects[k][2], rects[k][3]);
                for (int v : cover) ASSERT_EQ(v, 1) << ww << "x" << wh << " area height " << ah;
            }
        }
    }
}

// The expansion writes what a nearest-neighbour scaling gives inside the
// picture, only the changed rows, and nothing outside the picture.
TEST(PresentExpand, EqualsNearestNeighbourScalingOfTheChangedRows) {
    std::mt19937 rng(7);
    static uint32_t area[AREA_MAX_W * AREA_MAX_H];
    for (auto& p : area) p = rng() & 0xFFFFFF;
    struct Case {
        int window_w, window_h, area_h;
    };
    for (const Case& c : {Case{640, 480, 480}, Case{1280, 960, 480}, Case{2560, 1600, 480}, Case{1920, 1440, 400},
                          Case{3200, 2400, 480}, Case{2000, 1000, 400}, Case{600, 420, 480}}) {
        LAYOUT l = present_layout(c.window_w, c.window_h, 640, c.area_h);
        const int pitch = c.window_w * 4 + 12;   // rows padded, as a surface's may be
        const uint32_t fill = 0xDEADBEEF;
        std::vector<uint32_t> window((size_t)pitch / 4 * c.window_h, fill);
        std::vector<uint8_t> changed(c.area_h);
        for (auto& v : changed) v = rng() % 3 == 0;
        present_expand(l, area, changed.data(), (uint8_t*)window.data(), pitch);
        for (int y = 0; y < c.window_h; y++)
            for (int x = 0; x < c.window_w; x++) {
                uint32_t got = window[(size_t)y * (pitch / 4) + x];
                bool inside = x >= l.x && x < l.x + l.shown_w && y >= l.y && y < l.y + l.shown_h;
                int row = inside ? (y - l.y) / l.scale : 0;
                uint32_t want = inside && changed[row] ? area[(size_t)row * AREA_MAX_W + (x - l.x) / l.scale] : fill;
                ASSERT_EQ(got, want) << c.window_w << "x" << c.window_h << " at " << x << "," << y;
            }
    }
}

TEST(PresentRows, TheChangedRowsRectanglesCoverExactlyWhatChanged) {
    LAYOUT l = present_layout(2560, 1600, 640, 480);
    uint8_t changed[AREA_MAX_H] = {};
    for (int row : {0, 5, 6, 7, 30, 479}) changed[row] = 1;

    int rects[16][4];
    // Runs closer than 8 rows join: 0..7 is one, 30 and 479 alone.
    ASSERT_EQ(present_row_rects(l, changed, 8, rects, 16), 3);
    EXPECT_EQ(rects[0][1], 80);
    EXPECT_EQ(rects[0][3], 8 * 3);
    EXPECT_EQ(rects[1][1], 80 + 30 * 3);
    EXPECT_EQ(rects[2][1] + rects[2][3], 80 + 1440);
    // At most max: the last one grows to cover the rest.
    ASSERT_EQ(present_row_rects(l, changed, 1, rects, 2), 2);
    EXPECT_EQ(rects[1][1], 80 + 5 * 3);
    EXPECT_EQ(rects[1][1] + rects[1][3], 80 + 1440);
    EXPECT_EQ(rects[0][0], 320);
    EXPECT_EQ(rects[0][2], 1920);
}

// The spans path: taking the marked rows' changed spans into the kept
// picture and expanding only them over the window of the old picture gives
// the window of the new picture (an incremental present equals a full
// repaint), and the rectangles cover every window pixel that changed.
TEST(PresentSpans, ExpandedSpansOverTheOldWindowEqualTheNewOneAndTheRectanglesCoverThem) {
    std::mt19937 rng(24);
    static uint32_t kept[AREA_MAX_W * AREA_MAX_H], fresh[AREA_MAX_W * AREA_MAX_H], before[AREA_MAX_W * AREA_MAX_H];
    struct Case {
        int window_w, window_h, area_h;
    };
    for (const Case& c : {Case{640, 514, 514}, Case{1280, 1028, 514}, Case{1920, 1440, 480}, Case{2560, 1600, 514},
                          Case{1000, 700, 400}, Case{600, 420, 480}}) {
        SCOPED_TRACE(::testing::Message() << c.window_w << "x" << c.window_h);
        LAYOUT l = present_layout(c.window_w, c.window_h, 640, c.area_h);
        for (auto& p : kept) p = rng() & 0xFFFFFF;
        memcpy(fresh, kept, sizeof kept);
        memcpy(before, kept, sizeof kept);
        std::vector<uint8_t> marked(c.area_h, 0);
        for (int k = 0; k < 40; k++) {   // changed pixels and runs, in marked rows and a few unmarked
            int row = (int)(rng() % c.area_h), x = (int)(rng() % 640), n = 1 + (int)(rng() % 3 ? 0 : rng() % 200);
            for (int i = x; i < x + n && i < 640; i++) fresh[(size_t)row * AREA_MAX_W + i] ^= 0x10101;
            marked[row] = k % 8 != 0;
        }
        for (int k = 0; k < 20; k++) marked[rng() % c.area_h] = 1;   // written, unchanged
        std::vector<SPAN> spans(c.area_h);
        int n = present_take_rows(kept, fresh, 640, c.area_h, marked.data(), spans.data());
        int changed = 0;
        for (int row = 0; row < c.area_h; row++) {
            const uint32_t* f = fresh + (size_t)row * AREA_MAX_W;
            const uint32_t* b = before + (size_t)row * AREA_MAX_W;
            const uint32_t* k = kept + (size_t)row * AREA_MAX_W;
            int x0 = 0, x1 = 640;
            while (x0 < 640 && f[x0] == b[x0]) x0++;
            while (x1 > x0 && f[x1 - 1] == b[x1 - 1]) x1--;
            if (!marked[row] || x0 == x1) x0 = x1 = 0;
            if (x0 < x1) changed++;
            EXPECT_EQ(spans[row].x0 < spans[row].x1 ? spans[row].x0 : 0, x0) << row;
            EXPECT_EQ(spans[row].x0 < spans[row].x1 ? spans[row].x1 : 0, x1) << row;
            ASSERT_EQ(memcmp(k, marked[row] ? f : b, 640 * sizeof *k), 0) << row;
        }
        EXPECT_EQ(n, changed);

        const int pitch = c.window_w * 4 + 12;
        std::vector<uint32_t> window((size_t)pitch / 4 * c.window_h, 0xDEADBEEF), repaint = window;
        present_expand(l, before, nullptr, (uint8_t*)window.data(), pitch);
        std::vector<uint32_t> old = window;
        present_expand_spans(l, kept, spans.data(), (uint8_t*)window.data(), pitch);
        present_expand(l, kept, nullptr, (uint8_t*)repaint.data(), pitch);
        ASSERT_EQ(window, repaint);

        int rects[16][4];
        long pixels = 0;
        for (int max : {16, 3}) {
            int k = present_span_rects(l, spans.data(), 8, rects, max, &pixels);
            ASSERT_LE(k, max);
            long area = 0;
            for (int i = 0; i < k; i++) area += (long)rects[i][2] * rects[i][3];
            EXPECT_EQ(pixels, area);
            for (int y = 0; y < c.window_h; y++)
                for (int x = 0; x < c.window_w; x++) {
                    size_t at = (size_t)y * (pitch / 4) + x;
                    if (window[at] == old[at]) continue;
                    bool covered = false;
                    for (int i = 0; i < k && !covered; i++)
                        covered = x >= rects[i][0] && x < rects[i][0] + rects[i][2] && y >= rects[i][1] &&
                                  y < rects[i][1] + rects[i][3];
                    ASSERT_TRUE(covered) << x << "," << y << " max " << max;
                }
        }
    }
}

}  // namespace
