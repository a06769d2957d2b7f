// Per-frame input sampling and frame pacing. Durations are loop counts:
// the joystick loop reads the game port and the input status register once
// per pass, the transmitter loops the parallel port's status once per pass,
// so their counts are relative to the centre counts that the same loops
// measured at set-up and in the radio detection.
#include "input/sync.h"

#include <cstdint>

#include "input/setup.h"
#include "pc/pc.h"
#include "state/kex.h"
#include "pc/state.h"

enum {
    GAME_PORT = 0x201,
    INPUT_STATUS = 0x3DA,
    RETRACE_BIT = 0x08,
    RADIO_LINE = 0x40,   // status bit 6
    JOY_PASSES = 10000,  // the loop runs while its pass counter is below this
    GAP_SEARCH = 10,     // periods read at most while looking for the frame gap
    UNMEASURED = -1,
};

static int read_joystick(void) {
    int saw_sync = 0;
    int mask = 3;  // axes 0 and 1
    if (jthrottle) mask += 8;
    if (jrudder) mask += 4;

    outportb(GAME_PORT, 0xFF);  // starts the four one-shots
    // One pass reads the game port and the status; the PC answers a run of
    // passes that read the same at once.
    for (int pass = 1; pass < JOY_PASSES;) {
        unsigned char x, status;
        int n = (int)game_port_run((unsigned char)mask, (unsigned)(JOY_PASSES - pass), &x, &status);
        if (x & 1) joy.ax += n;
        if (x & 2) joy.ay += n;
        if (x & 4) joy.bx += n;
        if (x & 8) joy.by += n;
        if (status & RETRACE_BIT) saw_sync = 1;
        if ((x & mask) == 0) break;
        pass += n;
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

// --- Transmitter ---------------------------------------------------------------

static uint64_t last_frame_ns = 0;   // when the last frame was measured

static int line_active(void) {
    return ((inportb((unsigned)status & 0xFFFF) & RADIO_LINE) ^ invert) != 0;
}

// The width of channel 1..4; a channel outside them (never set up so)
// reads as centred.
static int width(const int counts[5], int channel, int centre) {
    return channel >= 1 && channel <= 4 ? counts[channel] : centre;
}

// A deflection: the difference from the centre in a width that holds any
// two ints, times the factor, truncated toward zero.
static int deflection(int count, int centre, double factor) {
    return trunc_int((double)((long long)count - centre) * factor);
}

enum { FRAME_READ, FRAME_NO_GAP, FRAME_UNMEASURED };

static int read_transmitter(void) {
    // Without a positive centre count there is no yardstick to measure by.
    if (nominal <= 0) return FRAME_UNMEASURED;
    int gap = 0;
    for (int k = 0; k < GAP_SEARCH && !gap; k++) {
        int w = input::count_high(1);
        if (w == UNMEASURED) return FRAME_UNMEASURED;
        gap = w > 2LL * nominal;
    }
    if (!gap) return FRAME_NO_GAP;
    int counts[5] = {0, 0, 0, 0, 0};
    for (int ch = 1; ch <= 4; ch++)
        if ((counts[ch] = input::count_high(0)) == UNMEASURED) return FRAME_UNMEASURED;

    ajoy = deflection(width(counts, av, nominal), nominal, rav);
    ejoy = deflection(width(counts, ev, enominal), enominal, rev);
    thrust = ((double)((long long)width(counts, tv, nominal) - nominal) * rtv / nominal + 0.3333) *
             power * 15;
    rudder = deflection(width(counts, rv, rnominal), rnominal, rrv);
    return FRAME_READ;
}

// A receiver's failsafe: half a second without a measured frame centres the
// sticks and closes the throttle, until frames come again.
static void failsafe(int measured) {
    uint64_t now = pc_time_ns();
    if (measured) {
        last_frame_ns = now;
        return;
    }
    if (now - last_frame_ns < input::RADIO_FAILSAFE_NS) return;
    ajoy = ejoy = rudder = 0;
    thrust = 0;
    radio_lost = 1;
}

namespace input {

int count_high(int flag) {
    uint64_t limit = pc_time_ns() + RADIO_WAIT_NS;
    while (!line_active())   // wait for the period to begin
        if (pc_time_ns() >= limit) return UNMEASURED;
    int count = 0;
    while (line_active()) {  // the read that began it is not counted
        count++;
        if (pc_time_ns() >= limit) return UNMEASURED;
    }
    if (flag) return count;
    if (count < (nominal >> 2) || count > 4LL * nominal) {
        jitter = 1;
        return nominal;
    }
    return count;
}

int game_port_answers(void) { return (inportb(GAME_PORT) & 3) == 0; }

void radio_restart(void) {
    last_frame_ns = pc_time_ns();
    radio_lost = 0;
}

void radio_resume(void) { last_frame_ns = pc_time_ns(); }

int signal_lost_now(void) {
    return iiface == 2 && (nominal <= 0 || pc_time_ns() - last_frame_ns >= RADIO_FAILSAFE_NS);
}

void wait_retrace(void) {
    while (!(inportb(INPUT_STATUS) & RETRACE_BIT)) {
    }
}

void sync(void) {
    joy.ax = joy.ay = joy.bx = joy.by = 0;
    int saw_sync = 0;

    if (iiface == 1) {
        if (game_port_answers()) {
            saw_sync = read_joystick();
        } else {
            iiface = 0;   // unplugged: the keyboard steers
            input_setup();
        }
    } else if (iiface == 2) {
        // The transmitter's frame paces the loop: no retrace wait, unless
        // the line could not be measured (a switched-off transmitter).
        int frame = read_transmitter();
        saw_sync = frame != FRAME_UNMEASURED;
        failsafe(frame == FRAME_READ);
    }

    // Wait for the retrace; a call that begins during one returns at once.
    if (!saw_sync)
        while (!(inportb(INPUT_STATUS) & RETRACE_BIT)) {
        }
}

}  // namespace input

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(last_frame_ns);
