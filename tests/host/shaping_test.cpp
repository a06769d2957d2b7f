// Stick shaping: raw readings through calibration, dead band, expo and
// rate to the count the game port's one-shot gives and the simulated
// transmitter's pulse; nothing set passes every value as before; the
// presets map the axes they name; the settings file's sections resolve
// device over the lines before them and aircraft over device, and a
// section saved reads back the same.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/radio/radio.h"
#include "host/settings.h"
#include "host/shaping.h"
#include "pc/pc.h"
#include "tests/support/test_pc.h"

namespace {

// The game port's axis 0 as the program counts it: the loop passes while
// the one-shot runs.
long port_count(void) {
    outportb(0x201, 0xFF);
    long n = 0;
    while ((inportb(0x201) & 1) && n < 100000) n++;
    return n;
}

int raw_axes[4];
int shaped_host(int axes[4]) {
    static const int map[4] = {0, 1, 2, 3}, reversed[4] = {0, 0, 0, 0};
    shape_game_axes(raw_axes, 4, map, reversed, axes);
    return 1;
}

class Shaping : public ::testing::Test {
protected:
    void SetUp() override {
        test_pc::reset();
        shape_file_clear();
        shape_device.clear();
        shape_device_guid.clear();
        pc_status = PC_STATUS{};
        shape_set_chosen = 0;
        shape_set_switch = -1;
        shape_follow();
    }
    void TearDown() override {
        shape_file_clear();
        shape_follow();
    }
    // The settings lines given, as the parser hands them over.
    void settings(const std::vector<std::pair<std::string, std::string>>& lines) {
        for (const auto& [name, value] : lines) {
            std::string why;
            if (name[0] == '[') {
                ASSERT_EQ(shape_section(name, &why), 0) << why;
            } else {
                ASSERT_EQ(shape_setting(name, value, &why), 1) << name;
                ASSERT_EQ(why, "") << name;
            }
        }
        shape_follow();
    }
};

TEST_F(Shaping, RawReadingsReachThePortThroughTheCurve) {
    // A stick whose travel is -30000..+28000 around a rest of 1000, with a
    // 10% dead band, expo 0.5 and rate 0.8 in set 1 and none of them in set 2.
    settings({{"aileron-ends", "-30000,1000,28000"},
              {"aileron-dead-band", "0.1"},
              {"aileron-expo", "0.5,0"},
              {"aileron-rate", "0.8,1"}});
    const double e = 0.5, r = 0.8, d = 0.1;
    // The expo's mid point: half way out of the dead band's edge.
    double half_raw = 1000 + (d + (1 - d) * 0.5) * 27000;
    struct CASE {
        const char* what;
        int raw, set;
        double unit;   // the shaped value, -1..1
    } cases[] = {
        {"rest", 1000, 0, 0},
        {"inside the dead band", 1000 + (int)(0.09 * 27000), 0, 0},
        {"inside the dead band, below", 1000 - (int)(0.09 * 31000), 0, 0},
        {"high end", 28000, 0, r},
        {"beyond the high end", 32767, 0, r},
        {"low end", -30000, 0, -r},
        {"beyond the low end", -32768, 0, -r},
        {"expo's mid point", (int)std::lround(half_raw), 0, r * ((1 - e) * 0.5 + e * 0.125)},
        {"set 2: the calibration and dead band alone", (int)std::lround(half_raw), 1, 0.5},
        {"set 2: the high end", 28000, 1, 1},
        {"set 2: the low end", -30000, 1, -1},
    };
    PC_HOST shaped = test_pc::host;
    shaped.joystick = shaped_host;
    pc_host = &shaped;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        shape_set_chosen = c.set;
        EXPECT_NEAR(shape_unit(shape_now.axis[0], c.set, c.raw, 0), c.unit, 2e-4);
        // The port counts the shaped value exactly as it counts a plain
        // stick held there.
        raw_axes[0] = c.raw;
        int axes[4];
        shaped_host(axes);
        EXPECT_NEAR(axes[0], c.unit < 0 ? c.unit * 32768 : c.unit * 32767, 8);
        long shaped_count = port_count();
        EXPECT_GT(shaped_count, 0);
        EXPECT_LT(shaped_count, 100000);
        pc_host = &test_pc::host;
        test_pc::joystick_present = 1;
        test_pc::joystick_axes[0] = axes[0];
        EXPECT_EQ(port_count(), shaped_count);
        pc_host = &shaped;
        // The simulated transmitter's pulse for it: 1..2 ms by the same value.
        double ms = (double)radio_sim_pulse_ns(radio_sim_defaults(), axes[0]) / 1e6;
        EXPECT_NEAR(ms, 1.5 + 0.5 * c.unit, 1e-3);
    }
    // The ends and the rest are exact, not near.
    shape_set_chosen = 1;
    raw_axes[0] = 28000;
    int axes[4];
    shaped_host(axes);
    EXPECT_EQ(axes[0], 32767);
    raw_axes[0] = -30000;
    shaped_host(axes);
    EXPECT_EQ(axes[0], -32768);
    raw_axes[0] = 1000;
    shaped_host(axes);
    EXPECT_EQ(axes[0], 0);
}

TEST_F(Shaping, ReversalMirrorsTheCurve) {
    settings({{"elevator-expo", "0.7"}, {"elevator-rate", "0.9"}});
    for (int raw : {-32768, -20000, -1, 0, 1, 5000, 16384, 32767}) {
        SCOPED_TRACE(raw);
        EXPECT_NEAR(shape_unit(shape_now.axis[1], 0, raw, 1), -shape_unit(shape_now.axis[1], 0, raw, 0), 1e-12);
    }
    EXPECT_EQ(shape_value(shape_now.axis[1], 0, 32767, 1), -(int)std::lround(0.9 * 32768));
    EXPECT_EQ(shape_value(shape_now.axis[1], 0, -32768, 1), (int)std::lround(0.9 * 32767));
}

TEST_F(Shaping, NothingSetPassesEveryValueAsBefore) {
    const int map[4] = {3, 0, 1, 2}, reversed[4] = {0, 1, 0, 1};
    for (int raw = -32768; raw <= 32767; raw += 97) {
        int in[4] = {raw, -raw - 1, raw / 2, 7}, out[4];
        shape_game_axes(in, 4, map, reversed, out);
        for (int g = 0; g < 4; g++) {
            int value = in[map[g]];
            ASSERT_EQ(out[g], reversed[g] ? -1 - value : value) << raw;
        }
    }
    // An axis the stick lacks rests at the centre.
    int in[2] = {100, 200}, out[4];
    shape_game_axes(in, 2, map, reversed, out);
    EXPECT_EQ(out[0], 0);
}

TEST_F(Shaping, PresetsMapTheAxesTheyName) {
    // Game-port axes: aileron, elevator, rudder, throttle.
    struct CASE {
        const char* preset;
        int mode;
        int map[4];
    } cases[] = {
        // Pad axes 0..3: left X, left Y, right X, right Y.
        {"mode 1: left elevator and rudder, right throttle and aileron", 1, {2, 1, 0, 3}},
        {"mode 2: left throttle and rudder, right elevator and aileron", 2, {2, 3, 0, 1}},
        {"mode 3: left elevator and aileron, right throttle and rudder", 3, {0, 1, 2, 3}},
        {"mode 4: left throttle and aileron, right elevator and rudder", 4, {0, 3, 2, 1}},
        {"AETR", 0, {0, 1, 3, 2}},
        {"TAER", 0, {1, 2, 3, 0}},
        {"AERT", 0, {0, 1, 2, 3}},
        {"RETA", 0, {3, 1, 0, 2}},
        {"taer", 0, {1, 2, 3, 0}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.preset);
        int map[4] = {-1, -1, -1, -1};
        ASSERT_EQ(c.mode ? shape_mode_preset(c.mode, map) : shape_order_preset(c.preset, map), 0);
        for (int g = 0; g < 4; g++) EXPECT_EQ(map[g], c.map[g]) << g;
    }
    int map[4];
    for (const char* bad : {"AETX", "AET", "AAER", "AETRR", ""}) EXPECT_EQ(shape_order_preset(bad, map), -1) << bad;
    EXPECT_EQ(shape_mode_preset(0, map), -1);
    EXPECT_EQ(shape_mode_preset(5, map), -1);
}

TEST_F(Shaping, AnAircraftsSectionOverridesTheDevicesAndTheDeviceTheTop) {
    settings({{"aileron-expo", "0.1"},
              {"rudder-rate", "0.5"},
              {"switch-restart", "button 3"},
              {"[joystick \"Pad\"]", ""},
              {"aileron-expo", "0.2"},
              {"elevator-expo", "0.4"},
              {"[joystick \"Other\" 030000005e0400008e02000014010000]", ""},
              {"aileron-expo", "0.9"},
              {"[aircraft CADET]", ""},
              {"aileron-expo", "0.3"},
              {"switch-restart", "channel 5"}});
    struct CASE {
        const char *device, *guid, *aircraft;
        double aileron, elevator, rudder_rate;
        int restart_kind;
    } cases[] = {
        {"", "", "", 0.1, 0, 0.5, SWITCH_BUTTON},
        {"Pad", "", "", 0.2, 0.4, 0.5, SWITCH_BUTTON},
        {"Pad", "", "cadet", 0.3, 0.4, 0.5, SWITCH_CHANNEL},
        {"Pad", "", "glider", 0.2, 0.4, 0.5, SWITCH_BUTTON},
        // A section with a GUID matches by it, whatever the name.
        {"Renamed", "030000005E0400008E02000014010000", "", 0.9, 0, 0.5, SWITCH_BUTTON},
        {"Other", "03000000000000000000000000000000", "", 0.1, 0, 0.5, SWITCH_BUTTON},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.device) + "/" + c.guid + "/" + c.aircraft);
        shape_device = c.device;
        shape_device_guid = c.guid;
        snprintf(pc_status.aircraft, sizeof pc_status.aircraft, "%s", c.aircraft);
        shape_follow();
        EXPECT_DOUBLE_EQ(shape_now.axis[0].expo[0], c.aileron);
        EXPECT_DOUBLE_EQ(shape_now.axis[1].expo[0], c.elevator);
        EXPECT_DOUBLE_EQ(shape_now.axis[2].rate[1], c.rudder_rate);
        EXPECT_EQ(shape_now.sw[SWITCH_RESTART].kind, c.restart_kind);
    }
}

TEST_F(Shaping, BadValuesAndHeadersAreRefused) {
    std::string why;
    for (const char* header : {"[joystick Pad]", "[joystick \"Pad\" 12]", "[aircraft]", "[aircraft a b]", "[plane x]",
                               "[joystick \"Pad\""})
        EXPECT_EQ(shape_section(header, &why), -1) << header;
    // The lines under a section that was refused are refused with it.
    EXPECT_EQ(shape_setting("aileron-expo", "0.2", &why), 1);
    EXPECT_NE(why, "");
    // A header without its ] opens a bad section too, as the save reads it
    // (which puts its new lines before it): the lines under it are skipped.
    shape_file_clear();
    EXPECT_EQ(shape_section("[scale = 2", &why), -1);
    EXPECT_TRUE(shape_in_section());
    EXPECT_EQ(shape_setting("aileron-expo", "0.2", &why), 1);
    shape_file_clear();
    const std::pair<const char*, const char*> bad[] = {
        {"aileron-expo", "1.5"},       {"aileron-expo", "-0.1"},    {"aileron-expo", "0.1,0.2,0.3"},
        {"aileron-expo", "nan"},       {"aileron-expo", "0x1"},     {"elevator-rate", ""},
        {"rudder-dead-band", "0.6"},   {"throttle-ends", "1,0,2"},  {"throttle-ends", "-40000,0,1"},
        {"switch-pause", "button 32"}, {"switch-zoom", "channel 4"}, {"switch-end", "button 1.5"},
        {"switch-strip", "key h"},
    };
    for (const auto& [name, value] : bad) {
        EXPECT_EQ(shape_setting(name, value, &why), 1) << name << " = " << value;
        EXPECT_NE(why, "") << name << " = " << value;
    }
    EXPECT_EQ(shape_setting("aileron-colour", "red", &why), 0);
    EXPECT_EQ(shape_setting("switch-fly", "button 1", &why), 0);
    EXPECT_EQ(shape_setting("scale", "2", &why), 0);
    EXPECT_FALSE(shape_file_any());
}

}  // namespace
