// FRONT: the aircraft model store and the aircraft layer.
#pragma once

// Loads the model file; 0 on success, 1 on failure.
int init_front(char* file, int max_points, int max_polys);
// Releases what init_front took (also after a failed load).
void free_front(void);
// Draws the aircraft into the off-screen band, calls sync, and copies the
// changed rows to the screen, erasing the previous frame's aircraft.
void draw_front(void);
