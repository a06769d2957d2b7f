/*
 * Runs the flight model one step at a time and compares speed, attitude and position with
 * hand-worked results. The parameters, controls and state are globals: a test starts from all
 * zeros, sets the few it needs and calls flyplane, which works out the speed, turns xform and then
 * moves position along the new nose. Since the other terms are zero, a result shows one effect at
 * a time. The InitFlight tests check instead which of these globals a restart puts back.
 */
#include "flight/flight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "flight/matrix.h"
#include "state/kex.h"
#include "tests/support/test_pc.h"

namespace {

void set_identity(double m[3][3]) {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) m[i][j] = i == j ? 1.0 : 0.0;
}

// Per-step parameters with no force or turn at all; each test sets what it
// looks at.
class FlightStep : public ::testing::Test {
protected:
    // Everything is zeroed because these globals keep their values from test to test. Inertia 0
    // also means that no force changes the speed, so a test that sets speed alone keeps it for the
    // whole step.
    void SetUp() override {
        power = drag = lowdrag = inertia = gtrim = ztrim = gthrust = sdrop = stall = 0;
        best_speed = drag_floor = gstall = zstall = 0;
        rcouple = dihedral = keyrate = 0;
        aspeed = espeed = rspeed = 0;
        ajoy = ejoy = rudder = atrim = etrim = rtrim = 0;
        thrust = 0;
        chase_mode = 0;
        set_identity(xform);
        position = POINT{0, 0, 0, 0, 0, 0};
        speed = 0;
    }
    void TearDown() override { chase_mode = 0; }
};

TEST_F(FlightStep, AtBestSpeedWithThrustEqualToTheDragFloorNothingChanges) {
    best_speed = 0.5;
    stall = 0.2;
    drag = lowdrag = 0.3;
    drag_floor = 0.004;
    inertia = 1.0;
    gthrust = 0.01;
    gtrim = 0.02;
    thrust = 0.004;
    speed = 0.5;
    // At best_speed the speed-dependent drag is zero, which leaves thrust 0.004 against the floor
    // of 0.004. Wings level, gtrim has no effect either, so the aircraft just moves 0.5 along y.
    flyplane();
    EXPECT_DOUBLE_EQ(speed, 0.5);
    double identity[3][3];
    set_identity(identity);
    EXPECT_EQ(memcmp(xform, identity, sizeof identity), 0);
    EXPECT_DOUBLE_EQ(position.y, 0.5);
    EXPECT_EQ(position.x, 0.0);
    EXPECT_EQ(position.z, 0.0);
}

TEST_F(FlightStep, OnTheGroundTheDragIsDoubled) {
    best_speed = 0.5;
    drag_floor = 0.004;
    inertia = 1.0;
    thrust = 0.004;
    speed = 0.5;
    // Height -10 is the ground; the 0 from SetUp is in the air.
    position.z = -10.0;
    flyplane();
    EXPECT_DOUBLE_EQ(speed, 0.5 - 0.004);
}

TEST_F(FlightStep, DragFlyingBackwardsRaisesTheSpeedTowardsZero) {
    lowdrag = 0.3;
    drag_floor = 0.001;
    inertia = 1.0;
    speed = -0.1;
    // The speed is 0.1 below best_speed, so lowdrag applies and not drag: 0.3 x 0.01 + 0.001 =
    // 0.004, added because the motion is backwards, giving -0.096.
    flyplane();
    EXPECT_DOUBLE_EQ(speed, -0.1 + (0.3 * 0.01 + 0.001));
}

TEST_F(FlightStep, ChaseViewKeepsTheAircraftMoving) {
    drag = 1.0;
    drag_floor = 0.0095;
    inertia = 1.0;
    speed = 0.01;  // the step would leave 0.0005
    chase_mode = 1;
    flyplane();
    EXPECT_EQ(speed, 0.001);
}

TEST_F(FlightStep, StallSinksAndPitchesDownInTheAirOnly) {
    stall = 0.2;
    sdrop = 0.5;
    gstall = 0.3;
    speed = 0.1;
    flyplane();
    // The speed is 0.1 short of stall, so the nose drops by 0.1 x 0.3 = 0.03 and the height by 0.1
    // x 0.5 = 0.05. Moving along the lowered nose takes about 0.003 more; a move made before the
    // turn would end at -0.05.
    double xroll = -0.1 * gstall;
    EXPECT_NEAR(xform[2][1], sin(xroll), 1e-15);
    // 0.05 lost before the move along the (now lowered) nose.
    EXPECT_NEAR(position.z, -0.05 + sin(xroll) * 0.1, 1e-15);

    // The first step has turned xform and moved position, so the ground case needs a fresh start.
    SetUp();
    stall = 0.2;
    sdrop = 0.5;
    gstall = 0.3;
    speed = 0.1;
    position.z = -10.0;
    flyplane();
    EXPECT_EQ(xform[2][1], 0.0);
    EXPECT_EQ(position.z, -10.0);
}

TEST_F(FlightStep, AKeyboardNudgeActsForOneStep) {
    keyrate = 0.01;
    atrim = 3;
    flyplane();
    // The speed is 0 here: unlike a stick deflection, a key press acts in full at any speed.
    EXPECT_NEAR(xform[2][0], -sin(0.03), 1e-15);  // rolled right by 0.03
    EXPECT_EQ(atrim, 0);
    double after_first[3][3];
    memcpy(after_first, xform, sizeof xform);
    flyplane();
    EXPECT_EQ(memcmp(xform, after_first, sizeof xform), 0);
}

// Yaw turns the nose: xform[0][1] = -sin(yaw) from the identity.
TEST_F(FlightStep, RudderSteersOnTheGroundWithSpeedAndThrustAndInTheAirWithoutThem) {
    struct Case {
        double z, speed;
        double yaw;
    } cases[] = {
        {-10.0, 0.5, 0.03},   // 10 x 0.001 x (0.05 + 0.1) x 40 x 0.5
        {-10.0, 0.0, 0.0},
        {0.0, 0.5, 0.001},    // 10 x 0.001 x 0.1
        {0.0, 0.05, 0.001},
    };
    for (const Case& c : cases) {
        // SetUp also clears rudder, rspeed and thrust, so it has to come before they are set.
        SetUp();
        rudder = 10;
        rspeed = 0.001;
        thrust = 0.1;
        position.z = c.z;
        speed = c.speed;  // inertia 0 keeps it
        flyplane();
        SCOPED_TRACE(testing::Message() << "z " << c.z << " speed " << c.speed);
        EXPECT_NEAR(xform[0][1], -sin(c.yaw), 1e-15);
    }
}

TEST_F(FlightStep, BankedNinetyDegreesRightTheAircraftYawsRightAndPitchesAroundTheTurn) {
    gtrim = 0.02;
    ztrim = 0.03;
    dihedral = 0.01;
    speed = 0.5;
    appendy(xform, M_PI / 2);
    ASSERT_NEAR(xform[2][0], -1.0, 1e-15);
    double expected[3][3];
    // Rotations do not commute, so this order of z, x, y is part of what is expected; with these
    // angles another order would differ by far more than 1e-15.
    memcpy(expected, xform, sizeof xform);
    appendz(expected, -ztrim);     // zroll = -ztrim
    appendx(expected, gtrim);      // xroll = gtrim
    appendy(expected, -dihedral);  // yroll = -dihedral
    flyplane();
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_NEAR(xform[i][j], expected[i][j], 1e-15);
}

TEST_F(FlightStep, InvertedTheNosePitchesByTwiceGtrimTowardsTheGround) {
    gtrim = 0.02;
    speed = 0.5;
    appendy(xform, M_PI);  // inverted, wings level
    // The pitch from gtrim grows with the bank: none with wings level, gtrim at ninety degrees,
    // twice gtrim inverted.
    flyplane();
    EXPECT_NEAR(xform[2][1], -sin(2 * gtrim), 1e-15);
}

TEST_F(FlightStep, StickDeflectionsActInProportionToTheSpeed) {
    espeed = 0.001;
    ejoy = 10;
    speed = 0.5;
    flyplane();
    EXPECT_NEAR(xform[2][1], sin(10 * 0.001 * 0.5), 1e-15);
}

TEST_F(FlightStep, MoveplaneGoesAlongTheNose) {
    // Yaw and pitch together give the nose, column 1 of xform, three different non-zero parts, so
    // a swapped index shows.
    appendz(xform, 0.3);
    appendx(xform, 0.2);
    speed = 2.0;
    position = POINT{1, 2, 3, 0, 0, 0};
    moveplane();
    EXPECT_DOUBLE_EQ(position.x, 1 + 2 * xform[0][1]);
    EXPECT_DOUBLE_EQ(position.y, 2 + 2 * xform[1][1]);
    EXPECT_DOUBLE_EQ(position.z, 3 + 2 * xform[2][1]);
}

class InitFlight : public test_pc::ScratchDir {};

TEST_F(InitFlight, PutsTheAircraftBackAtItsStartAndTheChasingObserverHome) {
    position = POINT{50, 60, 70, 0, 0, 0};
    speed = 0.7;
    thrust = 0.3;
    atrim = 2;
    etrim = -3;
    rtrim = 4;
    chase_mode = 1;
    view_position = POINT{5, 6, 7, 0, 0, 0};
    init_flight();
    EXPECT_EQ(position.x, 0.0);
    EXPECT_EQ(position.y, 15.0);
    EXPECT_EQ(position.z, -10.0);
    EXPECT_EQ(speed, 0.0);
    EXPECT_EQ(thrust, 0.0);
    EXPECT_EQ(atrim, 0);
    EXPECT_EQ(etrim, 0);
    EXPECT_EQ(rtrim, 0);
    // The nose column after a turn of -0.157 about z: sin 0.157 and cos 0.157.
    EXPECT_NEAR(xform[0][1], 0.15636, 5e-6);
    EXPECT_NEAR(xform[1][1], 0.98770, 5e-6);
    EXPECT_EQ(xform[2][1], 0.0);
    EXPECT_EQ(chase_mode, 0);
    EXPECT_EQ(view_position.x, 0.0);
    EXPECT_EQ(view_position.y, 0.0);
    EXPECT_EQ(view_position.z, 0.0);
}

TEST_F(InitFlight, AnObserverMovedOnTheGroundStaysWhereHeIs) {
    chase_mode = 0;
    view_position = POINT{-20, 4, 0, 0, 0, 0};
    init_flight();
    EXPECT_EQ(view_position.x, -20.0);
    EXPECT_EQ(view_position.y, 4.0);
    // The observer is a global that outlives this test.
    view_position = POINT{0, 0, 0, 0, 0, 0};
}

}  // namespace
