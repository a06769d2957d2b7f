// The PC's clock and the devices that tell time: BIOS ticks, the retrace on
// input status 1 and its skip-ahead, delay and host pacing, the closing
// deadline, the game port's one-shots and the (empty) parallel ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/host_headless.h"
#include "host/script/script.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/pc.h"
#include "pc/speaker.h"
#include "pc/vga.h"
#include "tests/support/test_pc.h"

namespace {

using namespace test_pc;

class Clock : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        pc_host = &test_pc::headless;
        wall_follows_pc = false;
        pc_ns = 0;
        pc_due_ns = 0;
        inportb(0x80);   // no device: ends any run of status reads
    }
    void TearDown() override {
        pc_host = &host_headless;
        pc_closing = 0;
        pc_no_vsync = 0;
        script_clear();
        key_clear();
    }
    // Sets the time so that the next service call, which costs `cost`, ends at ns.
    static void before(uint64_t ns, uint64_t cost) {
        pc_ns = ns - cost;
        pc_due_ns = 0;
    }
    static int status_at(uint64_t ns) {
        before(ns, COST_PORT_NS);
        inportb(0x80);   // keep the read below a single, real one
        pc_ns = ns - COST_PORT_NS;
        return inportb(0x3DA);
    }
};

// The first nanosecond of BIOS tick k: ticks come every 65536 / 1193182 s.
uint64_t tick_start(uint64_t k) {
    unsigned __int128 n = (unsigned __int128)k * 65536 * 1000000000;
    return (uint64_t)((n + 1193182 - 1) / 1193182);
}

TEST_F(Clock, TicksChangeExactlyAtTheirBoundaries) {
    // A day has 1573042 ticks; its ns * 1193182 overflows 64 bits.
    for (uint64_t k : {1ull, 2ull, 18ull, 55ull, 1000ull, 1573042ull, 40000000ull}) {
        before(tick_start(k) - 1, COST_BIOS_NS);
        EXPECT_EQ(dos_clock(), (long)k - 1) << k;
        before(tick_start(k), COST_BIOS_NS);
        EXPECT_EQ(dos_clock(), (long)k) << k;
    }
}

TEST_F(Clock, TicksRunAtEighteenPointTwoASecond) {
    before(10000000000ull, COST_BIOS_NS);
    EXPECT_EQ(dos_clock(), 182);
    // A wait of 54.6 ticks lasts three seconds.
    EXPECT_NEAR(tick_start(55) / 1e9, 3.0, 0.03);
}

TEST_F(Clock, NoVsyncTicksFollowTheWallClockAndRetraceIsAlwaysOn) {
    pc_no_vsync = 1;
    wall = tick_start(1000);
    EXPECT_EQ(dos_clock(), 1000);
    for (uint64_t ns : {0ull, 5000000ull, 16666666ull}) {
        pc_ns = ns;
        EXPECT_EQ(inportb(0x3DA) & 0x08, 0x08);
    }
}

TEST_F(Clock, RetraceBitIsSetForItsFirstMicroseconds) {
    EXPECT_EQ(pc_retrace_start(60), 1000000000u);
    EXPECT_EQ(pc_retrace_start(1), 16666666u);
    for (uint64_t k : {1ull, 2ull, 59ull, 60ull, 61ull, 3600ull * 60 * 24 * 365}) {
        uint64_t start = pc_retrace_start(k);
        EXPECT_EQ(pc_retrace_index(start), k);
        EXPECT_EQ(pc_retrace_index(start - 1), k - 1);
        EXPECT_EQ(status_at(start - 1), 0x00) << k;
        EXPECT_EQ(status_at(start), 0x09) << k;
        EXPECT_EQ(status_at(start + RETRACE_NS - 1), 0x09) << k;
        EXPECT_EQ(status_at(start + RETRACE_NS), 0x00) << k;
    }
}

// The 64-bit conversions agree with the exact 128-bit formulas everywhere,
// around every retrace start and at random times up to centuries.
TEST_F(Clock, RetraceConversionsMatchTheExactFormula) {
    auto index128 = [](uint64_t ns) {
        return (uint64_t)(((unsigned __int128)ns * 60 + 59) / 1000000000);
    };
    auto start128 = [](uint64_t k) { return (uint64_t)((unsigned __int128)k * 1000000000 / 60); };
    auto in_retrace = [&](uint64_t ns) { return ns - start128(index128(ns)) < RETRACE_NS; };
    std::vector<uint64_t> times;
    for (uint64_t k = 0; k < 200; k++)
        for (int64_t d : {-2001, -1, 0, 1, 1999, 2000, 2001})
            if ((int64_t)start128(k) + d >= 0) times.push_back(start128(k) + d);
    uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 100000; i++) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        times.push_back(x >> (i % 8 * 4));
    }
    for (uint64_t ns : times) {
        ASSERT_EQ(pc_retrace_index(ns), index128(ns)) << ns;
        ASSERT_EQ(pc_retrace_start(ns >> 24), start128(ns >> 24)) << ns;   // indices to 2^40
        pc_ns = ns;
        ASSERT_EQ(pc_in_retrace(), (int)in_retrace(ns)) << ns;
    }
}

TEST_F(Clock, RetraceWaitSkipsAheadExactlyToTheNextStart) {
    for (uint64_t from : {pc_retrace_start(7) + 5000, pc_retrace_start(8) - 3500,
                          pc_retrace_start(3000) + 12345678}) {
        pc_ns = from;
        pc_due_ns = 0;
        inportb(0x80);
        uint64_t next = pc_retrace_start(pc_retrace_index(pc_ns) + 1);
        int reads = 1;
        while (!(inportb(0x3DA) & 0x08)) reads++;
        EXPECT_EQ(pc_ns, next) << from;
        EXPECT_LE(reads, 2);
    }
}

TEST_F(Clock, RetraceWaitInterleavedWithOtherReadsTakesEveryRead) {
    // The joystick loop reads two ports in turn: every read is real.
    pc_ns = pc_retrace_start(4) + 10000000;
    int passes = 0;
    do {
        inportb(0x201);
        passes++;
    } while (!(inportb(0x3DA) & 0x08));
    uint64_t start = pc_retrace_start(5);
    EXPECT_GE(pc_ns, start);
    EXPECT_LT(pc_ns, start + RETRACE_NS);
    EXPECT_EQ(passes, (int)((pc_ns - (pc_retrace_start(4) + 10000000)) / (2 * COST_PORT_NS)));
}

TEST_F(Clock, AnyAccessBetweenTwoStatusReadsMakesTheSecondARealRead) {
    // Whatever comes between them, another device's port or the speaker's
    // (which costs nothing), the second read is no wait for the retrace.
    struct { const char* what; void (*access)(void); uint64_t cost; } cases[] = {
        {"write 80h", [] { outportb(0x80, 0); }, COST_PORT_NS},
        {"read 201h", [] { inportb(0x201); }, COST_PORT_NS},
        {"write 61h", [] { outportb(0x61, 0); }, 0},
        {"read 61h", [] { inportb(0x61); }, 0},
        {"write 43h", [] { outportb(0x43, 0x80); }, 0},
        {"read 42h", [] { inportb(0x42); }, 0},
    };
    for (auto& c : cases) {
        pc_ns = 5000000 - COST_PORT_NS;
        inportb(0x80);
        EXPECT_EQ(inportb(0x3DA) & 0x08, 0) << c.what;
        c.access();
        EXPECT_EQ(inportb(0x3DA) & 0x08, 0) << c.what;
        EXPECT_EQ(pc_ns, 5000000 + 2 * COST_PORT_NS + c.cost) << c.what;
    }
    speaker_reset();
}

TEST_F(Clock, RetraceWaitStartingInRetraceReturnsAtOnce) {
    pc_ns = pc_retrace_start(9) - COST_PORT_NS;
    EXPECT_EQ(inportb(0x3DA) & 0x08, 0x08);
    EXPECT_EQ(inportb(0x3DA) & 0x08, 0x08);   // still within the retrace: no jump
    EXPECT_EQ(pc_ns, pc_retrace_start(9) + COST_PORT_NS);
}

TEST_F(Clock, SkipAheadDeliversScriptKeysOnTheWay) {
    const char text[] = "+3 Esc";
    char bad[16];
    ASSERT_EQ(script_load(text, sizeof text - 1, bad, sizeof bad), 0);
    pc_ns = pc_retrace_start(2) + 100000;
    while (!(inportb(0x3DA) & 0x08)) {}
    EXPECT_EQ(pc_ns, pc_retrace_start(3));
    EXPECT_EQ(key_pending(), 1);
}

TEST_F(Clock, DelaySpendsItsTimeAndPacesAWindowOnceARetrace) {
    pc_host = &test_pc::host;
    pc_ns = 5000000;
    pc_due_ns = 0;
    delay(40);
    EXPECT_EQ(pc_ns, 45000000u);
    // Offered at the first slow path, then at the start of each retrace,
    // exactly, and nowhere else: a window wakes once a retrace.
    std::vector<uint64_t> expected = {5000000, pc_retrace_start(1), pc_retrace_start(2)};
    EXPECT_EQ(idle_calls, expected);
}

TEST_F(Clock, HeadlessNeverPaces) {
    pc_ns = 0;
    delay(3000);
    EXPECT_EQ(pc_ns, 3000000000u);
    while (!(inportb(0x3DA) & 0x08)) {}
    EXPECT_TRUE(idle_calls.empty());
}

TEST_F(Clock, NoVsyncWindowShowsPicturesWithoutSleeping) {
    pc_host = &test_pc::host;
    pc_no_vsync = 1;
    pc_due_ns = 0;
    delay(5);
    ASSERT_FALSE(idle_calls.empty());
    for (uint64_t until : idle_calls) EXPECT_EQ(until, 0u);
}

TEST_F(Clock, AClosingProgramGetsAMinuteToEnd) {
    pc_request_close();
    delay(59999);
    EXPECT_EQ(pc_closing, 1);   // still running
    // Cut short: a status that says so, and why on standard error.
    EXPECT_EXIT(delay(2), ::testing::ExitedWithCode(PC_EXIT_CUT), "did not end within 60 s");
}

TEST_F(Clock, GamePortOneShotsLastInProportionToTheAxes) {
    joystick_present = 1;
    // Passes of the polling loop while each axis's bit stays set.
    auto measure = [](const int axes[4], int counts[4]) {
        for (int i = 0; i < 4; i++) joystick_axes[i] = axes[i], counts[i] = 0;
        outportb(0x201, 0xFF);
        for (int pass = 0; pass < 5000; pass++) {
            unsigned char x = inportb(0x201);
            EXPECT_EQ(x & 0xF0, 0xF0);   // no button pressed
            for (int i = 0; i < 4; i++) counts[i] += (x >> i) & 1;
            if ((x & 15) == 0) break;
        }
    };
    const int axes[4] = {-32768, -16384, 0, 32767};
    int counts[4], again[4];
    measure(axes, counts);
    // 24.2 us plus 0.011 us per ohm over 0..100 kohm, one read per microsecond.
    for (int i = 0; i < 4; i++) {
        double us = 24.2 + 0.011 * (axes[i] + 32768) * 100000.0 / 65535;
        EXPECT_NEAR(counts[i], us, 1.0) << "axis " << i;
    }
    EXPECT_NEAR(counts[2] - counts[1], counts[1] - counts[0], 1);
    measure(axes, again);
    for (int i = 0; i < 4; i++) EXPECT_EQ(again[i], counts[i]);
}

TEST_F(Clock, GamePortWithoutJoystickReadsAllOnes) {
    EXPECT_EQ(inportb(0x201), 0xFF);
    outportb(0x201, 0xFF);
    delay(100);
    EXPECT_EQ(inportb(0x201), 0xFF);
    // With a stick whose one-shots have run out, the axis bits read 0.
    joystick_present = 1;
    outportb(0x201, 0xFF);
    delay(2);
    EXPECT_EQ(inportb(0x201), 0xF0);
}

TEST_F(Clock, ParallelPortsWithoutSourceAreAbsent) {
    for (unsigned offset : {8u, 10u, 12u}) EXPECT_EQ(bios_peekw(offset), 0u);
    for (unsigned base : {0x378u, 0x278u, 0x3BCu}) {
        outportb(base + 2, 4);
        for (unsigned port = base; port <= base + 2; port++) EXPECT_EQ(inportb(port), 0xFF);
    }
}

TEST_F(Clock, PortsReachTheVgaRegistersAndCostABusCycle) {
    vga_reset(0x12);
    uint64_t t = pc_ns;
    outportb(0x3C4, 2);
    outportb(0x3C5, 0x05);
    outportb(0x3CE, 8);
    outportb(0x3CF, 0x3C);
    EXPECT_EQ(vga.seq[2], 0x05);
    EXPECT_EQ(vga.gc[8], 0x3C);
    outportb(0x3CE, 8);
    EXPECT_EQ(inportb(0x3CF), 0x3C);
    EXPECT_EQ(inportb(0x2F8), 0xFF);   // no device there
    EXPECT_EQ(pc_ns - t, 7 * COST_PORT_NS);
    vga_reset(3);
}

}  // namespace
