// What the pilot is told: the event texts of each outcome of the landing
// rule, the restart, the status record, and the pause's hold on the flight.
#include "program/pilot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "flight/matrix.h"
#include "input/keys.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/pc.h"
#include "program/driver.h"
#include "state/kex.h"
#include "tests/support/test_pc.h"

namespace {

// Drives the landing rule, the frame bookkeeping and the pause directly, without a session around
// them. All of them talk through globals: a test writes speed, position, xform or the emulated
// clock pc_ns, calls the pilot, then reads pc_status and flight_log. The fixture therefore resets
// that shared state before each test, and a test that changes other globals, such as zoom, thrust
// or etrim, sets them itself. Contact comes first and pilot_frame() after it, since the frame is
// what turns a contact into an event and a count.
const double PI = 3.14159265358979323846;

class Pilot : public ::testing::Test {
protected:
    void SetUp() override {
        test_pc::reset();
        stall = 0.3;   // bipe's, per step: the landing limit is 0.70, 6.3 m/s
        speed = 0.5;
        position = POINT{0, 40, -10.05, 0, 0, 0};
        view_position = POINT{0, 0, 0, 0, 0, 0};
        upright_tilted_by(0);
        chase_mode = 0;
        paused = 0;
        pilot_new_flight();
    }
    // Level, then pitched up by `degrees`.
    static void upright_tilted_by(double degrees) {
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) xform[i][j] = i == j;
        appendx(xform, degrees * PI / 180.0);
    }
};

TEST_F(Pilot, EachOutcomeOfTheLandingRuleHasItsTextWithTheValueAndTheLimit) {
    enum { LANDS = -1 };
    struct CASE {
        double speed, tilt;
        int reason;   // LANDS, or why the rule crashes it
        const char* text;
    } cases[] = {
        {0.62, 4, LANDS, "Landed: speed 5.6 m/s (limit 6.3), tilt 4 deg (limit 25.8)"},
        {0.70, 25, LANDS, "Landed: speed 6.3 m/s (limit 6.3), tilt 25 deg (limit 25.8)"},
        {0.82, 0, CRASH_FAST, "Crashed: speed 7.4 m/s over the landing limit 6.3"},
        {0.71, 0, CRASH_FAST, "Crashed: speed 6.4 m/s over the landing limit 6.3"},
        {0.5, 31, CRASH_TILTED, "Crashed: tilted 31 deg (limit 25.8)"},
        {0.5, 180, CRASH_TILTED, "Crashed: tilted 180 deg (limit 25.8)"},
        {0.9, 40, CRASH_FAST_TILTED, "Crashed: speed 8.1 m/s over the limit 6.3, tilted 40 deg (limit 25.8)"},
        {NAN, 0, CRASH_STATE, "Crashed: the flight left the numbers behind"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.text);
        speed = c.speed;
        upright_tilted_by(c.tilt);
        pilot_contact();
        int contact = touchdown();
        char text[PC_STATUS_TEXT];
        if (c.reason == LANDS) {
            ASSERT_EQ(contact, LANDED);
            landed_text(text, sizeof text);
        } else {
            ASSERT_EQ(contact, CRASHED);
            ASSERT_EQ(crash_reason(), c.reason);
            crash_text(text, sizeof text, c.reason);
        }
        EXPECT_STREQ(text, c.text);
        position.z = -10.05;
    }
}

TEST_F(Pilot, ALandingIsToldOnceWhenTheAircraftComesDownNotWhileItRolls) {
    position.z = 20;
    pilot_frame(NO_CONTACT, 0);   // in the air
    speed = 0.62;
    upright_tilted_by(4);
    position.z = -10.05;
    int contact = ground_contact();   // levels the aircraft: the text is of the contact
    ASSERT_EQ(contact, LANDED);
    EXPECT_NEAR(xform[2][2], 1.0, 1e-12);
    pilot_frame(contact, 0);
    EXPECT_STREQ(pc_status.event, "Landed: speed 5.6 m/s (limit 6.3), tilt 4 deg (limit 25.8)");
    EXPECT_EQ(flight_log.landings, 1);
    position.z = -10;
    for (int k = 0; k < 5; k++) pilot_frame(LANDED, 0);   // rolling on
    EXPECT_EQ(flight_log.landings, 1);
}

TEST_F(Pilot, ACrashIsCountedByReasonAndTheEventFadesFiveSecondsLater) {
    speed = 0.82;
    pilot_crash(crash_reason());
    EXPECT_STREQ(pc_status.event, "Crashed: speed 7.4 m/s over the landing limit 6.3");
    EXPECT_EQ(flight_log.crashes, 1);
    EXPECT_EQ(flight_log.crash_reasons[CRASH_FAST], 1);
    pc_ns += 5000000000ull;   // the crash's pause: the five seconds start after it
    pilot_frame(NO_CONTACT, pc_ns);
    EXPECT_STRNE(pc_status.event, "");
    pc_ns += 4900000000ull;
    pilot_frame(NO_CONTACT, pc_ns);
    EXPECT_STRNE(pc_status.event, "");
    pc_ns += 200000000ull;
    pilot_frame(NO_CONTACT, pc_ns);
    EXPECT_STREQ(pc_status.event, "");
}

TEST_F(Pilot, TheRestartKeyIsTold) {
    test_pc::type('i');
    EXPECT_EQ(keys(), 0);
    pilot_frame(NO_CONTACT, pc_ns);
    EXPECT_STREQ(pc_status.event, "Restarted");
}

TEST_F(Pilot, TheStatusRecordCarriesTheFlightAsTheHostShowsIt) {
    thrust = 4 * power;   // the '5'
    iiface = 0;
    zoom = 2.0;
    position = POINT{30, 40, 10, 0, 0, 0};
    speed = 0.5;
    pilot_frame(NO_CONTACT, pc_ns);
    EXPECT_EQ(pc_status.in_flight, 1);
    EXPECT_DOUBLE_EQ(pc_status.throttle, 5.0);
    // In metres and metres a second: the world's unit is UNIT_M, a step 1/60 s.
    EXPECT_DOUBLE_EQ(pc_status.speed, 0.5 * 60 * UNIT_M);
    EXPECT_DOUBLE_EQ(pc_status.height, 20.0 * UNIT_M);
    EXPECT_DOUBLE_EQ(pc_status.distance, sqrt(30 * 30 + 40 * 40 + 10 * 10) * UNIT_M);
    EXPECT_DOUBLE_EQ(pc_status.zoom, 2.0);
    EXPECT_EQ(pc_status.device, 0);
    uint64_t before = pc_ns;
    pilot_status();
    EXPECT_EQ(pc_ns, before) << "handing the record over costs no emulated time";
    pilot_flight_over();
    EXPECT_EQ(pc_status.in_flight, 0);
    zoom = 1.0;
}

// The record's sticks, -1..1 of each device's travel: the joystick's from
// its centre count, the transmitter's from a third of the channel's centre
// count times its factor, the keyboard's trims against 16 nudges; the
// throttle's steps 1..9 end to end; past either end held there.
TEST_F(Pilot, TheRecordGivesTheSticksAsTheirTravel) {
    struct CASE {
        const char* what;
        int device, a, e, r, at, et, rt;
        double step;   // the throttle's
        double aileron, elevator, rudder, throttle;
    } cases[] = {
        {"joystick centred", 1, 0, 0, 0, 5, -3, 0, 5, 0, 0, 0, 0},
        {"joystick full", 1, -100, 50, 0, 0, 0, 0, 9, -1, 0.5, 0, 1},
        {"joystick past the end", 1, 250, -400, 0, 0, 0, 0, 1, 1, -1, 0, -1},
        {"transmitter", 2, 100, -50, 150, 0, 0, 0, 3, 0.5, -0.25, 1, -0.5},
        {"keyboard trims", 0, 37, 0, 0, -4, 8, 20, 7, -0.25, 0.5, 1, 0.5},
    };
    int saved[] = {ajoycal, ejoycal, nominal, enominal, rnominal, jrudder, swap};
    double factors[] = {rav, rev, rrv};
    ajoycal = 100, ejoycal = 100, jrudder = 0, swap = 0;
    nominal = 600, enominal = 600, rnominal = 450;   // a third: 200 and 150 counts
    rav = 1, rev = -1, rrv = -1;
    power = 0.1;
    for (const CASE& c : cases) {
        iiface = c.device;
        ajoy = c.a, ejoy = c.e, rudder = c.r, atrim = c.at, etrim = c.et, rtrim = c.rt;
        thrust = (c.step - 1) * power;
        pilot_status();
        EXPECT_NEAR(pc_status.sticks[0], c.aileron, 1e-12) << c.what;
        EXPECT_NEAR(pc_status.sticks[1], c.elevator, 1e-12) << c.what;
        EXPECT_NEAR(pc_status.sticks[2], c.rudder, 1e-12) << c.what;
        EXPECT_NEAR(pc_status.sticks[3], c.throttle, 1e-12) << c.what;
    }
    ajoycal = saved[0], ejoycal = saved[1], nominal = saved[2], enominal = saved[3], rnominal = saved[4];
    jrudder = saved[5], swap = saved[6];
    rav = factors[0], rev = factors[1], rrv = factors[2];
    iiface = 0, ajoy = ejoy = rudder = atrim = etrim = rtrim = 0, thrust = 0;
    pilot_flight_over();
}

// p pauses; the keys typed meanwhile wait and act after the pause, in
// order; ESC or q end the flight during it.
TEST_F(Pilot, ThePauseHoldsTheKeysTypedDuringItForAfterwards) {
    thrust = 0;
    test_pc::type('p');
    test_pc::type('5');
    EXPECT_EQ(keys(), 0);
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(thrust, 0) << "keys after p wait";
    test_pc::type('7');
    // An extended key arrives as two codes; if the pause split them, the second would act as an
    // ordinary key.
    test_pc::type_extended(SCAN_UP);
    test_pc::type('p');
    uint64_t before = pc_ns;
    EXPECT_EQ(pause_wait(), 0);
    EXPECT_GT(pc_ns, before) << "time goes on during the pause";
    EXPECT_EQ(paused, 0);
    EXPECT_EQ(thrust, 0);
    etrim = 0;
    EXPECT_EQ(keys(), 0);
    // The last digit wins, so 7 leaves (7 - 1) * power; the reverse order would leave 4 * power.
    EXPECT_DOUBLE_EQ(thrust, 6 * power) << "5 then 7, in order";
    EXPECT_EQ(etrim, -1) << "the cursor key waited whole";

    for (int quit : {(int)'q', 27}) {
        test_pc::type('p');
        EXPECT_EQ(keys(), 0);
        test_pc::type('3');
        test_pc::type(quit);
        EXPECT_EQ(pause_wait(), 1);
        paused = 0;   // as the flight's end leaves it
        // The 3 typed before the quit key is dropped with the flight, so it cannot act on whatever
        // reads the keyboard next.
        EXPECT_FALSE(kbhit());
    }
    paused = 0;
}

}  // namespace
