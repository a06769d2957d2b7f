// FRONT: the aircraft model store and the aircraft layer.
#pragma once

#include "state/kex.h"

// Walks the edge from p1 to p2 (their col and row only) one row at a time
// and hands addpoint(col, row) one point for each row after p1's, through
// p2's; an edge within one row hands over p2 alone.
void traceline(POINT* p1, POINT* p2, void (*addpoint)(int col, int row));

// Loads the model file; 0 on success, 1 on failure.
int init_front(char* file, int max_points, int max_polys);
// Releases what init_front took (also after a failed load).
void free_front(void);
// Draws the aircraft into the off-screen band, calls sync, and copies the
// changed rows to the screen, erasing the previous frame's aircraft.
void draw_front(void);
