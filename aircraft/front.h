// FRONT: the aircraft model store, its projection and drawing order, and
// the aircraft layer (planes 0 and 1): polygons are scan-converted into
// the off-screen band and copied to the screen once per frame, erasing the
// previous frame's aircraft in the same pass.
#pragma once

#include <cstdint>

#include "state/kex.h"

enum {
    FRONT_ROWS = 480,         // screen rows of the span table
    FRONT_COLS = 640,         // one past the last column: the empty start
    SHADOW_MAX_POINTS = 30,   // vertices of one shadow polygon
    SHADOW_COLOR = 1,
};

// One screen row of the span table. An empty extent is (640, 0).
struct ENTRY {
    int16_t start;        // span of the polygon being converted
    int16_t end;
    int16_t erase_start;  // what the previous frame left on the screen
    int16_t erase_end;
    int16_t draw_start;   // everything drawn for the row this frame
    int16_t draw_end;
    int16_t done;         // 1 once the old extent was erased on the screen
};

extern ENTRY fscanline[FRONT_ROWS];
extern int low_row, high_row;  // rows touched by the polygon being converted

// Loads the model file into points/polys; 0 on success, 1 on failure.
// The limits are clamped to the tables' sizes. After a failure the store
// holds no points and exactly the vertex blocks this load allocated.
int init_front(char* file, int max_points, int max_polys);
// Releases every polygon's vertex block (also after a failed load) and
// empties the store.
void free_front(void);

// Projects p (model coordinates) to its dist, col and row; shadow_flag
// other than 0 projects its vertical shadow on the ground instead. A point
// that has no direction from the eye (at the eye, or not finite) gets
// dist 0, col 320, row 240 and the result 1; otherwise 0.
// Under zoom the position is placed about the zoom centre (zoom_place).
int project(POINT* p, int shadow_flag);
// The projection before any zoom: p's offsets from the screen centre in
// pixels, across (right) and up, and its distance; 1, with nothing
// written, when it has no direction from the eye.
int project_offsets(const POINT* p, int shadow_flag, double* across, double* up, double* distance);
// The same for a point of the world (x, y, z as position): the
// projection every object on the screen shares.
int project_world(const double world[3], double* across, double* up, double* distance);
// Its second half, from the point in the observer's eye axes (the view
// matrix applied to the point less view_position).
int project_eye(const double eye[3], double* across, double* up, double* distance);
// A model point's projection at k = 1: project_offsets' values and result.
struct OFFSETS {
    double across, up, dist;
    int status;
};
// The projection at k = 1 of every model point (no_points entries), made
// at most once a frame: the camera reads the model's extent from it and
// the frame's draw_front places the points from it. Made again when the
// attitude, view, position, observer or number of points changed.
const OFFSETS* model_offsets(void);
// Projects every model point as project(p, 0) does, from model_offsets;
// the next frame's offsets are made afresh.
void project_model(void);
// Drops the offsets kept (a model loaded or released).
void forget_offsets(void);
// Draws the shadow of polygon i (colour 1) dropped onto the ground.
void draw_shadow(int i);
// The painter's order of the model's polygons other than shadows: the
// indices of those with a key (mean vertex distance, 0 when not drawn),
// largest key first, equal keys in index order. Fills order (MAX_POLYS
// entries) and returns how many it holds.
int painter_order(int* order);
// Draws every polygon: shadows first, then far to near by mean distance.
void drawinorder(void);
// Draws the aircraft into the off-screen band, calls sync, and copies the
// changed rows to the screen, erasing the previous frame's aircraft.
void draw_front(void);

// Collects one boundary point of the polygon being converted.
void addpoint(int col, int row);
// Walks the edge from p1 to p2 (their col and row only) one row at a time
// and hands addpoint(col, row) one point for each row after p1's, through
// p2's; an edge within one row hands over p2 alone.
void traceline(POINT* p1, POINT* p2, void (*addpoint)(int col, int row));
// Empties every row's extents (start, erase and draw); done is kept.
void clear_spans(void);
// Scan-converts the polygon over `point` and draws its spans in its colour.
// One whose vertices all lie left of column 0, or all right of column 639,
// is not drawn.
void drawpoly(POLY* poly, POINT* point);
// Brings the frame's aircraft layer to the screen and erases the old one.
void dumpscan(void);
