// The keys that give no text, as DOS reports them, with the name a key
// script gives each and the name a browser's KeyboardEvent.key gives it.
// The key scripts, the recording, the window host (its SDL switch makes
// these codes) and the web host all go by this one table.
#pragma once
#include <cstddef>

#include "pc/keyboard.h"

// An extended key: DOS reports 0, then the scan code.
constexpr int key_extended(int scan) { return KEY_EXTENDED | scan; }

struct KEY_NAME {
    int key;               // a DOS code, or KEY_EXTENDED | scan code
    const char* script;    // the script's token (read in any case)
    const char* browser;   // KeyboardEvent.key; null when the browser gives the key as text
};

extern const KEY_NAME key_names[];
extern const size_t key_names_count;
