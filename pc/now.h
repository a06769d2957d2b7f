// The emulated time and the slow path's next deadline, on their own so that
// the host interface (pc/host.cpp, which the clock calls) can bring the
// deadline forward without including the clock; defined in pc/clock.cpp.
#pragma once
#include <cstdint>

extern uint64_t pc_ns;          // emulated time now
extern uint64_t pc_due_ns;      // next time the slow path must run
