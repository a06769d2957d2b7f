#include "input/sync.h"

#include <gtest/gtest.h>

#include <climits>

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

// The transmitter on LPT1 as the flight sets it up: centre count 100,
// the default channel order and factors.
class SyncTransmitter : public Sync {
protected:
    void SetUp() override {
        Sync::SetUp();
        test_pc::attach_line(0, 0x378);
        iiface = 2;
        status = 0x379;
        invert = 0;
        nominal = enominal = rnominal = 100;
        av = 1, ev = 2, tv = 3, rv = 4;
        rav = 1.0, rev = -1.0, rtv = 1.0, rrv = -1.0;
        jitter = 0;
        input::radio_restart();
    }
    test_pc::LINE& line = test_pc::line;
};

TEST_F(SyncTransmitter, AFrameGapIsLongerThanTwiceTheCentreAndTheFourChannelsFollowIt) {
    // 200 (exactly twice) is a channel; 201 is the gap.
    line.periods({200, 130, 90, 201, 120, 80, 150, 60, 100});
    input::sync();
    EXPECT_EQ(ajoy, 20);
    EXPECT_EQ(ejoy, 20);                                   // (80 - 100) x -1
    EXPECT_DOUBLE_EQ(thrust, (50 / 100.0 + 0.3333) * 0.5 * 15);
    EXPECT_EQ(rudder, 40);                                 // (60 - 100) x -1
    EXPECT_EQ(jitter, 0);
    EXPECT_FALSE(at_retrace());   // the transmitter paces the frame: no retrace wait
}

TEST_F(SyncTransmitter, ACentredStickReadsZeroAndTheThrottleHalfOpen) {
    line.periods({500, 100, 100, 100, 100});
    input::sync();
    EXPECT_EQ(ajoy, 0);
    EXPECT_EQ(ejoy, 0);
    EXPECT_EQ(rudder, 0);
    EXPECT_DOUBLE_EQ(thrust, 0.3333 * 0.5 * 15);
}

TEST_F(SyncTransmitter, TheChannelsAreReadInTheOrderRadioCfgGivesWithTheirOwnCentres) {
    av = 2, ev = 4, tv = 1, rv = 3;
    rav = 0.5, rev = 2.0, rtv = -1.0, rrv = 1.0;
    enominal = 90;
    rnominal = 110;
    line.periods({300, 150, 121, 97, 80});
    input::sync();
    EXPECT_EQ(ajoy, 10);     // (121 - 100) x 0.5 = 10.5, truncated
    EXPECT_EQ(ejoy, -20);    // (80 - 90) x 2
    EXPECT_EQ(rudder, -13);  // (97 - 110) x 1
    EXPECT_DOUBLE_EQ(thrust, (-50 / 100.0 + 0.3333) * 0.5 * 15);
}

TEST_F(SyncTransmitter, TheRangeTestKeepsItsBoundsAndReadsAnythingBeyondAsTheCentre) {
    struct Case {
        int width;
        bool jitter;
        int ajoy;
    } cases[] = {
        {25, false, -75}, {400, false, 300},   // nominal / 4 and 4 x nominal pass
        {24, true, 0},    {401, true, 0},      // one beyond: jitter, read as nominal
    };
    for (const Case& c : cases) {
        SetUp();
        line.periods({250, c.width, 100, 100, 100});
        input::sync();
        SCOPED_TRACE(c.width);
        EXPECT_EQ(jitter, c.jitter ? 1 : 0);
        EXPECT_EQ(ajoy, c.ajoy);
        EXPECT_EQ(ejoy, 0);
    }
    // A centre count not divisible by four: 101 >> 2 = 25 still passes.
    SetUp();
    nominal = 101;
    line.periods({250, 25, 101, 101, 101});
    input::sync();
    EXPECT_EQ(jitter, 0);
    EXPECT_EQ(ajoy, -76);
}

TEST_F(SyncTransmitter, CountHighWithItsFlagSetNeverTouchesJitter) {
    for (int width : {0, 1, 24, 401, 40000}) {
        SetUp();
        line.periods({width});
        EXPECT_EQ(input::count_high(1), width);
        EXPECT_EQ(jitter, 0) << width;
    }
    SetUp();
    line.periods({401});
    EXPECT_EQ(input::count_high(0), 100);
    EXPECT_EQ(jitter, 1);
}

TEST_F(SyncTransmitter, TheOtherPolarityMeasuresTheLowPeriods) {
    invert = 64;
    for (auto& run : line.runs) run.first ^= 1;
    line.add(1, 1);
    line.add(0, 301);   // the gap, low
    for (int c : {130, 90, 100, 100}) line.add(1, 1), line.add(0, c + 1);
    line.add(1, 1);
    input::sync();
    EXPECT_EQ(ajoy, 30);
    EXPECT_EQ(ejoy, 10);
}

TEST_F(SyncTransmitter, WithoutAGapInTenPeriodsNothingChangesAndNoRetraceIsAwaited) {
    ajoy = 7, ejoy = 8, rudder = 9;
    thrust = 0.125;
    // Ten channel periods, then a gap that the search no longer reads.
    line.periods({100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 900, 150, 150, 150, 150});
    uint64_t start = pc_ns;
    input::sync();
    EXPECT_EQ(ajoy, 7);
    EXPECT_EQ(ejoy, 8);
    EXPECT_EQ(rudder, 9);
    EXPECT_EQ(thrust, 0.125);
    EXPECT_EQ(jitter, 0);
    EXPECT_FALSE(at_retrace());
    EXPECT_LT(pc_ns - start, 2000000u);   // the ten periods, about 1 ms
    // The next frame finds the gap that follows.
    input::sync();
    EXPECT_EQ(ajoy, 50);
}

// The pause stops the failsafe's clock: a frame that fails just after a
// pause of seconds (nothing was measured, by design) keeps the sticks; the
// half second counts from the resume, and then the failsafe acts as ever.
TEST_F(SyncTransmitter, APauseStopsTheFailsafesClock) {
    line.periods({300, 150, 50, 130, 80});
    line.add(0, 1);   // then no pulses
    input::sync();
    ASSERT_EQ(ajoy, 50);
    pc_ns += 3000000000ull;   // paused three seconds: nothing sampled
    EXPECT_EQ(input::signal_lost_now(), 1) << "without the resume, half a second has passed";
    input::radio_resume();
    EXPECT_EQ(input::signal_lost_now(), 0);
    uint64_t resumed = pc_ns;
    input::sync();
    EXPECT_EQ(radio_lost, 0);
    EXPECT_EQ(ajoy, 50);
    while (pc_ns - resumed < input::RADIO_FAILSAFE_NS + 100000000) input::sync();
    EXPECT_EQ(radio_lost, 1);
    EXPECT_EQ(input::signal_lost_now(), 1);
}

TEST_F(SyncTransmitter, ASignalThatStopsNeverHangsAndAfterHalfASecondTheFailsafeActs) {
    for (int stuck_level : {0, 1}) {   // no pulses, or the line held active
        SetUp();
        line.periods({300, 150, 50, 130, 80});
        line.add(stuck_level, 1);
        input::sync();
        ASSERT_EQ(ajoy, 50);
        ASSERT_EQ(radio_lost, 0);
        int frames = 0;
        uint64_t start = pc_ns;
        // Each frame gives up after a bounded wait and then paces itself by
        // the retrace; the sticks keep their values for a while.
        while (pc_ns - start < input::RADIO_FAILSAFE_NS - 100000000) {
            uint64_t before = pc_ns;
            input::sync();
            frames++;
            EXPECT_TRUE(at_retrace());
            EXPECT_LE(pc_ns - before, input::RADIO_WAIT_NS + 17000000);
            EXPECT_EQ(ajoy, 50);
            EXPECT_EQ(radio_lost, 0);
        }
        EXPECT_GT(frames, 3);
        while (pc_ns - start < input::RADIO_FAILSAFE_NS + 100000000) input::sync();
        SCOPED_TRACE(stuck_level);
        EXPECT_EQ(radio_lost, 1);
        EXPECT_EQ(ajoy, 0);
        EXPECT_EQ(ejoy, 0);
        EXPECT_EQ(rudder, 0);
        EXPECT_EQ(thrust, 0.0);
        EXPECT_EQ(jitter, 0);
        // The signal comes back: the sticks follow it again.
        line.runs.clear();
        line.run = 0;
        line.used = 0;
        line.periods({300, 140, 100, 100, 100});
        input::sync();
        EXPECT_EQ(ajoy, 40);
    }
}

TEST_F(SyncTransmitter, CentreCountsFromFilesNeverOverflowTheArithmetic) {
    // enominal and rnominal come from radio.cfg's ratios: anything an int holds.
    enominal = INT_MIN + 5;
    rnominal = INT_MAX - 5;
    line.periods({300, 100, 100, 100, 100});
    input::sync();
    EXPECT_EQ(ejoy, INT_MIN);   // about 2^31 x -1: saturated, not wrapped
    EXPECT_EQ(rudder, INT_MAX - 105);   // (100 - (2^31 - 6)) x -1
    // A huge centre: no period is twice as long.
    SetUp();
    ajoy = 7;
    nominal = INT_MAX;
    line.periods({300, 100, 100, 100, 100});
    input::sync();
    EXPECT_EQ(ajoy, 7);   // no gap found: nothing new
    EXPECT_EQ(jitter, 0);
    // A centre count of 0 or less measures nothing, and divides by nothing.
    for (int centre : {0, -100}) {
        SetUp();
        nominal = centre;
        ajoy = 7;
        line.periods({300, 100, 100, 100, 100});
        input::sync();
        EXPECT_EQ(ajoy, 7);
        EXPECT_TRUE(at_retrace());
    }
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

TEST_F(SyncJoystick, AStickUnpluggedInFlightGivesTheKeyboardNotFullDeflection) {
    JOY centre = sample(0, 0, 0, 0);
    ajoycal = centre.ax;
    ejoycal = centre.ay;
    ajoyspeed = 0.25;
    aspeed = 0.25;
    sample(10000, 0, 0, 0);
    int ajoy_before = ajoy;
    test_pc::joystick_present = 0;
    uint64_t retrace = next_retrace();
    input::sync();
    EXPECT_EQ(iiface, 0);
    EXPECT_EQ(aspeed, 0.0);
    EXPECT_EQ(ajoy, ajoy_before);
    EXPECT_EQ(joy.ax, 0);
    EXPECT_EQ(pc_retrace_index(pc_ns), pc_retrace_index(retrace));   // one frame, not two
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
