// The PC speaker: the interval timer's channel 2 as an 8254 runs it, the
// gate and data bits of port 61h, and the rendering of the speaker's level
// into samples. Time is counted in the timer's input clock ticks, derived
// from emulated time; the channel's output is a function of that time
// between two port writes, so it is computed, not stepped.
#include "pc/speaker.h"

#include <cmath>

#include "pc/clock.h"
#include "pc/host.h"
#include "pc/state.h"

namespace {

const double PIT_HZ = 1193182.0;
const double NS_PER_S = 1e9;
const double NEVER = INFINITY;

enum { ACCESS_LATCH = 0, ACCESS_LOW = 1, ACCESS_HIGH = 2, ACCESS_BOTH = 3 };

struct CHANNEL {
    int mode;            // 0..5
    int access;          // ACCESS_LOW, ACCESS_HIGH or ACCESS_BOTH
    int write_high;      // ACCESS_BOTH: the next write is the high byte
    int read_high;       // ACCESS_BOTH: the next read is the high byte
    unsigned low_byte;   // ACCESS_BOTH: the low byte, waiting for the high one
    unsigned latched;    // a latched count, while `latch_reads` reads remain
    int latch_reads;
    double n;            // the count in use, 1..65536 (a load of 0 is 65536)
    double written;      // the count last written: a gate trigger loads it; in
                         // modes 2 and 3, written while counting, it takes over
                         // at `switch_at` (NEVER: none waiting)
    int loaded;          // a count was written since the control word
    int counting;        // the count runs from `start`
    double start;        // tick at which the count began (the output's phase origin)
    double frozen_at;    // modes 0 and 4 with the gate low: when counting paused
    double switch_at;    // see `written`
};

CHANNEL power_on_channel(void) {
    CHANNEL c{};
    c.mode = 3;
    c.access = ACCESS_BOTH;
    c.n = c.written = 65536;
    c.switch_at = NEVER;
    return c;
}

CHANNEL ch = power_on_channel();
int gate = 0;            // port 61h bit 0
int data = 0;            // port 61h bit 1
unsigned port61 = 0;     // bits 0..3 as written

// Rendering: samples end at (k + 1) / SPEAKER_RATE s; `high` is the
// speaker's time on, in ticks, from the current sample's start to `rendered`.
uint64_t sample = 0;     // index of the sample being accumulated
double rendered = 0;     // ticks rendered so far
double high = 0;
double dc_in = 0, dc_out = 0;   // the DC-blocking filter's last input and output
const double DC_POLE = 0.995;   // about 35 Hz at 44.1 kHz
const double VOLUME = 12000;
enum { BATCH = 1024 };
int16_t batch[BATCH];
int batched = 0;

double tick_of(uint64_t ns) { return (double)ns * PIT_HZ / NS_PER_S; }
double sample_end(uint64_t k) { return (double)(k + 1) * PIT_HZ / (double)SPEAKER_RATE; }
double sample_begin(uint64_t k) { return k == 0 ? 0 : sample_end(k - 1); }

// The count runs from the next clock after the event at tick t.
double next_clock(double t) { return std::floor(t) + 1; }

// Ticks of the high half of a period of the periodic modes.
double high_part(int mode, double n) { return mode == 3 ? std::floor((n + 1) / 2) : n - 1; }

// The output's level before the count starts, or with no count.
int idle_level(void) { return ch.mode == 0 ? 0 : 1; }

// Ticks of high output from the count's start (x = 0) up to x, for the
// count n; for x < 0 the level before the start.
double high_cum(int mode, double n, double x) {
    if (x < 0) return idle_level() * x;
    switch (mode) {
    case 0: case 1:   // low for n ticks, then high
        return x < n ? 0 : x - n;
    case 2: case 3: {
        double h = high_part(mode, n);
        double periods = std::floor(x / n);
        double phase = x - periods * n;
        return periods * h + (phase < h ? phase : h);
    }
    default: {        // 4, 5: high, low for one tick at n
        double low = x < n ? 0 : (x < n + 1 ? x - n : 1);
        return x - low;
    }
    }
}

int level_at_x(int mode, double n, double x) {
    if (x < 0) return idle_level();
    switch (mode) {
    case 0: case 1: return x >= n;
    case 2: case 3: return x - std::floor(x / n) * n < high_part(mode, n);
    default: return !(x >= n && x < n + 1);
    }
}

// Whether the output follows the count at all now, or holds a level.
int holding(int* level) {
    if (!ch.loaded || !ch.counting) {
        *level = idle_level();
        return 1;
    }
    if ((ch.mode == 2 || ch.mode == 3) && !gate) {   // gate low: output high, count stopped
        *level = 1;
        return 1;
    }
    return 0;
}

// The tick the count effectively stands at (modes 0 and 4 pause with the gate low).
double effective(double t) {
    if ((ch.mode == 0 || ch.mode == 4) && !gate && ch.frozen_at < t) return ch.frozen_at;
    return t;
}

// The count and phase origin once a waiting count has taken over: mode 3
// takes it at the end of a half, and after a high half the new count
// begins in its low half. Which half ended is read from the old count
// before `n` and `start` are written, since they may be the channel's own.
void after_switch(double* n, double* start) {
    int high_ended = ch.mode == 3 && level_at_x(3, ch.n, ch.switch_at - ch.start - 0.5);
    *n = ch.written;
    *start = ch.switch_at;
    if (high_ended) *start -= high_part(3, *n);
}

// Ticks of high output over [a, b].
double high_between(double a, double b) {
    if (b <= a) return 0;
    int level;
    if (holding(&level)) return level * (b - a);
    if (ch.switch_at < b && ch.switch_at > a)
        return high_between(a, ch.switch_at) + high_between(ch.switch_at, b);
    if ((ch.mode == 0 || ch.mode == 4) && !gate) {
        double x = ch.frozen_at - ch.start;
        return level_at_x(ch.mode, ch.n, x) * (b - a);
    }
    double n = ch.n, start = ch.start;
    if (a >= ch.switch_at) after_switch(&n, &start);
    return high_cum(ch.mode, n, b - start) - high_cum(ch.mode, n, a - start);
}

// A count written while counting (modes 2, 3) whose moment has come by
// tick t becomes the count.
void take_switch(double t) {
    if (t < ch.switch_at) return;
    after_switch(&ch.n, &ch.start);
    ch.switch_at = NEVER;
}

int out2_at(double t) {
    int level;
    if (holding(&level)) return level;
    if (t >= ch.switch_at) {
        CHANNEL saved = ch;
        take_switch(t);
        int result = level_at_x(ch.mode, ch.n, t - ch.start);
        ch = saved;
        return result;
    }
    return level_at_x(ch.mode, ch.n, effective(t) - ch.start);
}

void emit(int16_t value) {
    batch[batched++] = value;
    if (batched == BATCH) {
        if (pc_events.sound) pc_events.sound(batch, batched);
        batched = 0;
    }
}

// One sample of mean level `in` through the DC-blocking filter, out.
void filter_and_emit(double in) {
    dc_out = in - dc_in + DC_POLE * dc_out;
    dc_in = in;
    double v = dc_out * VOLUME;
    emit((int16_t)(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)));
}

// Renders up to tick t with the state as it stands.
void render_to(double t) {
    if (t <= rendered) return;
    if (!pc_events.sound) {   // nobody listens: only keep the sample clock
        rendered = t;
        high = 0;
        while (sample_end(sample) <= t) sample++;
        return;
    }
    // The state stands for the whole render: the speaker off, or its output
    // held, is one level throughout. Then each whole sample's mean is that
    // level exactly (level times the sample's ticks over its ticks), and
    // only the filter runs.
    int level = 0;
    const int one_level = !data || holding(&level);
    for (;;) {
        double end = sample_end(sample);
        if (one_level && end <= t && high == 0 && rendered == sample_begin(sample)) {
            const double in = data ? level : 0.0;
            for (; end <= t; end = sample_end(++sample)) filter_and_emit(in);
            rendered = sample_end(sample - 1);
            continue;
        }
        double to = end < t ? end : t;
        if (data) high += high_between(rendered, to);
        rendered = to;
        if (end > t) break;
        filter_and_emit(high / (end - sample_begin(sample)));
        high = 0;
        sample++;
    }
    if (batched > 0 && pc_events.sound) pc_events.sound(batch, batched);
    batched = 0;
}

void load_count(double t, unsigned value) {
    double n = value == 0 ? 65536 : value;
    take_switch(t);   // a count still waiting whose moment has come
    ch.written = n;
    switch (ch.mode) {
    case 2: case 3:
        if (ch.loaded && ch.counting && gate) {
            // Takes over at the end of the current period (mode 2) or half
            // period (mode 3), so the wave runs on without a break.
            double x = t - ch.start;
            double period = std::floor(x / ch.n) * ch.n;
            double boundary = ch.start + period + ch.n;
            if (ch.mode == 3 && x - period < high_part(3, ch.n)) boundary = ch.start + period + high_part(3, ch.n);
            ch.switch_at = boundary;
            return;
        }
        ch.n = n;
        ch.loaded = ch.counting = 1;
        ch.start = next_clock(t);
        ch.switch_at = NEVER;
        return;
    case 1: case 5:   // waits for the gate's rising edge; a one-shot under way runs on
        if (!ch.counting) ch.n = n;
        ch.loaded = 1;
        return;
    default:          // 0, 4: the count starts over
        ch.n = n;
        ch.loaded = ch.counting = 1;
        ch.start = next_clock(t);
        ch.frozen_at = t;
        return;
    }
}

void write_control(double t, unsigned char value) {
    if ((value >> 6) != 2) return;   // channels 0, 1 and read-back are not ours
    int access = (value >> 4) & 3;
    int mode = (value >> 1) & 7;
    if (mode > 5) mode -= 4;   // 6 and 7 are 2 and 3
    take_switch(t);
    ch = CHANNEL{};
    ch.mode = mode;
    ch.access = access;
    ch.switch_at = NEVER;
    ch.n = ch.written = 65536;
}

unsigned count_at(double t) {
    if (!ch.loaded || !ch.counting) return (unsigned)ch.n & 0xFFFF;
    double n = ch.n, start = ch.start;
    if (t >= ch.switch_at) {
        CHANNEL saved = ch;
        take_switch(t);
        n = ch.n, start = ch.start;
        ch = saved;
    }
    double x = effective(t) - start;
    if (x < 0) return (unsigned)n & 0xFFFF;
    double c;
    switch (ch.mode) {
    case 2: c = n - std::floor(x - std::floor(x / n) * n); break;
    case 3: {
        // Counts down by two through each half.
        double phase = x - std::floor(x / n) * n, h = high_part(3, n);
        double in_half = phase < h ? phase : phase - h;
        c = (double)(((unsigned)n & ~1u)) - 2 * std::floor(in_half);
        break;
    }
    default: c = std::fmod(n - std::floor(x) + 65536.0 * 4, 65536.0); break;
    }
    return (unsigned)c & 0xFFFF;
}

}  // namespace

int speaker_port(unsigned port) {
    return port == PORT_PIT_COUNTER_2 || port == PORT_PIT_CONTROL || port == PORT_SPEAKER;
}

unsigned char speaker_read(unsigned port) {
    double t = tick_of(pc_ns);
    if (port == PORT_SPEAKER) {
        // Bit 4 toggles with the memory refresh (every 15 us), bit 5 shows
        // channel 2's output.
        unsigned refresh = (unsigned)(pc_ns / 15085) & 1;
        return (unsigned char)(port61 | refresh << 4 | (unsigned)out2_at(t) << 5);
    }
    if (port != PORT_PIT_COUNTER_2) return 0xFF;
    unsigned count = ch.latch_reads > 0 ? ch.latched : count_at(t);
    int high_byte = ch.access == ACCESS_HIGH || (ch.access == ACCESS_BOTH && ch.read_high);
    if (ch.access == ACCESS_BOTH) ch.read_high ^= 1;
    if (ch.latch_reads > 0) ch.latch_reads--;
    return (unsigned char)(high_byte ? count >> 8 : count & 0xFF);
}

void speaker_write(unsigned port, unsigned char value) {
    double t = tick_of(pc_ns);
    render_to(t);
    if (port == PORT_PIT_CONTROL) {
        if ((value >> 6) == 2 && ((value >> 4) & 3) == ACCESS_LATCH) {
            if (ch.latch_reads == 0) {   // a second latch before the reads is ignored
                ch.latched = count_at(t);
                ch.latch_reads = ch.access == ACCESS_BOTH ? 2 : 1;
                ch.read_high = 0;
            }
            return;
        }
        write_control(t, value);
    } else if (port == PORT_PIT_COUNTER_2) {
        if (ch.access == ACCESS_BOTH && !ch.write_high) {
            ch.low_byte = value;
            ch.write_high = 1;
            return;
        }
        unsigned count = ch.access == ACCESS_LOW ? value
                       : ch.access == ACCESS_HIGH ? (unsigned)value << 8
                                                  : ch.low_byte | (unsigned)value << 8;
        ch.write_high = 0;
        load_count(t, count);
    } else if (port == PORT_SPEAKER) {
        int new_gate = value & 1;
        take_switch(t);
        if (new_gate != gate) {
            if (new_gate) {
                if ((ch.mode == 0 || ch.mode == 4) && ch.counting) ch.start += t - ch.frozen_at;
                if (ch.loaded && ch.mode != 0 && ch.mode != 4) {   // 1, 5 trigger; 2, 3 reload
                    ch.n = ch.written;   // the count written last, waiting or not
                    ch.counting = 1;
                    ch.start = next_clock(t);
                    ch.switch_at = NEVER;
                }
            } else {
                ch.frozen_at = t;
            }
        }
        gate = new_gate;
        data = (value >> 1) & 1;
        port61 = value & 0x0F;
    }
}

void speaker_flush(uint64_t ns) { render_to(tick_of(ns)); }

void speaker_reset(void) {
    ch = power_on_channel();
    gate = data = 0;
    port61 = 0;
    sample = 0;
    rendered = high = 0;
    dc_in = dc_out = 0;
    batched = 0;
}

int speaker_out2(uint64_t ns) { return out2_at(tick_of(ns)); }

unsigned speaker_count(uint64_t ns) { return count_at(tick_of(ns)); }

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(dc_in);
PC_STATE(dc_out);
PC_STATE(batched);
PC_STATE(batch);
PC_STATE(ch);
PC_STATE(gate);
PC_STATE(rendered);
PC_STATE(sample);
PC_STATE(data);
PC_STATE(high);
PC_STATE(port61);
