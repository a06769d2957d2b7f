// Objects other than the aircraft: they share the aircraft's projection
// (zoom included), are clipped at the observer, are drawn far to near and
// stay behind a nearer aircraft; the windsock points downwind in the
// pictures of four winds, straighter and longer the stronger the wind;
// calm air hands the host nothing to draw.
#include "scenery/objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "aircraft/front.h"
#include "flight/air.h"
#include "flight/camera.h"
#include "host/picture/objects.h"
#include "pc/host.h"
#include "pc/vga.h"
#include "program/pilot.h"
#include "state/kex.h"
#include "state/units.h"
#include "tests/support/test_pc.h"

namespace {

const uint32_t RED = 0xff5555, WHITE = 0xffffff, MOUTH = 0xaa0000, GROUND = 0x123456;

class Objects : public ::testing::Test {
protected:
    void SetUp() override {
        test_pc::reset();
        vga_reset(0x12);
        zoom = 1.0;
        view_position = POINT{};
        aircraft_at(0, 15, -10);
    }
    void TearDown() override {
        zoom = 1.0;
        AIR_SETTINGS calm = {};
        air_setup(&calm);
        air_thermal_aid = 0;
        memset(&pc_status, 0, sizeof pc_status);
    }
    // The aircraft at its place, level, and the camera turned to it.
    static void aircraft_at(double x, double y, double z) {
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) xform[i][j] = i == j;
        position.x = x, position.y = y, position.z = z;
        findpix();
        findbackline();
    }
    // The status record's objects drawn over an even ground, as the host does.
    static std::vector<uint32_t> picture(void) {
        std::vector<uint32_t> p(SCREEN_W * SCREEN_H, GROUND);
        pc_status.in_flight = 1;
        objects_render(p.data(), SCREEN_W, SCREEN_H);
        return p;
    }
};

TEST_F(Objects, APointAtTheAircraftLandsOnItsReferencePointAtEveryZoom) {
    for (double k : {1.0, 3.0}) {
        zoom = k, zoom_col = 400, zoom_row = 300;
        POINT reference = {};
        project(&reference, 0);
        double here[3] = {position.x, position.y, position.z}, col, row, dist;
        ASSERT_EQ(objects_place(here, &col, &row, &dist), 0);
        EXPECT_NEAR(col, reference.col, 1.0) << "zoom " << k;
        EXPECT_NEAR(row, reference.row, 1.0) << "zoom " << k;
        EXPECT_DOUBLE_EQ(dist, reference.dist);
    }
}

TEST_F(Objects, APolygonKeepsOnlyItsPartAheadOfTheObserverAndTheyComeFarToNear) {
    objects_begin();
    const double across[4][3] = {{-5, -20, -10}, {5, -20, -10}, {5, 20, -10}, {-5, 20, -10}};  // under the eye
    const double behind[3][3] = {{-5, -20, -10}, {5, -20, -10}, {0, -30, -10}};
    const double near[3][3] = {{-1, 10, -10}, {1, 10, -10}, {0, 12, -10}};
    objects_add(near, 3, 1);
    objects_add(across, 4, 2);
    objects_add(behind, 3, 3);
    PC_OBJECTS out;
    objects_end(&out);
    ASSERT_EQ(out.count, 2);   // the one wholly behind is left out
    EXPECT_EQ(out.poly[0].colour, 2u);
    EXPECT_EQ(out.poly[1].colour, 1u);
    EXPECT_GT(out.poly[0].distance, out.poly[1].distance);
    for (int i = 0; i < out.poly[0].count; i++) EXPECT_GT(out.poly[0].row[i], 240) << "below the horizon";
}

TEST_F(Objects, TheAircraftLayerHidesAnObjectOnlyWhereTheAircraftIsNearer) {
    memset(&pc_status.objects, 0, sizeof pc_status.objects);
    PC_OBJECT_POLY& p = pc_status.objects.poly[0];
    p = PC_OBJECT_POLY{0xff0000, 50.0f, 4, {100, 140, 140, 100}, {100, 100, 140, 140}};
    pc_status.objects.count = 1;
    vga.plane[1][120 * 80 + 120 / 8] = 0xff;   // aircraft pixels at columns 120..127 of row 120
    for (float aircraft : {40.0f, 60.0f}) {
        pc_status.objects.aircraft_distance = aircraft;
        std::vector<uint32_t> pic = picture();
        EXPECT_EQ(pic[120 * SCREEN_W + 123], aircraft < 50 ? GROUND : 0xff0000u) << aircraft;
        EXPECT_EQ(pic[120 * SCREEN_W + 130], 0xff0000u);
        EXPECT_EQ(pic[100 * SCREEN_W + 100], 0xff0000u);   // the first row and column are inside
        EXPECT_EQ(pic[140 * SCREEN_W + 140], GROUND);      // the last ones are not
    }
}

// The windsock's picture in a wind: where the pole's top is on the screen,
// and the sock's pixel farthest from it (its tip).
struct SOCK {
    double top_col, top_row, tip_col, tip_row;
    int found;
};

const double sock_top[3] = {windsock_pole[0], windsock_pole[1], windsock_pole[2] + 1.8 / UNIT_M};

SOCK sock_picture(const std::vector<uint32_t>& pic) {
    SOCK s = {0, 0, 0, 0, 0};
    double d;
    objects_place(sock_top, &s.top_col, &s.top_row, &d);
    double far = -1;
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) {
            uint32_t c = pic[y * SCREEN_W + x];
            if (c != RED && c != WHITE && c != MOUTH) continue;
            double r = hypot(x + 0.5 - s.top_col, y + 0.5 - s.top_row);
            if (r > far) far = r, s.tip_col = x + 0.5, s.tip_row = y + 0.5, s.found = 1;
        }
    return s;
}

TEST_F(Objects, TheWindsockPointsDownwindInFourWinds) {
    const double* top = sock_top;
    for (double from : {0.0, 90.0, 180.0, 270.0}) {
        AIR_SETTINGS a = {1, 8.0, from, AIR_GUSTS_NONE, 0, 1};   // the sock straight out
        air_setup(&a);
        field_objects(&pc_status.objects, nullptr);
        SOCK s = sock_picture(picture());
        ASSERT_TRUE(s.found) << "from " << from;
        // Where downwind lies on the screen from the pole's top.
        double to[3] = {top[0] - sin(from * M_PI / 180) * 5, top[1] - cos(from * M_PI / 180) * 5, top[2]};
        double c0, r0, c1, r1, d;
        objects_place(top, &c0, &r0, &d);
        objects_place(to, &c1, &r1, &d);
        double ex = c1 - c0, ey = r1 - r0, tx = s.tip_col - s.top_col, ty = s.tip_row - s.top_row;
        double cosine = (ex * tx + ey * ty) / (hypot(ex, ey) * hypot(tx, ty));
        EXPECT_GT(cosine, 0.8) << "wind from " << from << ": tip at " << tx << "," << ty << ", downwind " << ex
                               << "," << ey;
        EXPECT_EQ(tx > 0, ex > 0) << "wind from " << from;
    }
}

TEST_F(Objects, TheSockGrowsAndLiftsWithTheWind) {
    double length[3], drop[3];
    double winds[3] = {0.5, 3.0, 7.0};
    for (int k = 0; k < 3; k++) {
        AIR_SETTINGS a = {1, winds[k], 90.0, AIR_GUSTS_NONE, 0, 1};   // across the pilot's sight
        air_setup(&a);
        field_objects(&pc_status.objects, nullptr);
        SOCK s = sock_picture(picture());
        ASSERT_TRUE(s.found);
        length[k] = hypot(s.tip_col - s.top_col, s.tip_row - s.top_row);
        drop[k] = (s.tip_row - s.top_row) / length[k];   // the droop's sine, as seen
    }
    EXPECT_LT(length[0], length[1]);
    EXPECT_LT(length[1], length[2]);
    EXPECT_GT(drop[0], drop[1]);
    EXPECT_GT(drop[1], drop[2]);
    EXPECT_GT(drop[0], 0.8);   // light air: it hangs
}

TEST_F(Objects, ThermalMarksShowOnlyWithTheAid) {
    AIR_SETTINGS a = {1, 0.0, 0.0, AIR_GUSTS_NONE, 64, 3};
    air_setup(&a);
    field_objects(&pc_status.objects, nullptr);
    int without = pc_status.objects.count;
    air_thermal_aid = 1;
    field_objects(&pc_status.objects, nullptr);
    EXPECT_GT(pc_status.objects.count, without);
    int rings = 0, sock = 0;
    for (int k = 0; k < pc_status.objects.count; k++) {
        rings += pc_status.objects.poly[k].colour == 0xffff55u;
        sock += pc_status.objects.poly[k].colour == RED;
    }
    EXPECT_EQ(rings, pc_status.objects.count - without);
    EXPECT_EQ(sock, 3) << "a full list still holds the windsock";
}

TEST_F(Objects, CalmAirHandsTheHostNothing) {
    AIR_SETTINGS calm = {};
    air_setup(&calm);
    pilot_status();
    EXPECT_EQ(pc_status.objects.count, 0);
    EXPECT_EQ(pc_status.air_shown, 0);
    AIR_SETTINGS still = {1, 0.0, 0.0, AIR_GUSTS_NONE, 0, 1};
    air_setup(&still);
    pilot_status();
    EXPECT_GT(pc_status.objects.count, 0);   // the windsock
    EXPECT_EQ(pc_status.air_shown, 1);
}

}  // namespace
