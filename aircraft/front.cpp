// FRONT, for now: the model file is only checked to open, and the aircraft
// is a small marker at its projected position, drawn into the off-screen
// band and copied to the screen after the retrace like the real layer. The
// model loader, the projection of the model and the span layer replace it.
#include "aircraft/front.h"

#include <cmath>
#include <cstdio>

#include "flight/matrix.h"
#include "input/sync.h"
#include "pc/pc.h"
#include "state/kex.h"
#include "video/graph.h"

enum {
    MARK_HALF_W = 4, MARK_HALF_H = 2,  // a 9 x 5 pixel marker
    MARK_PEN = 2,
    SCREEN_W_PX = 640, SCREEN_H_PX = 480,
};

// Screen rectangle that the marker covered after the last frame.
struct MARK {
    int shown;
    int row0, row1, col0, col1;
};
static MARK last_mark = {0, 0, 0, 0, 0};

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

int init_front(char* file, int max_points, int max_polys) {
    (void)max_points;
    (void)max_polys;
    last_mark.shown = 0;  // the mode set cleared the screen and the band
    FILE* f = dos_fopen(file, "r");
    if (!f) return 1;
    fclose(f);
    return 0;
}

void free_front(void) {}

static int has_band_row(int screen_row) {
    int b = screen_row + row_offset;
    return b >= BAND_FIRST_ROW && b <= BAND_LAST_ROW;
}

// The marker's rectangle around the projected position, clipped to the
// screen and to the rows that have a band row; shown = 0 when nothing of it
// can be drawn.
static MARK place_mark(void) {
    MARK m = {0, 0, 0, 0, 0};
    double d[3] = {position.x - view_position.x, position.y - view_position.y,
                   position.z - view_position.z};
    double e[3];
    xformpoint(view, d, e);
    double dist = sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    double s = dist * 0.0025;
    if (!(s > 0.0) || !std::isfinite(s)) return m;  // at the eye: no direction
    int col = trunc_int(e[0] / s) + 320;
    int row = 240 - trunc_int(e[2] / s);
    m.row0 = row - MARK_HALF_H;
    m.row1 = row + MARK_HALF_H;
    m.col0 = col - MARK_HALF_W;
    m.col1 = col + MARK_HALF_W;
    if (m.col0 < 0) m.col0 = 0;
    if (m.col1 > SCREEN_W_PX - 1) m.col1 = SCREEN_W_PX - 1;
    int band_top = BAND_FIRST_ROW - row_offset, band_bottom = BAND_LAST_ROW - row_offset;
    if (band_top < 0) band_top = 0;
    if (band_bottom > SCREEN_H_PX - 1) band_bottom = SCREEN_H_PX - 1;
    if (m.row0 < band_top) m.row0 = band_top;
    if (m.row1 > band_bottom) m.row1 = band_bottom;
    m.shown = m.row0 <= m.row1 && m.col0 <= m.col1;
    return m;
}

static int in_rows(const MARK* m, int row) { return m->shown && row >= m->row0 && row <= m->row1; }

void draw_front(void) {
    MARK now = place_mark();
    planemask(3);
    if (now.shown) {
        mypencolor(MARK_PEN);
        for (int j = now.row0; j <= now.row1; j++)
            hline3(now.col0, j + row_offset, now.col1 - now.col0 + 1);
    }

    input::sync();

    // Each row that holds the marker now or held it last frame takes the
    // band's contents over both extents; this erases the old marker and
    // clears the band. A row left without a band row is erased directly.
    mypencolor(0);
    for (int j = 0; j < SCREEN_H_PX; j++) {
        int s = SCREEN_W_PX, e = -1;
        if (in_rows(&now, j)) {
            s = now.col0;
            e = now.col1;
        }
        if (in_rows(&last_mark, j)) {
            if (last_mark.col0 < s) s = last_mark.col0;
            if (last_mark.col1 > e) e = last_mark.col1;
        }
        if (e < s) continue;
        if (has_band_row(j))
            copyline(s, j, e - s + 1, j + row_offset);
        else
            hline3(s, j, e - s + 1);
    }
    last_mark = now;
}
