// The I/O port bus: VGA registers, input status 1 with the retrace, the game
// port's one-shots, the parallel ports and their BIOS table, the speaker
// (pc/speaker.cpp). Every other
// port reads FFh and ignores writes.
#include <cstdint>

#include "pc/clock.h"
#include "pc/host.h"
#include "pc/lpt.h"
#include "pc/pc.h"
#include "pc/speaker.h"
#include "pc/vga.h"
#include "pc/state.h"

namespace {

enum {
    PORT_SEQ_INDEX = 0x3C4, PORT_SEQ_DATA = 0x3C5,
    PORT_GC_INDEX = 0x3CE, PORT_GC_DATA = 0x3CF,
    PORT_INPUT_STATUS_1 = 0x3DA,
    PORT_GAME = 0x201,
    STATUS_DISPLAY_ENABLE = 0x01, STATUS_RETRACE = 0x08,
    BDA_LPT_TABLE = 8,
    LPT_ACK = 0x40,   // status bit 6: the radio interface's signal line
};

// --- Input status register 1 -------------------------------------------------

// When the program reads the status twice with nothing in between (no other
// port, no time spent on memory or services) and no retrace showing, it is
// waiting for the retrace: time then runs straight on to the next one.
// Nothing can tell the difference, since each skipped read would have
// returned the same value.
uint64_t last_status_ns = UINT64_MAX;   // pc_ns right after the last 3DAh read
int last_status_retrace = 1;

unsigned char read_input_status(void) {
    if (!pc_no_vsync && pc_ns == last_status_ns && !last_status_retrace) {
        uint64_t next = pc_retrace_start(pc_retrace_index(pc_ns) + 1);
        // The read's own cycle ends on the retrace's first nanosecond.
        pc_spend(next - pc_ns > COST_PORT_NS ? next - pc_ns : COST_PORT_NS);
    } else {
        pc_spend(COST_PORT_NS);
    }
    last_status_retrace = pc_in_retrace();
    last_status_ns = pc_ns;
    if (last_status_retrace && !pc_no_vsync) pc_picture_moment(PC_RETRACE_TAKEN);
    return last_status_retrace ? (STATUS_RETRACE | STATUS_DISPLAY_ENABLE) : 0;
}

// --- Game port ----------------------------------------------------------------

// Each axis's one-shot runs 24.2 us plus 0.011 us per ohm of its
// potentiometer, 0..100 kohm across the host axis range.
const uint64_t ONE_SHOT_BASE_NS = 24200;
const uint64_t ONE_SHOT_NS_PER_KOHM = 11000;
const uint64_t AXIS_SPAN = 65535;
const uint64_t FULL_KOHM = 100;

uint64_t one_shot_end_ns[4];   // emulated time at which each axis's one-shot ends

uint64_t one_shot_ns(int axis) {
    if (axis < -32768) axis = -32768;
    if (axis > 32767) axis = 32767;
    uint64_t position = (uint64_t)(axis + 32768);   // 0..65535
    return ONE_SHOT_BASE_NS + position * FULL_KOHM * ONE_SHOT_NS_PER_KOHM / AXIS_SPAN;
}

void write_game_port(void) {
    int axes[4] = {0, 0, 0, 0};
    if (!pc_joystick(axes)) return;
    for (int i = 0; i < 4; i++) one_shot_end_ns[i] = pc_ns + one_shot_ns(axes[i]);
}

int game_port_present = 0;   // whether the last read found a stick

unsigned char read_game_port(void) {
    int axes[4];
    game_port_present = pc_joystick(axes);
    if (!game_port_present) return 0xFF;
    unsigned char value = 0xF0;   // buttons 1..4 not pressed
    for (int i = 0; i < 4; i++)
        if (pc_ns < one_shot_end_ns[i]) value |= (unsigned char)(1u << i);
    return value;
}

// --- Parallel ports -----------------------------------------------------------

LPT_SOURCE lpt[LPT_COUNT];

LPT_SOURCE* lpt_at(unsigned port) {
    for (LPT_SOURCE& p : lpt)
        if (p.base != 0 && port >= p.base && port <= p.base + 2) return &p;
    return nullptr;
}

unsigned char read_lpt(const LPT_SOURCE* p, unsigned port) {
    if (port == p->base + 1) return (unsigned char)(p->ack_line(pc_ns) ? 0xFF : 0xFF & ~LPT_ACK);
    if (port == p->base + 2) return p->control;
    return 0xFF;
}

}  // namespace

int pc_measuring = 0;
void (*pc_port_write_watch)(unsigned port, unsigned char value) = nullptr;

// The speaker's ports cost no time: sounding it must leave every other
// device's timing as it was. They still come between two status reads, so
// the second is not a wait for the retrace.
unsigned char inportb(unsigned port) {
    if (port != PORT_INPUT_STATUS_1) last_status_ns = UINT64_MAX;
    if (speaker_port(port)) return speaker_read(port);
    pc_measuring = 0;
    if (port == PORT_INPUT_STATUS_1) return read_input_status();
    if (const LPT_SOURCE* p = lpt_at(port))
        if (p->read_status && port == p->base + 1) {
            pc_measuring = 1;   // the read itself spends the real time it takes
            return p->read_status();
        }
    pc_spend(COST_PORT_NS);
    switch (port) {
    case PORT_SEQ_INDEX: case PORT_SEQ_DATA: case PORT_GC_INDEX: case PORT_GC_DATA:
        return vga_port_read(port);
    case PORT_GAME:
        return read_game_port();
    default:
        if (const LPT_SOURCE* p = lpt_at(port)) return read_lpt(p, port);
        return 0xFF;
    }
}

void outportb(unsigned port, unsigned char value) {
    last_status_ns = UINT64_MAX;
    if (speaker_port(port)) {
        speaker_write(port, value);
        return;
    }
    pc_measuring = 0;
    if (pc_port_write_watch) pc_port_write_watch(port, value);
    pc_spend(COST_PORT_NS);
    switch (port) {
    case PORT_SEQ_INDEX: case PORT_SEQ_DATA: case PORT_GC_INDEX: case PORT_GC_DATA:
        vga_port_write(port, value);
        break;
    case PORT_GAME:
        write_game_port();
        break;
    default:
        if (LPT_SOURCE* p = lpt_at(port))
            if (port == p->base + 2) {
                p->control = value;
                if (p->write_control) p->write_control(value);
            }
        break;
    }
}

// After the first pass, which ended at t with the status read (its game
// port read at t - COST_PORT_NS), pass p reads the game port at
// t + p * PASS_NS - COST_PORT_NS and the status at t + p * PASS_NS. The
// further passes reading the same are those before the next deadline, the
// end of a one-shot the first read saw running, and the next change of the
// retrace; the host's stick changes only where it takes its events, at a
// deadline.
unsigned game_port_run(unsigned char busy, unsigned most, unsigned char* game, unsigned char* status) {
    *game = inportb(PORT_GAME);
    // A deadline at the status read may change the stick after the game
    // port was read: that pass goes alone.
    const int deadline_between = pc_ns + COST_PORT_NS >= pc_due_ns;
    *status = inportb(PORT_INPUT_STATUS_1);
    if (most <= 1 || deadline_between || !(*game & busy) || lpt_at(PORT_GAME)) return 1;
    const uint64_t t = pc_ns, PASS_NS = 2 * COST_PORT_NS;
    if (pc_due_ns <= t) return 1;
    uint64_t passes = (pc_due_ns - 1 - t) / PASS_NS;
    if (game_port_present)
        for (int i = 0; i < 4; i++)
            if ((*game >> i) & 1) {
                uint64_t p = (one_shot_end_ns[i] + COST_PORT_NS - 1 - t) / PASS_NS;
                if (p < passes) passes = p;
            }
    if (!pc_no_vsync) {
        uint64_t start = pc_retrace_start(pc_retrace_index(t));
        uint64_t change = t - start < RETRACE_NS ? start + RETRACE_NS : pc_retrace_start(pc_retrace_index(t) + 1);
        uint64_t p = (change - 1 - t) / PASS_NS;
        if (p < passes) passes = p;
    }
    if (passes > most - 1) passes = most - 1;
    pc_ns += passes * PASS_NS;   // before the deadline: no slow path
    last_status_ns = pc_ns;
    return 1 + (unsigned)passes;
}

unsigned bios_peekw(unsigned offset) {
    pc_spend(COST_VMEM_NS);
    if (offset >= BDA_LPT_TABLE && offset < BDA_LPT_TABLE + 2 * LPT_COUNT && (offset & 1) == 0)
        return lpt[(offset - BDA_LPT_TABLE) / 2].base;
    return 0;
}

void lpt_attach(int n, unsigned base, const LPT_SOURCE& source) {
    if (n < 0 || n >= LPT_COUNT) return;
    lpt[n] = source;
    lpt[n].base = base;
    lpt[n].control = 0;
    if (!lpt[n].ack_line && !lpt[n].read_status) lpt[n].base = 0;
}

void lpt_detach_all(void) {
    for (LPT_SOURCE& p : lpt) p = LPT_SOURCE{};
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(last_status_ns);
PC_STATE(lpt);
PC_STATE(game_port_present);
PC_STATE(one_shot_end_ns);
PC_STATE(last_status_retrace);
PC_STATE(pc_measuring);
