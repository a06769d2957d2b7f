// The PC speaker: channel 2 of the programmable interval timer (ports 42h
// and 43h, clocked at 1,193,182 Hz) and the speaker bits of port 61h (bit 0
// gates the channel, bit 1 lets its output reach the speaker). Its port
// accesses cost no emulated time, so a program that sounds the speaker runs
// exactly as long as one that does not.
//
// What the speaker plays is rendered in emulated time as 16-bit mono
// samples at SPEAKER_RATE, each the mean level over its 1/44,100 s, through
// a DC-blocking filter (a speaker cone at rest makes no sound, whatever the
// bits hold). Samples go to `pc_events.sound` (pc/host.h); without it
// nothing is rendered.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/speaker_flush.h"   // speaker_flush

enum {
    PORT_PIT_COUNTER_2 = 0x42,
    PORT_PIT_CONTROL = 0x43,
    PORT_SPEAKER = 0x61,
    SPEAKER_RATE = 44100,
};

// Whether a port belongs to the speaker, and its accesses.
int speaker_port(unsigned port);
unsigned char speaker_read(unsigned port);
void speaker_write(unsigned port, unsigned char value);

// Power-on state: channel 2 in mode 3 with no count, gate and speaker off,
// nothing rendered yet (the next sample is the one at time 0).
void speaker_reset(void);

// Channel 2's output at emulated time ns (1 high), and the count its
// counter holds (what a read of 42h after a latch command would give).
int speaker_out2(uint64_t ns);
unsigned speaker_count(uint64_t ns);
