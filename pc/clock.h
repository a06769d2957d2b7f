// The PC's own time, in nanoseconds since power-on. Only device accesses and
// waits advance it; CPU work between them is free.
#pragma once
#include <cstdint>

#include "pc/now.h"   // pc_ns, pc_due_ns

// What device accesses cost.
enum : uint64_t {
    COST_PORT_NS = 1000,   // one ISA bus cycle
    COST_VMEM_NS = 100,    // one video memory byte
    COST_BIOS_NS = 5000,   // a BIOS or DOS service call
};

void pc_slow_path(void);   // script delivery, host pacing, closing deadline

inline void pc_spend(uint64_t ns) {
    pc_ns += ns;
    if (pc_ns >= pc_due_ns) pc_slow_path();
}

// Vertical retrace, 60 a second: retrace k starts at k * 1e9 / 60 ns and
// input status bit 3 is set for RETRACE_NS after that.
enum : uint64_t { RETRACE_NS = 2000 };
uint64_t pc_retrace_index(uint64_t ns);      // retraces begun up to ns
uint64_t pc_retrace_start(uint64_t index);
int pc_in_retrace(void);                     // honours --no-vsync

extern int pc_no_vsync;   // retrace always on, ticks follow the wall clock
