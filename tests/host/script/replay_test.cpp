// The window's pacing clock at its rates and the replay player's keys.
#include "host/script/pace.h"
#include "host/script/replay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/clock.h"
#include "pc/keyboard.h"

namespace {

int ext(int scan) { return KEY_EXTENDED | scan; }

TEST(Pace, RatesRebasesAndTheWallTimeToSleepTo) {
    pace_start(1000, 5000);
    EXPECT_EQ(pace_now(1000 + 40), 5040u);
    pace_set_rate(1, 1040);   // a quarter from there on
    EXPECT_EQ(pace_now(1040 + 400), 5140u);
    EXPECT_EQ(pace_wall_for(5140), 1440u);
    EXPECT_EQ(pace_wall_for(5141), 1444u);   // rounded up: never wakes early
    EXPECT_EQ(pace_wall_for(100), 1040u);    // before the base: now
    pace_set_rate(32, 1440);
    EXPECT_EQ(pace_now(1440 + 10), 5140u + 80);
    pace_rebase(2000, 6000);   // after a hold: on from where time stands
    EXPECT_EQ(pace_now(2000), 6000u);
    EXPECT_EQ(pace_now(1999), 6000u);
}

TEST(Pace, SlowMotionSteps) {
    struct {
        const char* text;
        int quarters;
    } cases[] = {{"1", 4}, {"1/2", 2}, {"0.5", 2}, {"1/4", 1}, {"0.25", 1}, {"2", -1}, {"", -1}, {"1/3", -1}};
    for (auto c : cases) EXPECT_EQ(pace_parse_slow(c.text), c.quarters) << c.text;
    EXPECT_EQ(pace_slow_next(4), 1);
    EXPECT_EQ(pace_slow_next(1), 2);
    EXPECT_EQ(pace_slow_next(2), 4);
}

TEST(Replay, KeysSeekToFiveSecondMarksAndSetTheSpeed) {
    replay = REPLAY{1, 0, PACE_REAL, UINT64_MAX, 0, 59000000000ull, 0};
    uint64_t at = 0;
    const uint64_t S = 1000000000;
    EXPECT_EQ(replay_key(ext(SCAN_RIGHT), 12 * S + 300, &at), REPLAY_NONE);
    EXPECT_EQ(replay.seek_ns, 15 * S);
    EXPECT_EQ(replay_key(ext(SCAN_RIGHT), 12 * S + 400, &at), REPLAY_NONE);   // from the seek's mark
    EXPECT_EQ(replay.seek_ns, 20 * S);
    replay.seek_ns = UINT64_MAX;
    // Back: the mark before the last second.
    const struct {
        uint64_t now, to;
    } backs[] = {{12 * S, 10 * S}, {10 * S + 20000000, 5 * S}, {S / 2, 0}, {15 * S + 999999999, 10 * S}};
    for (auto b : backs) {
        EXPECT_EQ(replay_key(ext(SCAN_LEFT), b.now, &at), REPLAY_RESTART);
        EXPECT_EQ(at, b.to) << b.now;
    }
    EXPECT_EQ(replay_key(ext(SCAN_HOME), 30 * S, &at), REPLAY_RESTART);
    EXPECT_EQ(at, 0u);
    // Not past the end.
    EXPECT_EQ(replay_key(ext(SCAN_RIGHT), 58 * S, &at), REPLAY_NONE);
    EXPECT_EQ(replay.seek_ns, UINT64_MAX);
    for (int k = 0; k < 8; k++) replay_key(ext(SCAN_UP), 0, &at);
    EXPECT_EQ(replay.speed, 32);
    for (int k = 0; k < 8; k++) replay_key(ext(SCAN_DOWN), 0, &at);
    EXPECT_EQ(replay.speed, 1);
    // A frame while paused only; Space pauses; Esc leaves.
    replay_key('.', 0, &at);
    EXPECT_EQ(replay.seek_ns, UINT64_MAX);
    replay_key(' ', 0, &at);
    EXPECT_TRUE(replay_holds());
    replay_key('.', pc_retrace_start(7) + 5, &at);
    EXPECT_EQ(replay.seek_ns, pc_retrace_start(8));
    EXPECT_FALSE(replay_holds());
    EXPECT_EQ(replay_key(27, 0, &at), REPLAY_LEAVE);
    replay = REPLAY{0, 0, PACE_REAL, UINT64_MAX, 0, 0, 0};
}

}  // namespace
