// The engine's tone on the speaker: channel 2 sounds the count of the
// frame's pitch, and port 61h's other bits stay as they were.
#include "program/engine_sound.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pc/clock.h"
#include "pc/pc.h"
#include "pc/speaker.h"
#include "state/kex.h"
#include "tests/support/test_pc.h"

namespace {

class EngineSound : public ::testing::Test {
protected:
    void SetUp() override {
        engine_quiet();   // a tone left by another test
        test_pc::speaker_bench();
        power = 0.0015;
        thrust = speed = 0;
    }
    void TearDown() override {
        engine_quiet();
        speaker_reset();
        pc_due_ns = 0;
    }
    // Ticks from one rising edge of channel 2's output to the next, found
    // a tick at a time from emulated time ns.
    static int period(uint64_t ns) {
        auto at = [&](int tick) { return speaker_out2(ns + (uint64_t)std::ceil(tick * 1e9 / 1193182.0)); };
        int t = 0;
        while (at(t)) t++;
        while (!at(t)) t++;
        int rise = t;
        while (at(t)) t++;
        while (!at(t)) t++;
        return t - rise;
    }
};

TEST_F(EngineSound, PortSixtyOneKeepsItsOtherBits) {
    // Bits 2 and 3 (parity and channel checks) are set by someone else.
    for (unsigned other : {0x00u, 0x04u, 0x0Cu}) {
        outportb(0x61, (unsigned char)other);
        engine_sound();
        EXPECT_EQ(inportb(0x61) & 0x0F, other | 3) << other;
        engine_sound();   // the next frame leaves the port alone
        EXPECT_EQ(inportb(0x61) & 0x0F, other | 3) << other;
        engine_quiet();
        EXPECT_EQ(inportb(0x61) & 0x0F, other) << other;
    }
}

TEST_F(EngineSound, TheToneIsTheCountOfTheFramesPitch) {
    // Idle, then full throttle at speed, a frame later: the wave goes on
    // with the new count.
    struct { double steps, speed; } frames[] = {{0, 0}, {8, 0.7746}};
    for (auto f : frames) {
        thrust = f.steps * power;
        speed = f.speed;
        engine_sound();
        int count = (int)std::lround(1193182.0 / engine_hz(f.steps, f.speed));
        EXPECT_EQ(period(pc_ns + 20000000), count) << f.steps;
        pc_ns += 16666667;
    }
}

}  // namespace
