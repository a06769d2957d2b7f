/*
 * Checks how the camera follows the aircraft, comparing the globals it leaves with values worked
 * out by hand. A test puts the aircraft in position; findpix then turns its direction from
 * view_position into the panorama column pix and the heading matrix view, and findbackline pitches
 * that matrix and sets viewangle, backline and row_offset. findbackline works on the view findpix
 * has just made, so camera() keeps that order. The last test covers copy_pos_point, which moves
 * view_position itself.
 */
#include "flight/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "state/kex.h"

namespace {

void place(double x, double y, double z) { position = POINT{x, y, z, 0, 0, 0}; }

void camera(void) {
    findpix();
    findbackline();
}

class Camera : public ::testing::Test {
protected:
    // The observer is a global that some tests move. Back at the origin, coordinates given to
    // place() are also offsets from the observer.
    void SetUp() override { view_position = POINT{0, 0, 0, 0, 0, 0}; }
};

TEST_F(Camera, AircraftAtItsStartSeenByTheStandingPilot) {
    place(0, 15, -10);
    findpix();
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(view[i][j], i == j ? 1.0 : 0.0);
    EXPECT_EQ(pix, 800);
    findbackline();
    EXPECT_NEAR(viewangle, -0.5880, 5e-5);
    EXPECT_EQ(backline, -149);
    // The camera looks down by 0.6 x 0.5880.
    double pitch = -0.6 * viewangle;
    EXPECT_NEAR(pitch, 0.3528, 5e-5);
    EXPECT_DOUBLE_EQ(view[1][2], -sin(pitch));
    EXPECT_DOUBLE_EQ(view[2][1], sin(pitch));
    EXPECT_EQ(row_offset, 339);
}

// The angle is cut towards zero before it is added, so left mirrors right: -640.88 becomes -640
// and gives 160, where rounding down would give 159.
TEST_F(Camera, PanoramaColumnFollowsTheHeadingAndWrapsAtTheSeam) {
    struct Case {
        double x, y;
        int pix;
    } cases[] = {
        {0, 50, 800},        // straight ahead
        {50, 0, 1440},       // to the right: 800 + int(1.5708 x 408)
        {-50, 0, 160},       // to the left
        {0, -50, 2081},      // behind, exactly in line: 800 + 1281
        {-1e-9, -50, 2079},  // behind, a hair to the left: 800 - 1281 + 2560
        {30, 30, 1120},      // 45 degrees right: 800 + int(0.7854 x 408)
    };
    for (const Case& c : cases) {
        place(c.x, c.y, 0);
        findpix();
        EXPECT_EQ(pix, c.pix) << c.x << "," << c.y;
    }
}

TEST_F(Camera, TheHeadingIgnoresHeightAndTheObserverIsTheOrigin) {
    view_position = POINT{100, -40, 25, 0, 0, 0};
    place(150, -40, -3);  // straight to the observer's right
    findpix();
    EXPECT_EQ(pix, 1440);
}

TEST_F(Camera, AtEyeHeightTheViewIsNotPitchedAndTheBandDependsOnTheDistanceAhead) {
    struct Case {
        double y;
        int row_offset;
    } cases[] = {{50, 410}, {79.99, 410}, {80, 339}, {200, 339}};
    for (const Case& c : cases) {
        // With x at 5 the straight-line distance for y 79.99 is about 80.15, yet 410 is expected:
        // the limit of 80 applies to y alone.
        place(5, c.y, 0);
        findpix();
        double heading[3][3];
        memcpy(heading, view, sizeof view);
        findbackline();
        EXPECT_EQ(viewangle, 0.0);
        EXPECT_EQ(backline, 0);
        EXPECT_EQ(memcmp(view, heading, sizeof view), 0);
        EXPECT_EQ(row_offset, c.row_offset) << c.y;
    }
}

// Nearer than 80 the slope is 0.35 from 410, farther out 0.5 from 339, and the result stays within
// 339..480. The first case would come to -52 + 410 = 358 by the near formula, but more than 8
// below the eye gives 339.
TEST_F(Camera, BandOffsetBranchesAndClamps) {
    struct Case {
        double y, z;
        int backline, row_offset;
    } cases[] = {
        {15, -10, -149, 339},   // more than 8 below the eye
        {15, -8, -124, 367},    // exactly 8 below: int(-124 x 0.35) + 410
        {100, -1.2, -3, 339},   // int(-1.5) + 339 = 338, raised to 339
        {100, 30, 74, 376},     // int(74 x 0.5) + 339
        {20, 40, 282, 480},     // int(282 x 0.35) + 410 = 508, lowered to 480
    };
    for (const Case& c : cases) {
        place(0, c.y, c.z);
        camera();
        SCOPED_TRACE(testing::Message() << "y " << c.y << " z " << c.z);
        EXPECT_EQ(backline, c.backline);
        EXPECT_EQ(row_offset, c.row_offset);
    }
}

TEST_F(Camera, BacklineIsLimitedToFourHundredRows) {
    // y is tiny but not 0: straight overhead has no heading and would leave the old backline.
    place(0, 1e-3, 100);
    camera();
    EXPECT_EQ(backline, 400);
    place(0, 1e-3, -100);
    camera();
    EXPECT_EQ(backline, -400);
}

// With the aircraft straight above, below or at the observer the direction
// is undefined: the camera of the frame before is kept whole.
TEST_F(Camera, WithoutADirectionThePreviousCameraIsKept) {
    const double degenerate[][3] = {
        {0, 0, 50}, {0, 0, -10}, {0, 0, 0}, {NAN, 15, -10}, {INFINITY, 15, -10},
    };
    for (const auto& p : degenerate) {
        // A valid camera comes first, so there is something definite to keep. Its view is already
        // pitched and must not be pitched a second time.
        place(-20, 60, 5);
        camera();
        double kept_view[3][3];
        memcpy(kept_view, view, sizeof view);
        int kept_pix = pix, kept_backline = backline, kept_row_offset = row_offset;
        double kept_viewangle = viewangle;

        place(p[0], p[1], p[2]);
        camera();
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1] << "," << p[2]);
        EXPECT_EQ(memcmp(view, kept_view, sizeof view), 0);
        EXPECT_EQ(pix, kept_pix);
        EXPECT_EQ(backline, kept_backline);
        EXPECT_EQ(row_offset, kept_row_offset);
        EXPECT_EQ(viewangle, kept_viewangle);
    }
}

TEST_F(Camera, TheViewCentresTheAircraftAcrossAndShowsTwoFifthsOfItsElevation) {
    view_position = POINT{3, -7, 2, 0, 0, 0};
    place(-40, 90, 35);
    camera();
    double d[3] = {position.x - 3, position.y + 7, position.z - 2};
    double e[3];
    // The offset in camera axes: across, ahead, up. Here d is (-43, 97, 33), an elevation of about
    // 0.3015; the pitch takes 0.6 of it and leaves 0.1206.
    for (int i = 0; i < 3; i++) e[i] = view[i][0] * d[0] + view[i][1] * d[1] + view[i][2] * d[2];
    EXPECT_NEAR(e[0], 0.0, 1e-12);  // centred across
    // Elevation in the camera frame: 0.4 x viewangle.
    EXPECT_NEAR(atan2(e[2], e[1]), 0.4 * viewangle, 1e-12);
}

TEST_F(Camera, ChaseObserverTakesThePositionOf31CallsBeforeNeverBelowEyeHeight) {
    double track[100][3];
    for (int k = 0; k < 100; k++) {
        track[k][0] = k;
        track[k][1] = 2.0 * k;
        track[k][2] = (k % 2) ? 3.0 * k : -10.0;  // every other record on the ground
        place(track[k][0], track[k][1], track[k][2]);
        copy_pos_point();
        // Call 31 is the first with a record old enough: record 0, its height of -10 raised to 0.
        // Call 32 takes record 1 at height 3.
        if (k >= 31) {
            SCOPED_TRACE(k);
            EXPECT_EQ(view_position.x, track[k - 31][0]);
            EXPECT_EQ(view_position.y, track[k - 31][1]);
            EXPECT_EQ(view_position.z, track[k - 31][2] > 0 ? track[k - 31][2] : 0.0);
        }
    }
}

}  // namespace
