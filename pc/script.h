// Key scripts (--keys): keys typed at given vertical retraces.
//
// Tokens are separated by whitespace. A single printable character is that
// key (`5`, `q`, `Q`); named keys are Esc, Enter, Space, Tab, Backspace,
// F1..F10, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del (names in
// any case); `KEY*N` types KEY N times at once; `+N` lets N retraces pass.
// The keys between two `+N` marks form a group, typed when the retrace count
// since power-on reaches the sum of the `+N` before them.
#pragma once
#include <cstddef>
#include <cstdint>

enum { SCRIPT_MAX_PRESSES = 999 };          // largest N in KEY*N
// Most key presses a whole script may hold once KEY*N is counted out: an
// hour of a key every frame is 216,000, so this leaves room for any
// recorded flight while no script can take more than a few tens of MiB.
enum { SCRIPT_MAX_TOTAL_PRESSES = 4000000 };
enum : uint64_t { SCRIPT_MAX_WAIT = 100000000 };   // largest N in +N

// Replaces the script with `text` (length bytes; NUL bytes are not
// whitespace). Returns 0, or -1 for a bad token, which is then copied into
// bad (printable, shortened, NUL-terminated) and the old script is kept;
// -2 when the script holds more than SCRIPT_MAX_TOTAL_PRESSES presses
// (bad then names the token that went over).
int script_load(const char* text, size_t length, char* bad, size_t bad_size);
void script_clear(void);

// The key a single token names, or -1 (no `*N`, no `+N`).
int script_key(const char* token, size_t length);

int script_pending(void);            // groups not yet typed (empty ones too)
uint64_t script_next_due_ns(void);   // when the next group is due; UINT64_MAX if none
void script_deliver(uint64_t now_ns);  // types every group due by now_ns
