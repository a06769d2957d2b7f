// The stick monitor's record, mapping, table and radio reading (no SDL).
#include "commands/stick_monitor.h"

#include <cstdio>

#include "host/format.h"
#include "pc/clock.h"
#include "pc/lpt.h"
#include "pc/pc.h"

// Keeps the state of the stick monitor and renders it as text, with a STICKS_VIEW owned by the
// caller as the shared state. Axis values enter through sticks_note and report times through
// sticks_report; the mapping, the calibration and the warnings are worked out from what those two
// leave behind. A calibration is a start, the user's movement noted in between, and an end.
// sticks_read_radio fills a STICKS_RADIO from the parallel port, and sticks_table prints whatever
// the view holds at that moment, so the reading has to come first.
const char* const sticks_game_axis_role[4] = {"aileron (stick sideways)", "elevator (stick fore and aft)",
                                              "rudder", "throttle"};
// Indexed by transmitter channel, not by game-port axis: throttle and rudder stand the other way
// round from the table above.
const char* const sticks_channel_role[4] = {"aileron", "elevator", "throttle", "rudder"};

// The inverse of view.map: the game-port axis fed by a joystick axis, or -1. The map speaks of the
// chosen joystick only, so callers must not ask about another one's axes.
int sticks_drives(const STICKS_VIEW& view, int axis) {
    if (view.chosen < 0) return -1;
    for (int g = 0; g < 4; g++)
        if (view.map[g] == axis) return g;
    return -1;
}

// Swaps rather than overwrites, so no two game axes end up on one joystick axis through this call.
// With the map 0,1,2,3, giving axis 2 to game axis 0 first hands axis 0 and its reversal to game
// axis 2, then leaves 2,1,0,3.
void sticks_assign(STICKS_VIEW* view, int game, int axis) {
    if (game < 0 || game > 3 || axis < 0 || axis >= STICKS_MAX_AXES) return;
    for (int g = 0; g < 4; g++)
        if (g != game && view->map[g] == axis) {
            view->map[g] = view->map[game];
            view->reversed[g] = view->reversed[game];
        }
    // A newly given axis starts unreversed; assigning the one already held keeps its reversal. The
    // test needs the old map entry, so it comes before the store.
    if (view->map[game] != axis) view->reversed[game] = 0;
    view->map[game] = axis;
}

std::string sticks_mapping(const STICKS_VIEW& view) {
    std::string text;
    for (int g = 0; g < 4; g++) {
        if (g) text += ",";
        // The sign is written as text because a reversed axis 0 must read "-0", which a negative
        // number could not express.
        if (view.reversed[g]) text += "-";
        text += std::to_string(view.map[g]);
    }
    return text;
}

// The first value becomes the centre and both ends; later ones only widen low..high and leave the
// centre alone.
void sticks_note(STICK_AXIS* axis, int value, int first) {
    axis->value = value;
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
    // Scales to 0..width-1: at width 23, -32768 gives 0, 0 gives 11 (the middle) and 32767 gives
    // 22. A value outside the 16-bit range would index past the text, so callers clamp first.
    int at = (int)((long)(value + 32768) * (width - 1) / 65535);
    std::string text(width, '.');
    for (int k = at < middle ? at : middle; k <= (at > middle ? at : middle); k++) text[k] = '#';
    // Written after the fill, which always covers the middle cell.
    text[middle] = '|';
    return "[" + text + "]";
}

}  // namespace

// Collapses each range to the present value, so that only movement from here on counts towards the
// ends.
void sticks_calibration_start(STICKS_VIEW* view) {
    for (STICK_DEVICE& d : view->devices)
        for (int a = 0; a < d.axes; a++) d.axis[a].low = d.axis[a].high = d.axis[a].value;
    view->calibrating = 1;
    view->message = "Move every stick to its ends and back to the middle, then press Enter";
}

void sticks_calibration_end(STICKS_VIEW* view) {
    view->calibrating = 0;
    if (view->chosen < 0) return;
    STICK_DEVICE& d = view->devices[view->chosen];
    std::string short_of;
    for (int g = 0; g < 4; g++) {
        int a = view->map[g];
        if (a < 0 || a >= d.axes) continue;
        STICK_AXIS& x = d.axis[a];
        // The value at the moment of ending is taken as the rest position, hence the request to
        // return the sticks to the middle first.
        x.centre = x.value;
        // An axis not moved both ways from its rest keeps its full range.
        if (!(x.low < x.centre && x.centre < x.high)) {
            short_of += std::string(short_of.empty() ? "" : ", ") + shape_axis_names[g];
            continue;
        }
        // The ends are kept by game axis, not joystick axis, as sticks_shape looks them up. An
        // axis skipped above leaves any earlier calibration here untouched.
        view->calibrated[g] = 1;
        view->ends[g][0] = x.low, view->ends[g][1] = x.centre, view->ends[g][2] = x.high;
    }
    view->message = short_of.empty() ? "Calibrated: S saves the ends" : "Calibrated but for " + short_of +
                                                                            " (not moved both ways): S saves the ends";
}

// The shaping settings resolved for the chosen joystick's name and GUID, with ends calibrated in
// this view laid over them. Without a chosen joystick the lookup gets null for both.
SHAPE_AXIS sticks_shape(const STICKS_VIEW& view, int g) {
    SHAPE_STATE s;
    const STICK_DEVICE* d = view.chosen >= 0 ? &view.devices[view.chosen] : nullptr;
    shape_resolve(d ? d->name.c_str() : nullptr, d && !d->guid.empty() ? d->guid.c_str() : nullptr, nullptr, &s);
    SHAPE_AXIS a = s.axis[g];
    if (view.calibrated[g]) a.low = view.ends[g][0], a.centre = view.ends[g][1], a.high = view.ends[g][2];
    return a;
}

std::vector<std::string> sticks_warnings(const STICKS_VIEW& view) {
    std::vector<std::string> out;
    for (size_t k = 0; k < view.devices.size(); k++) {
        const STICK_DEVICE& d = view.devices[k];
        for (int a = 0; a < d.axes; a++) {
            const STICK_AXIS& x = d.axis[a];
            long travel = (long)x.high - x.low;
            if (travel < 65535 / 10) continue;   // not moved (much) yet: nothing to judge
            // Judged before the travel, so an axis gets one warning at most. Low 0, centre 0, high
            // 32767 is one half only; -15000..15000 about 0 passes this and is reported below as
            // 45%.
            if (x.low >= x.centre - 1024 || x.high <= x.centre + 1024)
                out.push_back(format_string("joystick %zu axis %d moves in one half only (%+d..%+d about %+d): "
                                            "a split axis or a centre taken at an end",
                                            k, a, x.low, x.high, x.centre));
            else if (travel < 65535 * 6 / 10)
                out.push_back(format_string("joystick %zu axis %d travels %ld%% of its range: calibrate it", k, a,
                                            travel * 100 / 65535));
        }
        if (d.rate >= 0 && d.rate < 50)
            out.push_back(format_string("joystick %zu reports %d times a second while a stick moves (under 50)", k,
                                        d.rate));
    }
    return out;
}

// Measures the report rate over windows of at least a second of unbroken movement. d->rate keeps
// its last figure through a pause.
void sticks_report(STICK_DEVICE* d, uint64_t ms) {
    // A pause of more than 100 ms is no movement: the count starts again.
    if (d->counted == 0 || ms - d->last_report_ms > 100) {
        d->counting_from_ms = ms;
        d->counted = 0;
    }
    if (d->counted > 0 && ms == d->last_report_ms) return;   // one report, several axes
    d->last_report_ms = ms;
    d->counted++;
    if (ms - d->counting_from_ms >= 1000) {
        // Counts the intervals, one fewer than the reports: one every 8 ms makes 126 reports in
        // 1000 ms, so 125 a second. The closing report also opens the next window, hence the count
        // of 1.
        d->rate = (int)((d->counted - 1) * 1000 / (ms - d->counting_from_ms));
        d->counting_from_ms = ms;
        d->counted = 1;
    }
}

// Samples the curve at 0, 8191, 16383, 24575 and 32767. The plain ends keep a calibration from
// shifting those points.
std::string sticks_curve(const SHAPE_AXIS& a, int set) {
    std::string text;
    SHAPE_AXIS plain = a;
    plain.low = -32767, plain.centre = 0, plain.high = 32767;
    for (int q = 0; q <= 4; q++)
        text += format_string("%s%.2f", q ? " " : "", shape_unit(plain, set, q * 32767 / 4, 0));
    return text;
}

std::string sticks_table(const STICKS_VIEW& view) {
    std::string out;
    if (view.devices.empty()) out += "No joystick found.\n";
    for (size_t d = 0; d < view.devices.size(); d++) {
        const STICK_DEVICE& dev = view.devices[d];
        out += format_string("Joystick %zu: %s (%d axes, %d buttons)%s\n", d, dev.name.c_str(), dev.axes,
                      dev.buttons, (int)d == view.chosen ? ", feeds the game port" : "");
        out += "  axis  value   bar                        centre  range          drives\n";
        for (int a = 0; a < dev.axes; a++) {
            const STICK_AXIS& x = dev.axis[a];
            int g = (int)d == view.chosen ? sticks_drives(view, a) : -1;
            std::string drives = "-";
            if (g >= 0)
                drives = format_string("game-port axis %d, %s%s", g, sticks_game_axis_role[g],
                                view.reversed[g] ? ", reversed" : "");
            out += format_string("  %-4d  %+6d  %s  %+6d  %+6d..%+-6d  %s\n", a, x.value, bar(x.value, 23).c_str(),
                          x.centre, x.low, x.high, drives.c_str());
        }
        if (dev.buttons > 0) {
            out += "  buttons pressed:";
            int any = 0;
            for (int b = 0; b < dev.buttons; b++)
                if (dev.button[b]) out += format_string(" %d", b), any = 1;
            out += any ? "\n" : " none\n";
        }
    }
    if (view.chosen >= 0) {
        const STICK_DEVICE& dev = view.devices[view.chosen];
        int set = shape_set_now();
        out += format_string("Shaping of joystick %d (dual rate set %d) [joystick \"%s\"%s%s]:\n", view.chosen, set + 1,
                             dev.name.c_str(), dev.guid.empty() ? "" : " ", dev.guid.c_str());
        out += "  axis      raw     calibrated  shaped  curve at 0 1/4 1/2 3/4 1\n";
        for (int g = 0; g < 4; g++) {
            int a = view.map[g];
            int raw = a >= 0 && a < dev.axes ? dev.axis[a].value : 0;
            // Two shapes over the same ends: the plain one gives the calibrated column, the full
            // one the shaped column, so their difference is the shaping alone.
            SHAPE_AXIS s = sticks_shape(view, g), ends = shape_axis_plain();
            ends.low = s.low, ends.centre = s.centre, ends.high = s.high;
            out += format_string("  %-8s  %+6d  %+6.3f      %+6.3f  %s\n", shape_axis_names[g], raw,
                                 shape_unit(ends, 0, raw, view.reversed[g]), shape_unit(s, set, raw, view.reversed[g]),
                                 sticks_curve(s, set).c_str());
        }
        out += format_string("Mapping to use: --joystick %d --joystick-axes %s\n", view.chosen,
                      sticks_mapping(view).c_str());
    }
    for (const STICK_DEVICE& d : view.devices)
        if (d.rate >= 0) out += format_string("%s: %d reports a second while moving\n", d.name.c_str(), d.rate);
    for (const std::string& w : sticks_warnings(view)) out += "Warning: " + w + "\n";
    const STICKS_RADIO& r = view.radio;
    if (r.source.empty()) {
        out += "Radio: none (--radio sim or --radio DEVICE puts a transmitter on LPT1)\n";
    } else if (!r.found) {
        out += format_string("Radio %s on LPT1: no pulse train\n", r.source.c_str());
    } else {
        out += format_string("Radio %s on LPT1: %d channels, frame %.2f ms\n", r.source.c_str(), r.channels,
                      r.frame_ms);
        for (int c = 0; c < r.channels; c++) {
            // 1.0..2.0 ms across the bar, as a transmitter's stick travel.
            double ms = r.pulse_ms[c];
            // 1.5 ms is the centre, 0; 1.0 and 2.0 ms give -32767 and 32767. Longer or shorter
            // pulses are clamped to what bar can index.
            int value = (int)((ms - 1.5) * 65535.0);
            if (value < -32768) value = -32768;
            if (value > 32767) value = 32767;
            out += format_string("  channel %d  %6.3f ms  %s  %s\n", c + 1, ms, bar(value, 23).c_str(),
                          c < 4 ? sticks_channel_role[c] : "-");
        }
    }
    return out;
}

// Times the level changes on the port's acknowledge line and decodes one frame. found is cleared
// first, so each early return means no pulse train.
void sticks_read_radio(STICKS_RADIO* radio, uint64_t limit_ns) {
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
    // limit_ns has to span two whole gaps and the frame between them, since neither the cut first
    // run nor the one still open at the end is stored. The loop relies on pc_ns advancing while
    // the port is polled.
    while (runs < MAX_RUNS && pc_ns - begin < limit_ns) {
        int now = inportb(status) & 0x40;
        if (now == last) continue;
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
    if (longest == 0) return;
    // The frame gaps: the long runs. The last complete frame between two is
    // read: separators and periods in turn, a channel each pair.
    int gaps[MAX_RUNS], n = 0;
    // A gap is any run of at least three quarters of the longest: with a longest of 10 ms, 7.5 ms
    // and up.
    for (int k = 0; k < runs; k++)
        if (length[k] * 4 >= longest * 3) gaps[n++] = k;
    if (n < 2) return;
    int a = gaps[n - 2], b = gaps[n - 1];
    uint64_t frame = 0;
    for (int k = a; k < b; k++) frame += length[k];
    int channels = 0;
    // With gaps at runs 0 and 10, the pairs 1-2, 3-4, 5-6 and 7-8 give four channels; run 9, the
    // separator before the next gap, has no partner and is left out.
    for (int k = a + 1; k + 1 < b && channels < 8; k += 2) {
        if (level[k + 1] != level[a]) return;   // not a separator and period pair
        radio->pulse_ms[channels++] = (double)(length[k] + length[k + 1]) / 1e6;
    }
    radio->channels = channels;
    radio->frame_ms = (double)frame / 1e6;
    radio->found = channels > 0;
}
