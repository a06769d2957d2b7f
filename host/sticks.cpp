// The stick monitor's record, mapping, table and radio reading (no SDL).
#include "host/sticks.h"

#include <cstdarg>
#include <cstdio>

#include "pc/clock.h"
#include "pc/lpt.h"
#include "pc/pc.h"

const char* const sticks_game_axis_role[4] = {"aileron (stick sideways)", "elevator (stick fore and aft)",
                                              "rudder", "throttle"};
const char* const sticks_channel_role[4] = {"aileron", "elevator", "throttle", "rudder"};

// Looks the axis up in the map from game axis 0 upward, so the lowest one wins when two name the
// same host axis. With no joystick chosen the answer is -1, though the map still holds numbers.
int sticks_drives(const STICKS_VIEW& view, int axis) {
    if (view.chosen < 0) return -1;
    for (int g = 0; g < 4; g++)
        if (view.map[g] == axis) return g;
    return -1;
}

void sticks_assign(STICKS_VIEW* view, int game, int axis) {
    if (game < 0 || game > 3 || axis < 0 || axis >= STICKS_MAX_AXES) return;
    // A swap, which must come before map[game] is overwritten. With the map 0,1,2,3, giving host
    // axis 2 to game axis 0 makes it 2,1,0,3: game axis 2 takes over host axis 0 together with its
    // reversal.
    for (int g = 0; g < 4; g++)
        if (g != game && view->map[g] == axis) {
            view->map[g] = view->map[game];
            view->reversed[g] = view->reversed[game];
        }
    // The reversal belonged to the axis that leaves, so a new one starts unreversed; assigning the
    // same axis again keeps its reversal.
    if (view->map[game] != axis) view->reversed[game] = 0;
    view->map[game] = axis;
}

std::string sticks_mapping(const STICKS_VIEW& view) {
    std::string text;
    for (int g = 0; g < 4; g++) {
        if (g) text += ",";
        // The sign is written apart from the number, so that a reversed axis 0 comes out as "-0"
        // and keeps its mark.
        if (view.reversed[g]) text += "-";
        text += std::to_string(view.map[g]);
    }
    return text;
}

void sticks_note(STICK_AXIS* axis, int value, int first) {
    axis->value = value;
    // The first reading sets centre and travel together, since a blank record's zeros would
    // otherwise count as travel seen.
    if (first) {
        axis->centre = axis->low = axis->high = value;
        return;
    }
    if (value < axis->low) axis->low = value;
    if (value > axis->high) axis->high = value;
}

namespace {

// A bar of `width` characters for -32768..32767: the centre marked, filled
// from it to the value.
std::string bar(int value, int width) {
    int middle = width / 2;
    // Scales 0..65535 onto the character positions: with a width of 23, -32768 falls on 0, 0 on 11
    // and 32767 on 22. An odd width puts the value 0 exactly on the middle mark.
    int at = (int)((long)(value + 32768) * (width - 1) / 65535);
    std::string text(width, '.');
    for (int k = at < middle ? at : middle; k <= (at > middle ? at : middle); k++) text[k] = '#';
    // Set after the fill, which includes the middle and would cover the mark.
    text[middle] = '|';
    return "[" + text + "]";
}

}  // namespace

std::string sticks_format(const char* f, ...) {
    char text[512];
    va_list args;
    va_start(args, f);
    vsnprintf(text, sizeof text, f, args);
    va_end(args);
    return text;
}

std::string sticks_table(const STICKS_VIEW& view) {
    std::string out;
    if (view.devices.empty()) out += "No joystick found.\n";
    for (size_t d = 0; d < view.devices.size(); d++) {
        const STICK_DEVICE& dev = view.devices[d];
        out += sticks_format("Joystick %zu: %s (%d axes, %d buttons)%s\n", d, dev.name.c_str(), dev.axes,
                      dev.buttons, (int)d == view.chosen ? ", feeds the game port" : "");
        out += "  axis  value   bar                        centre  range          drives\n";
        for (int a = 0; a < dev.axes; a++) {
            const STICK_AXIS& x = dev.axis[a];
            // Only the chosen joystick has a place in the mapping; the same axis number on another
            // one drives nothing.
            int g = (int)d == view.chosen ? sticks_drives(view, a) : -1;
            std::string drives = "-";
            if (g >= 0)
                drives = sticks_format("game-port axis %d, %s%s", g, sticks_game_axis_role[g],
                                view.reversed[g] ? ", reversed" : "");
            out += sticks_format("  %-4d  %+6d  %s  %+6d  %+6d..%+-6d  %s\n", a, x.value, bar(x.value, 23).c_str(),
                          x.centre, x.low, x.high, drives.c_str());
        }
        if (dev.buttons > 0) {
            out += "  buttons pressed:";
            int any = 0;
            for (int b = 0; b < dev.buttons; b++)
                if (dev.button[b]) out += sticks_format(" %d", b), any = 1;
            out += any ? "\n" : " none\n";
        }
    }
    if (view.chosen >= 0)
        out += sticks_format("Mapping to use: --joystick %d --joystick-axes %s\n", view.chosen,
                      sticks_mapping(view).c_str());
    const STICKS_RADIO& r = view.radio;
    if (r.source.empty()) {
        out += "Radio: none (--radio sim or --radio DEVICE puts a transmitter on LPT1)\n";
    } else if (!r.found) {
        out += sticks_format("Radio %s on LPT1: no pulse train\n", r.source.c_str());
    } else {
        out += sticks_format("Radio %s on LPT1: %d channels, frame %.2f ms\n", r.source.c_str(), r.channels,
                      r.frame_ms);
        for (int c = 0; c < r.channels; c++) {
            // 1.0..2.0 ms across the bar, as a transmitter's stick travel.
            double ms = r.pulse_ms[c];
            // 1.5 ms is the middle: 1.25 ms gives -16383. The limits below keep a pulse outside
            // 1.0..2.0 ms from putting bar's index outside its text.
            int value = (int)((ms - 1.5) * 65535.0);
            if (value < -32768) value = -32768;
            if (value > 32767) value = 32767;
            out += sticks_format("  channel %d  %6.3f ms  %s  %s\n", c + 1, ms, bar(value, 23).c_str(),
                          c < 4 ? sticks_channel_role[c] : "-");
        }
    }
    return out;
}

void sticks_read_radio(STICKS_RADIO* radio, uint64_t limit_ns) {
    // Cleared first, so each early return below leaves the radio as not found, whatever an earlier
    // reading held.
    radio->found = 0;
    radio->channels = 0;
    if (radio->source.empty()) return;
    const unsigned status = LPT_BASE_1 + 1;
    outportb(LPT_BASE_1 + 2, 4);   // the interface's supply, as the launch command sets it
    // The line's runs: level and length, the first (cut) one left out.
    enum { MAX_RUNS = 256 };
    int level[MAX_RUNS];
    uint64_t length[MAX_RUNS];
    int runs = 0;
    int last = inportb(status) & 0x40;
    uint64_t since = pc_ns, begin = pc_ns;
    int started = 0;
    // Ends when the arrays are full or the time is up. There is no delay in the loop: it relies on
    // pc_ns moving on while the port is read.
    while (runs < MAX_RUNS && pc_ns - begin < limit_ns) {
        int now = inportb(status) & 0x40;
        if (now == last) continue;
        // The first change only starts the measuring, as the run before it began at an unknown
        // time. The run still going on when the loop ends is left out too.
        if (started) {
            level[runs] = last;
            length[runs++] = pc_ns - since;
        }
        started = 1;
        last = now;
        since = pc_ns;
    }
    uint64_t longest = 0;
    for (int k = 0; k < runs; k++)
        if (length[k] > longest) longest = length[k];
    // No complete run: the line never changed, or changed only once.
    if (longest == 0) return;
    // The frame gaps: the long runs. The last complete frame between two is
    // read: separators and periods in turn, a channel each pair.
    int gaps[MAX_RUNS], n = 0;
    for (int k = 0; k < runs; k++)
        if (length[k] * 4 >= longest * 3) gaps[n++] = k;
    if (n < 2) return;
    int a = gaps[n - 2], b = gaps[n - 1];
    uint64_t frame = 0;
    // The frame's time takes in the gap that opens it but not the one that closes it, which
    // belongs to the next frame.
    for (int k = a; k < b; k++) frame += length[k];
    int channels = 0;
    // With gaps at runs 4 and 22 the pairs begin at 5, 7 and so on to 19, which makes eight
    // channels; run 21, the last separator before the gap, has no partner and is left out. The
    // limit of 8 is the size of pulse_ms.
    for (int k = a + 1; k + 1 < b && channels < 8; k += 2) {
        if (level[k + 1] != level[a]) return;   // not a separator and period pair
        radio->pulse_ms[channels++] = (double)(length[k] + length[k + 1]) / 1e6;
    }
    radio->channels = channels;
    radio->frame_ms = (double)frame / 1e6;
    // Two gaps side by side have no pair between them and count as no pulse train.
    radio->found = channels > 0;
}
