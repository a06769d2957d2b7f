// The window's pacing clock: the emulated time the wall clock has reached,
// at a rate of quarters (4: real time, 1: a quarter speed, 32: eight times),
// set back by the time the machine was held or fell behind. No SDL: the
// window host (host/window/host_sdl.cpp) and its tests use it.
#pragma once
#include <cstdint>

enum { PACE_REAL = 4 };   // quarters of real time: 4 is real time

// Starts the clock: emulated time pc at wall time wall, at real time.
void pace_start(uint64_t wall, uint64_t pc);
// The emulated time the clock shows at wall time `wall`.
uint64_t pace_now(uint64_t wall);
// The wall time at which the clock shows emulated time pc (for sleeping);
// the clock's start for times before it.
uint64_t pace_wall_for(uint64_t pc);
// From wall time `wall` on, the clock runs at `quarters`/4 of real time,
// from where it shows then.
void pace_set_rate(int quarters, uint64_t wall);
int pace_rate(void);
// From wall time `wall` on, the clock goes on from emulated time pc (after a
// hold, a seek, or a lag that is forgiven).
void pace_rebase(uint64_t wall, uint64_t pc);

// The slow motion of --slow and o: 4, 2 or 1 quarters; o steps 4 -> 1 -> 2
// -> 4. "1", "1/2", "1/4" (or 0.5, 0.25) as quarters; -1 for anything else.
int pace_slow_next(int quarters);
int pace_parse_slow(const char* text);
// "1/4", "1/2", "1", "2", "4" or "8" for a rate in quarters.
const char* pace_rate_text(int quarters);
