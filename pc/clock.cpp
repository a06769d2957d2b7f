// The PC's clock: emulated time, the slow path that runs when a deadline
// passes (script keys, host pacing, the closing deadline), the vertical
// retrace, the BIOS tick count and delay.
#include "pc/clock.h"

#include <cstdio>
#include <cstdlib>

#include "pc/host.h"
#include "pc/lpt.h"
#include "pc/pc.h"
#include "pc/state.h"

uint64_t pc_ns = 0;
uint64_t pc_due_ns = 0;   // 0: the first access runs the slow path
int pc_no_vsync = 0;

namespace {

const uint64_t NS_PER_S = 1000000000;
const uint64_t RETRACES_PER_S = 60;
// A window host is given the chance to sleep and show the picture at the
// start of every retrace, and at least this often when the retraces are
// off (--no-vsync) or a long wait spans them: once a retrace, so that a
// paced window wakes about 60 times a second (a little over a retrace,
// so that the retraces' starts come first).
const uint64_t PACE_NS = 17000000;
// The slow path runs at least this often, headless too, so that a signal
// is acted on soon; it delivers nothing early, so runs stay the same.
const uint64_t POLL_NS = 1000000;
// After a close request the program has this long to end on its own.
const uint64_t CLOSE_GRACE_NS = 60 * NS_PER_S;
// The BIOS timer: the 1193182 Hz timer chip divided by 65536.
const uint64_t PIT_HZ = 1193182;
const uint64_t PIT_DIVISOR = 65536;

uint64_t pace_due_ns = 0;
uint64_t offered_retrace = UINT64_MAX;   // the last retrace the window was offered at its start
uint64_t close_deadline_ns = 0;   // 0 while not closing

// The first slow path in a retrace not yet offered to the window.
int retrace_begun(void) {
    if (pc_no_vsync) return 0;
    uint64_t index = pc_retrace_index(pc_ns);
    if (index == offered_retrace) return 0;
    offered_retrace = index;
    return 1;
}

}  // namespace

void pc_slow_path(void) {
    if (pc_stop_signal) {
        fprintf(stderr, "kex: stopped by a signal; the log and recording so far are kept\n");
        exit(PC_EXIT_CUT);
    }
    if (pc_events.deliver) pc_events.deliver(pc_ns);

    // A window shows the picture and sleeps until the wall clock catches up;
    // under --no-vsync it never sleeps, so the -d timing run measures
    // throughput; nor while a real port is polled, whose loop counts
    // measure real time. (A deadline more than a step away: the clock was
    // set back.)
    int begun = retrace_begun();   // noted even when the pace is due too
    if (!pc_host->headless && !pc_measuring &&
        (pc_ns >= pace_due_ns || pace_due_ns - pc_ns > PACE_NS || begun)) {
        pc_host->idle(pc_no_vsync ? 0 : pc_ns);
        pace_due_ns = pc_ns + PACE_NS;
    }

    if (pc_closing) {
        if (close_deadline_ns == 0) close_deadline_ns = pc_ns + CLOSE_GRACE_NS;
        if (pc_ns >= close_deadline_ns) {
            fprintf(stderr, "kex: the program did not end within %llu s of the end of the run "
                            "(script used up or window closed); cut short\n",
                    (unsigned long long)(CLOSE_GRACE_NS / NS_PER_S));
            exit(PC_EXIT_CUT);
        }
    } else {
        close_deadline_ns = 0;
    }

    uint64_t due = pc_events_next_due_ns();
    if (!pc_host->headless && pace_due_ns < due) due = pace_due_ns;
    // A window also looks in at the start of every retrace, to show the
    // picture the program has just finished.
    if (!pc_host->headless && !pc_no_vsync) {
        uint64_t retrace = pc_retrace_start(pc_retrace_index(pc_ns) + 1);
        if (retrace < due) due = retrace;
    }
    if (close_deadline_ns && close_deadline_ns < due) due = close_deadline_ns;
    if (due > pc_ns + POLL_NS) due = pc_ns + POLL_NS;
    pc_due_ns = due;
}

// Three retraces take exactly 50 ms, so both conversions split off whole
// 50 ms periods and work on the remainder in 64 bits: divisions by
// constants, which compile to multiplications (no 128-bit division on the
// status read's path).
const uint64_t TRIPLE_NS = 3 * NS_PER_S / RETRACES_PER_S;   // 50,000,000

uint64_t pc_retrace_index(uint64_t ns) {
    // The largest k with floor(k * 1e9 / 60) <= ns.
    uint64_t r = ns % TRIPLE_NS;
    return ns / TRIPLE_NS * 3 + (r * RETRACES_PER_S + (RETRACES_PER_S - 1)) / NS_PER_S;
}

uint64_t pc_retrace_start(uint64_t index) {
    return index / 3 * TRIPLE_NS + index % 3 * NS_PER_S / RETRACES_PER_S;
}

int pc_in_retrace(void) {
    if (pc_no_vsync) return 1;
    uint64_t r = pc_ns % TRIPLE_NS;
    // Retraces begin at 0, 16,666,666 and 33,333,333 ns of each 50 ms.
    return r < RETRACE_NS || (r - 16666666 < RETRACE_NS) || (r - 33333333 < RETRACE_NS);
}

long dos_clock(void) {
    pc_spend(COST_BIOS_NS);
    uint64_t ns = pc_no_vsync ? pc_host->wall_ns() : pc_ns;
    return (long)((unsigned __int128)ns * PIT_HZ / (PIT_DIVISOR * NS_PER_S));
}

void delay(unsigned ms) {
    // Spend the time in steps that end on each deadline, so that script keys
    // arrive and the window paces and shows the picture during the wait.
    uint64_t left = (uint64_t)ms * 1000000;
    while (left > 0) {
        if (pc_due_ns <= pc_ns) {
            pc_slow_path();
            continue;
        }
        uint64_t step = pc_due_ns - pc_ns;
        if (step > left) step = left;
        left -= step;
        pc_spend(step);
    }
}

uint64_t pc_time_ns(void) { return pc_ns; }

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(offered_retrace);
PC_STATE(pace_due_ns);
PC_STATE(close_deadline_ns);
PC_STATE(pc_ns);
PC_STATE(pc_due_ns);
