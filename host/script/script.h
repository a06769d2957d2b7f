// Key scripts (--keys): keys typed and sticks moved at given times.
//
// Tokens are separated by whitespace. A single printable character is that
// key (`5`, `q`, `Q`); named keys are Esc, Enter, Space, Tab, Backspace,
// F1..F10, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del (names in
// any case); `KEY*N` types KEY N times at once.
// `joy:AXIS=VALUE` moves the game port's stick (AXIS ax, ay, bx or by, VALUE
// -1..1); it stays there until moved again, and a script that moves it makes
// the game port present from the start. `tx:CHANNEL=VALUE` moves the
// simulated transmitter's stick of channel 1..8 likewise.
// Time: `+N` lets N retraces pass; `@T` goes to T seconds of emulated time
// since power-on (up to nine decimals, so any nanosecond), and a later `+N`
// counts from the last retrace at or before T. Time never goes back.
// `switches:off` (a recording writes it when switches are mapped) keeps
// the switches from typing: the keys they typed are in the script.
// The events between two time marks form a group, typed or moved at once
// when its time comes.
// A recording's header: a first line whose first two tokens are `#` and
// `kex`, followed by the options the run was flown with as on a command line
// (`# kex --zoom 2 --radio sim`). It is skipped here and applied by pc_boot.
// (`#` is a key elsewhere; `kex` is no token, so no script a reader without
// headers takes has one, and such a reader refuses one that has.)
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum { SCRIPT_MAX_PRESSES = 999 };          // largest N in KEY*N
// Most events (key presses once KEY*N is counted out, stick moves, and the
// waits +N and @T) a whole script may hold: an hour of a key every frame is 216,000, so this
// leaves room for any recorded flight while no script can take more than a
// few tens of MiB.
enum { SCRIPT_MAX_TOTAL_PRESSES = 4000000 };
enum : uint64_t { SCRIPT_MAX_WAIT = 100000000 };   // largest N in +N
enum { SCRIPT_TX_CHANNELS = 8 };

// Replaces the script with `text` (length bytes; NUL bytes are not
// whitespace). Returns 0, or -1 for a bad token, which is then copied into
// bad (printable, shortened, NUL-terminated) and the old script is kept;
// -2 when the script holds more than SCRIPT_MAX_TOTAL_PRESSES events
// (bad then names the token that went over).
int script_load(const char* text, size_t length, char* bad, size_t bad_size);
void script_clear(void);

// The length of text's header line, its line break included; 0 when the
// text has no header.
size_t script_header(const char* text, size_t length);
// The words of a header line after `# kex`, each unquoted as the shell
// would ('...' holds anything but a quote, \ takes the next byte as it is).
// 0, or -1 for a quote left open or a backslash at the end.
int script_header_words(const char* line, size_t length, std::vector<std::string>* words);
// A word as the header writes it: as it is when every byte is safe in a
// shell word, else in single quotes ('\'' for a quote).
std::string script_header_quote(const std::string& word);
// 1 when the loaded script's first events are the keys of `keys` (a
// script of key tokens only), in order.
int script_begins_with(const char* keys);

// The key a single token names, or -1 (no `*N`, no `+N`).
int script_key(const char* token, size_t length);

int script_pending(void);            // groups not yet delivered (empty ones too)
uint64_t script_next_due_ns(void);   // when the next group is due; UINT64_MAX if none
uint64_t script_last_due_ns(void);   // when the last group is due; 0 for none
void script_deliver(uint64_t now_ns);  // delivers every group due by now_ns

// The scripted stick: 1 when the script moves it (axes then hold where it
// is now, centred until first moved), else 0.
int script_joystick(int axes[4]);
// The transmitter stick of channel 1..8: 1 when the script has moved it
// (axis then holds where it is), else 0.
int script_tx(int channel, int* axis);

// 1 when the script holds switches:off.
int script_switches_off(void);

