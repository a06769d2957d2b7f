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
        test_pc::speaker_bench();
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
    // Count 1000: high over ticks 1..501, low 501..1001. A new count waits
    // for the half it is written in to end; then its own halves follow,
    // the other half first (a high half, one tick longer for an odd count,
    // after a low one).
    struct { double at; unsigned n; std::vector<int> runs; } cases[] = {
        {300, 200, {501, 100, 100, 100, 100}},
        {700, 200, {501, 500, 100, 100, 100}},
        {300, 201, {501, 100, 101, 100, 101}},
        {700, 201, {501, 500, 101, 100, 101}},
    };
    for (auto& c : cases) {
        SetUp();
        tone(3, 1000);
        pc_ns = ns_of(c.at);
        outportb(0x42, c.n & 0xFF);
        outportb(0x42, c.n >> 8);
        EXPECT_EQ(runs(0, 5), c.runs) << c.n << " at " << c.at;
        // An access after the switch makes the new count the channel's own:
        // from there the wave runs on as it was foreseen.
        auto levels = [] {
            std::vector<int> l;
            for (double t = 1100; t < 3000; t += 0.25) l.push_back(speaker_out2(ns_of(t)));
            return l;
        };
        std::vector<int> foreseen = levels();
        pc_ns = ns_of(1100);
        outportb(0x61, 3);
        EXPECT_EQ(levels(), foreseen) << c.n << " at " << c.at << ", then port 61h";
    }
    // A gate trigger before the half ends starts the new count at once.
    SetUp();
    tone(3, 1000);
    pc_ns = ns_of(300);
    outportb(0x42, 200);
    outportb(0x42, 0);
    pc_ns = ns_of(350.5);
    outportb(0x61, 2);
    outportb(0x61, 3);
    EXPECT_EQ(runs(350.5, 3), (std::vector<int>{101, 100, 100}));
}

TEST_F(Speaker, RewritingTheCountEveryFrameLeavesTheWaveAsItWas) {
    // What the engine does: the same count written again once a frame, at
    // whatever phase the wave is in. For even and odd counts, the level
    // and the samples are those of the wave left alone.
    for (unsigned n : {13258u, 2267u, 4000u}) {
        std::vector<int16_t> alone, rewritten;
        std::vector<int> levels[2];
        for (int rewrite = 0; rewrite < 2; rewrite++) {
            SetUp();
            pc_events.sound = listen;
            tone(3, n);
            for (int frame = 1; frame <= 60; frame++) {
                uint64_t at = (uint64_t)frame * 16666667;
                for (uint64_t t = at - 16666667; t < at; t += 97003) levels[rewrite].push_back(speaker_out2(t));
                speaker_flush(at);
                pc_ns = at;
                if (rewrite) {
                    outportb(0x42, n & 0xFF);
                    outportb(0x42, n >> 8);
                }
            }
            speaker_flush(1000000000);
            (rewrite ? rewritten : alone) = heard;
        }
        EXPECT_EQ(levels[1], levels[0]) << n;
        EXPECT_EQ(rewritten, alone) << n;
    }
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

    // A count written during a one-shot (modes 1 and 5) is left for the next
    // trigger; the one under way keeps the count it began with.
    struct { int mode; double old_edge, new_edge; int level_from_edge; } cases[] = {
        {1, 1101, 2051, 1},   // low until the count runs out
        {5, 1101, 2051, 0},   // high, low for one tick when it runs out
    };
    for (auto c : cases) {
        SetUp();
        outportb(0x43, (unsigned char)(0x80 | 0x30 | c.mode << 1));
        outportb(0x42, 100);
        outportb(0x42, 0);
        pc_ns = ns_of(1000);
        outportb(0x61, 1);
        pc_ns = ns_of(1030);
        outportb(0x42, 50);
        outportb(0x42, 0);
        int before = !c.level_from_edge, at = c.level_from_edge;
        EXPECT_EQ(speaker_out2(ns_of(1060)), before) << c.mode;
        EXPECT_EQ(speaker_out2(ns_of(c.old_edge - 0.5)), before) << c.mode;
        EXPECT_EQ(speaker_out2(ns_of(c.old_edge + 0.5)), at) << c.mode;
        pc_ns = ns_of(2000);   // the next trigger takes the new count
        outportb(0x61, 0);
        outportb(0x61, 1);
        EXPECT_EQ(speaker_out2(ns_of(c.new_edge - 0.5)), before) << c.mode;
        EXPECT_EQ(speaker_out2(ns_of(c.new_edge + 0.5)), at) << c.mode;
    }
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

// Idle stretches (the speaker off, the output held by the gate or with no
// count) after a tone, rendered in one go and in pieces shorter than a
// sample that never start on a sample's edge: the same samples.
TEST_F(Speaker, IdleStretchesRenderInOneGoAsInPieces) {
    auto fly = [this](uint64_t step) {
        SetUp();
        pc_events.sound = listen;
        auto to = [step](uint64_t until) {
            if (step)
                for (uint64_t t = pc_ns; t < until; t += step) speaker_flush(t);
            speaker_flush(until);
            pc_ns = until;
        };
        tone(3, 1193);
        to(300000000);
        outportb(0x61, 1);   // data off: the filter's tail
        to(700000000);
        outportb(0x61, 3);
        to(900000000);
        outportb(0x61, 2);   // gate low: the output held high
        to(1300000000);
        outportb(0x43, 0x80 | 0x30);   // mode 0, no count yet: held low
        to(1700000000);
        return heard;
    };
    std::vector<int16_t> whole = fly(0);
    ASSERT_EQ(whole.size(), 74970u);
    EXPECT_NE(whole[13300], 0) << "the tail is still heard after data off";
    EXPECT_EQ(fly(10001), whole);
}

}  // namespace
