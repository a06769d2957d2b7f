#include "input/sync.h"

#include <gtest/gtest.h>

#include "pc/clock.h"
#include "pc/pc.h"
#include "state/kex.h"
#include "tests/support/test_pc.h"

namespace {

// Emulated time to the given moment (the PC's clock only moves forward).
void set_time(uint64_t ns) {
    if (ns > pc_ns) {
        pc_ns = ns;
        pc_due_ns = 0;
    }
}

uint64_t next_retrace(void) { return pc_retrace_start(pc_retrace_index(pc_ns) + 1); }

bool at_retrace(void) { return pc_ns - pc_retrace_start(pc_retrace_index(pc_ns)) < RETRACE_NS; }

class Sync : public ::testing::Test {
protected:
    void SetUp() override {
        test_pc::reset();
        iiface = 0;
        jthrottle = jrudder = 0;
        swap = 0;
        ajoycal = ejoycal = rjoycal = 0;
        ajoy = ejoy = rudder = 0;
        thrust = 0;
        power = 0.5;
        // Start mid-frame, well away from a retrace.
        set_time(next_retrace() + 5000000);
    }
};

TEST_F(Sync, KeyboardReadsNothingAndWaitsForTheRetrace) {
    joy.ax = joy.ay = joy.bx = joy.by = 7;
    ajoy = 3;
    ejoy = 4;
    rudder = 5;
    thrust = 0.25;
    uint64_t retrace = next_retrace();
    input::sync();
    EXPECT_EQ(joy.ax, 0);
    EXPECT_EQ(joy.ay, 0);
    EXPECT_EQ(joy.bx, 0);
    EXPECT_EQ(joy.by, 0);
    EXPECT_EQ(ajoy, 3);
    EXPECT_EQ(ejoy, 4);
    EXPECT_EQ(rudder, 5);
    EXPECT_EQ(thrust, 0.25);
    EXPECT_TRUE(at_retrace());
    EXPECT_EQ(pc_retrace_index(pc_ns), pc_retrace_index(retrace));

    // Called again during that retrace it returns at once.
    uint64_t now = pc_ns;
    input::sync();
    EXPECT_EQ(pc_retrace_index(pc_ns), pc_retrace_index(now));
}

TEST_F(Sync, TransmitterForNowKeepsTheSticksAndWaitsForTheRetrace) {
    iiface = 2;
    ajoy = 9;
    thrust = 0.75;
    input::sync();
    EXPECT_EQ(ajoy, 9);
    EXPECT_EQ(thrust, 0.75);
    EXPECT_TRUE(at_retrace());
}

class SyncJoystick : public Sync {
protected:
    void SetUp() override {
        Sync::SetUp();
        test_pc::joystick_present = 1;
        iiface = 1;
    }
    // Raw counts for the given host axes.
    JOY sample(int a0, int a1, int a2, int a3) {
        test_pc::joystick_axes[0] = a0;
        test_pc::joystick_axes[1] = a1;
        test_pc::joystick_axes[2] = a2;
        test_pc::joystick_axes[3] = a3;
        set_time(next_retrace() + 5000000);
        input::sync();
        return joy;
    }
};

TEST_F(SyncJoystick, CountsGrowWithTheAxisAndTheSticksAreMeasuredFromTheCentre) {
    JOY centre = sample(0, 0, 0, 0);
    EXPECT_GT(centre.ax, 0);
    EXPECT_EQ(centre.ax, centre.ay);
    ajoycal = centre.ax;
    ejoycal = centre.ay;
    JOY moved = sample(20000, -20000, 0, 0);
    EXPECT_GT(moved.ax, centre.ax);
    EXPECT_LT(moved.ay, centre.ay);
    EXPECT_EQ(ajoy, moved.ax - ajoycal);
    EXPECT_EQ(ejoy, moved.ay - ejoycal);
    EXPECT_TRUE(at_retrace());
}

TEST_F(SyncJoystick, UnusedAxesAreCountedOnlyWhileTheStickAxesRun) {
    JOY j = sample(0, 0, 30000, 30000);
    // Cut off when axes 0 and 1 have ended: the last pass still counts them.
    EXPECT_EQ(j.bx, j.ax + 1);
    EXPECT_EQ(j.by, j.ax + 1);
    jrudder = 1;
    jthrottle = 1;
    ejoycal = 1;
    j = sample(0, 0, 30000, 30000);
    EXPECT_GT(j.bx, j.ax);
    EXPECT_GT(j.by, j.ax);
}

TEST_F(SyncJoystick, ThrottleAxisIsMeasuredAgainstTheElevatorCentre) {
    JOY centre = sample(0, 0, 0, 0);
    int b = centre.by;
    struct Case {
        int jthrottle, ejoycal;
        double thrust;
    } cases[] = {
        {1, b, 5 * 0.5},       // at the centre count
        {-1, b, 5 * 0.5},
        {1, 2 * b, 2 * 0.5},   // q = (b x 6) / 2b = 3
        {-1, 2 * b, 8 * 0.5},
    };
    for (const Case& c : cases) {
        jthrottle = c.jthrottle;
        ejoycal = c.ejoycal;
        sample(0, 0, 0, 0);
        EXPECT_EQ(thrust, c.thrust) << c.jthrottle << " " << c.ejoycal;
    }
}

TEST_F(SyncJoystick, AZeroCentreCountLeavesTheThrottleAsItWas) {
    jthrottle = 1;
    ejoycal = 0;
    thrust = 0.125;
    sample(0, 0, 0, 0);
    EXPECT_EQ(thrust, 0.125);
}

TEST_F(SyncJoystick, RudderAxisAndTheSwapOfAileronAndRudder) {
    JOY centre = sample(0, 0, 0, 0);
    rjoycal = centre.bx;
    ajoycal = centre.ax;
    jrudder = -1;
    JOY j = sample(0, 0, 25000, 0);
    EXPECT_EQ(rudder, -(j.bx - rjoycal));
    swap = 1;
    for (int rudder_switch : {0, 1, -1}) {
        jrudder = rudder_switch;
        j = sample(15000, 0, 25000, 0);
        EXPECT_EQ(ajoy, 0);
        EXPECT_EQ(rudder, -(j.ax - ajoycal));
    }
}

TEST_F(SyncJoystick, ARetraceSeenDuringTheReadingEndsTheFrameWithoutAnotherWait) {
    test_pc::joystick_axes[0] = test_pc::joystick_axes[1] = 32767;  // about 1.1 ms
    uint64_t retrace = next_retrace();
    set_time(retrace - 100000);  // the reading spans the retrace
    input::sync();
    EXPECT_EQ(pc_retrace_index(pc_ns), pc_retrace_index(retrace));
    EXPECT_LT(pc_ns, retrace + 2000000);
}

}  // namespace
