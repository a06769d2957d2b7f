// The named keys' table.
#include "host/script/key_names.h"

// Ties each key code to its script token and to the browser's name for it. Extended keys carry
// KEY_EXTENDED besides the scan code, so that an arrow cannot be mistaken for the character whose
// code equals its scan code. Space has no browser name because the browser gives it as text.
const KEY_NAME key_names[] = {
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
// Counted here because the header declares the array without a size; a new row is counted by
// itself.
const size_t key_names_count = sizeof key_names / sizeof key_names[0];
