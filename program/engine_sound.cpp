// The engine's sound: channel 2 of the timer in mode 3 makes a square wave
// of 1,193,182 / count hertz, and port 61h lets it reach the speaker. The
// control word is written when the tone starts; later counts take over at
// the end of a half wave, so a change of pitch between frames does not
// break the wave. Port 61h is read, modified and written: its other bits
// are not the engine's.
#include "program/engine_sound.h"

#include <cmath>

#include "pc/pc.h"
#include "state/kex.h"
#include "pc/state.h"

namespace {

enum {
    PIT_COUNTER_2 = 0x42,
    PIT_CONTROL = 0x43,
    SPEAKER_PORT = 0x61,
    CHANNEL_2_MODE_3 = 0xB6,   // channel 2, low then high byte, mode 3, binary
    GATE_AND_DATA = 0x03,
};
const double PIT_HZ = 1193182.0;
// An idling engine, what each throttle step adds, and the pitch the
// airstream adds with speed (units per step; some 0.3 at the stall).
const double IDLE_HZ = 90.0, STEP_HZ = 40.0, SPEED_HZ = 150.0;
const double LOWEST_HZ = 40.0, HIGHEST_HZ = 2000.0;

int sounding = 0;

}  // namespace

double engine_hz(double steps, double v) {
    if (!std::isfinite(steps) || steps < 0) steps = 0;
    if (!std::isfinite(v) || v < 0) v = 0;
    double hz = IDLE_HZ + STEP_HZ * steps + SPEED_HZ * v;
    return hz < LOWEST_HZ ? LOWEST_HZ : (hz > HIGHEST_HZ ? HIGHEST_HZ : hz);
}

void engine_sound(void) {
    double steps = power > 0 ? thrust / power : 0;
    unsigned count = (unsigned)std::lround(PIT_HZ / engine_hz(steps, speed));
    if (!sounding) outportb(PIT_CONTROL, CHANNEL_2_MODE_3);
    outportb(PIT_COUNTER_2, count & 0xFF);
    outportb(PIT_COUNTER_2, (count >> 8) & 0xFF);
    if (!sounding) outportb(SPEAKER_PORT, (unsigned char)(inportb(SPEAKER_PORT) | GATE_AND_DATA));
    sounding = 1;
}

void engine_quiet(void) {
    if (sounding) outportb(SPEAKER_PORT, (unsigned char)(inportb(SPEAKER_PORT) & ~GATE_AND_DATA));
    sounding = 0;
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(sounding);
