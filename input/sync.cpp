// Per-frame input sampling and frame pacing. Durations are loop counts:
// the joystick loop reads the game port and the input status register once
// per pass, so its counts are relative to the centre counts that the same
// loop measured at set-up.
#include "input/sync.h"

#include "pc/pc.h"
#include "state/kex.h"

enum {
    GAME_PORT = 0x201,
    INPUT_STATUS = 0x3DA,
    RETRACE_BIT = 0x08,
    JOY_PASSES = 10000,  // the loop runs while its pass counter is below this
};

static int read_joystick(void) {
    int saw_sync = 0;
    int mask = 3;  // axes 0 and 1
    if (jthrottle) mask += 8;
    if (jrudder) mask += 4;

    outportb(GAME_PORT, 0xFF);  // starts the four one-shots
    for (int pass = 1; pass < JOY_PASSES; pass++) {
        int x = inportb(GAME_PORT);
        if (x & 1) joy.ax++;
        if (x & 2) joy.ay++;
        if (x & 4) joy.bx++;
        if (x & 8) joy.by++;
        if (inportb(INPUT_STATUS) & RETRACE_BIT) saw_sync = 1;
        if ((x & mask) == 0) break;
    }

    ejoy = joy.ay - ejoycal;
    ajoy = joy.ax - ajoycal;
    // The throttle axis is measured against the elevator's centre count; a
    // centre count of 0 (stick at the end of its travel at calibration)
    // leaves the throttle as it was instead of dividing by it.
    if (jthrottle && ejoycal != 0) {
        int q = (jthrottle * (ejoycal - joy.by) * 6) / ejoycal;
        thrust = (5 - q) * power;
    }
    if (jrudder) rudder = (joy.bx - rjoycal) * jrudder;
    if (swap) {
        rudder = -ajoy;
        ajoy = 0;
    }
    return saw_sync;
}

namespace input {

void sync(void) {
    joy.ax = joy.ay = joy.bx = joy.by = 0;
    int saw_sync = 0;

    if (iiface == 1) {
        saw_sync = read_joystick();
    } else if (iiface == 2) {
        // The transmitter reading is still to come: for now the stick values
        // stay as they are and the frame is paced by the retrace.
    }

    // Wait for the retrace; a call that begins during one returns at once.
    if (!saw_sync)
        while (!(inportb(INPUT_STATUS) & RETRACE_BIT)) {
        }
}

}  // namespace input
