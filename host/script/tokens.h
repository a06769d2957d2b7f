// The words a key script and a recording share: the keys that give no
// text, as DOS reports them, with the name a script gives each and the name
// a browser's KeyboardEvent.key gives it (one table: the script reader, the
// recording, the window host, whose SDL switch makes these codes, and the
// web host all go by it); the game port's axes; stick positions as text.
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

extern const KEY_NAME token_keys[];
extern const size_t token_keys_count;

// The token that types `key` (out: at least 16 chars); -1 if none does.
int token_key_name(int key, char* out, size_t size);

// The name of game-port axis 0..3 in joy: tokens ("?" for another).
const char* token_axis_name(int axis);

// Stick positions: a VALUE -1..1 as a host axis -32768..32767, and back as
// the shortest decimal text that gives the same axis (out: 24 chars).
int token_axis(double value);
void token_axis_text(int axis, char* out, size_t size);
