#include "frontend/radio.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pc/clock.h"
#include "pc/lpt.h"
#include "pc/pc.h"
#include "tests/support/test_pc.h"

namespace {

// A port's line as the detection reads it, in its three phases: the two
// changes that find_signal looks for (reads 0..3), the polarity count
// (reads paced by the tick clock, one every 6 us), and from the first read
// that comes at another pace (the width search) a pulse train read by read.
struct PROBE {
    std::vector<int> opening = {1, 0, 0, 1};
    int invert_mode = 1;   // 1 high, 0 low, 2 alternating from high, 3 from low
    test_pc::LINE widths;  // the width search's line, as active levels
    int flip = 0;          // 1: the width search's active level is low
    long index = 0;
    uint64_t last_ns = 0;
    bool searching = false;
    long invert_reads = 0, invert_high = 0;
    uint64_t invert_first_ns = 0, search_ns = 0;   // the polarity count's first read, the search's

    int level(uint64_t ns) {
        long k = index++;
        uint64_t spacing = ns - last_ns;
        last_ns = ns;
        if (k < (long)opening.size()) return opening[k];
        if (opening.size() < 4) return opening.empty() ? 1 : opening.back();
        if (!searching && k >= 6 && spacing != 6000) searching = true, search_ns = ns;
        if (searching) return widths.level() ^ flip;
        if (k == 4) invert_first_ns = ns;
        int high = invert_mode == 1 ? 1 : invert_mode == 0 ? 0 : ((k - 4) % 2 == 0) == (invert_mode == 2);
        invert_reads++;
        invert_high += high;
        return high;
    }
};

PROBE probes[LPT_COUNT];
int probe0(uint64_t ns) { return probes[0].level(ns); }
int probe1(uint64_t ns) { return probes[1].level(ns); }
int (*const probe_lines[LPT_COUNT])(uint64_t) = {probe0, probe1, nullptr};

std::vector<std::pair<unsigned, unsigned char>> writes;
void watch(unsigned port, unsigned char value) { writes.push_back({port, value}); }

class FindRadio : public test_pc::ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        for (PROBE& p : probes) p = PROBE{};
        writes.clear();
        pc_port_write_watch = watch;
        intro1::invert = 0;
        intro1::delay_val = -1;
    }
    void TearDown() override {
        pc_port_write_watch = nullptr;
        lpt_detach_all();
        ScratchDir::TearDown();
    }
    void attach(int n, unsigned base) {
        LPT_SOURCE source{};
        source.ack_line = probe_lines[n];
        lpt_attach(n, base, source);
    }
    // findradio with its printed lines.
    int find(std::string* printed) {
        testing::internal::CaptureStdout();
        int found = findradio();
        *printed = testing::internal::GetCapturedStdout();
        return found;
    }
    // A transmitter at rest: a gap, then channels 1..4 of 300, 500, 700, 900
    // counts, twice over, after a period that may have begun before.
    static void at_rest(test_pc::LINE* l, int first) {
        l->periods({first, 3000, 300, 500, 700, 900, 3000, 300, 500, 700, 900, 3000, 300, 500, 700,
                    900, 3000, 300, 500, 700, 900, 3000});
    }
};

// The transmitter on the one port listed, LPT1 or LPT2: found there, with
// its registers; an absent LPT1 is named but never written to.
TEST_F(FindRadio, ASignalIsFoundOnTheListedPortAndOnlyItsControlIsWritten) {
    struct Case {
        int lpt;
        unsigned base;
        int first;   // the period under way as the search begins
        const char* printed;
    } cases[] = {
        {0, 0x378, 700, "Looking for radio on LPT1\n"},
        {1, 0x278, 900, "Looking for radio on LPT1\nLooking for radio on LPT2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        SetUp();
        attach(c.lpt, c.base);
        at_rest(&probes[c.lpt].widths, c.first);
        std::string printed;
        EXPECT_EQ(find(&printed), 1);
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(intro1::port, (int)c.base);
        EXPECT_EQ(intro1::status, (int)c.base + 1);
        EXPECT_EQ(intro1::control, (int)c.base + 2);
        EXPECT_EQ(intro1::invert, 0);
        EXPECT_EQ(intro1::delay_val, 300);   // channel 1 after the gap
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0], std::make_pair(c.base + 2, (unsigned char)4));
        TearDown();
    }
}

TEST_F(FindRadio, ALineThatChangesOnceIsNoRadioAndEveryPortIsTried) {
    attach(0, 0x378);
    probes[0].opening = {1, 0};   // then low for ever
    test_pc::align_to_tick();
    uint64_t start = pc_ns;
    std::string printed;
    EXPECT_EQ(find(&printed), 0);
    EXPECT_EQ(printed,
              "Looking for radio on LPT1\nLooking for radio on LPT2\nLooking for radio on LPT3\n");
    // The first find_signal returned at the change; the second waited its 20
    // ticks and ended in the first reads of the 20th.
    EXPECT_EQ(test_pc::tick_of(pc_ns) - test_pc::tick_of(start), 20u);
    EXPECT_LT(pc_ns - test_pc::tick_start_ns(test_pc::tick_of(pc_ns)), 100000u);
}

TEST_F(FindRadio, AStillLineCostsOneSignalWaitOfTwentyTicks) {
    for (int level : {0, 1}) {
        SetUp();
        attach(0, 0x378);
        probes[0].opening = {level};   // that level for ever
        test_pc::align_to_tick();
        uint64_t start = pc_ns;
        std::string printed;
        SCOPED_TRACE(level);
        EXPECT_EQ(find(&printed), 0);
        EXPECT_EQ(test_pc::tick_of(pc_ns) - test_pc::tick_of(start), 20u);
        EXPECT_LT(pc_ns - test_pc::tick_start_ns(test_pc::tick_of(pc_ns)), 100000u);
    }
}

TEST_F(FindRadio, ThePolarityCountLastsUntilTheFifthTickAfterItsStart) {
    // Begun a few microseconds into a tick (the two changes come at once),
    // the count reads until the clock shows its start + 5.
    attach(0, 0x378);
    at_rest(&probes[0].widths, 700);
    test_pc::align_to_tick();
    std::string printed;
    EXPECT_EQ(find(&printed), 1);
    const PROBE& p = probes[0];
    uint64_t first_tick = test_pc::tick_of(p.invert_first_ns);
    EXPECT_LT(p.invert_first_ns - test_pc::tick_start_ns(first_tick), 100000u);
    EXPECT_EQ(test_pc::tick_of(p.search_ns) - first_tick, 5u);
    EXPECT_LT(p.search_ns - test_pc::tick_start_ns(test_pc::tick_of(p.search_ns)), 100000u);
}

TEST_F(FindRadio, PolarityIsTheLevelReadMoreOftenAndATieKeepsItUninverted) {
    // Alternate readings, one per pass of the count: from high, high has the
    // majority or ties; from low, a tie or a majority of low by a single
    // reading. Different start phases give both parities of the count.
    bool seen_tie[2] = {false, false}, seen_odd[2] = {false, false};
    for (int phase = 0; phase < 16; phase++) {
        for (int from_low = 0; from_low < 2; from_low++) {
            SetUp();
            delay(1 + (unsigned)phase);
            attach(0, 0x378);
            probes[0].invert_mode = from_low ? 3 : 2;
            intro1::invert = 64;   // left by an earlier detection: measured afresh
            std::string printed;
            find(&printed);   // no width can be measured on this line: no radio
            const PROBE& p = probes[0];
            long low = p.invert_reads - p.invert_high;
            ASSERT_GT(p.invert_reads, 30000);   // 4 to 5 ticks of 6 us passes
            bool tie = low == p.invert_high;
            (tie ? seen_tie : seen_odd)[from_low] = true;
            SCOPED_TRACE(testing::Message() << "phase " << phase << " from low " << from_low);
            EXPECT_EQ(intro1::invert, low > p.invert_high ? 64 : 0);
            EXPECT_EQ(intro1::invert, from_low && !tie ? 64 : 0);
        }
    }
    EXPECT_TRUE(seen_tie[0] && seen_tie[1] && seen_odd[0] && seen_odd[1]);
}

TEST_F(FindRadio, ALineMostlyLowIsInvertedAndItsLowPeriodsMeasured) {
    attach(0, 0x378);
    probes[0].invert_mode = 0;
    probes[0].flip = 1;
    at_rest(&probes[0].widths, 100);
    std::string printed;
    EXPECT_EQ(find(&printed), 1);
    EXPECT_EQ(intro1::invert, 64);
    EXPECT_EQ(intro1::delay_val, 300);
    // The next detection, of a line mostly high, starts from 0 again.
    SetUp();
    attach(0, 0x378);
    at_rest(&probes[0].widths, 100);
    EXPECT_EQ(find(&printed), 1);
    EXPECT_EQ(intro1::invert, 0);
}

TEST_F(FindRadio, TheWidthSearchTakesTheAileronChannelOfRadioCfg) {
    struct Case {
        const char* radio_cfg;   // null: no file
        int delay_val;
    } cases[] = {
        {nullptr, 300},                                 // channel 1 without the file
        {"1 2 3 4\n1 -1 1 -1\n42 42 42 42\n", 300},
        {"2 1 3 4\n1 -1 1 -1\n42 42 42 42\n", 500},
        {"4 1 2 3\n", 900},
        {"7 2 3 4\n", 300},                             // outside 1..4: channel 1
        {"-1\n", 300},
        {"x\n", 300},                                   // no number: channel 1
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.radio_cfg) write_file("radio.cfg", c.radio_cfg);
        attach(0, 0x378);
        at_rest(&probes[0].widths, 800);
        std::string printed;
        SCOPED_TRACE(c.radio_cfg ? c.radio_cfg : "(none)");
        EXPECT_EQ(find(&printed), 1);
        EXPECT_EQ(intro1::delay_val, c.delay_val);
    }
}

TEST_F(FindRadio, AGapInTheFirstMeasuredPeriodYieldsThePeriodTwoOnForChannelTwo) {
    write_file("radio.cfg", "2 1 3 4\n");
    attach(0, 0x378);
    // Discarded 900, then vals[0] = gap, vals[1] = 300, vals[2] = 500, and
    // no other gap among the twenty.
    probes[0].widths.periods({900, 3000, 300, 500, 700, 900, 300, 500, 700, 900, 300, 500, 700,
                              900, 300, 500, 700, 900, 300, 500, 700});
    std::string printed;
    EXPECT_EQ(find(&printed), 1);
    EXPECT_EQ(intro1::delay_val, 500);
}

TEST_F(FindRadio, NoQualifyingPeriodOrAWaitThatRunsOutIsNoRadioOnThatPort) {
    struct Case {
        const char* what;
        std::vector<int> periods;
        int stop_level;
    } cases[] = {
        {"no gap among the twenty", {500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500,
                                     500, 500, 500, 500, 500, 500, 500, 500, 500, 500}, 0},
        // A gap only where the search never looks: vals[19] with channel 1.
        {"gap last", {500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500,
                      500, 500, 500, 500, 500, 5000, 100}, 0},
        {"signal stops low", {3000, 300}, 0},
        {"signal stops high", {3000, 300}, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        attach(0, 0x378);
        attach(1, 0x278);
        for (int p : c.periods) probes[0].widths.add(0, 1), probes[0].widths.add(1, p + 1);
        probes[0].widths.add(c.stop_level, 1);
        at_rest(&probes[1].widths, 300);
        uint64_t start = pc_ns;
        std::string printed;
        SCOPED_TRACE(c.what);
        EXPECT_EQ(find(&printed), 1);
        EXPECT_EQ(intro1::port, 0x278);   // the next port was tried, and had one
        EXPECT_EQ(intro1::delay_val, 300);
        EXPECT_LT((pc_ns - start) / 1e9, 1.0);
    }
}

}  // namespace
