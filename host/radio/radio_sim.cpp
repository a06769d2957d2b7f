// The simulated transmitter: a PPM pulse train as a function of emulated
// time. Each frame's pulses are fixed when the frame begins, from where the
// sticks are then, as a transmitter encodes them.
#include "host/radio/radio.h"

#include "host/script/script.h"
#include "host/script/switches.h"
#include "pc/lpt.h"
#include "pc/state.h"

namespace {

RADIO_SIM sim;
uint64_t latched_frame = UINT64_MAX;
// The frame's segments, alternately low (separator) and high (a channel's
// period, at the end the gap): each one's end, from the frame's start.
enum { MAX_SEGMENTS = 2 * RADIO_MAX_CHANNELS + 2 };
uint64_t segment_end[MAX_SEGMENTS];
int segments = 0;

// Channel 1..4 to the game-port axis that feeds it.
const int channel_axis[5] = {0, 0, 1, 3, 2};

int stick(int channel) {
    int axis;
    if (script_tx(channel, &axis)) return axis;
    int axes[4];
    if (channel <= 4 && pc_joystick(axes)) return axes[channel_axis[channel]];
    return 0;
}

// A small hash of the frame number: which frames have a glitch, and what.
uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

void latch(uint64_t frame) {
    latched_frame = frame;
    uint64_t pulse[RADIO_MAX_CHANNELS + 1];
    for (int ch = 1; ch <= sim.channels; ch++) pulse[ch] = radio_sim_pulse_ns(sim, stick(ch));

    // A glitch: one of the first four channels' periods stretched to five
    // times its centre length, or the separator after it dropped, so that
    // it runs into the next period.
    int stretched = 0, dropped = 0;
    uint64_t h = mix(frame);
    if (sim.glitch > 0 && h % (uint64_t)sim.glitch == 0) {
        int channels = sim.channels < 4 ? sim.channels : 4;
        int ch = 1 + (int)((h >> 20) % (uint64_t)channels);
        if ((h >> 40) & 1) stretched = ch;
        else dropped = ch;
    }

    uint64_t centre_period = (sim.min_ns + sim.max_ns) / 2 - sim.separator_ns;
    uint64_t t = 0;
    segments = 0;
    for (int ch = 1; ch <= sim.channels; ch++) {
        uint64_t period = ch == stretched ? 5 * centre_period : pulse[ch] - sim.separator_ns;
        if (dropped && ch == dropped + 1) {   // no separator: the period before goes on
            segment_end[segments - 1] = t += sim.separator_ns + period;
            continue;
        }
        segment_end[segments++] = t += sim.separator_ns;
        segment_end[segments++] = t += period;
    }
    uint64_t end = sim.frame_ns > t + sim.separator_ns ? sim.frame_ns : t + sim.separator_ns;
    if (dropped == sim.channels) {
        segment_end[segments - 1] = end;   // the last period runs into the gap
    } else {
        segment_end[segments++] = t + sim.separator_ns;
        segment_end[segments++] = end;   // the gap
    }
}

}  // namespace

RADIO_SIM radio_sim_defaults(void) {
    return RADIO_SIM{8, 22500000, 300000, 1000000, 2000000, 0, 0};
}

const char* radio_sim_check(const RADIO_SIM& s) {
    if (s.channels < 1 || s.channels > RADIO_MAX_CHANNELS) return "the channel count must be 1 to 8";
    if (s.separator_ns == 0) return "the separator must be longer than 0";
    if (s.min_ns <= s.separator_ns) return "the shortest pulse must be longer than the separator";
    if (s.max_ns <= s.min_ns) return "the longest pulse must be longer than the shortest";
    if (s.frame_ns <= (uint64_t)s.channels * s.max_ns + s.separator_ns)
        return "the frame must be longer than all channels at their longest and a separator";
    // Every wait for the line (a separator and the period after it, the
    // gap the longest) must end within the program's wait bound, or no
    // frame is ever measured.
    if (s.max_ns >= RADIO_WAIT_BOUND_NS ||
        s.frame_ns - (uint64_t)s.channels * s.min_ns >= RADIO_WAIT_BOUND_NS)
        return "the frame less every channel at its shortest pulse must be under 50 ms, "
               "the longest the program waits for the line";
    if (s.glitch < 0) return "the glitch rate cannot be negative";
    return nullptr;
}

uint64_t radio_sim_pulse_ns(const RADIO_SIM& s, int axis) {
    if (axis < -32767) axis = -32767;
    if (axis > 32767) axis = 32767;
    return s.min_ns + (uint64_t)(axis + 32767) * (s.max_ns - s.min_ns) / 65534;
}

int radio_sim_line(uint64_t ns) {
    uint64_t frame = ns / sim.frame_ns;
    if (frame != latched_frame) latch(frame);
    uint64_t t = ns - frame * sim.frame_ns;
    int high = 0;   // segment 0 is a separator
    for (int k = 0; k < segments; k++, high ^= 1)
        if (t < segment_end[k]) break;
    return high ^ sim.inverted;
}

// A switch's reading of channel 5..8: where its stick is (the script's).
static int sim_channel(int channel, uint64_t) {
    if (channel < 1 || channel > sim.channels) return SWITCH_UNREAD;
    return stick(channel);
}

void radio_sim_attach(const RADIO_SIM& s) {
    switches_channel = sim_channel;
    sim = s;
    latched_frame = UINT64_MAX;
    LPT_SOURCE source{};
    source.ack_line = radio_sim_line;
    lpt_attach(0, LPT_BASE_1, source);
}

// The transmitter's frame, for the states a replay keeps (pc/state.h).
PC_STATE(sim);
PC_STATE(latched_frame);
PC_STATE(segment_end);
PC_STATE(segments);
