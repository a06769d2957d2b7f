// The joystick loop's reads in runs (game_port_run) against the same reads
// one pass at a time: from the same state, with one-shots ending, retraces
// beginning and ending, and deadlines (whose delivery plugs the stick in or
// out) inside the runs, every pass must read the same two values and the
// emulated time and the deadlines' times must come out the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "pc/clock.h"
#include "pc/host.h"
#include "pc/pc.h"
#include "tests/support/test_pc.h"

namespace {

std::vector<uint64_t>& delivered = test_pc::Deadlines::delivered;

struct Outcome {
    std::vector<int> reads;   // each pass's game-port value * 256 + status
    uint64_t ns;
    std::vector<uint64_t> delivered;
};

// The joystick loop: passes until the game port's `busy` bits are clear or
// `most` passes were read.
Outcome passes(unsigned char busy, unsigned most, bool in_runs) {
    Outcome out;
    for (unsigned pass = 0; pass < most;) {
        unsigned char game, status;
        unsigned n = 1;
        if (in_runs) {
            n = game_port_run(busy, most - pass, &game, &status);
        } else {
            game = inportb(0x201);
            status = inportb(0x3DA);
        }
        out.reads.insert(out.reads.end(), n, game * 256 + status);
        pass += n;
        if (!(game & busy)) break;
    }
    out.ns = pc_ns;
    out.delivered = delivered;
    return out;
}

// Each deadline's delivery plugs the stick in or pulls it out.
class GamePort : public test_pc::Deadlines {
protected:
    void SetUp() override {
        Deadlines::SetUp();
        on_deadline = [] { test_pc::joystick_present = !test_pc::joystick_present; };
    }
};

TEST_F(GamePort, ARunReadsAsThePassesOneByOne) {
    std::mt19937 random(24);
    // Stick positions whose one-shot (24.2 us and 0.011 us an ohm, 100 kohm
    // over the axis) ends on a game-port read of a loop started on an even
    // microsecond, or a nanosecond either side.
    std::vector<int> on_a_read;
    for (int a = -32768; a < 32768; a++) {
        long ns = 24200 + (long)(a + 32768) * 100 * 11000 / 65535;
        if (ns % 2000 >= 999 && ns % 2000 <= 1001) on_a_read.push_back(a);
    }
    int long_runs = 0;
    for (int trial = 0; trial < 3000; trial++) {
        pc_no_vsync = random() % 6 == 0;
        const int present = random() % 8 != 0;
        for (int& a : test_pc::joystick_axes)
            a = random() % 2 ? on_a_read[random() % on_a_read.size()] : (int)(random() % 65536) - 32768;
        // A status read on a retrace's start or end (or a nanosecond
        // either side), near one, or anywhere.
        uint64_t retrace = pc_retrace_start(random() % 100000);
        switch (random() % 3) {
        case 0: pc_ns = retrace + 2000 * (random() % 2) - 3000 - 2000 * (random() % 50) + random() % 3 - 1; break;
        case 1: pc_ns = retrace + random() % 4000; break;
        default: pc_ns = retrace + random() % 16666666; break;
        }
        pc_ns -= pc_ns % 2 && random() % 2;
        deadlines.clear();
        delivered.clear();
        for (int d = random() % 4; d > 0; d--) deadlines.push_back(pc_ns + random() % 200000);
        std::sort(deadlines.begin(), deadlines.end());
        pc_due_ns = next_due();
        test_pc::joystick_present = present;
        outportb(0x201, 0xFF);   // the one-shots start (with a stick)
        const unsigned char busy = (unsigned char)(3 + (random() % 2) * 4 + (random() % 2) * 8);
        const unsigned most = random() % 5 == 0 ? 1 + random() % 20 : 9999;

        // The state both ways start from.
        const uint64_t ns = pc_ns, due = pc_due_ns;
        const int plugged = test_pc::joystick_present;
        const std::vector<uint64_t> before = delivered;
        Outcome one = passes(busy, most, false);
        pc_ns = ns;
        pc_due_ns = due;
        delivered = before;
        test_pc::joystick_present = plugged;
        Outcome runs = passes(busy, most, true);
        size_t at = std::mismatch(runs.reads.begin(), runs.reads.end(), one.reads.begin(), one.reads.end()).first -
                    runs.reads.begin();
        SCOPED_TRACE(::testing::Message() << "trial " << trial << ", first difference at pass " << at << " of "
                                          << one.reads.size() << " (" << runs.reads.size() << " in runs) "
                                          << std::hex << (at < one.reads.size() ? one.reads[at] : -1) << " "
                                          << (at < runs.reads.size() ? runs.reads[at] : -1) << std::dec << " present "
                                          << present << " ns " << ns << " due " << due << " vsync " << pc_no_vsync << " deadlines " << ::testing::PrintToString(deadlines) << " one " << ::testing::PrintToString(one.delivered) << " runs " << ::testing::PrintToString(runs.delivered));
        ASSERT_EQ(runs.reads, one.reads);
        ASSERT_EQ(runs.ns, one.ns);
        ASSERT_EQ(runs.delivered, one.delivered);
        long_runs += one.reads.size() > 100;
    }
    EXPECT_GT(long_runs, 1000);
}

}  // namespace
