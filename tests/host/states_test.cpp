// The states a replay keeps: one at the first top of a pass of a flight and
// then every STATES_EVERY_NS, thinned past STATES_MOST so that a long
// flight stays bounded; a seek puts back the nearest kept state at or
// before its target (the machine's own clock shows which), and never one of
// an earlier flight.
#include "host/states.h"

#include <gtest/gtest.h>

#include "pc/clock.h"
#include "pc/state.h"
#include "tests/support/test_pc.h"

namespace {

struct States : ::testing::Test {
    void SetUp() override { test_pc::reset(); }
    void TearDown() override {
        states_stop();
        test_pc::reset();
    }
};

TEST_F(States, KeptEveryFewSecondsBoundedAndPutBackNearestEarlier) {
    ASSERT_EQ(states_start(nullptr), 1);
    pc_state_flight_begins();
    const uint64_t s = 1000000000ull, start = 3 * s / 2;
    uint64_t end = start + 3 * STATES_MOST * STATES_EVERY_NS;
    size_t most = 0;
    for (uint64_t t = start; t <= end; t += s) {
        pc_ns = t;
        pc_state_point();
        most = std::max(most, states_kept());
    }
    EXPECT_LE(most, (size_t)STATES_MOST + 1);
    size_t n = states_kept();
    ASSERT_GT(n, (size_t)STATES_MOST / 2);
    EXPECT_EQ(states_kept_ns(0), start) << "the flight's first pass is kept";
    uint64_t widest = 0;
    for (size_t i = 1; i < n; i++) {
        ASSERT_GT(states_kept_ns(i), states_kept_ns(i - 1));
        widest = std::max(widest, states_kept_ns(i) - states_kept_ns(i - 1));
    }
    EXPECT_LE(widest, 4 * STATES_EVERY_NS) << "thinned twice at most for three times the bound";
    EXPECT_EQ(states_bytes_each(), pc_state_size());

    // Seeks backwards, and forwards again to a kept state ahead: the clock
    // put back is the nearest kept state's.
    for (uint64_t target : {end / 2, start + 1, end - 7 * s, start + 20 * s}) {
        ASSERT_EQ(states_seek(target), 1);
        EXPECT_TRUE(states_pending());
        pc_state_point();
        EXPECT_FALSE(states_pending());
        size_t i = 0;
        while (i + 1 < n && states_kept_ns(i + 1) <= target) i++;
        EXPECT_EQ(pc_ns, states_kept_ns(i)) << "target " << target;
        EXPECT_LE(pc_ns, target);
    }
    // Forward within reach of no nearer state: the run goes on from where it is.
    uint64_t here = pc_ns;
    ASSERT_EQ(states_seek(here + s), 1);
    EXPECT_FALSE(states_pending());
    // Before the first state, or in a new flight: none to put back.
    EXPECT_EQ(states_seek(start - 1), 0);
    pc_state_flight_begins();
    EXPECT_EQ(states_seek(here - s), 0);
}

}  // namespace
