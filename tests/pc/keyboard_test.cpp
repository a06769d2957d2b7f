// The keyboard buffer's DOS byte codes and capacity, and kbhit/getch in the
// headless and the window host, including the end of a run.
#include <gtest/gtest.h>

#include <vector>

#include "host/host_headless.h"
#include "host/script/script.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/pc.h"
#include "tests/support/test_pc.h"

namespace {

int ext(int scan) { return KEY_EXTENDED | scan; }

using namespace test_pc;

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        wall_follows_pc = false;
        pc_host = &host_headless;
        pc_ns = 0;
        pc_due_ns = 0;
    }
    void TearDown() override {
        pc_closing = 0;
        pc_host = &host_headless;
        script_clear();
        key_clear();
    }
    static void load(const char* text) {
        char bad[64];
        ASSERT_EQ(script_load(text, strlen(text), bad, sizeof bad), 0) << bad;
    }
    static std::vector<int> drain() {
        std::vector<int> bytes;
        for (int b; (b = key_pop_byte()) >= 0;) bytes.push_back(b);
        return bytes;
    }
};

TEST_F(Keyboard, KeysBecomeDosBytesInOrder) {
    struct Case {
        int key;
        std::vector<int> bytes;
    } cases[] = {
        {'a', {'a'}},
        {'Q', {'Q'}},
        {27, {27}},
        {13, {13}},
        {ext(SCAN_UP), {0, 0x48}},
        {ext(SCAN_F10), {0, 0x44}},
        {ext(SCAN_DEL), {0, 0x53}},
    };
    for (const Case& c : cases) key_push(c.key);
    std::vector<int> want;
    for (const Case& c : cases) want.insert(want.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(key_pending(), (int)want.size());
    std::vector<int> got;
    for (int pending = key_pending(); pending > 0; pending--) {
        got.push_back(key_pop_byte());
        EXPECT_EQ(key_pending(), pending - 1) << "after byte " << got.size();
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(key_pop_byte(), -1);
}

TEST_F(Keyboard, IgnoresValuesThatAreNoKey) {
    for (int bad : {0, -1, 0x200, 0x1000, (int)KEY_EXTENDED, -27}) key_push(bad);
    EXPECT_EQ(key_pending(), 0);
}

TEST_F(Keyboard, FullBufferDropsNewKeysAndKeepsOrderAcrossWrap) {
    // Fill, half empty, refill: the ring wraps and must keep FIFO order.
    std::vector<int> want;
    for (int i = 0; i < 80; i++) key_push('!' + i % 90);
    for (int i = 0; i < 64; i++) want.push_back('!' + i % 90);
    EXPECT_EQ(key_pending(), 64);
    std::vector<int> got;
    for (int i = 0; i < 40; i++) got.push_back(key_pop_byte());
    for (int i = 0; i < 50; i++) key_push(KEY_EXTENDED | (0x3B + i % 10));
    for (int i = 0; i < 40; i++) want.push_back(0), want.push_back(0x3B + i % 10);
    std::vector<int> rest = drain();
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, want);
}

TEST_F(Keyboard, EachServiceCostsOneBiosCall) {
    load("x +100");
    kbhit();
    EXPECT_EQ(pc_ns, (uint64_t)COST_BIOS_NS);
    EXPECT_EQ(getch(), 'x');
    EXPECT_EQ(pc_ns, 2u * COST_BIOS_NS);
}

TEST_F(Keyboard, HeadlessGetchWaitsForTheScriptsNextGroup) {
    load("+30 Up +10 z");
    EXPECT_EQ(kbhit(), 0);   // nothing yet, but the script goes on
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(pc_ns, pc_retrace_start(30));
    EXPECT_EQ(getch(), 0x48);
    EXPECT_EQ(getch(), 'z');
    EXPECT_EQ(pc_ns, pc_retrace_start(40));
    EXPECT_EQ(pc_closing, 0);
}

TEST_F(Keyboard, HeadlessRunEndsWhenTheScriptIsUsedUp) {
    load("a +5");
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(kbhit(), 0);   // the empty group at retrace 5 is still to come
    EXPECT_EQ(pc_closing, 0);
    pc_spend(pc_retrace_start(5) - pc_ns);
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(pc_closing, 1);
    // Winding down: every read is ESC, even with keys typed late.
    key_push('q');
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(kbhit(), 1);
        EXPECT_EQ(getch(), 27);
    }
}

TEST_F(Keyboard, HeadlessGetchWithoutScriptEndsTheRunAtOnce) {
    EXPECT_EQ(getch(), 27);
    EXPECT_EQ(pc_closing, 1);
    EXPECT_EQ(pc_ns, (uint64_t)COST_BIOS_NS);   // no time was spent waiting
}

TEST_F(Keyboard, WindowGetchWaitsForTheUser) {
    pc_host = &test_pc::host;
    waits_left = 3;
    typed = ext(SCAN_PGDN);
    EXPECT_EQ(kbhit(), 0);   // a window never ends the run by itself
    EXPECT_EQ(pc_closing, 0);
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 0x51);
    EXPECT_EQ(wait_calls, 3);
    EXPECT_GE(pc_ns, 3000000u);   // time followed the host clock
}

TEST_F(Keyboard, WindowTakesScriptKeysAndRealKeys) {
    pc_host = &test_pc::host;
    load("+6 s");   // due at 100 ms
    waits_left = 1000;   // the user types nothing for a second
    EXPECT_EQ(getch(), 's');
    EXPECT_GE(pc_ns, pc_retrace_start(6));
    EXPECT_LT(pc_ns, pc_retrace_start(6) + 2000000);
    waits_left = 2;
    typed = 'K';
    EXPECT_EQ(getch(), 'K');
}

}  // namespace
