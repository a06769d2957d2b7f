// The PC speaker: the timer's channel 2 against the 8254's documented
// behaviour (mode 3 square wave, a count of 0 as 65,536, the gate, counts
// written while counting, latched reads), port 61h, accesses that cost no
// time, and the samples rendered from it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pc/clock.h"
#include "pc/host.h"
#include "pc/pc.h"
#include "pc/speaker.h"
#include "tests/support/test_pc.h"

namespace {

const double PIT_HZ = 1193182.0;

std::vector<int16_t> heard;
void listen(const int16_t* s, int n) { heard.insert(heard.end(), s, s + n); }

class Speaker : public ::testing::Test {
protected:
    void SetUp() override {
        test_pc::reset();
        pc_host = &test_pc::headless;
        pc_ns = 0;
        pc_due_ns = UINT64_MAX;
        speaker_reset();
        heard.clear();
        pc_events.sound = nullptr;
    }
    void TearDown() override {
        pc_events.sound = nullptr;
        speaker_reset();
        pc_due_ns = 0;
    }
    // Channel 2 in `mode`, low byte then high byte, count n, gate and data on.
    static void tone(int mode, unsigned n) {
        outportb(0x43, (unsigned char)(0x80 | 0x30 | mode << 1));
        outportb(0x42, n & 0xFF);
        outportb(0x42, (n >> 8) & 0xFF);
        outportb(0x61, 3);
    }
    // Emulated time of timer tick t (its first nanosecond at or after it).
    static uint64_t ns_of(double t) { return (uint64_t)std::ceil(t * 1e9 / PIT_HZ); }
    // The output's run lengths in ticks from tick `from`, by stepping a
    // quarter tick at a time.
    static std::vector<int> runs(double from, int count) {
        std::vector<int> lengths;
        int level = speaker_out2(ns_of(from + 0.25));
        double start = from;
        for (double t = from + 0.25; (int)lengths.size() < count; t += 0.25) {
            int l = speaker_out2(ns_of(t));
            if (l != level) {
                lengths.push_back((int)std::lround(t - start));
                start = t;
                level = l;
            }
        }
        return lengths;
    }
};

TEST_F(Speaker, Mode3IsASquareWaveOfTheCount) {
    // Even counts: both halves n / 2; odd ones: the high half one tick longer.
    struct { unsigned n; int high, low; } cases[] = {{1000, 500, 500}, {1193, 597, 596}, {2, 1, 1}, {3, 2, 1}};
    for (auto c : cases) {
        SetUp();
        tone(3, c.n);
        // The count starts at the next clock; the output starts high.
        EXPECT_EQ(speaker_out2(ns_of(1.5)), 1) << c.n;
        std::vector<int> r = runs(0, 5);   // first (high) run ends at 1 + high
        EXPECT_EQ(r[0], 1 + c.high) << c.n;
        for (int k = 1; k < 5; k++) EXPECT_EQ(r[k], k % 2 ? c.low : c.high) << c.n << " run " << k;
    }
}

TEST_F(Speaker, ACountOfZeroIsTheLongest) {
    tone(3, 0);
    std::vector<int> r = runs(0, 3);
    EXPECT_EQ(r[1], 32768);
    EXPECT_EQ(r[2], 32768);
    // The same through the low byte only, and 0 in mode 2: 65,536 ticks a period.
    SetUp();
    outportb(0x43, 0x80 | 0x10 | 2 << 1);
    outportb(0x42, 0);
    outportb(0x61, 1);
    r = runs(0, 3);
    EXPECT_EQ(r[1], 1);        // low for one tick ...
    EXPECT_EQ(r[2], 65535);    // ... once a period
}

TEST_F(Speaker, TheGateHoldsTheOutputHighAndRestartsTheCount) {
    tone(3, 100);
    outportb(0x61, 2);   // gate off, data on
    for (double t : {10.0, 60.0, 130.0, 5000.0}) EXPECT_EQ(speaker_out2(ns_of(t)), 1);
    // Gate on at tick 5000.3: the count reloads at the next clock, a full
    // high half from there.
    pc_ns = ns_of(5000.3);
    outportb(0x61, 3);
    std::vector<int> r = runs(5000.3, 3);
    EXPECT_NEAR(r[0], 50.7, 1);
    EXPECT_EQ(r[1], 50);
    EXPECT_EQ(r[2], 50);
    // Port 61h reads back its low bits and channel 2's output on bit 5.
    pc_ns = ns_of(5030);
    EXPECT_EQ(inportb(0x61) & 0x2F, 0x23);
    pc_ns = ns_of(5080);
    EXPECT_EQ(inportb(0x61) & 0x2F, 0x03);
}

TEST_F(Speaker, ACountWrittenWhileCountingWaitsForTheHalfToEnd) {
    tone(3, 1000);
    // In the middle of the first high half (ticks 1..501), a count of 200.
    pc_ns = ns_of(300);
    outportb(0x42, 200);
    outportb(0x42, 0);
    std::vector<int> r = runs(0, 5);
    EXPECT_EQ(r[0], 501);   // the old half runs out
    EXPECT_EQ(r[1], 100);   // then the new count's halves
    EXPECT_EQ(r[2], 100);
    EXPECT_EQ(r[3], 100);
}

TEST_F(Speaker, OneShotModes) {
    // Mode 0: low from the control word, high once the count has run out.
    outportb(0x43, 0x80 | 0x30 | 0 << 1);
    EXPECT_EQ(speaker_out2(0), 0);
    outportb(0x61, 1);
    outportb(0x42, 100);
    outportb(0x42, 0);
    EXPECT_EQ(speaker_out2(ns_of(50)), 0);
    EXPECT_EQ(speaker_out2(ns_of(102)), 1);
    EXPECT_EQ(speaker_out2(ns_of(100000)), 1);
    // Mode 1 waits for the gate's rising edge, then low for the count.
    SetUp();
    outportb(0x43, 0x80 | 0x30 | 1 << 1);
    outportb(0x42, 100);
    outportb(0x42, 0);
    EXPECT_EQ(speaker_out2(ns_of(500)), 1);
    pc_ns = ns_of(1000);
    outportb(0x61, 1);
    EXPECT_EQ(speaker_out2(ns_of(1050)), 0);
    EXPECT_EQ(speaker_out2(ns_of(1102)), 1);
}

TEST_F(Speaker, LatchedCountReadsLowThenHigh) {
    tone(2, 5000);
    pc_ns = ns_of(1001.5);   // 1000 ticks counted
    outportb(0x43, 0x80);    // latch channel 2
    pc_ns = ns_of(3000);     // the latch holds while the count runs on
    unsigned low = inportb(0x42), high = inportb(0x42);
    EXPECT_EQ(low | high << 8, 4000u);
    // Unlatched, a read gives the running count.
    unsigned live = inportb(0x42) | inportb(0x42) << 8;
    EXPECT_EQ(live, 2001u);   // 2999 ticks counted
}

TEST_F(Speaker, ItsPortsCostNoTime) {
    pc_ns = 12345;
    tone(3, 1193);
    inportb(0x61);
    inportb(0x42);
    outportb(0x43, 0x80);
    EXPECT_EQ(pc_ns, 12345u);
    outportb(0x80, 0);   // any other port costs its bus cycle
    EXPECT_EQ(pc_ns, 12345u + COST_PORT_NS);
}

TEST_F(Speaker, RendersTheToneInEmulatedTime) {
    pc_events.sound = listen;
    speaker_flush(1000000000);   // a silent second
    ASSERT_EQ(heard.size(), 44100u);
    for (int16_t s : heard) ASSERT_EQ(s, 0);
    heard.clear();
    pc_ns = 1000000000;
    tone(3, 1193);               // 1000.15 Hz
    speaker_flush(2000000000);
    ASSERT_EQ(heard.size(), 44100u);
    // Each period crosses zero upwards once.
    int ups = 0;
    for (size_t k = 1; k < heard.size(); k++) ups += heard[k - 1] < 0 && heard[k] >= 0;
    EXPECT_NEAR(ups, 1000, 2);
    // Rendering in pieces gives the same samples as in one go.
    std::vector<int16_t> whole = heard;
    SetUp();
    pc_events.sound = listen;
    speaker_flush(1000000000);
    pc_ns = 1000000000;
    tone(3, 1193);
    heard.clear();
    for (uint64_t t = 1000000000; t <= 2000000000; t += 777777) speaker_flush(t);
    speaker_flush(2000000000);
    EXPECT_EQ(heard, whole);
    // Data off: the cone comes to rest, the filter's tail dies away.
    heard.clear();
    pc_ns = 2000000000;
    outportb(0x61, 1);
    speaker_flush(3000000000);
    for (size_t k = 22050; k < heard.size(); k++) ASSERT_EQ(heard[k], 0) << k;
}

}  // namespace
