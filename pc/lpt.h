// The parallel ports' sources: what is attached behind LPT1..LPT3. A port
// with a source is listed in the BIOS table and shows the source's line on
// status bit 6 (the radio interface's acknowledge input); a port without
// one is absent (base 0 in the table, no register answers).
#pragma once
#include <cstdint>

enum { LPT_COUNT = 3 };
enum { LPT_BASE_1 = 0x378, LPT_BASE_2 = 0x278, LPT_BASE_3 = 0x3BC };

struct LPT_SOURCE {
    unsigned base;                   // 0: no port
    // Filled by the radio sources (host/radio_*.cpp, host/window/audio_sdl.cpp) and
    // called by the port bus (pc/ports.cpp) on the port's reads and writes.
    // A simulated line: the level of status bit 6 at emulated time ns.
    int (*ack_line)(uint64_t ns);
    // A real port instead: reads the status register (the PC's time then
    // advances by the real time the read took); writes the control register.
    unsigned char (*read_status)(void);
    void (*write_control)(unsigned char value);
    unsigned char control;           // last value written to base + 2
};

// Puts a source behind LPT n (0..2) at base; base 0 removes it.
void lpt_attach(int n, unsigned base, const LPT_SOURCE& source);
void lpt_detach_all(void);

// The game port's axes 0..3 as the PC sees them: from a key script that
// moves the stick (joy:), else from the host's joystick. 0: no joystick.
int pc_joystick(int axes[4]);

// Set while a real port is being polled: the window host does not sleep
// then, so that loop counts measure real pulse widths.
extern int pc_measuring;

// Every port write, for tests that watch the bus (null: nobody watches);
// the port bus (pc/ports.cpp) calls it after each write.
extern void (*pc_port_write_watch)(unsigned port, unsigned char value);
