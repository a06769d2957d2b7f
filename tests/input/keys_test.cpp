/*
 * Tests put key codes into the emulated keyboard's queue, call keys() as a flight frame would, and
 * check the global flight state it changed. One call works through all the waiting keys and
 * returns 0, or stops at a quit key and returns 1 with the later ones still queued. Because
 * throttle, trims, rates, device and observer are globals, the fixture gives them known values
 * before each test, and loops whose cases would disturb each other call SetUp again.
 */
#include "input/keys.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pc/keyboard.h"
#include "pc/pc.h"
#include "state/kex.h"
#include "tests/support/test_pc.h"

namespace {

using test_pc::type;
using test_pc::type_extended;

class Keys : public ::testing::Test {
protected:
    // The keyboard, joystick and transmitter rates are all different numbers, so a rate found
    // after a device key shows which set it was copied from.
    void SetUp() override {
        test_pc::reset();
        thrust = 0;
        power = 0.25;
        atrim = etrim = rtrim = 0;
        aspeed = 0.1;
        espeed = 0.2;
        rspeed = 0.4;
        ajoyspeed = 1;
        ejoyspeed = 2;
        rjoyspeed = 3;
        aradiospeed = 4;
        eradiospeed = 5;
        rradiospeed = 6;
        iiface = 0;
        nojoy = 1;
        rcsticks = 0;
        jrudder = jthrottle = 0;
        rudder = 0;
        chase_mode = 0;
        view_position = POINT{0, 0, 0, 0, 0, 0};
    }
    // Some tests leave keys waiting or move the observer; both are undone here for whatever runs
    // next.
    void TearDown() override {
        key_clear();
        chase_mode = 0;
        view_position = POINT{0, 0, 0, 0, 0, 0};
    }
};

TEST_F(Keys, DigitsSetTheThrottleInStepsOfPowerFromZero) {
    const struct {
        int key;
        double thrust;
    } cases[] = {{'1', 0.0}, {'2', 0.25}, {'5', 1.0}, {'9', 2.0}};
    for (const auto& c : cases) {
        // A value no digit gives, so that the 0 expected for '1' proves a write. A digit d gives
        // (d - 1) x power: '5' is 4 x 0.25 = 1.
        thrust = -1;
        type(c.key);
        EXPECT_EQ(keys(), 0);
        EXPECT_EQ(thrust, c.thrust) << (char)c.key;
    }
}

TEST_F(Keys, NudgesAddUpWithinOneFrameAndStopAtSixtyFour) {
    struct Case {
        int key;
        bool extended;
        int* trim;
        int sign;  // direction of one press
    } cases[] = {
        {SCAN_RIGHT, true, &atrim, +1}, {SCAN_LEFT, true, &atrim, -1},
        {SCAN_DOWN, true, &etrim, +1},  {SCAN_UP, true, &etrim, -1},
        {',', false, &rtrim, +1},       {'.', false, &rtrim, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        *c.trim = 0;
        // All three presses wait in the queue before the single keys() call, so they must add up
        // in one frame.
        for (int k = 0; k < 3; k++) c.extended ? type_extended(c.key) : type(c.key);
        EXPECT_EQ(keys(), 0);
        EXPECT_EQ(*c.trim, 3 * c.sign);
        *c.trim = 64 * c.sign;
        // One more press in the same direction at the limit: 64 must not become 65, nor -64 become
        // -65.
        c.extended ? type_extended(c.key) : type(c.key);
        keys();
        EXPECT_EQ(*c.trim, 64 * c.sign);
        *c.trim = 0;
    }
}

TEST_F(Keys, EscAndQuitEndTheFlightAndLeaveLaterKeysWaiting) {
    const int quits[] = {27, 'q', 'Q'};
    for (int quit : quits) {
        key_clear();
        type('5');
        type(quit);
        type('9');
        EXPECT_EQ(keys(), 1) << quit;
        // The '5' typed before the quit key still took effect, while the '9' after it did not.
        EXPECT_EQ(thrust, 4 * power);
        EXPECT_EQ(key_pending(), 1);
        EXPECT_EQ(getch(), '9');
    }
}

TEST_F(Keys, UpperCaseLettersActLikeLowerCase) {
    type('C');
    keys();
    EXPECT_EQ(chase_mode, 1);
    type('c');
    keys();
    EXPECT_EQ(chase_mode, 0);
    type('F');
    keys();
    EXPECT_NEAR(aspeed, 0.11, 1e-15);
}

TEST_F(Keys, RateKeysStepByATenthOfTheCurrentRate) {
    struct Case {
        int scan;
        double *rate;
        double factor;
    } cases[] = {
        {SCAN_F1, &aspeed, 1.1}, {SCAN_F2, &aspeed, 0.9}, {SCAN_F3, &espeed, 1.1},
        {SCAN_F4, &espeed, 0.9}, {SCAN_F5, &rspeed, 1.1}, {SCAN_F6, &rspeed, 0.9},
    };
    for (const Case& c : cases) {
        SetUp();
        // The sum of the two rates the key must leave alone, 0.6 when aspeed is stepped.
        double others = aspeed + espeed + rspeed - *c.rate;
        double before = *c.rate;
        type_extended(c.scan);
        keys();
        EXPECT_NEAR(*c.rate, before * c.factor, 1e-15) << c.scan;
        EXPECT_NEAR(aspeed + espeed + rspeed - *c.rate, others, 1e-15);
    }
    SetUp();
    type('f');
    type('s');
    keys();
    // Up a tenth and then down a tenth does not return to the start: 1.1 x 0.9 = 0.99, since the
    // second step is taken from the rate already raised.
    EXPECT_NEAR(aspeed, 0.1 * 0.99, 1e-15);
    EXPECT_NEAR(espeed, 0.2 * 0.99, 1e-15);
    EXPECT_NEAR(rspeed, 0.4 * 0.99, 1e-15);
    aspeed = 0;  // the keyboard's rates stay 0
    type_extended(SCAN_F1);
    keys();
    EXPECT_EQ(aspeed, 0.0);
}

TEST_F(Keys, DeviceKeysSelectOnlyWhatWasFoundAndItsRates) {
    struct Case {
        int key, nojoy, rcsticks, stick_plugged;
        int iiface;
        double aspeed, espeed, rspeed;
    } cases[] = {
        {'j', 1, 0, 1, 0, 0, 0, 0}, {'j', 0, 0, 1, 1, 1, 2, 3}, {'l', 1, 0, 0, 0, 0, 0, 0},
        {'l', 1, 2, 0, 2, 4, 5, 6}, {'k', 0, 2, 1, 0, 0, 0, 0},
        // A joystick found earlier and unplugged since: 'j' gives the keyboard.
        {'j', 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        test_pc::joystick_present = c.stick_plugged;
        delay(2);   // any one-shot started earlier has ended
        // No case expects 7, so a refused device must be seen to write 0, not merely leave iiface
        // alone.
        iiface = 7;
        nojoy = c.nojoy;
        rcsticks = c.rcsticks;
        type(c.key);
        keys();
        SCOPED_TRACE(testing::Message() << (char)c.key << " nojoy " << c.nojoy << " rcsticks "
                                        << c.rcsticks << " plugged " << c.stick_plugged);
        EXPECT_EQ(iiface, c.iiface);
        EXPECT_EQ(aspeed, c.aspeed);
        EXPECT_EQ(espeed, c.espeed);
        EXPECT_EQ(rspeed, c.rspeed);
    }
}

TEST_F(Keys, InputSetupLeavesTheRatesForAnUnknownDevice) {
    iiface = 3;
    input_setup();
    EXPECT_EQ(aspeed, 0.1);
    EXPECT_EQ(espeed, 0.2);
    EXPECT_EQ(rspeed, 0.4);
}

TEST_F(Keys, JoystickAxisSwitchesStepZeroOneMinusOne) {
    const int sequence[] = {1, -1, 0, 1};
    // The fourth press pair shows the cycle wrapping from 0 back to 1.
    for (int expected : sequence) {
        // A leftover deflection: changing the axis switches must clear it, or the rudder would
        // stay at 33.
        rudder = 33;
        type('r');
        type('t');
        keys();
        EXPECT_EQ(jrudder, expected);
        EXPECT_EQ(jthrottle, expected);
        EXPECT_EQ(rudder, 0);
    }
    EXPECT_EQ(thrust, 0.0);
}

// view rows: right (cos h, -sin h, 0) and forward (sin h, cos h, 0) for a
// heading h to the right of +y, the forward row shortened by the pitch.
TEST_F(Keys, ObserverStepsTowardsAwayAndSidewaysOfTheAircraft) {
    double h = 0.3, shorten = cos(0.2);
    // The expected steps are built from these two entries. Home moves 2 x (-view[0][1],
    // view[1][1]), about (0.591, 1.873), and the sideways keys use that step turned by a right
    // angle.
    view[0][1] = -sin(h);
    view[1][1] = cos(h) * shorten;
    struct Case {
        int scan;
        double dx, dy;
    } cases[] = {
        {SCAN_HOME, 2 * sin(h), 2 * cos(h) * shorten},
        {SCAN_END, -2 * sin(h), -2 * cos(h) * shorten},
        {SCAN_PGDN, 2 * cos(h) * shorten, -2 * sin(h)},
        {SCAN_DEL, -2 * cos(h) * shorten, 2 * sin(h)},
        {SCAN_PGUP, 0, 0},
        {SCAN_INS, 0, 0},
        {SCAN_F7, 0, 0},
        {SCAN_F10, 0, 0},
    };
    for (const Case& c : cases) {
        view_position = POINT{10, 20, 0, 0, 0, 0};
        type_extended(c.scan);
        EXPECT_EQ(keys(), 0);
        SCOPED_TRACE(c.scan);
        EXPECT_NEAR(view_position.x, 10 + c.dx, 1e-12);
        EXPECT_NEAR(view_position.y, 20 + c.dy, 1e-12);
        EXPECT_EQ(view_position.z, 0.0);
    }
}

TEST_F(Keys, ResetKeyRestartsTheFlight) {
    position = POINT{80, 90, 30, 0, 0, 0};
    speed = 0.6;
    type('I');
    EXPECT_EQ(keys(), 0);
    EXPECT_EQ(position.x, 0.0);
    EXPECT_EQ(position.y, 15.0);
    EXPECT_EQ(position.z, -10.0);
    EXPECT_EQ(speed, 0.0);
}

TEST_F(Keys, KeysOutsideTheTablesAreIgnored) {
    type('x');
    // '0' is no throttle digit; by the digits' rule it would give -0.25, which the check on thrust
    // would catch.
    type('0');
    type(' ');
    type_extended(0x10);
    EXPECT_EQ(keys(), 0);
    EXPECT_EQ(thrust, 0.0);
    EXPECT_EQ(chase_mode, 0);
    // Ignored keys are still taken from the queue, so they cannot hold up the keys behind them.
    EXPECT_EQ(key_pending(), 0);
}

}  // namespace
