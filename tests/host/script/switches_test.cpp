// The switches: a button types at its press only, a channel or axis at each
// flip, nothing outside a flight; the dual rate's switch picks the set; a
// transmitter's channel 5 read back from sound samples.
#include <gtest/gtest.h>

#include <vector>

#include "host/radio/radio_pcm.h"
#include "host/script/switches.h"
#include "pc/keyboard.h"
#include "tests/support/test_pc.h"

namespace {

int button_down[4], axis_at[4];
int fake_joystick(int kind, int index) {
    if (index >= 4) return SWITCH_UNREAD;
    return kind == SWITCH_BUTTON ? button_down[index] : axis_at[index];
}

std::vector<int> typed(void) {
    std::vector<int> keys;
    for (int b; (b = key_pop_byte()) >= 0;) keys.push_back(b);
    return keys;
}

class Switches : public ::testing::Test {
protected:
    void SetUp() override {
        test_pc::reset();
        shape_file_clear();
        pc_status = PC_STATUS{};
        pc_status.in_flight = 1;
        for (int k = 0; k < 4; k++) button_down[k] = axis_at[k] = 0;
        switches_joystick = fake_joystick;
        std::string why;
        ASSERT_EQ(shape_setting("switch-pause", "button 2", &why), 1);
        ASSERT_EQ(shape_setting("switch-chase", "axis 1", &why), 1);
        ASSERT_EQ(shape_setting("switch-dual-rate", "axis 3", &why), 1);
        switches_start();
        pc_events = PC_EVENTS{};
        pc_events_install();
    }
    void TearDown() override {
        switches_joystick = nullptr;
        shape_file_clear();
        shape_set_switch = -1;
        test_pc::reset();
    }
};

TEST_F(Switches, APressOrAFlipTypesOnceAndOnlyInFlight) {
    switches_poll(0);
    EXPECT_TRUE(typed().empty());   // the first look only learns where they are
    button_down[2] = 1;
    switches_poll(1);
    switches_poll(2);   // held: once
    EXPECT_EQ(typed(), std::vector<int>{'p'});
    button_down[2] = 0;
    switches_poll(3);   // a button's release types nothing
    EXPECT_TRUE(typed().empty());
    axis_at[1] = 30000;
    switches_poll(4);
    axis_at[1] = 6000;  // between: stays on
    switches_poll(5);
    axis_at[1] = -30000;
    switches_poll(6);   // each flip of an axis types
    EXPECT_EQ(typed(), (std::vector<int>{'c', 'c'}));
    // Outside a flight a flip is taken in silence.
    pc_status.in_flight = 0;
    button_down[2] = 1;
    axis_at[1] = 30000;
    switches_poll(7);
    pc_status.in_flight = 1;
    switches_poll(8);
    EXPECT_TRUE(typed().empty());
}

TEST_F(Switches, TheDualRateSwitchPicksTheSet) {
    shape_set_chosen = 0;
    switches_poll(0);
    EXPECT_EQ(shape_set_now(), 0);
    axis_at[3] = 32767;
    switches_poll(1);
    EXPECT_EQ(shape_set_now(), 1);
    shape_set_chosen = 1;   // d does not override the switch's position
    axis_at[3] = -32768;
    switches_poll(2);
    EXPECT_EQ(shape_set_now(), 0);
    EXPECT_TRUE(typed().empty());
}

// A PPM train as a sound card records it: periods and the gap high,
// separators low, at 44.1 kHz; channel 5 read from it as a stick.
TEST(SwitchChannel, ReadFromSoundSamples) {
    const double pulse_ms[8] = {1.5, 1.2, 1.5, 1.5, 2.0, 1.0, 1.75, 1.5};
    const int rate = 44100;
    std::vector<float> samples;
    auto level_for = [&](double ms, float level) {
        static double t = 0, written = 0;   // time and samples so far, ms
        t += ms;
        while (written < t) {
            samples.push_back(level);
            written += 1000.0 / rate;
        }
    };
    for (int frame = 0; frame < 4; frame++) {
        double used = 0;
        for (double p : pulse_ms) {
            level_for(0.3, -0.5f);
            level_for(p - 0.3, 0.5f);
            used += p;
        }
        level_for(0.3, -0.5f);
        level_for(22.5 - used - 0.3, 0.5f);
    }
    radio_pcm_reset(rate, 0);
    radio_pcm_push(samples.data(), samples.size());
    uint64_t at = 3 * 22500000ull + 21000000ull;   // late in the fourth frame
    for (int c = 1; c <= 8; c++) {
        SCOPED_TRACE(c);
        double expected = (pulse_ms[c - 1] - 1.5) / 0.5 * 32767;
        EXPECT_NEAR(radio_pcm_channel(c, at), expected > 32767 ? 32767 : expected, 1500);   // a sample: 1488
    }
    EXPECT_EQ(radio_pcm_channel(5, 10000000), SWITCH_UNREAD);   // no whole frame yet
    EXPECT_EQ(radio_pcm_channel(9, at), SWITCH_UNREAD);
}

}  // namespace
