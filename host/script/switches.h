// The switches: a joystick button or axis, or a transmitter channel 5..8
// where the host sees it (the simulated transmitter, the pulse train read
// from sound), typing the pilot's commands into the emulated keyboard once
// for each flip, only in flight; and the dual rate's switch.
#pragma once
#include <climits>
#include <cstdint>

#include "host/shaping.h"

const int SWITCH_UNREAD = INT_MIN;
// The window's or the page's joystick: a button (1 pressed, 0 not) or an
// axis's raw value; SWITCH_UNREAD without one. Null: no joystick host.
extern int (*switches_joystick)(int kind, int index);
// The radio's channel 1..8 at emulated time ns as a stick -32768..32767
// (1.5 ms the centre, 0.5 ms either way the ends), SWITCH_UNREAD when no
// whole frame is there. Set by the source attached; null for a real
// parallel port, which the program times itself.
extern int (*switches_channel)(int channel, uint64_t ns);

// After the settings: when any switch or shaping is set, the switches are
// looked at once a retrace (through the PC's events), unless the key
// script is a recording of them (switches:off).
void switches_start(void);
// One look at every switch at emulated time ns (switches_start's hook
// calls it at each new retrace): a flip types its command's key when in
// flight; the dual rate's position picks the set.
void switches_poll(uint64_t ns);
// The switches' position now, as --sticks shows them (-1 unknown, 0 off, 1 on).
int switches_position(int command);
// A switch's reading as on (1), off (0) or between (-1), for a kind.
int switches_level(int kind, int reading);
