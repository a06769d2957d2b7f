// INTRO1's radio interface detection: a port whose status bit 6 changes
// carries a transmitter; the level the line spends most time in is taken as
// active, and the aileron channel's period, found after the frame gap, is
// the centre count that the flight measures its sticks against.
#include "frontend/radio.h"

#include <cstdint>
#include <cstdio>

#include "pc/pc.h"
#include "pc/state.h"

namespace intro1 {

int port = 0;
int status = 0;
int control = 0;
int invert = 0;
int delay_val = 0;

}  // namespace intro1

using namespace intro1;

namespace {

enum {
    BDA_LPT_TABLE = 8,       // 0040h:0008h, three words
    RADIO_LINE = 0x40,       // status bit 6
    SIGNAL_TICKS = 20,       // about 1.1 s
    INVERT_TICKS = 5,        // about 0.27 s
    PERIODS = 20,
    UNMEASURED = -1,
};
// Each wait for the line is bounded, as the flight's are: more than two
// frames of any usual transmitter.
const uint64_t WAIT_NS = 50000000;

int line(void) { return inportb((unsigned)status & 0xFFFF) & RADIO_LINE; }

// 1 when the line changes within 20 ticks.
int find_signal(void) {
    long limit = dos_clock() + SIGNAL_TICKS;
    int first = line();
    while (dos_clock() < limit)
        if (line() != first) return 1;
    return 0;
}

// The level read more often in 5 ticks is the active one.
void find_invert(void) {
    long high = 0, low = 0;
    long limit = dos_clock() + INVERT_TICKS;
    while (dos_clock() < limit) {
        if (line()) high++;
        else low++;
    }
    if (low > high) invert = 64;
}

// The next active period in loop counts; -1 when a wait runs out.
int count_high(void) {
    uint64_t limit = pc_time_ns() + WAIT_NS;
    while ((line() ^ invert) == 0)
        if (pc_time_ns() >= limit) return UNMEASURED;
    int count = 0;
    while (line() ^ invert) {
        count++;
        if (pc_time_ns() >= limit) return UNMEASURED;
    }
    return count;
}

// The aileron channel as the flight's set-up takes it from radio.cfg: a
// channel outside 1..4, or none, is channel 1.
int aileron_channel(void) {
    long y = 1;   // read wide: a long run of digits cannot overflow
    if (FILE* f = dos_fopen("radio.cfg", "r")) {
        if (fscanf(f, "%ld", &y) != 1) y = 1;
        fclose(f);
    }
    return y >= 1 && y <= 4 ? (int)y : 1;
}

// delay_val = the period of channel y: the first vals[x] (x from y on) that
// the period y places before it more than doubles. 0 when measured, -1 when
// a wait ran out or no period qualifies.
int find_delay(void) {
    int y = aileron_channel();
    if (count_high() == UNMEASURED) return -1;   // may have begun mid-period
    int vals[PERIODS];
    for (int& v : vals)
        if ((v = count_high()) == UNMEASURED) return -1;
    for (int x = y; x < PERIODS; x++)
        if (vals[x - y] > 2 * vals[x]) {
            delay_val = vals[x];
            return 0;
        }
    return -1;
}

}  // namespace

int findradio(void) {
    for (int n = 1; n <= 3; n++) {
        dos_printf("Looking for radio on LPT%d\n", n);
        port = (int)bios_peekw(BDA_LPT_TABLE + 2 * (n - 1));
        status = port + 1;
        control = port + 2;
        if (port == 0) continue;
        outportb((unsigned)control, 4);
        if (find_signal() == 1 && find_signal() == 1) {
            invert = 0;   // each port's polarity is measured afresh
            find_invert();
            if (find_delay() == 0) return 1;
        }
    }
    return 0;
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(intro1::status);
PC_STATE(intro1::invert);
PC_STATE(intro1::port);
PC_STATE(intro1::control);
PC_STATE(intro1::delay_val);
