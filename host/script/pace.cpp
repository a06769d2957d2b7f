// The window's pacing clock (host/script/pace.h).
#include "host/script/pace.h"

#include <cstring>

namespace {

// Turns wall time into emulated time and back along a straight line through one anchor, base_wall
// and base_pc, with the slope rate/4. Every change of rate or position moves the anchor.
uint64_t base_wall, base_pc;
int rate = PACE_REAL;

}  // namespace

void pace_start(uint64_t wall, uint64_t pc) {
    base_wall = wall;
    base_pc = pc;
    rate = PACE_REAL;
}

uint64_t pace_now(uint64_t wall) {
    if (wall < base_wall) return base_pc;
    return base_pc + (wall - base_wall) * (uint64_t)rate / PACE_REAL;
}

uint64_t pace_wall_for(uint64_t pc) {
    if (pc <= base_pc) return base_wall;
    uint64_t ahead = pc - base_pc;
    // At rate 8, 3 ns ahead needs 2 ns of wall time; rounded down to 1, the clock would show only
    // 2 and a sleeper would wake early.
    return base_wall + (ahead * PACE_REAL + (uint64_t)rate - 1) / (uint64_t)rate;   // rounded up
}

void pace_set_rate(int quarters, uint64_t wall) {
    if (quarters < 1) quarters = 1;
    // Read before the anchor and rate change, so that the clock does not jump.
    base_pc = pace_now(wall);
    base_wall = wall;
    rate = quarters;
}

int pace_rate(void) { return rate; }

void pace_rebase(uint64_t wall, uint64_t pc) {
    base_wall = wall;
    base_pc = pc;
}

// Faster rates also step to 1.
int pace_slow_next(int quarters) { return quarters >= PACE_REAL ? 1 : quarters * 2; }

int pace_parse_slow(const char* text) {
    static const struct {
        const char* text;
        int quarters;
    } slows[] = {{"1", 4}, {"1/2", 2}, {"0.5", 2}, {"1/4", 1}, {"0.25", 1}};
    for (const auto& s : slows)
        if (strcmp(text, s.text) == 0) return s.quarters;
    return -1;
}

const char* pace_rate_text(int quarters) {
    switch (quarters) {
    case 1: return "1/4";
    case 2: return "1/2";
    case 4: return "1";
    case 8: return "2";
    case 16: return "4";
    case 32: return "8";
    default: return "?";
    }
}
