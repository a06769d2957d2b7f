// Stick shaping: the curve, the presets, and the settings file's sections
// that hold it per device and per aircraft.
#include "host/shaping.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/host.h"

// Keeps the shaping lines of the settings file as text, grouped by section, and turns raw joystick
// readings into game-port values by the sections that fit the device and aircraft in use. While
// the file is read, shape_section opens a group and shape_setting or shape_section_mapping adds to
// the last one opened, so the calls must come in the order of the lines. In flight,
// shape_game_axes first calls shape_follow, which rebuilds shape_now through shape_resolve after a
// change, then shapes each axis. Game-port arrays share one order: aileron, elevator, rudder,
// throttle.
const char* const shape_axis_names[SHAPE_AXES] = {"aileron", "elevator", "rudder", "throttle"};
// In the order of the SWITCH_ commands: apply uses a name's place here as the index into
// SHAPE_STATE's sw.
const char* const switch_names[SWITCH_COMMANDS] = {"restart", "pause", "chase", "zoom", "autozoom",
                                                   "strip", "replay", "end", "dual-rate"};
const char switch_keys[SWITCH_COMMANDS] = {'i', 'p', 'c', 'z', 'a', 'h', 'b', 'q', 0};

SHAPE_STATE shape_now;
int shape_set_chosen = 0;
// At -1, shape_set_now falls back to shape_set_chosen; 0 or 1 overrides it.
int shape_set_switch = -1;
int shape_command_line_mapping = 0;   // the dual-rate switch's set (host/script/switches.cpp); -1 none

namespace {

enum { BAD = -1, TOP, JOYSTICK, AIRCRAFT };
// One section's settings, kept as name and value text and applied afresh at each resolve. map and
// reversed count only when mapped is set; an empty guid means a joystick is matched by name.
struct SECTION {
    int kind;
    std::string name, guid;
    std::vector<std::pair<std::string, std::string>> lines;
    int mapped;
    int map[4], reversed[4];
};
// Never empty: the first entry holds the lines before any header, and new lines go to back().
std::vector<SECTION> sections(1, SECTION{TOP, "", "", {}, 0, {}, {}});
unsigned generation = 1;   // bumped at every change of the file's parts

// A decimal number lo..hi: digits, one point, a sign; nothing else (no
// hex, no exponent, no inf or nan).
int number(const std::string& text, double lo, double hi, double* out) {
    // Checked by hand because strtod alone would also take leading blanks, hex, exponents and
    // trailing text.
    if (text.empty() || text.size() > 24) return -1;
    int digits = 0, points = 0;
    for (size_t k = 0; k < text.size(); k++) {
        char c = text[k];
        if (c >= '0' && c <= '9') digits++;
        else if (c == '.') points++;
        else if (!((c == '-' || c == '+') && k == 0)) return -1;
    }
    // Refuses a lone sign or point, which the loop lets through.
    if (!digits || points > 1) return -1;
    double v = strtod(text.c_str(), nullptr);
    if (!(v >= lo && v <= hi)) return -1;
    *out = v;
    return 0;
}

// "A,B,..." into up to n numbers; the count found, or -1.
int numbers(const std::string& text, double lo, double hi, double* out, int n) {
    int k = 0;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t a = part.find_first_not_of(" \t"), b = part.find_last_not_of(" \t");
        part = a == std::string::npos ? "" : part.substr(a, b + 1 - a);
        // The count is tested before the write, so one item too many is refused and out is not
        // overrun. An empty item, as in "0.3,", fails in number.
        if (k == n || number(part, lo, hi, &out[k]) != 0) return -1;
        k++;
        if (comma == std::string::npos) return k;
        start = comma + 1;
    }
}

// Splits "aileron-expo" into axis 0 and the rest "expo". A name with nothing after the hyphen is
// no match, and rest is then left alone.
int axis_of(const std::string& name, std::string* rest) {
    for (int g = 0; g < SHAPE_AXES; g++) {
        size_t n = strlen(shape_axis_names[g]);
        if (name.size() > n + 1 && name.compare(0, n, shape_axis_names[g]) == 0 && name[n] == '-') {
            *rest = name.substr(n + 1);
            return g;
        }
    }
    return -1;
}

// Applies one shaping line to state: 1 done, 0 not shaping's name, -1
// refused (why).
int apply(SHAPE_STATE* state, const std::string& name, const std::string& value, std::string* why) {
    std::string part;
    int g = axis_of(name, &part);
    if (g >= 0) {
        SHAPE_AXIS& a = state->axis[g];
        double v[3];
        if (part == "ends") {
            if (numbers(value, -32768, 32767, v, 3) != 3 || !(v[0] < v[1] && v[1] < v[2]))
                return *why = "\"" + name + "\" takes the raw readings at the low end, the centre and the high end, "
                                            "rising, each -32768 to 32767, like -32000,0,31500, not \"" + value + "\"",
                       -1;
            a.low = (int)v[0], a.centre = (int)v[1], a.high = (int)v[2];
        } else if (part == "dead-band") {
            // The limit of 0.5 keeps the divisor 1 - dead in shape_unit at 0.5 or more.
            if (numbers(value, 0, 0.5, v, 1) != 1)
                return *why = "\"" + name + "\" takes a share of the half travel from 0 to 0.5, not \"" + value + "\"", -1;
            a.dead = v[0];
        } else if (part == "expo" || part == "rate") {
            int n = numbers(value, 0, 1, v, 2);
            if (n < 1)
                return *why = "\"" + name + "\" takes one or two numbers from 0 to 1 (the dual rate's two sets), "
                                            "like 0.3 or 0.3,0.5, not \"" + value + "\"",
                       -1;
            double* to = part == "expo" ? a.expo : a.rate;
            to[0] = v[0];
            // A single number fills both sets, so "0.3" gives 0.3 whichever set is picked.
            to[1] = n == 2 ? v[1] : v[0];
        } else {
            return 0;
        }
        // Only axis settings turn shaping on. A file with nothing but switch lines leaves active
        // at 0, and the readings pass unshaped.
        state->active = 1;
        return 1;
    }
    if (name.compare(0, 7, "switch-") == 0) {
        for (int c = 0; c < SWITCH_COMMANDS; c++)
            if (name.substr(7) == switch_names[c]) {
                if (switch_source_parse(value, &state->sw[c]) != 0)
                    return *why = "\"" + name + "\" takes button N, axis N (from 0), channel 5 to 8 or none, not \"" +
                                  value + "\"",
                           -1;
                return 1;
            }
        return 0;
    }
    return 0;
}

// Zero is right for the flags and the switches (SWITCH_NONE is 0), but a zeroed axis would have no
// travel and rate 0, so each axis starts plain.
void start_state(SHAPE_STATE* s) {
    *s = SHAPE_STATE{};
    for (SHAPE_AXIS& a : s->axis) a = shape_axis_plain();
}

int matches(const SECTION& s, const char* device, const char* guid, const char* aircraft) {
    if (s.kind == JOYSTICK) {
        // With a GUID the name is not looked at, so two joysticks of one name can have separate
        // sections.
        if (!s.guid.empty()) return guid && strcasecmp(s.guid.c_str(), guid) == 0;
        return device && s.name == device;
    }
    if (s.kind == AIRCRAFT) return aircraft && strcasecmp(s.name.c_str(), aircraft) == 0;
    // Reached for the lines before the first section, which fit any device; shape_resolve does not
    // ask about BAD sections.
    return 1;
}

}  // namespace

SHAPE_AXIS shape_axis_plain(void) { return SHAPE_AXIS{-32768, 0, 32767, 0, {0, 0}, {1, 1}}; }

// Works on the distance from the centre and puts the sign back at the end, so both directions get
// the same curve. With dead 0.2, expo 0.4 and rate 0.5, x = 0.6 becomes 0.5 after the dead band,
// 0.6 * 0.5 + 0.4 * 0.125 = 0.35 after the expo, and 0.175 after the rate.
double shape_unit(const SHAPE_AXIS& a, int set, int raw, int reversed) {
    set = set ? 1 : 0;
    // Each half has its own scale, since the rest position need not lie midway. With ends
    // -32000,1000,31000, a raw 16000 gives 15000 / 30000 = 0.5.
    double x = raw >= a.centre ? (double)(raw - a.centre) / (a.high - a.centre)
                               : (double)(raw - a.centre) / (a.centre - a.low);
    // Readings beyond the calibrated ends count as full stick.
    if (x > 1) x = 1;
    if (x < -1) x = -1;
    // Comes after the calibration, because low and high describe the raw direction.
    if (reversed) x = -x;
    double m = std::fabs(x);
    // Stretches what lies outside the band over 0 to 1, so the output rises from 0 at its edge
    // without a jump and still reaches full travel.
    m = m <= a.dead ? 0 : (m - a.dead) / (1 - a.dead);
    double e = a.expo[set];
    m = ((1 - e) * m + e * m * m * m) * a.rate[set];
    return x < 0 ? -m : m;
}

int shape_value(const SHAPE_AXIS& a, int set, int raw, int reversed) {
    double y = shape_unit(a, set, raw, reversed);
    // The port's range is uneven, so each side has its own factor: -1 gives -32768 and 1 gives
    // 32767.
    long v = lround(y < 0 ? y * 32768 : y * 32767);
    return (int)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// map[g] is the pad axis that feeds game-port axis g. Mode 2 gives {2, 3, 0, 1}: aileron from
// right X, elevator from right Y, rudder from left X, throttle from left Y. A refused mode leaves
// map as it was.
int shape_mode_preset(int mode, int map[4]) {
    // Axes 0..3 of the pad: left X, left Y, right X, right Y; the game
    // port's: aileron, elevator, rudder, throttle.
    static const int modes[4][4] = {
        {2, 1, 0, 3},   // 1: left stick elevator and rudder, right throttle and aileron
        {2, 3, 0, 1},   // 2: left throttle and rudder, right elevator and aileron
        {0, 1, 2, 3},   // 3: left elevator and aileron, right throttle and rudder
        {0, 3, 2, 1},   // 4: left throttle and aileron, right elevator and rudder
    };
    if (mode < 1 || mode > 4) return -1;
    for (int g = 0; g < 4; g++) map[g] = modes[mode - 1][g];
    return 0;
}

// Each letter's position is the axis it comes on, so "TAER" gives {1, 2, 3, 0}. Four characters
// that must include all four letters leave no room for a repeat. On -1 map may be partly filled.
int shape_order_preset(const char* order, int map[4]) {
    static const char letters[4] = {'A', 'E', 'R', 'T'};   // by game-port axis
    if (strlen(order) != 4) return -1;
    for (int g = 0; g < 4; g++) {
        const char* at = strchr(order, letters[g]);
        if (!at) at = strchr(order, letters[g] + ('a' - 'A'));
        if (!at) return -1;
        map[g] = (int)(at - order);
    }
    return 0;
}

// Reads "button 3" as kind SWITCH_BUTTON, index 3. On -1 the source is left unchanged.
int switch_source_parse(const std::string& text, SWITCH_SOURCE* s) {
    if (text == "none") return *s = SWITCH_SOURCE{SWITCH_NONE, 0}, 0;
    static const struct {
        const char* word;
        int kind, lo, hi;
    } kinds[] = {{"button ", SWITCH_BUTTON, 0, 31}, {"axis ", SWITCH_AXIS, 0, 15}, {"channel ", SWITCH_CHANNEL, 5, 8}};
    for (const auto& k : kinds) {
        size_t n = strlen(k.word);
        if (text.compare(0, n, k.word) != 0) continue;
        double v;
        std::string rest = text.substr(n);
        // number takes fractions, so a point is refused first: an index must be whole.
        if (rest.find('.') != std::string::npos || number(rest, k.lo, k.hi, &v) != 0) return -1;
        *s = SWITCH_SOURCE{k.kind, (int)v};
        return 0;
    }
    return -1;
}

std::string switch_source_text(const SWITCH_SOURCE& s) {
    // Indexed by kind, so the order must stay that of the SWITCH_NONE to SWITCH_CHANNEL enum.
    static const char* const words[] = {"none", "button", "axis", "channel"};
    if (s.kind == SWITCH_NONE) return "none";
    return std::string(words[s.kind]) + " " + std::to_string(s.index);
}

void shape_file_clear(void) {
    sections.assign(1, SECTION{TOP, "", "", {}, 0, {}, {}});
    generation++;
}

// A section with a bad header counts too, so the lines under it are not taken for ones before the
// first section.
int shape_in_section(void) { return sections.back().kind != TOP; }

int shape_section(const std::string& header, std::string* why) {
    // [joystick "NAME"] or [joystick "NAME" GUID], [aircraft NAME].
    std::string h = header;
    size_t a = h.find_first_not_of(" \t"), b = h.find_last_not_of(" \t");
    h = h.substr(a, b + 1 - a);
    const char* bad = "a section is [joystick \"NAME\"], [joystick \"NAME\" GUID] or [aircraft NAME]";
    // Any line that begins with [ opens a section, as the save reads it:
    // until it is read, a bad one, whose lines are skipped with it.
    SECTION s{BAD, "", "", {}, 0, {}, {}};
    sections.push_back(s);
    generation++;
    if (h.size() < 2 || h[0] != '[' || h.back() != ']') return *why = bad, -1;
    h = h.substr(1, h.size() - 2);
    if (h.compare(0, 9, "joystick ") == 0) {
        size_t q = h.find('"'), r = q == std::string::npos ? q : h.find('"', q + 1);
        // Only blanks may stand between the word and the opening quote; 9 is the length of
        // "joystick ".
        if (q == std::string::npos || r == std::string::npos || h.find_first_not_of(' ', 9) != q)
            return *why = bad, -1;
        s.kind = JOYSTICK;
        s.name = h.substr(q + 1, r - q - 1);
        std::string guid = h.substr(r + 1);
        size_t g = guid.find_first_not_of(' ');
        guid = g == std::string::npos ? "" : guid.substr(g);
        if (!guid.empty() && (guid.size() != 32 || guid.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos))
            return *why = "a joystick's GUID is 32 hexadecimal digits, not \"" + guid + "\"", -1;
        s.guid = guid;
    } else if (h.compare(0, 9, "aircraft ") == 0) {
        size_t n = h.find_first_not_of(' ', 9);
        // The name is one word: a blank within or after it is refused.
        if (n == std::string::npos || h.find(' ', n) != std::string::npos) return *why = bad, -1;
        s.kind = AIRCRAFT;
        s.name = h.substr(n);
    } else {
        return *why = bad, -1;
    }
    // Replaces the BAD entry pushed above; an early return leaves that in place.
    sections.back() = s;
    return 0;
}

// Tries the line on a scratch state to check it, then stores the text. A refused value also
// returns 1, so the caller must look at why to tell it from success.
int shape_setting(const std::string& name, const std::string& value, std::string* why) {
    why->clear();
    SHAPE_STATE scratch;
    start_state(&scratch);
    int got = apply(&scratch, name, value, why);
    if (got <= 0) return got < 0 ? 1 : 0;
    if (sections.back().kind == BAD) return *why = "the section it is in was skipped", 1;
    sections.back().lines.push_back({name, value});
    generation++;
    return 1;
}

int shape_section_mapping(const int map[4], const int reversed[4]) {
    SECTION& s = sections.back();
    if (s.kind == BAD) return -1;
    s.mapped = 1;
    for (int g = 0; g < 4; g++) s.map[g] = map[g], s.reversed[g] = reversed[g];
    generation++;
    return 0;
}

// Looks through every section, whether or not it fits the present device or aircraft.
int shape_file_switches(void) {
    for (const SECTION& s : sections)
        for (const auto& line : s.lines)
            if (line.first.compare(0, 7, "switch-") == 0) return 1;
    return 0;
}

int shape_file_any(void) {
    for (const SECTION& s : sections)
        if (!s.lines.empty() || s.mapped) return 1;
    return 0;
}

void shape_resolve(const char* device, const char* guid, const char* aircraft, SHAPE_STATE* out) {
    start_state(out);
    // The kinds go from general to particular, wherever the sections stand in the file, and later
    // lines overwrite earlier ones. An expo of 0.3 at the top and 0.5 in the aircraft's section
    // gives 0.5.
    for (int kind : {TOP, JOYSTICK, AIRCRAFT})
        for (const SECTION& s : sections) {
            if (s.kind != kind || !matches(s, device, guid, aircraft)) continue;
            std::string why;
            // The result and why are ignored because shape_setting accepted these lines before
            // storing them.
            for (const auto& [name, value] : s.lines) apply(out, name, value, &why);
            if (s.mapped) {
                out->mapped = 1;
                for (int g = 0; g < 4; g++) out->map[g] = s.map[g], out->reversed[g] = s.reversed[g];
            }
        }
}

int shape_set_now(void) { return shape_set_switch >= 0 ? shape_set_switch : shape_set_chosen; }

void shape_game_axes(const int* raw, int n, const int map[4], const int reversed[4], int axes[4]) {
    shape_follow();
    if (shape_now.mapped && !shape_command_line_mapping) map = shape_now.map, reversed = shape_now.reversed;
    int set = shape_set_now();
    for (int g = 0; g < 4; g++) {
        // An axis that is unmapped or that the joystick lacks reads as 0.
        int value = map[g] >= 0 && map[g] < n ? raw[map[g]] : 0;
        // Unshaped reversal is -1 - value, which stays in range at both ends: -32768 becomes
        // 32767, where plain negation would give 32768.
        axes[g] = !shape_now.active ? (reversed[g] ? -1 - value : value)
                                    : shape_value(shape_now.axis[g], set, value, reversed[g]);
    }
}

std::string shape_device, shape_device_guid;

void shape_follow(void) {
    static std::string was_device, was_guid, was_aircraft;
    // generation starts at 1, so the first call always resolves.
    static unsigned resolved = 0;
    std::string aircraft = pc_status.aircraft;
    if (resolved == generation && shape_device == was_device && shape_device_guid == was_guid &&
        aircraft == was_aircraft)
        return;
    resolved = generation;
    was_device = shape_device, was_guid = shape_device_guid, was_aircraft = aircraft;
    shape_resolve(shape_device.empty() ? nullptr : shape_device.c_str(),
                  shape_device_guid.empty() ? nullptr : shape_device_guid.c_str(),
                  aircraft.empty() ? nullptr : aircraft.c_str(), &shape_now);
}

std::string shape_joystick_header(const std::string& name, const std::string& guid) {
    std::string quoted = name;   // a name's own quotes would end it
    for (char& c : quoted)
        if (c == '"') c = '\'';
    return "[joystick \"" + quoted + "\"" + (guid.empty() ? "" : " " + guid) + "]";
}

std::string shape_aircraft_header(const std::string& name) { return "[aircraft " + name + "]"; }

std::string shape_ends_text(const SHAPE_AXIS& a) {
    return std::to_string(a.low) + "," + std::to_string(a.centre) + "," + std::to_string(a.high);
}

// Equal sets are written as one number, which apply reads back into both. Three significant digits
// are kept: 0.3333 becomes 0.333.
std::string shape_pair_text(const double v[SHAPE_SETS]) {
    char text[64];
    if (v[0] == v[1]) snprintf(text, sizeof text, "%.3g", v[0]);
    else snprintf(text, sizeof text, "%.3g,%.3g", v[0], v[1]);
    return text;
}
