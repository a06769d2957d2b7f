// The main driver's steps: launch command, -d, ground contact, crash wait,
// input selection at set-up.
#include "program/driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "flight/matrix.h"
#include "host/script/script.h"
#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/pc.h"
#include "pc/vga.h"
#include "scenery/back.h"
#include "state/kex.h"
#include "tests/support/test_pc.h"
#include "video/graph.h"

namespace {

class LaunchCommand : public ::testing::Test {
protected:
    void SetUp() override {
        test_pc::reset();
        rcsticks = 0;
        status = control = invert = nominal = 0;
    }
    char name[AIRCRAFT_NAME_SIZE];
    char temp[FILE_NAME_SIZE], temp2[FILE_NAME_SIZE];
};

TEST_F(LaunchCommand, WithoutTheRadioPartOnlyTheNameIsRead) {
    rcsticks = 2;
    parse_command("kex SPITFIRE", name);
    EXPECT_STREQ(name, "SPITFIRE");
    EXPECT_EQ(rcsticks, 0);
    ASSERT_EQ(name_files(name, temp, temp2), 0);
    EXPECT_STREQ(temp, "SPITFIRE.dat");
    EXPECT_STREQ(temp2, "SPITFIRE.par");
}

TEST_F(LaunchCommand, TheRadioPartGivesThePortsPolarityAndCentre) {
    parse_command("kex SPITFIRE -t 888 64 150", name);
    EXPECT_STREQ(name, "SPITFIRE");
    EXPECT_EQ(status, 889);
    EXPECT_EQ(control, 890);
    EXPECT_EQ(invert, 64);
    EXPECT_EQ(nominal, 150);
    EXPECT_EQ(rcsticks, 2);
}

TEST_F(LaunchCommand, RadioSettingsOfAnEarlierCommandStayWhenTheNextHasNone) {
    parse_command("kex BIPE -t 632 0 210", name);
    parse_command("kex BIPE", name);
    EXPECT_EQ(rcsticks, 0);
    EXPECT_EQ(status, 633);
    EXPECT_EQ(control, 634);
    EXPECT_EQ(invert, 0);
    EXPECT_EQ(nominal, 210);
}

TEST_F(LaunchCommand, OddCommandsNeverReadPastTheirEnd) {
    struct Case {
        const char* command;
        const char* name;
        int rcsticks, status, invert, nominal;
    } cases[] = {
        {"kex X-TRA", "X-TRA", 0, 0, 0, 0},            // "-t" inside the name
        {"kex x-tra", "x-tra", 0, 0, 0, 0},            // a lower-case "-t" inside it
        {"kex x-tra -t 888 64 150", "x-tra", 2, 889, 64, 150},
        {"kex X-TRA -t 888 64 150", "X-TRA", 2, 889, 64, 150},
        {"kex BIPE -t", "BIPE", 2, 1, 0, 0},           // numbers missing
        {"kex BIPE -t   888", "BIPE", 2, 889, 0, 0},
        {"kex BIPE -t 99999999 -99999999 7", "BIPE", 2, 32768, -32768, 7},
        {"", "", 0, 0, 0, 0},
        {"fly BIPE", "", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        parse_command(c.command, name);
        SCOPED_TRACE(c.command);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(rcsticks, c.rcsticks);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(invert, c.invert);
        EXPECT_EQ(nominal, c.nominal);
    }
}

// The radio part switches the interface on: 4 to its control port, the one
// port write before the graphics mode is set; no radio part, no write.
struct PORT_WRITE {
    unsigned port;
    unsigned char value;
    int mode;   // the BIOS mode at the time of the write
};
std::vector<PORT_WRITE> port_writes;
void watch_writes(unsigned port, unsigned char value) { port_writes.push_back({port, value, vga.mode}); }

TEST_F(LaunchCommand, TheRadioPartWritesFourToTheControlPortBeforeTheModeSet) {
    struct Case {
        const char* command;
        bool writes;
    } cases[] = {
        {"kex BIPE -t 632 0 210", true},
        {"kex SPITFIRE -t 888 64 150", true},
        {"kex x-tra", false},
        {"kex BIPE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        vmode(3);
        pc_port_write_watch = watch_writes;
        port_writes.clear();
        testing::internal::CaptureStdout();
        int fits = begin_setup(c.command, name, temp, temp2);
        testing::internal::GetCapturedStdout();
        pc_port_write_watch = nullptr;
        EXPECT_EQ(fits, 1);
        EXPECT_EQ(vga.mode, 0x12);
        if (!c.writes) {
            EXPECT_TRUE(port_writes.empty());
            continue;
        }
        ASSERT_FALSE(port_writes.empty());
        EXPECT_EQ(port_writes[0].port, (unsigned)control);
        EXPECT_EQ(port_writes[0].value, 4);
        EXPECT_EQ(port_writes[0].mode, 3);
        for (size_t k = 1; k < port_writes.size(); k++)
            EXPECT_NE(port_writes[k].mode, 3) << "a second port write before the mode set";
    }
}

TEST_F(LaunchCommand, ANameTooLongForTheFileNamesIsRefused) {
    std::string fits(35, 'a'), too_long(36, 'a');
    EXPECT_EQ(name_files(fits.c_str(), temp, temp2), 0);
    EXPECT_EQ(std::string(temp), fits + ".dat");
    EXPECT_EQ(name_files(too_long.c_str(), temp, temp2), 1);
    EXPECT_STREQ(temp, "");
    EXPECT_STREQ(temp2, "");
    std::string command = "kex " + std::string(300, 'b');
    parse_command(command.c_str(), name);
    EXPECT_EQ(strlen(name), 255u);
    EXPECT_EQ(name_files(name, temp, temp2), 1);
}

TEST(DFlag, AnArgumentBeginningWithLowerCaseDashDEnablesTheTimingRun) {
    struct Case {
        std::vector<std::string> args;
        int dflag;
    } cases[] = {
        {{"kex", "-d"}, 1},     {{"kex", "-demo"}, 1}, {{"kex", "-D"}, 0},
        {{"kex"}, 0},           {{"kex", "x", "-d"}, 1}, {{"kex", "d"}, 0},
        {{"-d"}, 0},            // the program name does not count
        {{"kex", "-"}, 0},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        EXPECT_EQ(find_dflag((int)c.args.size(), argv.data()), c.dflag) << c.args.back();
    }
}

void set_identity(double m[3][3]) {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) m[i][j] = i == j ? 1.0 : 0.0;
}

TEST(Touchdown, LandsWhenSlowAndUprightEnoughAndCrashesOtherwise) {
    stall = 0.2;
    struct Case {
        double z, speed, up;
        int contact;
    } cases[] = {
        {-10.01, 0.2 + 0.4, 0.9, LANDED},
        {-10.01, 0.1, 1.0, LANDED},
        {-10.01, nextafter(0.2 + 0.4, 1.0), 1.0, CRASHED},
        {-10.01, 0.3, nextafter(0.9, 0.0), CRASHED},
        {-10.01, 0.3, -1.0, CRASHED},   // inverted
        {-10.0, 5.0, -1.0, NO_CONTACT}, // on the plane is not below it
        {-9.5, 5.0, -1.0, NO_CONTACT},
        // A state that is no longer finite crashes, wherever it is.
        {NAN, 5.0, 1.0, CRASHED},
        {100.0, INFINITY, 1.0, CRASHED},
        {100.0, 0.3, NAN, CRASHED},
    };
    for (const Case& c : cases) {
        set_identity(xform);
        xform[2][2] = c.up;
        position = POINT{1, 2, c.z, 0, 0, 0};
        speed = c.speed;
        SCOPED_TRACE(testing::Message() << "z " << c.z << " speed " << c.speed << " up " << c.up);
        EXPECT_EQ(touchdown(), c.contact);
        if (c.contact == LANDED) {
            EXPECT_EQ(position.z, -10.0);
        } else if (std::isfinite(c.z)) {
            EXPECT_EQ(position.z, c.z);
        }
    }
}

TEST(Touchdown, ALandingLevelsAPitchedAircraftOntoTheGround) {
    stall = 0.2;
    const double pitches[] = {5 * M_PI / 180, -0.3};
    for (double pitch : pitches) {
        set_identity(xform);
        appendz(xform, 0.7);
        appendx(xform, pitch);
        double heading_before = atan2(-xform[0][1], xform[1][1]);
        position = POINT{0, 30, -10.2, 0, 0, 0};
        speed = 0.3;
        ASSERT_EQ(touchdown(), LANDED);
        EXPECT_EQ(position.z, -10.0);
        EXPECT_NEAR(xform[2][1], 0.0, 1e-15) << pitch;
        EXPECT_NEAR(xform[2][2], 1.0, 1e-15);
        EXPECT_NEAR(atan2(-xform[0][1], xform[1][1]), heading_before, 1e-15);
    }
}

// Pitch is levelled about the banked wing axis, so with a bank one landing
// leaves a little pitch; the same test in the next frames takes it out.
TEST(Touchdown, WithABankTheLevellingConvergesOverTheNextContacts) {
    stall = 0.2;
    const struct {
        double pitch, bank;
    } cases[] = {{-0.2, 0.3}, {0.1, -0.25}, {-0.2, 0.4}};  // all upright enough to land
    for (const auto& c : cases) {
        set_identity(xform);
        appendz(xform, -2.0);
        appendx(xform, c.pitch);
        appendy(xform, c.bank);
        speed = 0.3;
        position.z = -10.2;
        ASSERT_EQ(touchdown(), LANDED);
        EXPECT_LT(fabs(xform[2][1]), 0.1 * fabs(c.pitch));
        EXPECT_LT(fabs(xform[2][0]), 0.01 * fabs(c.bank));
        position.z = -10.01;
        ASSERT_EQ(touchdown(), LANDED);
        EXPECT_NEAR(xform[2][1], 0.0, 1e-9);
        EXPECT_NEAR(xform[2][0], 0.0, 1e-9);
        EXPECT_NEAR(xform[2][2], 1.0, 1e-15);
    }
}

class CrashWait : public ::testing::Test {
protected:
    void SetUp() override {
        test_pc::reset();
        test_pc::align_to_tick();
    }
    void TearDown() override { key_clear(); }
    // Ticks the wait lasted.
    long wait(void) {
        long start = dos_clock();
        crash_wait();
        return dos_clock() - start;
    }
};

TEST_F(CrashWait, LastsNinetyTicksUnlessIOrEscIsPressed) {
    struct Case {
        int key;
        bool ends;
    } cases[] = {
        {0, false},  // no key
        {'x', false},
        {'i', true},
        {'I', true},
        {27, true},
        {(int)KEY_EXTENDED | SCAN_PGUP, false},  // its scan code 49h is 'I'
        {(int)KEY_EXTENDED | SCAN_F1, false},
    };
    for (const Case& c : cases) {
        key_clear();
        if (c.key) test_pc::type(c.key);
        long ticks = wait();
        SCOPED_TRACE(c.key);
        // Begun at the start of a tick: exactly 90 ticks, ended in the first
        // read of the 90th.
        if (c.ends) {
            EXPECT_EQ(ticks, 0);
        } else {
            EXPECT_EQ(ticks, 90);
            EXPECT_LT(pc_ns - test_pc::tick_start_ns(test_pc::tick_of(pc_ns)), 20000u);
        }
        test_pc::align_to_tick();
        EXPECT_EQ(key_pending(), 0);
    }
}

TEST_F(CrashWait, KeysBeforeTheEndingKeyAreThrownAway) {
    test_pc::type('x');
    test_pc::type('5');
    test_pc::type('i');
    test_pc::type('9');
    EXPECT_LE(wait(), 1);
    EXPECT_EQ(key_pending(), 1);
    EXPECT_EQ(getch(), '9');
}

class JoystickTest : public test_pc::ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        // Restart the one-shots now and let them end, whatever time an
        // earlier test left on the PC's clock.
        test_pc::joystick_present = 1;
        outportb(0x201, 0xFF);
        delay(5);
        test_pc::joystick_present = 0;
        nojoy = 1;
        iiface = 0;
        rcsticks = 0;
        ajoyspeed = 0.005;
        ejoyspeed = 0.001;
        rjoyspeed = 0.004;
        swap = 0;
        jthrottle = 0;
        jrudder = 0;
    }
    void TearDown() override {
        nojoy = 1;
        iiface = 0;
        ScratchDir::TearDown();
    }
};

TEST_F(JoystickTest, AJoystickSelectsItselfAndIsCalibratedAtItsCentre) {
    test_pc::joystick_present = 1;
    joystick_test();
    EXPECT_EQ(iiface, 1);
    EXPECT_EQ(nojoy, 0);
    EXPECT_EQ(jrudder, 0);
    EXPECT_EQ(rudder, 0);
    ASSERT_GT(ajoycal, 0);
    EXPECT_EQ(ajoycal, ejoycal);
    EXPECT_EQ(rjoycal, ajoycal);  // all axes centred, the rudder axis included
    EXPECT_DOUBLE_EQ(aspeed, 64.0 * 0.005 / ajoycal);
    EXPECT_DOUBLE_EQ(espeed, 64.0 * 0.001 / ejoycal);
    EXPECT_DOUBLE_EQ(rspeed, 64.0 * 0.004 / rjoycal);
}

TEST_F(JoystickTest, TheCalibrationReadsTheRudderAxisToItsEnd) {
    // The rudder axis (bx) outlasts the others: only a reading made with
    // jrudder set counts it to its end.
    test_pc::joystick_present = 1;
    test_pc::joystick_axes[2] = 16000;
    joystick_test();
    EXPECT_EQ(jrudder, 0);
    EXPECT_GT(rjoycal, ajoycal + ajoycal / 4);
    EXPECT_DOUBLE_EQ(rspeed, 64.0 * 0.004 / rjoycal);
}

TEST_F(JoystickTest, WithoutAJoystickALostTransmitterOrJoystickGivesTheKeyboard) {
    struct Case {
        int iiface, rcsticks, after;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {2, 2, 2}, {2, 0, 0}};
    for (const Case& c : cases) {
        iiface = c.iiface;
        rcsticks = c.rcsticks;
        aspeed = espeed = rspeed = 0.5;
        joystick_test();
        SCOPED_TRACE(testing::Message() << c.iiface << " " << c.rcsticks);
        EXPECT_EQ(iiface, c.after);
        EXPECT_EQ(nojoy, 1);
        EXPECT_EQ(aspeed, c.iiface != c.after ? 0.0 : 0.5);
    }
}

// The -d demonstration, step by step: a roll of 0.03 about the aircraft's
// x axis and a step along its track; once it has begun to lose height, also
// a pitch of -0.031 and 0.2 of extra sink; a key or the ground ends it.
class Demonstration : public test_pc::ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        vmode(0x12);
        init_back();
        iiface = 0;
    }
    // Runs the demonstration until a key comes `retraces` frames from now.
    void run(int retraces) {
        std::string script = "+" + std::to_string(pc_retrace_index(pc_ns) + retraces) + " x";
        ASSERT_EQ(script_load(script.data(), script.size(), nullptr, 0), 0);
        demonstration();
        key_clear();
    }
};

TEST_F(Demonstration, AStandingAircraftOnlyRollsByThreeHundredthsAStep) {
    set_identity(xform);
    speed = 0;
    position.x = -100, position.y = 80, position.z = 10;
    run(6);
    EXPECT_EQ(position.x, -100);
    EXPECT_EQ(position.y, 80);
    EXPECT_EQ(position.z, 10);   // it never sinks, so it never pitches
    // The roll angle: a whole number of steps of 0.03, about the x axis.
    double angle = atan2(xform[2][1], xform[1][1]);
    int steps = (int)lround(fabs(angle) / 0.03);
    EXPECT_GE(steps, 4);
    EXPECT_LE(steps, 7);
    EXPECT_NEAR(fabs(angle), 0.03 * steps, 1e-12);
    EXPECT_NEAR(xform[0][0], 1, 1e-12);
    EXPECT_NEAR(xform[1][1], cos(0.03 * steps), 1e-12);
    EXPECT_NEAR(xform[2][2], cos(0.03 * steps), 1e-12);
}

TEST_F(Demonstration, OnceItSinksItAlsoPitchesDownAndSinksAFifthMoreEachStep) {
    // Nose down: the first step loses height, every later one pitches too.
    set_identity(xform);
    appendx(xform, -0.5);
    speed = 1.0;
    position.x = 0, position.y = 0, position.z = 8;
    POINT start = position;
    double start_form[3][3];
    memcpy(start_form, xform, sizeof xform);
    run(6);
    POINT shown = position;
    double shown_form[3][3];
    memcpy(shown_form, xform, sizeof xform);
    // The formula from the same start, step by step, until it meets the
    // demonstration's state.
    position = start;
    memcpy(xform, start_form, sizeof xform);
    int steps = 0;
    for (; steps < 10; steps++) {
        if (position.x == shown.x && position.y == shown.y && position.z == shown.z &&
            memcmp(xform, shown_form, sizeof xform) == 0)
            break;
        double height = position.z;
        if (steps > 0) {
            appendy(xform, -0.031);
            position.z -= 0.2;
        }
        appendx(xform, 0.03);
        position.x += xform[0][1] * speed;
        position.y += xform[1][1] * speed;
        position.z += xform[2][1] * speed;
        if (steps == 0) {
            EXPECT_LT(position.z, height);
        }
    }
    EXPECT_GE(steps, 4);
    EXPECT_LE(steps, 7);
    EXPECT_LT(steps, 10) << "the demonstration's state is no number of steps of the formula";
}

}  // namespace

namespace {

// The transmitter's centre count after the set-up: one of 0 or less
// cannot be divided by, so the flight has no transmitter and says why.
class RadioCentre : public test_pc::ScratchDir {
protected:
    void TearDown() override {
        rcsticks = 0;
        radio_unusable = 0;
        radio_lost = 0;
        nominal = 0;
        swap = 0;
        ScratchDir::TearDown();
    }
    std::string report(void) {
        testing::internal::CaptureStdout();
        print_report(0, 0, "");
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(RadioCentre, ACentreOfZeroOrLessLeavesTheFlightWithoutTransmitter) {
    struct Case {
        const char* command;
        const char* radio_cfg;   // null: none
        const char* par;
        bool usable;
    } cases[] = {
        {"kex bipe -t 888 0 150", nullptr, "", true},
        {"kex bipe -t 888 0 0", nullptr, "", false},
        {"kex bipe -t 888 64 -20", nullptr, "", false},
        // The swap gives the aileron the rudder's centre, which a zero
        // rudder width in radio.cfg makes 0.
        {"kex bipe -t 888 0 150", "1 2 3 4\n1 -1 1 -1\n42 42 42 0\n",
         "1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n26 2c\n0\n0\n1\n", false},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.radio_cfg) write_file("radio.cfg", c.radio_cfg);
        write_file("bipe.par", c.par);
        swap = 0;
        char name[AIRCRAFT_NAME_SIZE], line[TEXT_SIZE];
        parse_command(c.command, name);
        ASSERT_EQ(rcsticks, 2);
        read_configuration("bipe.par", line);
        SCOPED_TRACE(c.command);
        EXPECT_EQ(rcsticks, c.usable ? 2 : 0);
        EXPECT_EQ(radio_unusable, c.usable ? 0 : 1);
        // A transmitter of an earlier flight is not kept either.
        iiface = 2;
        joystick_test();
        EXPECT_EQ(iiface, c.usable ? 2 : 0);
        std::string text = report();
        EXPECT_EQ(text.find("cannot be used") == std::string::npos, c.usable) << text;
        if (!c.usable) {
            EXPECT_NE(text.find("Radio interface not found"), std::string::npos);
        }
    }
}

TEST_F(RadioCentre, ALostSignalIsReportedOnceAfterItsFlight) {
    radio_lost = 1;
    std::string text = report();
    EXPECT_NE(text.find("\nRadio signal was lost"), std::string::npos) << text;
    EXPECT_EQ(report().find("lost"), std::string::npos);   // the next report, of a failed load
}

}  // namespace
