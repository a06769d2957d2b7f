// The three painting routines and the redraw's choice between them, each
// checked against a from-scratch pixel model of the row.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>

#include "pc/vga.h"
#include "scenery/back.h"
#include "tests/scenery/scenery_fixture.h"

namespace {

using scenery_test::first_difference;
using scenery_test::Flight;
using scenery_test::scenery_at;

class Paint : public Flight {
protected:
    void SetUp() override {
        Flight::SetUp();
        planemask(12);
    }
    static void expect_row(const SCANLINE& r, int pixel, int y) {
        EXPECT_EQ(first_difference(r, pixel, y), -1)
            << "row " << y << ": span " << r.start << ".." << r.end << " at " << pixel;
    }
};

TEST_F(Paint, WholelineAcrossTheSeam) {
    SCANLINE r = {4, 12, 100, 200};
    wholeline(&r, 2400, 5);
    // Columns 2400..2559 on screen 0..159, then 0..479 on 160..639: the span
    // shows on 260..359.
    for (int c = 0; c < 640; c++) ASSERT_EQ(scenery_at(c, 5), c >= 260 && c < 360 ? 3 : 1) << c;
    SCANLINE plain = {4, 0, 0, 0};
    wholeline(&plain, 1234, 6);
    expect_row(plain, 0, 6);
}

TEST_F(Paint, DrawsecPaintsOnlyTheSpan) {
    SCANLINE r = {0, 12, 100, 200};
    drawsec(&r, 2400, 5, 12);
    for (int c = 0; c < 640; c++) ASSERT_EQ(scenery_at(c, 5), c >= 260 && c < 360 ? 3 : 0) << c;
    // Painting the old span over in the base colour restores the plain row.
    drawsec(&r, 2400, 5, 0);
    for (int c = 0; c < 640; c++) ASSERT_EQ(scenery_at(c, 5), 0) << c;
}

TEST_F(Paint, AOneColumnScrollPaintsOnePixelAtEachEdge) {
    SCANLINE r = {4, 12, 300, 400};
    for (int step : {1, -1}) {
        SCOPED_TRACE(step);
        wholeline(&r, 100, 7);
        uint64_t before = vga_bytes_written;
        mergeline(&r, &r, 100 + step, 100, 7);
        EXPECT_EQ(vga_bytes_written - before, 2u);  // one byte per one-pixel paint
        expect_row(r, 100 + step, 7);
    }
}

TEST_F(Paint, ARunwayRowWithASingleEdgePointShowsNothing) {
    SCANLINE pending = {4, 8, 700, -1};
    SCANLINE spanned = {4, 8, 750, 900};
    wholeline(&pending, 600, 3);
    expect_row(pending, 600, 3);
    for (int c = 0; c < 640; c++) ASSERT_EQ(scenery_at(c, 3), 1);
    uint64_t before = vga_bytes_written;
    drawsec(&pending, 600, 3, 8);
    mergeline(&pending, &pending, 610, 600, 3);
    EXPECT_EQ(vga_bytes_written, before);
    // From a span to a pending row the span is painted over, and back.
    wholeline(&spanned, 600, 3);
    mergeline(&pending, &spanned, 600, 600, 3);
    expect_row(pending, 600, 3);
    mergeline(&spanned, &pending, 600, 600, 3);
    expect_row(spanned, 600, 3);
}

// Random spans within 0..2560, including spans of 1,920 columns and more
// that show on both sides of the seam, and empty spans.
SCANLINE random_span(std::mt19937& rng, int pri, int sec) {
    int a = rng() % 2561, b = rng() % 2561;
    if (a > b) std::swap(a, b);
    switch (rng() % 4) {
    case 0: b = a; break;                                          // empty
    case 1: a = rng() % 600, b = 2560 - rng() % 600; break;        // long, its gap round the seam
    case 2: b = std::min(2560, a + (int)(rng() % 200)); break;     // short
    default: break;
    }
    return SCANLINE{(uint8_t)pri, (uint8_t)sec, a, b};
}

// Anywhere, a few columns from `near`, or with the window near the seam.
int random_pixel(std::mt19937& rng, int near) {
    switch (rng() % 3) {
    case 0: return (int)(rng() % 2560);
    case 1: return ((near + (int)(rng() % 9) - 4) % 2560 + 2560) % 2560;
    default: return (1860 + (int)(rng() % 1400)) % 2560;
    }
}

TEST_F(Paint, EachRoutineLeavesTheRowAsAFromScratchPainting) {
    std::mt19937 rng(2024);
    for (int trial = 0; trial < 3000; trial++) {
        SCANLINE old = random_span(rng, 4, 12), next = random_span(rng, 4, 12);
        int oldpixel = random_pixel(rng, 0), newpixel = random_pixel(rng, oldpixel);
        int y = trial % 480;
        SCOPED_TRACE(::testing::Message() << "old " << old.start << ".." << old.end << " at " << oldpixel
                                          << ", new " << next.start << ".." << next.end << " at " << newpixel);
        wholeline(&old, oldpixel, y);
        expect_row(old, oldpixel, y);
        mergeline(&next, &old, newpixel, oldpixel, y);
        expect_row(next, newpixel, y);
        // The span painted over in the base colour, then painted anew.
        drawsec(&next, newpixel, y, next.pri);
        SCANLINE plain = {next.pri, 0, 0, 0};
        expect_row(plain, 0, y);
        drawsec(&next, newpixel, y, next.sec);
        expect_row(next, newpixel, y);
        if (HasFailure()) break;
    }
}

TEST_F(Paint, SpansOfNearlyAWholeTurnShowOnBothSidesOfTheSeam) {
    // A treeline with one gap, 200..2400, seen across the seam at 2300:
    // 2300..2399 on screen 0..99 and 200..379 on 460..639.
    SCANLINE trees = {0, 4, 200, 2400};
    drawsec(&trees, 2300, 9, 4);
    for (int c = 0; c < 640; c++) ASSERT_EQ(scenery_at(c, 9), c < 100 || c >= 460 ? 1 : 0) << c;
    // Scrolling along, merged: from 2300 to 2250 and to 2350.
    for (int to : {2250, 2350}) {
        wholeline(&trees, 2300, 9);
        mergeline(&trees, &trees, to, 2300, 9);
        expect_row(trees, to, 9);
    }
}

// A span's colour is any 8-bit value but 0; the screen shows bits 2 and 3.
// 255, which a signed char holds as -1, merges across the seam like any
// other (it once met the painter's "no pen" mark and left a stale bar).
TEST_F(Paint, AnyColourValueMergesAcrossTheSeamLikeItsPen) {
    std::mt19937 rng(13);
    for (int colour : {255, 1, 3, 252, 128, 12}) {
        for (int trial = 0; trial < 300; trial++) {
            SCANLINE old = random_span(rng, 4, 12), next = random_span(rng, 4, 12);
            old.sec = next.sec = colour;
            int oldpixel = random_pixel(rng, 0), newpixel = random_pixel(rng, oldpixel);
            int y = trial % 480;
            SCOPED_TRACE(::testing::Message() << "colour " << colour << ", old " << old.start << ".."
                                              << old.end << " at " << oldpixel << ", new " << next.start
                                              << ".." << next.end << " at " << newpixel);
            wholeline(&old, oldpixel, y);
            mergeline(&next, &old, newpixel, oldpixel, y);
            expect_row(next, newpixel, y);
            if (HasFailure()) return;
        }
    }
}

class Redraw : public Flight {};

TEST_F(Redraw, TheSecondOfTwoIdenticalCallsChangesNothing) {
    scenery_test::set_identity_view();
    write_file("backgnd.dat", "700\n20\n1\n0\n1\n12\n"
                              "100 900 100 900 100 900 100 900 100 900 100 900 100 900 100 900 100 900 100 900\n");
    init_back();
    draw_back(700, 800);
    static SCANLINE a[PANORAMA_ROWS], b[PANORAMA_ROWS];
    static VGA screen;
    memcpy(a, scanline, sizeof a);
    memcpy(b, scanline2, sizeof b);
    screen = vga;
    SCANLINE* shown = run;
    uint64_t before = vga_bytes_written;
    draw_back(700, 800);
    EXPECT_EQ(vga_bytes_written, before);
    EXPECT_EQ(memcmp(a, scanline, sizeof a), 0);
    EXPECT_EQ(memcmp(b, scanline2, sizeof b), 0);
    EXPECT_EQ(memcmp(screen.plane, vga.plane, sizeof vga.plane), 0);
    EXPECT_EQ(run, shown);
}

TEST_F(Redraw, PlainRowsAreNeverTouchedWhateverTheHorizontalScroll) {
    init_back();  // no scenery file; the runway behind the observer
    uint64_t before = vga_bytes_written;
    for (int pixel : {1, 1500, 2559, 0}) draw_back(880, pixel);
    EXPECT_EQ(vga_bytes_written, before);
}

TEST_F(Redraw, TheFirstPictureShowsSpansWhateverTheSkyCarries) {
    // One cloud over rows 1279..700: the cleared screen shows none of it,
    // though the old buffer's rows 1279..800 do.
    write_file("backgnd.dat", "1279\n1\n580\n0\n1\n12\n500 900\n");
    init_back();
    for (int y = 0; y < 480; y++) ASSERT_EQ(first_difference(run[startline - y], startpixel, y), -1) << y;
    EXPECT_EQ(scenery_at(600, 0), 3);
    EXPECT_EQ(scenery_at(600, 180), 3);  // row 700
    EXPECT_EQ(scenery_at(600, 181), 0);  // row 699: plain sky
}

TEST_F(Redraw, RunwayColouredSpansOnTheGroundLastOnePicture) {
    write_file("backgnd.dat", "450\n1\n1\n0\n1\n8\n10 600\n"
                              "700\n1\n1\n0\n1\n8\n10 600\n");
    init_back();
    EXPECT_EQ(run[450].sec, 8);    // painted in the first picture
    EXPECT_EQ(clear[450].sec, 0);  // and gone from the other buffer
    EXPECT_EQ(scenery_at(100, 880 - 450), 2);
    draw_back(879, 0);
    for (SCANLINE* buffer : {scanline, scanline2}) {
        EXPECT_EQ(buffer[450].sec, 0);
        EXPECT_EQ(buffer[700].sec, 8);  // in the sky it is scenery
    }
    EXPECT_EQ(scenery_at(100, 879 - 450), 1);
}

}  // namespace
