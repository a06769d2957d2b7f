// The aircraft layer: edges to row points, points to spans, spans into the
// band (or onto the screen for shadow rows without a band row), and the
// per-frame copy that erases the previous frame.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "aircraft/front.h"
#include "tests/aircraft/front_support.h"

using front_test::aircraft;
using front_test::aircraft_count;
using front_test::at;

namespace {

std::vector<std::pair<int, int>> collected;
void collect(int col, int row) { collected.push_back({col, row}); }

std::vector<std::pair<int, int>> trace(POINT a, POINT b) {
    collected.clear();
    traceline(&a, &b, collect);
    return collected;
}

// A polygon over its own points, drawn with drawpoly.
void draw(int color, std::vector<POINT> pts) {
    std::vector<int> idx(pts.size());
    for (size_t k = 0; k < pts.size(); k++) idx[k] = (int)k;
    POLY poly = {color, (int)pts.size(), idx.data()};
    drawpoly(&poly, pts.data());
}

}  // namespace

TEST(Traceline, WorkedExamplesHandOnePointPerRowAfterTheFirst) {
    using V = std::vector<std::pair<int, int>>;
    EXPECT_EQ(trace(at(0, 0), at(10, 3)), (V{{3, 1}, {6, 2}, {10, 3}}));
    EXPECT_EQ(trace(at(0, 0), at(3, 10)),
              (V{{0, 1}, {0, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {2, 7}, {2, 8}, {2, 9}, {3, 10}}));
    // A horizontal edge hands over its end point only, and so does an edge
    // of no length.
    EXPECT_EQ(trace(at(7, 4), at(-20, 4)), (V{{-20, 4}}));
    EXPECT_EQ(trace(at(5, 5), at(5, 5)), (V{{5, 5}}));
}

TEST(Traceline, EveryRowAfterTheStartOnceEndingAtTheEndPoint) {
    const int ends[][4] = {{0, 0, -10, 3}, {5, 9, 2, -30}, {-80, -160, 720, 640},
                           {300, 10, 301, 470}, {639, 0, 0, 1}};
    for (const auto& c : ends) {
        auto pts = trace(at(c[0], c[1]), at(c[2], c[3]));
        int dy = c[3] - c[1], step = dy > 0 ? 1 : -1;
        ASSERT_EQ((int)pts.size(), dy * step);
        for (size_t k = 0; k < pts.size(); k++) EXPECT_EQ(pts[k].second, c[1] + step * (int)(k + 1));
        EXPECT_EQ(pts.back(), std::make_pair(c[2], c[3]));
    }
}

// The edge walked pass by pass: each pass moves the column and the row by
// their share of the longer extent, handing over the point at each row step.
static std::vector<std::pair<int, int>> walked(int x0, int y0, int x1, int y1) {
    std::vector<std::pair<int, int>> v;
    int dx = x1 - x0, dy = y1 - y0;
    if (dy == 0) return {{x1, y1}};
    int incx = dx > 0 ? 1 : (dx < 0 ? -1 : 0), incy = dy > 0 ? 1 : -1;
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    int d = dx > dy ? dx : dy, x = 0, y = 0;
    for (int k = 0; k <= d; k++) {
        x += dx;
        y += dy;
        if (x > d) {
            x -= d;
            x0 += incx;
        }
        if (y > d) {
            y -= d;
            y0 += incy;
            v.push_back({x0, y0});
        }
    }
    return v;
}

TEST(Traceline, HandsOverThePointsOfTheWalkPassByPass) {
    for (int dx = -70; dx <= 70; dx++)
        for (int dy = -70; dy <= 70; dy++)
            ASSERT_EQ(trace(at(100, 200), at(100 + dx, 200 + dy)), walked(100, 200, 100 + dx, 200 + dy))
                << dx << ", " << dy;
    const int ends[][4] = {{-2000, 5, 3000, 17}, {639, 479, 0, 0}, {0, 0, 639, 1}, {-5000, -3, 5000, 3}};
    for (const auto& c : ends) ASSERT_EQ(trace(at(c[0], c[1]), at(c[2], c[3])), walked(c[0], c[1], c[2], c[3]));
}

TEST(Addpoint, DropsRowsOffTheScreenAndClampsColumns) {
    front_test::start_flight();
    low_row = 480;
    high_row = 0;
    addpoint(100, -1);
    addpoint(100, 480);
    EXPECT_EQ(low_row, 480);
    EXPECT_EQ(high_row, 0);
    addpoint(-5, 10);
    addpoint(700, 10);
    addpoint(300, 10);  // inside the span: changes nothing
    EXPECT_EQ(fscanline[10].start, 0);
    EXPECT_EQ(fscanline[10].end, 639);
    addpoint(50, 0);
    addpoint(40, 479);
    addpoint(60, 479);
    EXPECT_EQ(low_row, 0);
    EXPECT_EQ(high_row, 479);
    EXPECT_EQ(fscanline[479].start, 40);
    EXPECT_EQ(fscanline[479].end, 60);
}

TEST(Drawpoly, SpansAreClippedToTheScreenAndTheTableIsEmptiedAgain) {
    front_test::start_flight();
    row_offset = 339;  // screen rows 141..479 have band rows
    // A triangle reaching past the left, right and bottom edges.
    draw(2, {at(-50, 300), at(700, 300), at(320, 600)});
    EXPECT_EQ(low_row, 300);
    EXPECT_EQ(high_row, 479);
    for (int j = 300; j <= 479; j++) {
        ASSERT_GT(aircraft_count(j + 339), 0) << j;
        EXPECT_EQ(fscanline[j].start, 640);
        EXPECT_EQ(fscanline[j].end, 0);
    }
    EXPECT_EQ(aircraft(0, 300 + 339), 2);
    EXPECT_EQ(aircraft(639, 300 + 339), 2);
    EXPECT_EQ(fscanline[300].draw_start, 0);
    EXPECT_EQ(fscanline[300].draw_end, 639);
    for (int x = 0; x < 640; x++) ASSERT_EQ(aircraft(x, 300), 0) << "nothing drawn on the screen";

    // Wholly above or below the screen: an empty range, nothing drawn.
    draw(3, {at(10, -100), at(50, -5), at(30, -60)});
    EXPECT_GT(low_row, high_row);
    draw(3, {at(10, 480), at(50, 600), at(30, 500)});
    EXPECT_GT(low_row, high_row);
}

// Wholly off one side a polygon is not drawn (clamped it would be a line in
// column 0 or 639); one vertex on the screen is enough to draw it clamped.
TEST(Drawpoly, APolygonWhollyLeftOrRightOfTheScreenIsNotDrawn) {
    const struct {
        const char* what;
        int color;
        std::vector<POINT> pts;
        int drawn;   // pixels in the band
    } cases[] = {
        {"left of column 0", 2, {at(-80, 100), at(-10, 160), at(-50, 200)}, 0},
        {"right of column 639", 3, {at(640, 100), at(700, 160), at(900, 200)}, 0},
        {"a shadow left of column 0", SHADOW_COLOR, {at(-80, 100), at(-10, 160), at(-50, 200)}, 0},
        {"touching column 0", 2, {at(-80, 100), at(0, 160), at(-50, 200)}, 101},
        {"touching column 639", 3, {at(700, 100), at(639, 160), at(900, 200)}, 101},
    };
    for (const auto& c : cases) {
        front_test::start_flight();
        std::vector<POINT> pts = c.pts;
        draw(c.color, pts);
        int pixels = 0;
        for (int b = BAND_FIRST_ROW; b <= BAND_LAST_ROW; b++) pixels += aircraft_count(b);
        EXPECT_EQ(pixels, c.drawn) << c.what;
        for (int j = 0; j < FRONT_ROWS; j++) ASSERT_EQ(fscanline[j].start, 640) << c.what << " row " << j;
    }
}

TEST(Drawpoly, OneRowPolygonDrawsFromItsSmallestToItsLargestColumn) {
    front_test::start_flight();
    draw(3, {at(200, 150), at(90, 150), at(400, 150), at(250, 150)});
    EXPECT_EQ(low_row, 150);
    EXPECT_EQ(high_row, 150);
    for (int x = 80; x < 410; x++) EXPECT_EQ(aircraft(x, 150 + 380), (x >= 90 && x <= 400) ? 3 : 0) << x;
    // A one-vertex polygon is its single point.
    draw(2, {at(17, 160)});
    EXPECT_EQ(aircraft_count(160 + 380), 1);
    EXPECT_EQ(aircraft(17, 160 + 380), 2);
}

TEST(Drawpoly, BandLimitsDecideWhereEachRowGoes) {
    // With row_offset 380: screen row 99 -> 479 (no band row), 100 -> 480,
    // 438 -> 818, 439 -> 819 (none).
    struct Case { int row, color; bool in_band, on_screen; } cases[] = {
        {99, 2, false, false}, {100, 2, true, false}, {438, 2, true, false}, {439, 2, false, false},
        {99, 1, false, true},  {100, 1, true, false}, {438, 1, true, false}, {439, 1, false, true},
    };
    for (const Case& c : cases) {
        front_test::start_flight();
        draw(c.color, {at(20, c.row), at(40, c.row)});
        int band = c.row + 380;
        bool drawn_band = band >= 480 && band <= 818 && aircraft_count(band) == 21;
        EXPECT_EQ(drawn_band, c.in_band) << c.row << " colour " << c.color;
        EXPECT_EQ(aircraft_count(c.row) == 21, c.on_screen) << c.row << " colour " << c.color;
        bool recorded = fscanline[c.row].draw_start == 20 && fscanline[c.row].draw_end == 40;
        EXPECT_EQ(recorded, c.in_band || c.on_screen) << c.row;
    }
}

TEST(Drawpoly, ShadowsOnARowWithoutBandRowEraseTheOldExtentOnce) {
    front_test::start_flight();
    row_offset = 480;  // screen rows 339..479 have no band row
    // Last frame left the aircraft over columns 100..300 of row 400.
    mypencolor(3);
    planemask(3);
    hline3(100, 400, 201);
    fscanline[400].erase_start = 100;
    fscanline[400].erase_end = 300;
    // Two shadows on the row: the second must not erase the first.
    draw(1, {at(120, 400), at(150, 400)});
    draw(1, {at(200, 400), at(220, 400)});
    EXPECT_EQ(fscanline[400].done, 1);
    for (int x = 90; x < 310; x++) {
        int want = (x >= 120 && x <= 150) || (x >= 200 && x <= 220) ? 1 : 0;
        ASSERT_EQ(aircraft(x, 400), want) << x;
    }
    // The frame's copy keeps what is on the screen and ends the row's turn.
    dumpscan();
    EXPECT_EQ(fscanline[400].done, 0);
    EXPECT_EQ(fscanline[400].erase_start, 120);
    EXPECT_EQ(fscanline[400].erase_end, 220);
    EXPECT_EQ(aircraft_count(400), 31 + 21);
    EXPECT_TRUE(front_test::spans_between_frames());
}

TEST(Dumpscan, OldExtentsVanishWithOrWithoutABandRowAndEmptyRowsAreUntouched) {
    front_test::start_flight();
    row_offset = 339;  // rows 0..140 have no band row, 141..479 do
    draw(2, {at(10, 100), at(600, 100), at(600, 200), at(10, 200)});  // 141..200 in the band
    draw(1, {at(30, 120), at(40, 120)});                                // shadow on the screen
    dumpscan();
    EXPECT_EQ(aircraft_count(150), 591);
    EXPECT_EQ(aircraft_count(130), 0) << "a non-shadow row without band row is not drawn";
    EXPECT_EQ(aircraft_count(120), 11);

    // Next frame: nothing at all. Every old extent is erased.
    planemask(12);  // scenery elsewhere must survive
    mypencolor(12);
    hline3(0, 300, 640);
    planemask(3);
    static VGA before;
    before = vga;
    dumpscan();
    for (int j : {120, 150, 200}) EXPECT_EQ(aircraft_count(j), 0) << j;
    // A row with nothing then and nothing now keeps every byte.
    for (int j : {0, 201, 300, 479})
        for (int p = 0; p < 4; p++)
            for (int b = 0; b < 80; b++) ASSERT_EQ(vga.plane[p][80 * j + b], before.plane[p][80 * j + b]) << j;
    EXPECT_TRUE(front_test::band_is_clean());
    EXPECT_TRUE(front_test::spans_between_frames());
}

TEST(Dumpscan, AnAircraftAcrossTheWholeWidthKeepsItsLeftmostPixels) {
    // Rows ending at column 639 are copied top down; the copy of one row
    // must not clear the next row's band pixels before they are copied.
    front_test::start_flight();
    draw(3, {at(0, 200), at(639, 200), at(639, 260), at(0, 260)});
    dumpscan();
    for (int j = 200; j <= 260; j++) {
        ASSERT_EQ(aircraft_count(j), 640) << "row " << j;
        ASSERT_EQ(aircraft(0, j), 3) << "row " << j;
    }
    EXPECT_EQ(aircraft_count(261), 0);
    EXPECT_TRUE(front_test::band_is_clean());
}
