// BACK: the panorama, the scenery file, the runway and the row-by-row
// incremental redraw of the scenery layer.
//
// The two row buffers hold the same scenery and differ only in runway
// marks. Between redraws the buffer painted last (run), read from row
// startline down at column startpixel, is exactly what planes 2 and 3 of
// the screen show, and the other one (clear) has no runway marks on rows
// 0..640. Each redraw projects the runway into the other buffer and
// repaints only the rows, and within them only the pixels, that differ.
#include "scenery/back.h"

#include <cassert>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "aircraft/front.h"
#include "flight/matrix.h"
#include "pc/pc.h"
#include "state/kex.h"
#include "video/graph.h"
#include "pc/state.h"

enum {
    SCREEN_ROWS = 480,
    SCREEN_COLUMNS = 640,
    SKY_PEN = 0,
    GROUND_PEN = 4,
    SCENERY_PLANES = 12,
};

SCANLINE scanline[PANORAMA_ROWS];
SCANLINE scanline2[PANORAMA_ROWS];
int startline = 1279;
int startpixel = 0;
POINT runpoints[4];
SCANLINE* run = scanline;
SCANLINE* clear = scanline2;
POINT clip1 = {0.707, 0.707, 0, 0, 0, 0};
POINT clip2 = {-0.707, 0.707, 0, 0, 0, 0};

// Working polygons of the runway: four corners, at most six after the two
// clips of a convex outline.
static POINT dest[10];
static POINT dest2[10];

// Set by init_back: the screen has just been cleared by the mode set, so it
// shows none of the spans that the old buffer's rows 1279..800 may carry.
static int screen_cleared = 0;
static int shown_valid = 0;  // the zoom's table describes the screen (below)

// ---------------------------------------------------------------- panorama

void init_back(void) {
    startline = 1279;
    startpixel = 0;
    const double corners[4][2] = {{-100.0, 30.0}, {100.0, 30.0}, {100.0, 70.0}, {-100.0, 70.0}};
    for (int i = 0; i < 4; i++) {
        runpoints[i] = POINT{};
        runpoints[i].x = corners[i][0];
        runpoints[i].y = corners[i][1];
        runpoints[i].z = -10.0;
    }
    for (int r = 0; r < PANORAMA_ROWS; r++) {
        uint8_t pri = r <= HORIZON_ROW ? GROUND_PEN : SKY_PEN;
        scanline[r] = SCANLINE{pri, 0, 0, 0};
        scanline2[r] = SCANLINE{pri, 0, 0, 0};
    }
    read_back();
    screen_cleared = 1;
    shown_valid = 0;
    draw_back(880, 0);
}

static const char BACKGND[] = "backgnd.dat";

// A decimal integer after any white space: 1 on success, 0 at the end of
// the file or at anything that is not a number. Values beyond the int
// range saturate.
static int read_number(FILE* f, int* value) {
    long long v;
    if (!read_decimal(f, &v)) return 0;
    *value = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : (int)v);
    return 1;
}

static const char* const header_names[6] = {
    "the first row (line)", "the pair count (data)", "the rows per pair (vmult)",
    "the column offset (gpix)", "the column scale (hmult)", "the colour (color)",
};

// Where the reading stops: the end of the file (silent before a record's
// first value) or a value that is not a number.
static void report_stop(FILE* f, const char* what, int inside) {
    if (!reader_report) return;
    int c;
    do c = getc(f);
    while (c != EOF && isspace(c));
    if (c == EOF) {
        if (inside) report_at(f, BACKGND, "the file ends before %s: the record is left out", what);
        return;
    }
    ungetc(c, f);
    report_at(f, BACKGND, "%s is not a number: the reading stops here", what);
}

// With the checker listening: a header value the reading changes, or that
// no pen shows as written.
static void check_header(FILE* f, int index, int value) {
    if (!reader_report) return;
    if (index == 1 && value < 0) report_at(f, BACKGND, "the pair count %d is below 0: it counts as 0", value);
    if (index == 2 && value < 0) report_at(f, BACKGND, "the rows per pair %d are below 0: they count as 0", value);
    if (index != 5) return;
    int pen = (uint8_t)value;
    if (pen != value)
        report_at(f, BACKGND, "colour %d is beyond 8 bits: it is read as %d%s", value, pen, pen == 0 ? " (no span)" : "");
    if (pen != 0 && pen != 4 && pen != 8 && pen != 12)
        report_at(f, BACKGND, "colour %d is not a scenery pen (0 none, 4, 8, 12)", value);
}

// A header value followed by the comment text of its line.
static int read_header(FILE* f, int* value, int index) {
    if (!read_number(f, value)) {
        report_stop(f, header_names[index], index > 0);
        return 0;
    }
    check_header(f, index, *value);
    check_comment(f, BACKGND, header_names[index]);
    skip_rest_of_line(f);
    return 1;
}

static int scale_column(int value, int hmult, int gpix) {
    long long column = (long long)value * hmult + gpix;
    if (column < 0) return 0;
    if (column > PANORAMA_COLUMNS) return PANORAMA_COLUMNS;
    return (int)column;
}

// With the checker listening: what the pair filling rows line..line-vmult+1
// with columns start..end (before scaling) loses or hides.
static void check_pair(FILE* f, long long line, int vmult, int start, int end, int hmult, int gpix, int color) {
    if (!reader_report || vmult <= 0) return;
    long long top = line, bottom = line - vmult + 1;
    if (bottom < 0 || top > PANORAMA_ROWS - 1)
        report_at(f, BACKGND, "rows %lld..%lld reach outside 0..1279: those rows are left out", bottom, top);
    long long a = (long long)start * hmult + gpix, b = (long long)end * hmult + gpix;
    if (a < 0 || a > PANORAMA_COLUMNS || b < 0 || b > PANORAMA_COLUMNS)
        report_at(f, BACKGND, "the span's columns %lld..%lld reach outside 0..2560: they are moved to its ends", a, b);
    if (color != 0 && top >= RUNWAY_LOWEST_ROW && bottom <= RUNWAY_HIGHEST_ROW) {
        long long low = bottom > RUNWAY_LOWEST_ROW ? bottom : (long long)RUNWAY_LOWEST_ROW;
        long long high = top < RUNWAY_HIGHEST_ROW ? top : (long long)RUNWAY_HIGHEST_ROW;
        char rows[64];
        if (low == high) snprintf(rows, sizeof rows, "row %lld", low);
        else snprintf(rows, sizeof rows, "rows %lld..%lld", low, high);
        report_at(f, BACKGND, "a span on ground %s hides the runway there (keep rows %d..%d free)", rows,
                  (int)RUNWAY_LOWEST_ROW, (int)RUNWAY_HIGHEST_ROW);
    }
    if (color == RUNWAY_PEN && bottom <= HORIZON_ROW && top >= 0)
        report_at(f, BACKGND, "colour 8 on ground rows is taken for the runway and vanishes at the first redraw");
}

void read_back(void) {
    FILE* f = dos_fopen(BACKGND, "r");
    if (!f) return;
    for (;;) {
        int header[6];
        int k = 0;
        while (k < 6 && read_header(f, &header[k], k)) k++;
        if (k < 6) break;
        int first = header[0], data = header[1], vmult = header[2], gpix = header[3], hmult = header[4],
            color = header[5];
        if (data < 0) data = 0;
        if (vmult < 0) vmult = 0;
        uint8_t pen = (uint8_t)color;  // the row's colours are 8-bit
        long long line = first;
        int complete = 1;
        for (int pair = 0; pair < data; pair++) {
            int start, end;
            if (!read_number(f, &start) || !read_number(f, &end)) {
                report_stop(f, "a span pair", 1);
                complete = 0;
                break;
            }
            check_pair(f, line, vmult, start, end, hmult, gpix, pen);
            if (pair == data - 1) expect_line_end(f, BACKGND, "the record's last span pair");
            if (line < 0) continue;  // below row 0 nothing more can be written
            SCANLINE span = {0, pen, scale_column(start, hmult, gpix), scale_column(end, hmult, gpix)};
            // The pair's rows are line down to line - vmult + 1; only those
            // inside the panorama are written.
            long long top = line < PANORAMA_ROWS - 1 ? line : PANORAMA_ROWS - 1;
            long long bottom = line - vmult + 1 > 0 ? line - vmult + 1 : 0;
            for (long long r = top; r >= bottom; r--) {
                for (SCANLINE* buffer : {scanline, scanline2}) {
                    buffer[r].sec = span.sec;
                    buffer[r].start = span.start;
                    buffer[r].end = span.end;
                }
            }
            line -= vmult;
        }
        if (!complete) break;
    }
    fclose(f);
}

// ---------------------------------------------------------------- runway

int clip(int count, POINT* in, POINT* out, POINT* line, double distance) {
    if (count <= 0) return 0;
    int n = 0;
    double curdot = in[0].x * line->x + in[0].y * line->y;
    int curin = curdot >= distance;
    for (int k = 0; k < count; k++) {
        const POINT& cur = in[k];
        const POINT& next = in[k + 1 < count ? k + 1 : 0];
        if (curin) {
            out[n].x = cur.x;
            out[n].y = cur.y;
            out[n].z = cur.z;
            n++;
        }
        double nextdot = next.x * line->x + next.y * line->y;
        int nextin = nextdot >= distance;
        if (curin != nextin) {
            double scale = (distance - curdot) / (nextdot - curdot);
            out[n].x = cur.x + (next.x - cur.x) * scale;
            out[n].y = cur.y + (next.y - cur.y) * scale;
            out[n].z = cur.z + (next.z - cur.z) * scale;
            n++;
        }
        curdot = nextdot;
        curin = nextin;
    }
    return n;
}

void addrunpoint(int col, int row) {
    if (row < 0 || row > PANORAMA_ROWS - 1) return;
    SCANLINE& r = run[row];
    if (r.sec == 0) {
        r.sec = RUNWAY_PEN;
        r.start = col;
        r.end = -1;
    } else if (r.end == -1) {
        if (r.start < col) {
            r.end = col;
        } else {
            r.end = r.start;
            r.start = col;
        }
    }
}

void draw_runway(POINT* p1, int count) {
    if (count < 3) return;
    for (int k = 0; k <= count - 2; k++) traceline(&p1[k], &p1[k + 1], addrunpoint);
    traceline(&p1[count - 1], &p1[0], addrunpoint);
}

// The runway's corners in the camera frame, clipped to the view wedge,
// into dest2; returns their count.
static int runway_in_view(void) {
    for (int i = 0; i < 4; i++) {
        dest[i].x = runpoints[i].x - view_position.x;
        dest[i].y = runpoints[i].y - view_position.y;
        dest[i].z = runpoints[i].z - view_position.z;
        double world[3] = {dest[i].x, dest[i].y, dest[i].z}, eye[3];
        xformpoint(view, world, eye);
        dest2[i].x = eye[0];
        dest2[i].y = eye[1];
        dest2[i].z = eye[2];
    }
    int count = clip(4, dest2, dest, &clip1, 1.0);
    return clip(count, dest, dest2, &clip2, 1.0);
}

void project_runway(int newpix) {
    int count = runway_in_view();
    for (int i = 0; i < count; i++) {
        POINT& p = dest2[i];
        p.dist = sqrt(p.x * p.x + p.y * p.y + p.z * p.z) * 0.0015;
        p.row = trunc_int(640.0 - atan(10.0 / p.y) * 407.0);
        p.col = trunc_int((newpix + 320) + p.x / p.dist);
    }
    draw_runway(dest2, count);
}

// ---------------------------------------------------------------- painting

static void paint(int a, int b, int row) { hline3(a, row, b - a); }

void wholeline(SCANLINE* rec, int pixel, int row) {
    if (rec->sec == 0) {
        mypencolor(rec->pri);
        hline3(0, row, SCREEN_COLUMNS);
        return;
    }
    int num = 0;
    while (num < SCREEN_COLUMNS) {
        int pen, length, to_seam = 0;
        if (rec->start <= pixel && pixel < rec->end) {
            pen = rec->sec;
            length = rec->end - pixel;
        } else if (rec->end <= pixel) {
            pen = rec->pri;
            length = PANORAMA_COLUMNS - pixel;
            to_seam = 1;
        } else {
            pen = rec->pri;
            length = rec->start - pixel;
        }
        if (length > SCREEN_COLUMNS - num) length = SCREEN_COLUMNS - num;
        mypencolor(pen);
        hline3(num, row, length);
        num += length;
        pixel = to_seam ? 0 : pixel + length;
    }
}

// A span of at least 1920 columns may show twice: at its place, and once
// more one turn further on, past the seam. The second showing, when the
// window was not wrapped back for the first: its screen columns, or 0.
static int second_showing(const SCANLINE* rec, int pixel, int wrapped, int* a, int* b) {
    if (wrapped || rec->start > rec->end) return 0;
    *a = rec->start + PANORAMA_COLUMNS - pixel;
    if (*a >= SCREEN_COLUMNS) return 0;
    *b = rec->end + PANORAMA_COLUMNS - pixel;
    if (*b > SCREEN_COLUMNS) *b = SCREEN_COLUMNS;
    return 1;
}

// Where a record's span shows on the screen, with panorama column pixel at
// the left: the pixel is first taken one turn back when the span lies past
// it (beyond the seam), then the span's columns are cut to the screen. It
// shows when start <= end.
struct SHOWING {
    int start, end;
    int pixel;     // the pixel the columns are relative to
    int wrapped;   // it was taken one turn back
};

static SHOWING on_screen(const SCANLINE* rec, int pixel) {
    SHOWING s = {0, 0, pixel, 0};
    if (rec->end < pixel) {
        s.pixel -= PANORAMA_COLUMNS;
        s.wrapped = 1;
    }
    s.start = rec->start - s.pixel;
    if (s.start < 0) s.start = 0;
    s.end = rec->end - s.pixel;
    if (s.end > SCREEN_COLUMNS) s.end = SCREEN_COLUMNS;
    return s;
}

void drawsec(SCANLINE* rec, int pixel, int row, int color) {
    SHOWING s = on_screen(rec, pixel);
    if (s.start > s.end) return;
    mypencolor(color);
    paint(s.start, s.end, row);
    int a, b;
    if (second_showing(rec, s.pixel, s.wrapped, &a, &b)) paint(a, b, row);
}

struct RUN {
    int a, b;
};

static int inside(const RUN* runs, int n, int x) {
    for (int k = 0; k < n; k++)
        if (runs[k].a <= x && x < runs[k].b) return 1;
    return 0;
}

// Paints a row stretch by stretch between the cut columns of two sets of
// runs (0, 640 and every run's edges): want(x, &pen) is 1 when the stretch
// from x is painted, in pen; neighbouring stretches of one pen are painted
// as one run.
template <typename WANT>
static void paint_stretches(const RUN* one, int none, const RUN* two, int ntwo, int row, WANT want) {
    int cuts[10], ncuts = 0;
    cuts[ncuts++] = 0;
    cuts[ncuts++] = SCREEN_COLUMNS;
    for (int k = 0; k < none; k++) cuts[ncuts++] = one[k].a, cuts[ncuts++] = one[k].b;
    for (int k = 0; k < ntwo; k++) cuts[ncuts++] = two[k].a, cuts[ncuts++] = two[k].b;
    for (int i = 1; i < ncuts; i++)
        for (int j = i; j > 0 && cuts[j - 1] > cuts[j]; j--) {
            int t = cuts[j];
            cuts[j] = cuts[j - 1];
            cuts[j - 1] = t;
        }
    // The run being gathered: whether it paints, its pen and its start. A
    // pen is any colour the file gave, so "paints nothing" is a flag of its own.
    int painting = 0, pen = 0, from = 0;
    for (int i = 0; i + 1 < ncuts; i++) {
        int a = cuts[i], b = cuts[i + 1];
        if (a == b) continue;
        int wanted = 0;
        int paints = want(a, &wanted);
        if (paints != painting || (paints && wanted != pen)) {
            if (painting) {
                mypencolor(pen);
                paint(from, a, row);
            }
            painting = paints;
            pen = wanted;
            from = a;
        }
    }
    if (painting) {
        mypencolor(pen);
        paint(from, SCREEN_COLUMNS, row);
    }
}

// The general merge, for spans that show on both sides of the seam: paints
// the pixels inside the new showings and outside the old ones in the span
// colour, and those inside the old and outside the new in the base colour.
static void merge_showings(const SCANLINE* rec, const RUN* fresh, int nfresh, const RUN* old, int nold,
                           int row) {
    paint_stretches(fresh, nfresh, old, nold, row, [&](int x, int* pen) {
        int in_new = inside(fresh, nfresh, x), in_old = inside(old, nold, x);
        *pen = in_new ? rec->sec : rec->pri;
        return in_new != in_old;
    });
}

void mergeline(SCANLINE* rec, SCANLINE* old, int newpixel, int oldpixel, int row) {
    const SHOWING now = on_screen(rec, newpixel), was = on_screen(old, oldpixel);
    const int newstart = now.start, newend = now.end, oldstart = was.start, oldend = was.end;
    const int newseen = newstart <= newend, oldseen = oldstart <= oldend;

    RUN fresh[2], gone[2];
    int nfresh = 0, ngone = 0;
    if (newseen) fresh[nfresh++] = RUN{newstart, newend};
    if (oldseen) gone[ngone++] = RUN{oldstart, oldend};
    int twice = 0, a, b;
    if (second_showing(rec, now.pixel, now.wrapped, &a, &b)) fresh[nfresh++] = RUN{a, b}, twice = 1;
    if (second_showing(old, was.pixel, was.wrapped, &a, &b)) gone[ngone++] = RUN{a, b}, twice = 1;
    if (twice) {
        merge_showings(rec, fresh, nfresh, gone, ngone, row);
        return;
    }

    if (!newseen && !oldseen) return;
    if (!newseen) {
        mypencolor(rec->pri);
        paint(oldstart, oldend, row);
        return;
    }
    if (!oldseen) {
        mypencolor(rec->sec);
        paint(newstart, newend, row);
        return;
    }
    if (newstart < oldstart) {
        mypencolor(rec->sec);
        paint(newstart, newend < oldstart ? newend : oldstart, row);
    } else {
        mypencolor(rec->pri);
        paint(oldstart, oldend < newstart ? oldend : newstart, row);
    }
    if (newend > oldend) {
        mypencolor(rec->sec);
        paint(newstart > oldend ? newstart : oldend, newend, row);
    } else {
        mypencolor(rec->pri);
        paint(oldstart > newend ? oldstart : newend, oldend, row);
    }
}

// A runway span that starts below 0 or ends past 2560 (near the seam) in
// the form the painting routines take: its columns on the screen, seen with
// column 0 at the left. Runway spans are narrower than 1920 columns, so
// they show at most once. Other rows are painted as they stand.
static SCANLINE* as_painted(SCANLINE* rec, int* pixel, SCANLINE* window) {
    if (rec->start >= 0 && rec->end <= PANORAMA_COLUMNS) return rec;
    *window = *rec;
    window->start = SCREEN_COLUMNS;  // nothing shows
    window->end = 0;
    if (rec->end != -1 && rec->start < rec->end) {
        for (int k = -1; k <= 1; k++) {
            long long a = (long long)rec->start + k * PANORAMA_COLUMNS - *pixel;
            long long b = (long long)rec->end + k * PANORAMA_COLUMNS - *pixel;
            if (a < 0) a = 0;
            if (b > SCREEN_COLUMNS) b = SCREEN_COLUMNS;
            if (a < b) {
                window->start = (int)a;
                window->end = (int)b;
                break;
            }
        }
    }
    *pixel = 0;
    return window;
}

// ---------------------------------------------------------------- zoom

// What one screen row shows, in screen columns: its base colour, and the
// runs [a, b) of its span colour (none, one, or two for a span that shows
// on both sides of the seam).
struct SHOWN {
    int pri, sec;
    int n;
    RUN run[2];
};

// Under zoom the screen is described by this table; shown_valid says it is
// (at k = 1 the old buffer at startline and startpixel describes it).
static SHOWN shown[SCREEN_ROWS];

static void add_run(SHOWN* row, long long a, long long b) {
    if (a < 0) a = 0;
    if (b > SCREEN_COLUMNS) b = SCREEN_COLUMNS;
    if (a < b && row->n < 2) row->run[row->n++] = RUN{(int)a, (int)b};
}

// A row as the k = 1 redraw paints it: rec seen with column pixel at the left.
static SHOWN shown_at_k1(SCANLINE* rec, int pixel) {
    SCANLINE window;
    rec = as_painted(rec, &pixel, &window);
    SHOWN row = {rec->pri, rec->sec, 0, {}};
    if (rec->sec == 0) return row;
    SHOWING s = on_screen(rec, pixel);
    if (s.start <= s.end) add_run(&row, s.start, s.end);
    int a, b;
    if (second_showing(rec, s.pixel, s.wrapped, &a, &b)) add_run(&row, a, b);
    return row;
}

// The runway's outline at the zoomed scale, one entry per screen row: the
// first two edge points that reach a row, as addrunpoint keeps them.
struct RUNROW {
    int points;
    int start, end;
};
static RUNROW runrows[SCREEN_ROWS];

static void add_zoomed_runpoint(int col, int row) {
    if (row < 0 || row >= SCREEN_ROWS) return;
    RUNROW& r = runrows[row];
    if (r.points == 0) {
        r.start = col;
    } else if (r.points == 1) {
        if (r.start < col) {
            r.end = col;
        } else {
            r.end = r.start;
            r.start = col;
        }
    }
    if (r.points < 2) r.points++;
}

// The runway as project_runway projects it, placed on the screen under the
// zoom: its panorama rows and columns become screen rows and columns at
// k = 1 (top row newline, left column newpix), then move about the centre.
static void project_runway_zoomed(int newline) {
    for (RUNROW& r : runrows) r = RUNROW{0, 0, 0};
    int count = runway_in_view();
    if (count < 3) return;
    for (int i = 0; i < count; i++) {
        POINT& p = dest2[i];
        double dist = sqrt(p.x * p.x + p.y * p.y + p.z * p.z) * 0.0015;
        double row = 640.0 - atan(10.0 / p.y) * 407.0;
        p.row = zoom_place(newline - row, zoom_row);
        p.col = zoom_place(SCREEN_COLUMNS / 2 + p.x / dist, zoom_col);
    }
    for (int k = 0; k < count; k++) traceline(&dest2[k], &dest2[(k + 1) % count], add_zoomed_runpoint);
}

// The screen column of panorama column `column` under the zoom, with
// column pixel at the left at k = 1.
static long long zoomed_column(long long column, int pixel) {
    return zoom_col + trunc_int(zoom * (double)(column - pixel - zoom_col));
}

// The panorama row (of the k = 1 window whose top is newline) that screen
// row i shows under the zoom: the one whose zoomed rows hold i.
static int zoomed_source_row(int newline, int i) {
    int r = zoom_row + (int)floor((i - zoom_row) / zoom);
    while (zoom_place(r + 1, zoom_row) <= i) r++;
    while (zoom_place(r, zoom_row) > i) r--;
    r = newline - r;
    return r < 0 ? 0 : (r > PANORAMA_ROWS - 1 ? PANORAMA_ROWS - 1 : r);
}

static SHOWN shown_zoomed(const SCANLINE* rec, int pixel, const RUNROW* runway) {
    SHOWN row = {rec->pri, rec->sec, 0, {}};
    if (rec->sec != 0) {
        for (int turn = -1; turn <= 1; turn++)
            add_run(&row, zoomed_column(rec->start + turn * PANORAMA_COLUMNS, pixel),
                    zoomed_column(rec->end + turn * PANORAMA_COLUMNS, pixel));
    } else if (runway->points > 0) {
        row.sec = RUNWAY_PEN;
        if (runway->points == 2) add_run(&row, runway->start, runway->end);
    }
    return row;
}

// Paints the pixels of screen row `row` whose colour differs between was
// (on the screen) and now, one run per stretch of one colour.
static void paint_changes(const SHOWN* now, const SHOWN* was, int row) {
    paint_stretches(now->run, now->n, was->run, was->n, row, [&](int x, int* pen) {
        int colour_now = inside(now->run, now->n, x) ? now->sec : now->pri;
        int colour_was = inside(was->run, was->n, x) ? was->sec : was->pri;
        *pen = colour_now;
        return colour_now != colour_was;
    });
}

// What the screen shows now, as a table: from the buffer painted last at
// k = 1, or nothing but colour 0 on a screen just cleared.
static void take_screen_from_buffer(void) {
    for (int i = 0; i < SCREEN_ROWS; i++)
        shown[i] = screen_cleared ? SHOWN{0, 0, 0, {}} : shown_at_k1(&run[startline - i], startpixel);
    shown_valid = 1;
}

// The redraw under zoom: the panorama magnified row by row, the runway
// traced at the zoomed scale, and only the pixels that change painted. The
// row buffers are left as the last redraw at k = 1 left them (the other
// buffer, clear, holds no runway marks and is the one read).
static void draw_back_zoomed(int newline, int newpixel) {
    if (!shown_valid) take_screen_from_buffer();
    project_runway_zoomed(newline);
    planemask(SCENERY_PLANES);
    for (int i = 0; i < SCREEN_ROWS; i++) {
        SHOWN now = shown_zoomed(&clear[zoomed_source_row(newline, i)], newpixel, &runrows[i]);
        paint_changes(&now, &shown[i], i);
        shown[i] = now;
    }
    screen_cleared = 0;
}

// Back to k = 1 from a zoomed screen: the new buffer is painted against
// the table of what the zoom left, after which the buffers describe the
// screen again.
static void draw_back_unzoomed(int newline, int newpixel, SCANLINE* newbuf) {
    planemask(SCENERY_PLANES);
    for (int i = 0; i < SCREEN_ROWS; i++) {
        SHOWN now = shown_at_k1(&newbuf[newline - i], newpixel);
        paint_changes(&now, &shown[i], i);
    }
    shown_valid = 0;
}

// Which of the two row buffers holds the screen's rows.
static int flip = 0;

void draw_back(int newline, int newpixel) {
    assert(newline >= SCREEN_ROWS - 1 && newline <= PANORAMA_ROWS - 1);
    assert(newpixel >= 0 && newpixel < PANORAMA_COLUMNS);
    if (zoom != 1.0) {
        draw_back_zoomed(newline, newpixel);
        return;
    }
    if (!shown_valid && newline == startline && newpixel == startpixel) return;
    SCANLINE *newbuf, *oldbuf;
    if (flip != 0) {
        oldbuf = scanline;
        newbuf = scanline2;
    } else {
        oldbuf = scanline2;
        newbuf = scanline;
    }
    run = newbuf;
    clear = oldbuf;
    flip ^= 1;

    project_runway(newpixel);
    if (shown_valid) {
        draw_back_unzoomed(newline, newpixel, newbuf);
    } else {
        planemask(SCENERY_PLANES);
        for (int i = 0; i < SCREEN_ROWS; i++) {
            SCANLINE newwindow, oldwindow;
            int np = newpixel, op = startpixel;
            SCANLINE* fresh = as_painted(&newbuf[newline - i], &np, &newwindow);
            SCANLINE* old = as_painted(&oldbuf[startline - i], &op, &oldwindow);
            if (fresh->pri != old->pri) {
                wholeline(fresh, np, i);
            } else if (fresh->sec == 0 && old->sec == 0) {
                // a plain row of unchanged colour looks the same at any column
            } else if (screen_cleared && old->sec != 0) {
                wholeline(fresh, np, i);  // the cleared screen never showed old's span
            } else if (fresh->sec != 0 && old->sec != 0) {
                if (fresh->sec == old->sec)
                    mergeline(fresh, old, np, op, i);
                else
                    wholeline(fresh, np, i);
            } else if (fresh->sec != 0) {
                drawsec(fresh, np, i, fresh->sec);
            } else {
                drawsec(old, op, i, fresh->pri);
            }
        }
    }
    for (int r = 0; r <= HORIZON_ROW; r++)
        if (oldbuf[r].sec == RUNWAY_PEN) oldbuf[r].sec = 0;
    startline = newline;
    startpixel = newpixel;
    screen_cleared = 0;
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(runrows);
PC_STATE(dest2);
PC_STATE(dest);
PC_STATE(shown_valid);
PC_STATE(screen_cleared);
PC_STATE(shown);
PC_STATE(run);
PC_STATE(scanline2);
PC_STATE(scanline);
PC_STATE(runpoints);
PC_STATE(clip1);
PC_STATE(clip2);
PC_STATE(startline);
PC_STATE(clear);
PC_STATE(startpixel);
PC_STATE(flip);
