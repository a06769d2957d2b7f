// BACK: the panorama behind the aircraft, its scenery file, the runway and
// the incremental redraw of the scenery layer (planes 2 and 3).
//
// The panorama is 2560 columns around (column 2559 is followed by column 0,
// the seam) and 1280 rows high (row 0 lowest, row 640 the horizon). Each row
// is one SCANLINE: a base colour and at most one span of a second colour.
#pragma once

#include <cstdint>

#include "state/kex.h"

enum {
    PANORAMA_COLUMNS = 2560,
    PANORAMA_ROWS = 1280,
    HORIZON_ROW = 640,      // rows 0..640 are ground, 641..1279 sky
    RUNWAY_PEN = 8,         // spans of this colour on rows 0..640 are runway marks
    // Ground rows the runway can fall on: a scenery span there hides it.
    RUNWAY_LOWEST_ROW = 57,
    RUNWAY_HIGHEST_ROW = 639,
};

// One panorama row. The span covers start <= column < end in pen colour sec;
// sec 0 means no span. end -1 marks a runway row still waiting for its
// second edge. Spans read from the scenery file lie within 0..2560; runway
// spans are stored as projected, in the columns of the window they were
// projected for, and may start below 0 or end past 2560 near the seam.
// Colours are 8-bit: a file's colour is kept modulo 256, so 256 is 0 (no
// span) and 264 is the runway's 8 (the screen shows bits 2 and 3).
struct SCANLINE {
    uint8_t pri;   // base colour of the whole row
    uint8_t sec;   // colour of the span, 0 for none
    int start;
    int end;
};

extern SCANLINE scanline[PANORAMA_ROWS];
extern SCANLINE scanline2[PANORAMA_ROWS];
extern int startline;    // panorama row at the top of the screen, last redraw
extern int startpixel;   // panorama column at its left, last redraw
extern POINT runpoints[4];  // the runway's corners on the ground
extern SCANLINE* run;    // buffer painted by the current (or last) redraw
extern SCANLINE* clear;  // the other buffer, cleaned of runway marks
extern POINT clip1, clip2;  // the two side planes of the runway's view wedge

// Sky, ground and the runway's corners, the scenery file, and the first
// picture (the screen must have just been cleared by a mode set).
void init_back(void);
// Overlays the spans of "backgnd.dat" on both buffers. A missing file leaves
// them as they are; reading stops at the first value that is not a number
// or at the end of the file, keeping what was read. With reader_report set
// it also reports what it clamps, leaves out or stops at.
void read_back(void);

// Projects the runway, as seen through view from view_position, into the
// buffer run points to, for a window with column newpix at the left.
void project_runway(int newpix);
// Clips the closed polygon of count points at in against the half-plane
// x * line.x + y * line.y >= distance, writing x, y, z of the result to out
// (which must not overlap in). Returns the number of points written.
int clip(int count, POINT* in, POINT* out, POINT* line, double distance);
// Traces the closed outline of count projected points into run.
void draw_runway(POINT* p1, int count);
// Records one edge point of the runway's outline in its row of run.
void addrunpoint(int col, int row);

// Repaints the scenery layer for panorama row newline (479..1279) at the top
// of the screen and column newpixel (0..2559) at its left, touching only
// what differs from the last redraw. Leaves the map mask at planes 2 and 3
// unless nothing moved.
void draw_back(int newline, int newpixel);
// Paints screen row `row` completely from rec, panorama column pixel at
// screen column 0.
void wholeline(SCANLINE* rec, int pixel, int row);
// Paints only rec's span, seen with column pixel at screen column 0, in
// pen colour color.
void drawsec(SCANLINE* rec, int pixel, int row, int color);
// Turns old's span seen at oldpixel into new's seen at newpixel, painting
// only the pixels that change. Both must share base and span colour.
void mergeline(SCANLINE* rec, SCANLINE* old, int newpixel, int oldpixel, int row);
