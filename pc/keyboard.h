// The BIOS keyboard buffer. A key is an int: its ASCII code, or
// KEY_EXTENDED | scan code for keys that DOS reports as 0 then the scan code.
#pragma once
#include <cstdint>

enum { KEY_EXTENDED = 0x100 };
enum {
    SCAN_F1 = 0x3B, SCAN_F2, SCAN_F3, SCAN_F4, SCAN_F5, SCAN_F6, SCAN_F7, SCAN_F8,
    SCAN_F9, SCAN_F10,
    SCAN_HOME = 0x47, SCAN_UP = 0x48, SCAN_PGUP = 0x49, SCAN_LEFT = 0x4B,
    SCAN_RIGHT = 0x4D, SCAN_END = 0x4F, SCAN_DOWN = 0x50, SCAN_PGDN = 0x51,
    SCAN_INS = 0x52, SCAN_DEL = 0x53,
};

void key_push(int key);     // from the host or the script; drops keys when full
int key_pending(void);      // bytes waiting (an extended key counts twice)
int key_pop_byte(void);     // next byte as getch returns it; -1 when empty
void key_clear(void);
// The emulated time at which the program first began to look for a key
// (kbhit, getch) since the last key_look_mark (each frame's telemetry row
// sets one), UINT64_MAX if it has not: a replay that winds down there has
// written the rows the run had (host/script/record.cpp).
extern uint64_t key_looked_ns;
void key_look_mark(void);
// Keys the program has taken whole from the buffer since power-on (a
// window's present log tells by it which picture followed a key's reading).
extern uint64_t key_taken;
