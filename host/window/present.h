// The window's picture without SDL: where the picture area goes in a window
// of a given size (the largest whole scale that fits, centred, letterboxed),
// the rows that changed since the last present, and the expansion of rows
// to the scale in our own code.
#pragma once
#include <cstdint>

// The picture area: the emulated screen as vga_render gives it (640 x 480
// in graphics, 640 x 400 in text), with room for rows composed below it.
enum { AREA_MAX_W = 640, AREA_MAX_H = 480 + 120 };

struct LAYOUT {
    int window_w, window_h;   // the surface laid out
    int area_w, area_h;       // the picture area
    int scale;                // whole factor, at least 1
    int x, y;                 // top left of the scaled picture (0 when it does not fit)
    int shown_w, shown_h;     // window pixels the picture covers (clipped to the window)
};

LAYOUT present_layout(int window_w, int window_h, int area_w, int area_h);

// The margins around the picture as up to four rectangles (x, y, w, h);
// returns how many are not empty.
int present_margins(const LAYOUT& l, int rects[4][4]);

// Expands the area rows marked in changed (stride AREA_MAX_W; null: every
// row) into the window's pixels at the layout's place and scale, clipped to
// the window. pitch: the window's bytes per row.
void present_expand(const LAYOUT& l, const uint32_t* area, const uint8_t* changed, uint8_t* window, int pitch);

// The window rectangles (x, y, w, h) that cover the marked rows, runs of
// rows closer than `gap` joined, at most `max` of them; returns how many.
int present_row_rects(const LAYOUT& l, const uint8_t* changed, int gap, int rects[][4], int max);

// A row's changed columns, [x0, x1): empty when x0 == x1.
struct SPAN {
    int x0, x1;
};

// Brings kept up to date from fresh (both stride AREA_MAX_W, w pixels wide,
// h rows) in the rows marked in rows (null: every row): in each, the span
// from the first to the last pixel that differs is copied into kept and
// stored in spans[row]; unmarked and unchanged rows get an empty span.
// Returns how many rows changed.
int present_take_rows(uint32_t* kept, const uint32_t* fresh, int w, int h, const uint8_t* rows, SPAN* spans);

// Expands only the spans (one per area row) into the window, as
// present_expand does whole rows.
void present_expand_spans(const LAYOUT& l, const uint32_t* area, const SPAN* spans, uint8_t* window, int pitch);

// The window rectangles (x, y, w, h) that cover the spans: runs of rows
// closer than `gap` joined, each as wide as the union of its spans, at most
// `max` of them (the last grows); returns how many. *pixels: the window
// pixels they cover.
int present_span_rects(const LAYOUT& l, const SPAN* spans, int gap, int rects[][4], int max, long* pixels);
