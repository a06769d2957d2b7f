// FRONT, the aircraft layer: edges become one span per screen row, spans
// are drawn into the off-screen band (screen row j is band row
// j + row_offset, when that lies in 480..818), and once a frame the changed
// rows are copied to the screen. The copy of a row covers the union of what
// the row showed and what it shows now, so the old aircraft vanishes in the
// same pass. Shadow rows without a band row are drawn straight on the
// screen, after one erase of the row's old extent per frame.
#include "aircraft/front.h"

#include "state/kex.h"
#include "video/graph.h"
#include "pc/state.h"

ENTRY fscanline[FRONT_ROWS];
int low_row = FRONT_ROWS, high_row = 0;

void clear_spans(void) {
    for (ENTRY& e : fscanline) {
        e.start = e.erase_start = e.draw_start = FRONT_COLS;
        e.end = e.erase_end = e.draw_end = 0;
    }
}

// The table is empty from the start, not only after the first load.
static const int spans_cleared = (clear_spans(), 1);

static int has_band_row(int b) { return b >= BAND_FIRST_ROW && b <= BAND_LAST_ROW; }

void addpoint(int col, int row) {
    if (row < 0 || row > FRONT_ROWS - 1) return;
    if (col < 0) col = 0;
    if (col > FRONT_COLS - 1) col = FRONT_COLS - 1;
    if (row < low_row) low_row = row;
    if (row > high_row) high_row = row;
    ENTRY* e = &fscanline[row];
    if (e->start == FRONT_COLS) {
        e->start = e->end = (int16_t)col;
    } else if (e->start > col) {
        e->start = (int16_t)col;
    } else if (e->end < col) {
        e->end = (int16_t)col;
    }
}

void traceline(POINT* p1, POINT* p2, void (*addpoint)(int col, int row)) {
    int startx = p1->col, starty = p1->row;
    int endx = p2->col, endy = p2->row;
    int delta_x = endx - startx, delta_y = endy - starty;
    if (delta_y == 0) {
        addpoint(endx, endy);
        return;
    }
    int incx = delta_x > 0 ? 1 : (delta_x < 0 ? -1 : 0);
    int incy = delta_y > 0 ? 1 : -1;
    if (delta_x < 0) delta_x = -delta_x;
    if (delta_y < 0) delta_y = -delta_y;
    int distance = delta_x > delta_y ? delta_x : delta_y;
    if (delta_x > delta_y) {
        // The walk below steps a column every pass after the first and a
        // row only on some: the j-th row is reached on pass
        // floor(j * delta_x / delta_y), with the column moved as many
        // times. Go from row to row instead.
        const int whole = delta_x / delta_y, part = delta_x % delta_y;
        int k = 0, rest = 0;
        for (int j = 1; j <= delta_y; j++) {
            k += whole;
            rest += part;
            if (rest >= delta_y) {
                rest -= delta_y;
                k++;
            }
            addpoint(startx + incx * k, starty + incy * j);
        }
        return;
    }
    int x = 0, y = 0;
    for (int k = 0; k <= distance; k++) {
        x += delta_x;
        y += delta_y;
        if (x > distance) {
            x -= distance;
            startx += incx;
        }
        if (y > distance) {
            y -= distance;
            starty += incy;
            addpoint(startx, starty);
        }
    }
}

static void widen_drawn(ENTRY* e) {
    if (e->start < e->draw_start) e->draw_start = e->start;
    if (e->end > e->draw_end) e->draw_end = e->end;
}

void drawpoly(POLY* poly, POINT* point) {
    low_row = FRONT_ROWS;
    high_row = 0;
    int n = poly->no_points;
    if (n <= 0) return;
    // A polygon wholly left of column 0 or wholly right of the last column
    // is not drawn: addpoint's clamping would make it a line at the edge.
    int left = 0, right = 0;
    for (int k = 0; k < n; k++) {
        left += point[poly->verts[k]].col < 0;
        right += point[poly->verts[k]].col > FRONT_COLS - 1;
    }
    if (left == n || right == n) return;
    for (int k = 0; k < n - 1; k++)
        traceline(&point[poly->verts[k]], &point[poly->verts[k + 1]], addpoint);
    traceline(&point[poly->verts[n - 1]], &point[poly->verts[0]], addpoint);

    planemask(3);
    mypencolor(poly->color);
    for (int j = low_row; j <= high_row; j++) {
        ENTRY* e = &fscanline[j];
        int b = j + row_offset;
        // Every row between the outline's lowest and highest is crossed by
        // an edge, so the span is never empty here; the test only keeps an
        // inconsistent table from reaching hline3.
        if (e->start <= e->end) {
            if (has_band_row(b)) {
                hline3(e->start, b, e->end - e->start + 1);
                widen_drawn(e);
            } else if (poly->color == SHADOW_COLOR) {
                if (!e->done) {
                    if (e->erase_start != FRONT_COLS) {
                        mypencolor(0);
                        hline3(e->erase_start, j, e->erase_end - e->erase_start + 1);
                        mypencolor(SHADOW_COLOR);
                    }
                    e->done = 1;
                }
                hline3(e->start, j, e->end - e->start + 1);
                widen_drawn(e);
            }
        }
        e->start = FRONT_COLS;
        e->end = 0;
    }
}

void dumpscan(void) {
    mypencolor(0);
    for (int j = 0; j < FRONT_ROWS; j++) {
        ENTRY* e = &fscanline[j];
        int s = e->erase_start < e->draw_start ? e->erase_start : e->draw_start;
        if (s == FRONT_COLS) continue;
        int last = e->erase_end > e->draw_end ? e->erase_end : e->draw_end;
        e->erase_start = e->draw_start;
        e->erase_end = e->draw_end;
        e->draw_start = FRONT_COLS;
        e->draw_end = 0;
        int b = j + row_offset;
        if (has_band_row(b)) {
            copyline(s, j, last - s + 1, b);
        } else if (e->done) {
            e->done = 0;
        } else {
            hline3(s, j, last - s + 1);
        }
    }
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(low_row);
PC_STATE(high_row);
PC_STATE(fscanline);
