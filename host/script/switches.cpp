// The switches, looked at once a retrace where the PC's events reach the
// host: in the slow path that delivers the key script, so that a switch's
// key enters the keyboard at the same emulated time in a window and
// headless, and is recorded there like any key.
#include "host/script/switches.h"

#include "host/script/record.h"
#include "host/script/script.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/keyboard.h"

int (*switches_joystick)(int kind, int index) = nullptr;
int (*switches_channel)(int channel, uint64_t ns) = nullptr;

namespace {

int position[SWITCH_COMMANDS];   // -1 unknown, 0 off, 1 on
int toggled = 0;                 // a button's dual-rate set
uint64_t polled_retrace = UINT64_MAX;
void (*script_deliver_fn)(uint64_t) = nullptr;
uint64_t (*script_next_due_fn)(void) = nullptr;

int reading(const SWITCH_SOURCE& s, uint64_t ns) {
    if (s.kind == SWITCH_CHANNEL) return switches_channel ? switches_channel(s.index, ns) : SWITCH_UNREAD;
    return switches_joystick ? switches_joystick(s.kind, s.index) : SWITCH_UNREAD;
}

// The script's groups, then the switches at the first slow path of each
// retrace.
void deliver(uint64_t now_ns) {
    script_deliver_fn(now_ns);
    uint64_t retrace = pc_retrace_index(now_ns);
    if (retrace == polled_retrace) return;
    polled_retrace = retrace;
    switches_poll(now_ns);
}

uint64_t next_due(void) {
    uint64_t script = script_next_due_fn();
    uint64_t retrace = pc_retrace_start(pc_retrace_index(pc_ns) + 1);
    return script < retrace ? script : retrace;
}

}  // namespace

int switches_level(int kind, int r) {
    if (r == SWITCH_UNREAD) return -1;
    if (kind == SWITCH_BUTTON) return r ? 1 : 0;
    // An axis or a channel: on beyond a quarter of the travel up from the
    // centre, off at the centre and below (a switch at rest sends the
    // centre or its low end); between, it stays where it was.
    return r > 8192 ? 1 : r < 4096 ? 0 : -1;
}

void switches_start(void) {
    for (int& p : position) p = -1;
    toggled = 0;
    polled_retrace = UINT64_MAX;
    shape_set_switch = -1;
    if (!shape_file_any()) return;
    if (shape_file_switches()) record_token("switches:off");   // a replay types the switches' keys from the recording
    if (script_switches_off()) return;
    script_deliver_fn = pc_events.deliver;
    script_next_due_fn = pc_events.next_due_ns;
    pc_events.deliver = deliver;
    pc_events.next_due_ns = next_due;
}

void switches_poll(uint64_t ns) {
    shape_follow();
    shape_set_switch = -1;
    for (int c = 0; c < SWITCH_COMMANDS; c++) {
        const SWITCH_SOURCE& s = shape_now.sw[c];
        if (s.kind == SWITCH_NONE) {
            position[c] = -1;
            continue;
        }
        int level = switches_level(s.kind, reading(s, ns));
        int was = position[c];
        if (level >= 0) position[c] = level;
        int flipped = was >= 0 && level >= 0 && level != was;
        if (c == SWITCH_DUAL_RATE) {
            // A button toggles the set at each press; an axis or a channel
            // holds it by its position.
            if (s.kind == SWITCH_BUTTON) {
                if (flipped && level) toggled ^= 1;
                shape_set_switch = toggled;
            } else {
                shape_set_switch = position[c] > 0 ? 1 : 0;
            }
            continue;
        }
        // A press of a button, each flip of a channel or axis; in flight
        // only (at the chooser q would end the program).
        int typed = s.kind == SWITCH_BUTTON ? flipped && level : flipped;
        if (typed && pc_status.in_flight) key_push(switch_keys[c]);
    }
}

int switches_position(int command) { return command >= 0 && command < SWITCH_COMMANDS ? position[command] : -1; }
