// Key scripts: parsed once at boot into a table of groups, each typed into
// the keyboard buffer by the clock's slow path when its retrace comes.
#include "pc/script.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "pc/clock.h"
#include "pc/keyboard.h"

namespace {

struct GROUP {
    uint64_t retrace;   // retrace index at which the group is typed
    size_t first;       // its keys: keys[first .. first + count)
    size_t count;
};

std::vector<GROUP> groups;
std::vector<int> keys;
size_t next_group = 0;

// The whole script may span at most this many retraces (about 190 days),
// so that every due time fits in 64-bit nanoseconds.
const uint64_t MAX_TOTAL_RETRACES = 1000000000;

// An extended key: DOS reports 0, then the scan code.
constexpr int ext(int scan) { return KEY_EXTENDED | scan; }

struct NAMED_KEY {
    const char* name;
    int key;
};

const NAMED_KEY named_keys[] = {
    {"Esc", 27},        {"Enter", 13},      {"Space", 32},
    {"Tab", 9},         {"Backspace", 8},
    {"F1", ext(SCAN_F1)},         {"F2", ext(SCAN_F2)},
    {"F3", ext(SCAN_F3)},         {"F4", ext(SCAN_F4)},
    {"F5", ext(SCAN_F5)},         {"F6", ext(SCAN_F6)},
    {"F7", ext(SCAN_F7)},         {"F8", ext(SCAN_F8)},
    {"F9", ext(SCAN_F9)},         {"F10", ext(SCAN_F10)},
    {"Up", ext(SCAN_UP)},         {"Down", ext(SCAN_DOWN)},
    {"Left", ext(SCAN_LEFT)},     {"Right", ext(SCAN_RIGHT)},
    {"Home", ext(SCAN_HOME)},     {"End", ext(SCAN_END)},
    {"PgUp", ext(SCAN_PGUP)},     {"PgDn", ext(SCAN_PGDN)},
    {"Ins", ext(SCAN_INS)},       {"Del", ext(SCAN_DEL)},
};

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

}  // namespace

int script_key(const char* token, size_t length) {
    if (length == 1) {
        unsigned char c = (unsigned char)token[0];
        return (c > 0x20 && c < 0x7F) ? c : -1;
    }
    for (const NAMED_KEY& k : named_keys)
        if (strlen(k.name) == length && strncasecmp(k.name, token, length) == 0) return k.key;
    return -1;
}

int script_load(const char* text, size_t length, char* bad, size_t bad_size) {
    std::vector<GROUP> new_groups{GROUP{0, 0, 0}};
    std::vector<int> new_keys;
    uint64_t total = 0;
    size_t i = 0;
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
        if (len > 1 && tok[0] == '+') {
            if (!parse_count(tok + 1, len - 1, MAX_TOTAL_RETRACES, &n) ||
                total + n > MAX_TOTAL_RETRACES) {
                copy_for_message(tok, len, bad, bad_size);
                return -1;
            }
            total += n;
            new_groups.push_back(GROUP{total, new_keys.size(), 0});
            continue;
        }
        int key = script_key(tok, len);
        uint64_t presses = 1;
        if (key < 0) {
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
        if (new_keys.size() + presses > SCRIPT_MAX_TOTAL_PRESSES) {
            copy_for_message(tok, len, bad, bad_size);
            return -2;
        }
        for (uint64_t p = 0; p < presses; p++) new_keys.push_back(key);
        new_groups.back().count += presses;
    }
    groups.swap(new_groups);
    keys.swap(new_keys);
    next_group = 0;
    if (bad && bad_size) bad[0] = '\0';
    pc_due_ns = 0;   // let the slow path look at the new script at once
    return 0;
}

void script_clear(void) {
    groups.clear();
    keys.clear();
    next_group = 0;
}

int script_pending(void) { return next_group < groups.size(); }

uint64_t script_next_due_ns(void) {
    if (next_group >= groups.size()) return UINT64_MAX;
    return pc_retrace_start(groups[next_group].retrace);
}

void script_deliver(uint64_t now_ns) {
    while (next_group < groups.size() && pc_retrace_start(groups[next_group].retrace) <= now_ns) {
        const GROUP& g = groups[next_group++];
        for (size_t k = 0; k < g.count; k++) key_push(keys[g.first + k]);
    }
}
