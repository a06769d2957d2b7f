// Key scripts: parsed once at boot into a table of groups, each delivered
// by the clock's slow path when its time comes: keys into the keyboard
// buffer, stick moves to the scripted stick and transmitter.
#include "host/script/script.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "host/script/record.h"
#include "host/script/tokens.h"
#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/state.h"

namespace {

struct GROUP {
    uint64_t due_ns;    // emulated time at which the group is delivered
    size_t first;       // its events: events[first .. first + count)
    size_t count;
};

enum EVENT_KIND { EVENT_KEY, EVENT_JOY, EVENT_TX };
struct EVENT {
    EVENT_KIND kind;
    int what;    // the key; the game-port axis 0..3; the channel 1..8
    int axis;    // stick position -32768..32767
};

std::vector<GROUP> groups;
std::vector<EVENT> events;
size_t next_group = 0;
int switches_off = 0;   // the script is a recording of switches' keys

// The scripted sticks, where the events delivered so far left them.
int joy_used = 0;   // the script moves the game port's stick
int joy_axes[4];
int tx_set[SCRIPT_TX_CHANNELS + 1];
int tx_axes[SCRIPT_TX_CHANNELS + 1];

// The whole script may span at most this many retraces (about 190 days),
// so that every due time fits in 64-bit nanoseconds.
const uint64_t MAX_TOTAL_RETRACES = 1000000000;
const uint64_t NS_PER_S = 1000000000;

// The scripted sticks before any event: centred, no channel moved.
void centre_sticks(void) {
    for (int& a : joy_axes) a = 0;
    for (int k = 0; k <= SCRIPT_TX_CHANNELS; k++) tx_set[k] = tx_axes[k] = 0;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Parses length decimal digits (at least one) into *value, refusing more
// than max. Returns false on anything else.
bool parse_count(const char* s, size_t length, uint64_t max, uint64_t* value) {
    if (length == 0) return false;
    uint64_t v = 0;
    for (size_t i = 0; i < length; i++) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (uint64_t)(s[i] - '0');
        if (v > max) return false;
    }
    *value = v;
    return true;
}

// Copies a token for an error message: printable bytes as they are, others
// as \xHH, cut with "..." when it does not fit.
void copy_for_message(const char* token, size_t length, char* out, size_t size) {
    if (!out || size == 0) return;
    size_t n = 0;
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)token[i];
        char piece[8];
        int w = (c >= 0x20 && c < 0x7F) ? snprintf(piece, sizeof piece, "%c", c)
                                        : snprintf(piece, sizeof piece, "\\x%02X", c);
        if (n + (size_t)w + 4 > size) {   // room for the piece, "..." and NUL
            if (n + 4 <= size) memcpy(out + n, "...", 3), n += 3;
            break;
        }
        memcpy(out + n, piece, (size_t)w);
        n += (size_t)w;
    }
    out[n] = '\0';
}

// "@S" or "@S.F": seconds with up to nine decimals, as nanoseconds.
bool parse_time(const char* s, size_t length, uint64_t max_ns, uint64_t* ns) {
    const char* dot = (const char*)memchr(s, '.', length);
    size_t whole = dot ? (size_t)(dot - s) : length;
    uint64_t seconds;
    if (!parse_count(s, whole, max_ns / NS_PER_S, &seconds)) return false;
    uint64_t fraction = 0;
    if (dot) {
        size_t digits = length - whole - 1;
        if (digits == 0 || digits > 9 || !parse_count(dot + 1, digits, NS_PER_S, &fraction))
            return false;
        for (size_t k = digits; k < 9; k++) fraction *= 10;
    }
    uint64_t total = seconds * NS_PER_S + fraction;
    if (total > max_ns) return false;
    *ns = total;
    return true;
}

// A stick VALUE: a decimal number within -1..1.
bool parse_value(const char* s, size_t length, int* axis) {
    char text[40];
    if (length == 0 || length >= sizeof text) return false;
    memcpy(text, s, length);
    text[length] = '\0';
    for (size_t k = 0; k < length; k++)
        if (!strchr("0123456789+-.eE", text[k])) return false;   // no nan, inf, hex
    char* end;
    double v = strtod(text, &end);
    if (*end != '\0' || !std::isfinite(v) || v < -1.0 || v > 1.0) return false;
    *axis = token_axis(v);
    return true;
}

// joy:AXIS=VALUE or tx:CHANNEL=VALUE.
bool parse_stick(const char* tok, size_t len, EVENT* e) {
    const char* equals = (const char*)memchr(tok, '=', len);
    if (!equals) return false;
    size_t at = (size_t)(equals - tok);
    const char* value = equals + 1;
    size_t value_length = len - at - 1;
    if (at == 6 && strncmp(tok, "joy:", 4) == 0) {
        for (int k = 0; k < 4; k++)
            if (strncmp(tok + 4, token_axis_name(k), 2) == 0) {
                e->kind = EVENT_JOY;
                e->what = k;
                return parse_value(value, value_length, &e->axis);
            }
        return false;
    }
    if (at == 4 && strncmp(tok, "tx:", 3) == 0 && tok[3] >= '1' && tok[3] <= '0' + SCRIPT_TX_CHANNELS) {
        e->kind = EVENT_TX;
        e->what = tok[3] - '0';
        return parse_value(value, value_length, &e->axis);
    }
    return false;
}

}  // namespace

int script_key(const char* token, size_t length) {
    if (length == 1) {
        unsigned char c = (unsigned char)token[0];
        return (c > 0x20 && c < 0x7F) ? c : -1;
    }
    for (size_t i = 0; i < token_keys_count; i++) {
        const char* name = token_keys[i].script;
        if (strlen(name) == length && strncasecmp(name, token, length) == 0) return token_keys[i].key;
    }
    return -1;
}

// The end of the blank-separated word at i on its line; *at its start.
size_t line_word(const char* text, size_t length, size_t i, size_t* at) {
    while (i < length && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) i++;
    *at = i;
    while (i < length && !is_space(text[i])) i++;
    return i;
}

size_t script_header(const char* text, size_t length) {
    size_t a, b;
    size_t end = line_word(text, length, 0, &a);
    if (end - a != 1 || text[a] != '#') return 0;
    end = line_word(text, length, end, &b);
    if (end - b != 3 || memcmp(text + b, "kex", 3) != 0) return 0;
    const char* newline = (const char*)memchr(text + end, '\n', length - end);
    return newline ? (size_t)(newline - text) + 1 : length;
}

int script_header_words(const char* line, size_t length, std::vector<std::string>* words) {
    words->clear();
    size_t at, i = line_word(line, length, 0, &at);   // "#"
    i = line_word(line, length, i, &at);               // "kex"
    while (i < length && line[i] != '\n') {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            i++;
            continue;
        }
        std::string word;
        while (i < length && line[i] != '\n' && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            if (line[i] == '\'') {
                const char* close = (const char*)memchr(line + i + 1, '\'', length - i - 1);
                const char* newline = (const char*)memchr(line + i + 1, '\n', length - i - 1);
                if (!close || (newline && newline < close)) return -1;
                word.append(line + i + 1, (size_t)(close - line) - i - 1);
                i = (size_t)(close - line) + 1;
            } else if (line[i] == '\\') {
                if (i + 1 >= length || line[i + 1] == '\n') return -1;
                word += line[i + 1];
                i += 2;
            } else {
                word += line[i++];
            }
        }
        words->push_back(word);
    }
    return 0;
}

std::string script_header_quote(const std::string& word) {
    bool plain = !word.empty();
    for (char c : word)
        plain = plain && (isalnum((unsigned char)c) || (c && strchr("_./:,+=@%-", c)));
    if (plain) return word;
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

int script_begins_with(const char* keys) {
    size_t k = 0;
    for (const char* p = keys; *p;) {
        while (*p == ' ') p++;
        if (!*p) break;
        const char* start = p;
        while (*p && *p != ' ') p++;
        int key = script_key(start, (size_t)(p - start));
        if (key < 0 || k >= events.size() || events[k].kind != EVENT_KEY || events[k].what != key) return 0;
        k++;
    }
    return 1;
}

int script_load(const char* text, size_t length, char* bad, size_t bad_size) {
    std::vector<GROUP> new_groups{GROUP{0, 0, 0}};
    std::vector<EVENT> new_events;
    uint64_t retrace = 0;   // what +N counts from
    const uint64_t max_ns = pc_retrace_start(MAX_TOTAL_RETRACES);
    int uses_joy = 0, no_switches = 0;
    size_t i = script_header(text, length);   // applied by pc_boot
    while (i < length) {
        if (is_space(text[i])) {
            i++;
            continue;
        }
        size_t start = i;
        while (i < length && !is_space(text[i])) i++;
        const char* tok = text + start;
        size_t len = i - start;

        uint64_t n = 0;
        // Every token counts toward the bound, waits too: each one makes a
        // group, which takes memory as an event does.
        if ((len > 1 && (tok[0] == '+' || tok[0] == '@')) &&
            new_events.size() + new_groups.size() > SCRIPT_MAX_TOTAL_PRESSES) {
            copy_for_message(tok, len, bad, bad_size);
            return -2;
        }
        if (len > 1 && tok[0] == '+') {
            if (!parse_count(tok + 1, len - 1, MAX_TOTAL_RETRACES, &n) ||
                retrace + n > MAX_TOTAL_RETRACES) {
                copy_for_message(tok, len, bad, bad_size);
                return -1;
            }
            retrace += n;
            uint64_t due = pc_retrace_start(retrace);
            if (due < new_groups.back().due_ns) due = new_groups.back().due_ns;   // "@T +0"
            new_groups.push_back(GROUP{due, new_events.size(), 0});
            continue;
        }
        if (len > 1 && tok[0] == '@') {
            if (!parse_time(tok + 1, len - 1, max_ns, &n) || n < new_groups.back().due_ns) {
                copy_for_message(tok, len, bad, bad_size);
                return -1;
            }
            retrace = pc_retrace_index(n);
            new_groups.push_back(GROUP{n, new_events.size(), 0});
            continue;
        }
        if (len == 12 && memcmp(tok, "switches:off", 12) == 0) {
            no_switches = 1;
            continue;
        }
        EVENT stick;
        uint64_t presses = 1;
        int key = -1;
        if (len > 3 && memchr(tok, ':', len) && memchr(tok, '=', len)) {
            if (!parse_stick(tok, len, &stick)) {
                copy_for_message(tok, len, bad, bad_size);
                return -1;
            }
            if (stick.kind == EVENT_JOY) uses_joy = 1;
        } else if ((key = script_key(tok, len)) < 0) {
            // KEY*N: the last '*' with digits after it and a key before it.
            const char* star = (const char*)memrchr(tok, '*', len);
            size_t at = star ? (size_t)(star - tok) : 0;
            if (!star || at == 0 ||
                !parse_count(star + 1, len - at - 1, SCRIPT_MAX_PRESSES, &presses) ||
                presses == 0 || (key = script_key(tok, at)) < 0) {
                copy_for_message(tok, len, bad, bad_size);
                return -1;
            }
        }
        if (new_events.size() + new_groups.size() - 1 + presses > SCRIPT_MAX_TOTAL_PRESSES) {
            copy_for_message(tok, len, bad, bad_size);
            return -2;
        }
        if (key < 0) new_events.push_back(stick);
        else
            for (uint64_t p = 0; p < presses; p++) new_events.push_back(EVENT{EVENT_KEY, key, 0});
        new_groups.back().count += presses;
    }
    groups.swap(new_groups);
    events.swap(new_events);
    next_group = 0;
    joy_used = uses_joy;
    switches_off = no_switches;
    centre_sticks();
    if (bad && bad_size) bad[0] = '\0';
    pc_due_ns = 0;   // let the slow path look at the new script at once
    return 0;
}

void script_clear(void) {
    groups.clear();
    events.clear();
    next_group = 0;
    joy_used = 0;
    switches_off = 0;
    centre_sticks();
}

int script_switches_off(void) { return switches_off; }

int script_pending(void) { return next_group < groups.size(); }

uint64_t script_last_due_ns(void) { return groups.empty() ? 0 : groups.back().due_ns; }

uint64_t script_next_due_ns(void) {
    if (next_group >= groups.size()) return UINT64_MAX;
    return groups[next_group].due_ns;
}

void script_deliver(uint64_t now_ns) {
    while (next_group < groups.size() && groups[next_group].due_ns <= now_ns) {
        const GROUP& g = groups[next_group++];
        for (size_t k = 0; k < g.count; k++) {
            const EVENT& e = events[g.first + k];
            switch (e.kind) {
            case EVENT_KEY:
                key_push(e.what);
                break;
            case EVENT_JOY:
                joy_axes[e.what] = e.axis;
                record_joy(e.what, e.axis);
                break;
            case EVENT_TX:
                tx_set[e.what] = 1;
                tx_axes[e.what] = e.axis;
                record_tx(e.what, e.axis);
                break;
            }
        }
    }
}

int script_joystick(int axes[4]) {
    if (!joy_used) return 0;
    for (int k = 0; k < 4; k++) axes[k] = joy_axes[k];
    return 1;
}

int script_tx(int channel, int* axis) {
    if (channel < 1 || channel > SCRIPT_TX_CHANNELS || !tx_set[channel]) return 0;
    *axis = tx_axes[channel];
    return 1;
}

// The script's cursor and sticks, for the states a replay keeps (pc/state.h).
PC_STATE(next_group);
PC_STATE(joy_used);
PC_STATE(joy_axes);
PC_STATE(tx_set);
PC_STATE(tx_axes);
