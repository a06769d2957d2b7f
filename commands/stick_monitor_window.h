// The stick monitor's window and the reading of the host joysticks
// (commands/stick_monitor_sdl.cpp, SDL), built with the window host.
#pragma once
#include <cstdint>

#include "commands/stick_monitor.h"

// kex --sticks: the live monitor in a window, or headless the table once on
// standard output. Returns the exit status.
int sticks_monitor(int headless);

// Every host joystick read now into view (opened on the first call: each
// axis's first reading is its centre).
void sticks_refresh(STICKS_VIEW* view);
// The game port follows view's chosen joystick as it maps it (the
// simulated transmitter with it); null: no joystick.
void sticks_drive_game_port(STICKS_VIEW* view);
// Closes the joysticks sticks_refresh opened (the next call opens them anew).
void sticks_close(void);

// The window's picture of view, STICKS_W x STICKS_H pixels of 0xRRGGBB; an
// axis's bar spans STICKS_BAR_W pixels from STICKS_BAR_X for -32768..32767,
// its rows from sticks_bar_y.
enum { STICKS_W = 800, STICKS_H = 600, STICKS_BAR_X = 64, STICKS_BAR_W = 320, STICKS_BAR_H = 9 };
void sticks_render(const STICKS_VIEW& view, uint32_t* rgb);
int sticks_bar_y(const STICKS_VIEW& view, int device, int axis);   // -1: not shown
// The colours of a bar: the part from the centre to the value, the travel
// seen, and the centre's mark.
enum : uint32_t { STICKS_FILL = 0x40C040, STICKS_FILL_SELECTED = 0xE0C040, STICKS_TRAVEL = 0x505868,
                  STICKS_CENTRE = 0xFFFFFF };
