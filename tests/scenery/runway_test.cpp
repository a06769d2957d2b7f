// The runway: clipping to the view wedge, projection into panorama rows and
// columns, and the collection of its edge points into row spans.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "flight/camera.h"
#include "scenery/back.h"
#include "tests/scenery/scenery_fixture.h"

namespace {

using scenery_test::Flight;

POINT at(double x, double y, double z = 0) { return POINT{x, y, z, 0, 0, 0}; }

struct XY {
    double x, y;
};

void expect_points(const POINT* got, int count, const std::vector<XY>& want) {
    ASSERT_EQ(count, (int)want.size());
    for (int k = 0; k < count; k++) {
        EXPECT_NEAR(got[k].x, want[k].x, 0.005) << "point " << k;
        EXPECT_NEAR(got[k].y, want[k].y, 0.005) << "point " << k;
    }
}

TEST(Clip, KeepsTheInsideInInputOrderAndAddsCrossingsWhereTheyFall) {
    POINT ahead = at(0, 1);  // y >= 1
    struct Case {
        const char* what;
        std::vector<POINT> in;
        POINT* plane;
        std::vector<XY> out;
    } cases[] = {
        {"wholly inside", {at(0, 10), at(1, 10), at(1, 20), at(0, 20)}, &clip1,
         {{0, 10}, {1, 10}, {1, 20}, {0, 20}}},
        {"wholly outside", {at(0, -10), at(1, -10), at(1, -20)}, &clip2, {}},
        // The first corner is outside: the output begins with the crossing.
        {"the runway against the right-hand plane",
         {at(-100, 30), at(100, 30), at(100, 70), at(-100, 70)}, &clip1,
         {{-28.586, 30}, {100, 30}, {100, 70}, {-68.586, 70}}},
        {"then against the left-hand plane",
         {at(-28.586, 30), at(100, 30), at(100, 70), at(-68.586, 70)}, &clip2,
         {{-28.586, 30}, {28.586, 30}, {68.586, 70}, {-68.586, 70}}},
        // A point exactly on the plane counts as inside; leaving from it
        // adds the crossing, which is the point itself once more.
        {"a vertex on the plane", {at(0, 1), at(5, -5), at(5, 20)}, &ahead,
         {{0, 1}, {0, 1}, {5, 1}, {5, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<POINT> in = c.in;
        POINT out[10];
        expect_points(out, clip((int)in.size(), in.data(), out, c.plane, 1.0), c.out);
    }
}

TEST(Clip, InterpolatesDepthAndHeightToo) {
    POINT in[2] = {at(0, -2, -4), at(0, 6, 12)};
    POINT out[10];
    ASSERT_EQ(clip(2, in, out, &clip1, 1.0), 3);
    // In at the crossing going out, the inside point, the crossing back.
    double y = 1.0 / 0.707;
    EXPECT_NEAR(out[0].y, y, 1e-12);
    EXPECT_NEAR(out[0].z, -4 + (y + 2) * 2, 1e-9);
    EXPECT_EQ(out[1].y, 6);
    EXPECT_NEAR(out[2].y, y, 1e-12);
}

class Runway : public Flight {
protected:
    void SetUp() override {
        Flight::SetUp();
        init_back();  // looking away: no marks yet
        scenery_test::set_identity_view();
    }
    static int marked_rows(const SCANLINE* buffer) {
        int n = 0;
        for (int r = 0; r < PANORAMA_ROWS; r++) n += buffer[r].sec == RUNWAY_PEN;
        return n;
    }
};

TEST_F(Runway, SeenByTheStandingPilotAlongTheLineOfSight) {
    project_runway(800);
    for (int r = 0; r < PANORAMA_ROWS; r++) {
        SCANLINE s = run[r];
        if (r < 509 || r > 582) {
            EXPECT_EQ(s.sec, 0) << "row " << r;
            continue;
        }
        EXPECT_EQ(s.sec, RUNWAY_PEN) << "row " << r;
        EXPECT_LT(s.start, 800) << "row " << r;   // edge to edge across columns 800..1439
        EXPECT_GT(s.end, 1440) << "row " << r;
    }
    EXPECT_EQ(run[509].start, 672);
    EXPECT_EQ(run[509].end, 1567);
    EXPECT_EQ(run[582].start, 655);
    EXPECT_EQ(run[582].end, 1584);
    // Only the new buffer is marked.
    EXPECT_EQ(marked_rows(clear), 0);
}

// The corners' rows and columns worked from the formulas, for an observer
// moved off the line of sight, a view turned by findpix and one pitched by
// findbackline. With the observer 200 back every corner lies inside the
// wedge, so the outline is the four corners: each corner c = (x, y, -10)
// becomes e = view (c - view_position), row = trunc(640 - atan(10 / e.y) x
// 407), col = trunc(pix + 320 + e.x / (|e| x 0.0015)).
TEST_F(Runway, CornersLandWhereTheFormulasPutThemForATurnedPitchedAndMovedView) {
    struct Corner {
        int row, col;
    };
    struct Case {
        const char* what;
        POINT eye;
        POINT aircraft;
        int camera;   // 0 the identity view, 1 findpix, 2 findpix and findbackline
        int pix;
        Corner corners[4];   // (-100, 30), (100, 30), (100, 70), (-100, 70)
    } cases[] = {
        // e = (-130, 230, -15): |e| = 264.62, e.x / (|e| 0.0015) = -327.51,
        // row 640 - atan(10 / 230) 407 = 622.32: (622, 792); (70, 230, -15):
        // (622, 1313); (70, 270, -15): row 624.93, (624, 1287); (-130, 270,
        // -15): (624, 831). A "+ view_position.x" puts the near ones at 926
        // and 1447.
        {"an observer moved back, to the right and up", at(30, -200, 5), at(0, 0, 0), 0, 800,
         {{622, 792}, {622, 1313}, {624, 1287}, {624, 831}}},
        // Towards (60, 500) from the eye: view rows (500, -60, 0) / 503.59 and
        // (60, 500, 0) / 503.59; pix = 800 + trunc(acos(0.99288) 408) = 848.
        // Corner (-100, 230, -10): e = (-126.69, 216.45, -10), |e| = 251.00,
        // row 621.21, col 1168 - 336.50: (621, 831). A transposed matrix gives
        // (623, 977).
        {"a view turned towards the aircraft", at(0, -200, 0), at(60, 300, -10), 1, 848,
         {{621, 831}, {623, 1358}, {625, 1323}, {624, 863}}},
        // The same, 150 above the ground: viewangle = asin(150 / 525.45) =
        // 0.2895, the forward and up rows turned by a = -0.6 of it; the
        // columns stay, the rows drop: corner 0's forward distance becomes
        // 216.45 cos a - (-10) sin a = 211.46, row 620.77.
        {"a view pitched up to the aircraft", at(0, -200, 0), at(60, 300, 150), 2, 848,
         {{620, 831}, {622, 1358}, {625, 1323}, {623, 863}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenery_test::set_view_away();
        init_back();
        scenery_test::set_identity_view();
        view_position = c.eye;
        position = c.aircraft;
        pix = 800;
        if (c.camera >= 1) findpix();
        if (c.camera >= 2) findbackline();
        EXPECT_EQ(pix, c.pix);
        project_runway(pix);
        int lowest = PANORAMA_ROWS, highest = -1;
        for (const Corner& k : c.corners) {
            lowest = std::min(lowest, k.row);
            highest = std::max(highest, k.row);
        }
        for (int r = 0; r < PANORAMA_ROWS; r++)
            ASSERT_EQ(run[r].sec == RUNWAY_PEN, r >= lowest && r <= highest) << "row " << r;
        for (const Corner& k : c.corners) {
            const SCANLINE& row = run[k.row];
            // A corner alone on the lowest or highest row is its only point.
            EXPECT_TRUE(row.start == k.col || row.end == k.col)
                << "corner at row " << k.row << " col " << k.col << ": span " << row.start << ".." << row.end;
        }
    }
}

TEST_F(Runway, OutOfTheWedgeNothingIsMarked) {
    struct Case {
        const char* what;
        POINT eye;
        double turn;  // view[0][0] = view[1][1]
    } cases[] = {
        {"looking straight back", at(0, 0), -1.0},
        {"standing far to the side", at(300, 50), 1.0},
        {"standing beyond the far end", at(0, 75), 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenery_test::set_view_away();
        init_back();
        scenery_test::set_identity_view();
        view[0][0] = view[1][1] = c.turn;
        view_position = c.eye;
        project_runway(800);
        EXPECT_EQ(marked_rows(run), 0);
    }
}

TEST_F(Runway, ARowWithAScenerySpanGetsNoRunway) {
    write_file("backgnd.dat", "540\n1\n1\n0\n1\n12\n2000 2100\n");
    scenery_test::set_view_away();
    init_back();
    scenery_test::set_identity_view();
    project_runway(800);
    EXPECT_EQ(run[540].sec, 12);
    EXPECT_EQ(run[540].start, 2000);
    EXPECT_EQ(run[539].sec, RUNWAY_PEN);
    EXPECT_EQ(run[541].sec, RUNWAY_PEN);
}

TEST_F(Runway, OnlyTheFirstTwoPointsOfARowCount) {
    struct Call {
        int col, row;
    };
    struct Case {
        const char* what;
        std::vector<Call> calls;
        int sec, start, end;  // of row 100
    } cases[] = {
        {"one point waits for its second edge", {{500, 100}}, RUNWAY_PEN, 500, -1},
        {"a second point to the right", {{500, 100}, {700, 100}}, RUNWAY_PEN, 500, 700},
        {"a second point to the left is stored first", {{500, 100}, {300, 100}}, RUNWAY_PEN, 300, 500},
        {"the same column twice is an empty span", {{500, 100}, {500, 100}}, RUNWAY_PEN, 500, 500},
        {"a third point is ignored", {{500, 100}, {700, 100}, {100, 100}}, RUNWAY_PEN, 500, 700},
        {"rows outside the panorama are ignored", {{500, -1}, {500, 1280}}, 0, 0, 0},
        {"columns are kept as computed", {{-40, 100}, {2600, 100}}, RUNWAY_PEN, -40, 2600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenery_test::set_view_away();
        init_back();
        for (const Call& call : c.calls) addrunpoint(call.col, call.row);
        EXPECT_EQ(run[100].sec, c.sec);
        EXPECT_EQ(run[100].start, c.start);
        EXPECT_EQ(run[100].end, c.end);
        EXPECT_EQ(marked_rows(run), c.sec ? 1 : 0);
    }
}

TEST_F(Runway, AnOutlineOfFewerThanThreePointsDrawsNothing) {
    POINT p[2] = {at(0, 0), at(0, 0)};
    p[0].row = 100, p[0].col = 10;
    p[1].row = 200, p[1].col = 20;
    draw_runway(p, 2);
    EXPECT_EQ(marked_rows(run), 0);
    // Three points: each row between gets its two crossings.
    POINT q[3] = {p[0], p[1], p[1]};
    q[2].col = 400;
    draw_runway(q, 3);
    EXPECT_EQ(marked_rows(run), 101);
    EXPECT_EQ(run[100].end, -1);  // the top vertex alone on its row
    EXPECT_EQ(run[200].start, 20);
    EXPECT_EQ(run[200].end, 400);
}

// What the scenery keeps free for the runway: wherever the observer stands
// or the chase camera flies, and wherever the camera turns to the aircraft,
// the runway's marks fall on ground rows RUNWAY_LOWEST_ROW..RUNWAY_HIGHEST_ROW
// (the clip keeps every point at least 1.414 ahead, and the rows follow
// from the forward distance alone).
TEST_F(Runway, FromAnyStandpointItFallsOnTheRowsTheSceneryKeepsFree) {
    std::mt19937 rng(14);
    std::uniform_real_distribution<double> across(-500, 500), wide(-800, 800), up(0, 300), high(-10, 400);
    int shown = 0, lowest = PANORAMA_ROWS, highest = -1;
    for (int k = 0; k < 4000; k++) {
        scenery_test::set_view_away();
        init_back();
        scenery_test::set_identity_view();
        // Every fourth standpoint stands on the runway or at its corners.
        view_position = k % 4 ? at(across(rng), across(rng), k % 2 ? 0 : up(rng))
                              : at((k / 4 % 3 - 1) * 100.0, 30 + (k / 12 % 3) * 20.0, 0);
        position = at(wide(rng), wide(rng), high(rng));
        findpix();
        findbackline();
        project_runway(pix);
        int marked = 0;
        for (int r = 0; r < PANORAMA_ROWS; r++) {
            if (run[r].sec != RUNWAY_PEN) continue;
            marked++;
            lowest = std::min(lowest, r);
            highest = std::max(highest, r);
            ASSERT_GE(r, (int)RUNWAY_LOWEST_ROW) << "standpoint " << k;
            ASSERT_LE(r, (int)RUNWAY_HIGHEST_ROW) << "standpoint " << k;
        }
        shown += marked > 0;
    }
    // The runway was in view often, and near and far.
    EXPECT_GT(shown, 1000);
    EXPECT_LT(lowest, 100);
    EXPECT_GT(highest, 620);
}

}  // namespace
