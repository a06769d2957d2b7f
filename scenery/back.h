// BACK: the panorama behind the aircraft.
#pragma once

// Loads the scenery and paints the first background.
void init_back(void);
// Repaints the scenery layer for panorama row newline at the top of the
// screen and panorama column newpixel at its left, touching only what
// changed since the last call.
void draw_back(int newline, int newpixel);
