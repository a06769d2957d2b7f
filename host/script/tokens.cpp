// The named keys' table, the axes' names and stick positions as text.
#include "host/script/tokens.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Turns key codes and stick positions into the words of a script, and stick values back into axis
// numbers. Named keys come from one constant table, while printable characters stand for
// themselves. The axis-to-text conversion checks each candidate through the text-to-axis one, so a
// change to the rounding affects both.
const KEY_NAME token_keys[] = {
    {27, "Esc", "Escape"},
    {13, "Enter", "Enter"},
    {32, "Space", nullptr},
    {9, "Tab", "Tab"},
    {8, "Backspace", "Backspace"},
    {key_extended(SCAN_F1), "F1", "F1"},
    {key_extended(SCAN_F2), "F2", "F2"},
    {key_extended(SCAN_F3), "F3", "F3"},
    {key_extended(SCAN_F4), "F4", "F4"},
    {key_extended(SCAN_F5), "F5", "F5"},
    {key_extended(SCAN_F6), "F6", "F6"},
    {key_extended(SCAN_F7), "F7", "F7"},
    {key_extended(SCAN_F8), "F8", "F8"},
    {key_extended(SCAN_F9), "F9", "F9"},
    {key_extended(SCAN_F10), "F10", "F10"},
    {key_extended(SCAN_UP), "Up", "ArrowUp"},
    {key_extended(SCAN_DOWN), "Down", "ArrowDown"},
    {key_extended(SCAN_LEFT), "Left", "ArrowLeft"},
    {key_extended(SCAN_RIGHT), "Right", "ArrowRight"},
    {key_extended(SCAN_HOME), "Home", "Home"},
    {key_extended(SCAN_END), "End", "End"},
    {key_extended(SCAN_PGUP), "PgUp", "PageUp"},
    {key_extended(SCAN_PGDN), "PgDn", "PageDown"},
    {key_extended(SCAN_INS), "Ins", "Insert"},
    {key_extended(SCAN_DEL), "Del", "Delete"},
};
const size_t token_keys_count = sizeof token_keys / sizeof token_keys[0];

namespace {
const char* const axis_names[4] = {"ax", "ay", "bx", "by"};
}

// Scales -1..1 over 65536 steps, rounding to the nearest: -1 gives -32768, 0 gives 0 and 1 gives
// 32767.
int token_axis(double value) {
    double position = std::floor((value + 1.0) * 65535.0 / 2.0 + 0.5);
    // Written negated so that NaN, which fails every comparison, also lands on the low end before
    // the cast to int.
    if (!(position >= 0.0)) position = 0.0;
    if (position > 65535.0) position = 65535.0;
    return (int)position - 32768;
}

void token_axis_text(int axis, char* out, size_t size) {
    if (axis < -32768) axis = -32768;
    if (axis > 32767) axis = 32767;
    double value = (axis + 32768) * 2.0 / 65535.0 - 1.0;
    // Adds decimals until the text reads back as the same axis: 16383 fails as "0" and stops at
    // "0.5".
    for (int decimals = 0; decimals <= 17; decimals++) {
        snprintf(out, size, "%.*f", decimals, value);
        if (token_axis(strtod(out, nullptr)) == axis) return;
    }
    snprintf(out, size, "%.17g", value);
}

int token_key_name(int key, char* out, size_t size) {
    // Space is left out because a blank separates tokens; the table names it instead.
    if (key > 0x20 && key < 0x7F) {
        snprintf(out, size, "%c", key);
        return 0;
    }
    for (size_t i = 0; i < token_keys_count; i++)
        if (token_keys[i].key == key) {
            snprintf(out, size, "%s", token_keys[i].script);
            return 0;
        }
    return -1;
}

const char* token_axis_name(int axis) { return axis >= 0 && axis < 4 ? axis_names[axis] : "?"; }
