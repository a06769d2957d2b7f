// The emulated PC for unit tests: fake hosts (a window and a headless one)
// whose clock, joystick, pacing and user the test controls, and a scratch
// directory as the current directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/boot.h"
#include "host/host_headless.h"
#include "host/script/script.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/lpt.h"
#include "pc/speaker.h"
#include "tests/support/temp_dir.h"

namespace test_pc {

// What the fake hosts report and record.
inline int joystick_present = 0;
inline int joystick_axes[4] = {0, 0, 0, 0};
inline std::vector<uint64_t> idle_calls;   // each idle(until_ns)
inline uint64_t wall = 0;                  // the host clock, when not following the PC
inline bool wall_follows_pc = true;
// The user of the fake window types `typed` after `waits_left` calls of
// wait_input; every wait brings emulated time a millisecond forward.
inline int waits_left = 0;
inline int typed = 0;
inline int wait_calls = 0;

inline void idle(uint64_t until_ns) { idle_calls.push_back(until_ns); }
inline void wait_input(void) {
    wait_calls++;
    wall += 1000000;
    if (pc_ns < wall) pc_ns = wall;
    if (waits_left > 0 && --waits_left == 0) key_push(typed);
}
inline uint64_t wall_ns(void) { return wall_follows_pc ? pc_ns : wall; }
inline int joystick(int axes[4]) {
    for (int k = 0; k < 4; k++) axes[k] = joystick_axes[k];
    return joystick_present;
}
inline void close(void) {}

// A window host (an empty keyboard buffer is just empty, not the end of a
// script) and a headless one.
inline PC_HOST host = {"test window", 0, idle, wait_input, wall_ns, joystick, close, nullptr};
inline PC_HOST headless = {"test headless", 1, idle, wait_input, wall_ns, joystick, close, nullptr};

// Types a key as the keyboard would: ASCII, or KEY_EXTENDED | scan code.
inline void type(int key) { key_push(key); }
inline void type_extended(int scan) { key_push((int)KEY_EXTENDED | scan); }

// A radio interface's line, read by read: runs of reads at one level (1
// high, 0 low), then the last level for ever (a signal that stops).
// `periods` builds a pulse train as the program measures it: each active
// period of c counts is c + 1 high reads (the read that starts it is not
// counted), each preceded by one low read (a separator).
struct LINE {
    std::vector<std::pair<int, long>> runs;   // level, reads
    size_t run = 0;
    long used = 0;     // reads of the current run so far
    long reads = 0;    // all reads
    std::vector<uint64_t> read_ns;   // when each read came (kept when `log`)
    bool log = false;
    int level(void) {
        reads++;
        if (log) read_ns.push_back(pc_ns);
        while (run < runs.size() && used >= runs[run].second) run++, used = 0;
        if (run >= runs.size()) return runs.empty() ? 1 : runs.back().first;
        used++;
        return runs[run].first;
    }
    void add(int level, long n) { runs.push_back({level, n}); }
    void periods(std::initializer_list<int> counts) {
        for (int c : counts) add(0, 1), add(1, c + 1);
        add(0, 1);
    }
};
inline LINE line;
inline int line_level(uint64_t) { return line.level(); }
// Puts `line` behind LPT n at base (the BIOS table lists it).
inline void attach_line(int n, unsigned base) {
    LPT_SOURCE source{};
    source.ack_line = line_level;
    lpt_attach(n, base, source);
}

// BIOS ticks (1193182 / 65536 a second of emulated time).
inline uint64_t tick_of(uint64_t ns) {
    return (uint64_t)((unsigned __int128)ns * 1193182 / (65536ull * 1000000000ull));
}
inline uint64_t tick_start_ns(uint64_t tick) {
    unsigned __int128 n = (unsigned __int128)tick * 65536ull * 1000000000ull;
    return (uint64_t)((n + 1193181) / 1193182);
}
// Moves the PC's clock on to the start of the next tick, so that a wait
// counted in ticks lasts a known number of them.
inline void align_to_tick(void) { pc_ns = tick_start_ns(tick_of(pc_ns) + 1); }

// Everything back to power-on with the fake window as the host.
inline void reset(void) {
    pc_host = &host;
    pc_closing = 0;
    pc_no_vsync = 0;
    joystick_present = 0;
    for (int& a : joystick_axes) a = 0;
    idle_calls.clear();
    wall = 0;
    wall_follows_pc = true;
    waits_left = 0;
    typed = 0;
    wait_calls = 0;
    key_clear();
    pc_events_install();
    script_clear();
    lpt_detach_all();
    line = LINE{};
    pc_port_write_watch = nullptr;
}

// The headless fake at time 0 with no deadline to meet and the speaker at
// power-on, for tests that read the speaker at times of their choosing.
inline void speaker_bench(void) {
    reset();
    pc_host = &headless;
    pc_ns = 0;
    pc_due_ns = UINT64_MAX;
    speaker_reset();
}

// Runs each test in a fresh empty directory, for the program's files.
class ScratchDir : public TempDirTest {
protected:
    void SetUp() override {
        reset();
        TempDirTest::SetUp();
        enter();
    }
    static void write_file(const char* name, const std::string& text) {
        FILE* f = fopen(name, "w");
        ASSERT_NE(f, nullptr);
        fputs(text.c_str(), f);
        fclose(f);
    }
};

// A headless PC whose only deadlines are the times in `deadlines`; each
// delivery logs its time in `delivered` and then calls `on_deadline`.
class Deadlines : public ::testing::Test {
public:
    static inline std::vector<uint64_t> deadlines, delivered;
    static inline void (*on_deadline)(void) = nullptr;
    static uint64_t next_due(void) {
        for (uint64_t d : deadlines)
            if (d > pc_ns) return d;
        return UINT64_MAX;
    }
    static void deliver(uint64_t now) {
        delivered.push_back(now);
        if (on_deadline) on_deadline();
    }

protected:
    void SetUp() override {
        reset();
        pc_host = &headless;
        saved = pc_events;
        pc_events = PC_EVENTS{};
        pc_events.next_due_ns = next_due;
        pc_events.deliver = deliver;
        deadlines.clear();
        delivered.clear();
    }
    void TearDown() override {
        pc_events = saved;
        pc_no_vsync = 0;
        pc_host = &host_headless;
        on_deadline = nullptr;
    }
    PC_EVENTS saved;
};

}  // namespace test_pc
