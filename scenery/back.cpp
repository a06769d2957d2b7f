// BACK, for now plain sky above and plain ground at and below the horizon:
// screen row i shows panorama row newline - i, and rows 0..640 are ground.
// The panorama file, the runway and the span redraw replace it later.
#include "scenery/back.h"

#include "video/graph.h"

enum { HORIZON_ROW = 640, SKY_PEN = 0, GROUND_PEN = 4, SCREEN_ROWS = 480 };

// Panorama row at the top of the screen as last painted.
static int startline = 1279;

static int row_pen(int panorama_row) { return panorama_row <= HORIZON_ROW ? GROUND_PEN : SKY_PEN; }

void init_back(void) {
    // The mode set has just cleared the screen, which is what rows 1279
    // down to 800 (all sky) look like.
    startline = 1279;
    draw_back(880, 0);
}

void draw_back(int newline, int newpixel) {
    (void)newpixel;  // plain rows look the same at any column
    if (newline == startline) return;
    planemask(12);
    for (int i = 0; i < SCREEN_ROWS; i++) {
        int pen = row_pen(newline - i);
        if (pen == row_pen(startline - i)) continue;
        mypencolor(pen);
        hline3(0, i, 640);
    }
    startline = newline;
}
