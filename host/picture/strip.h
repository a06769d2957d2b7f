// The status strip under the picture: what the program's status record
// (pc_status) says, drawn by the host in the PC's 8 x 8 font.
#pragma once
#include <cstdint>

#include "pc/vga.h"

constexpr int STRIP_LINES = 3, STRIP_ROWS = 34, PICTURE_H_MAX = (int)SCREEN_H + STRIP_ROWS, STRIP_LINE = 128;

// The strip's three text lines as drawn (tests read them): throttle step,
// speed, height and distance; the input device and zoom (and PAUSED while
// paused); the last event. What passes the right edge is not drawn.
void strip_lines(char lines[STRIP_LINES][STRIP_LINE]);

// What the host itself adds to the strip's second line (the replay's time
// and speed, slow motion): "" for nothing, as headless.
extern char strip_note[STRIP_LINE / 2];

// The host shows the sticks at the strip's right end (the replay's player
// does): a box for each stick, the left one the rudder across and the
// throttle up, the right one the aileron across and the elevator down, as
// on a transmitter's screen. 0 (as headless): no boxes.
extern int strip_sticks;
enum { STRIP_STICK_BOX = 28 };

// Rows the strip takes under the picture: STRIP_ROWS when `wanted` (the
// host's choice: the window always, a screenshot with --strip), flipped by
// the pilot's h; else 0. The rows stay under every screen, so the picture
// area keeps its size from the intro to the flight.
int strip_rows(int wanted);

// Draws the strip, STRIP_ROWS rows of `width` pixels (0xRRGGBB), into out:
// outside a flight an empty bar.
void strip_render(uint32_t* out, int width);
