// The window's layout and our own integer expansion (see present.h).
#include "host/window/present.h"

#include <cstring>

// Fits a picture area into a window at the largest whole-number scale, never below 1, and writes
// just its changed parts into the window's pixels. The layout made here gives the position, scale
// and clipping used by the margins, the expansion and the rectangles. Changes are described either
// by a flag per row or by a span per row; present_take_rows makes the spans by comparing a fresh
// picture with the kept one, which it updates. The same spans then go to present_expand_spans to
// draw and to present_span_rects to list the window regions touched. No state is held between
// calls.
LAYOUT present_layout(int window_w, int window_h, int area_w, int area_h) {
    LAYOUT l{};
    l.window_w = window_w > 0 ? window_w : 0;
    l.window_h = window_h > 0 ? window_h : 0;
    l.area_w = area_w;
    l.area_h = area_h;
    // Each division tells how many whole times the area fits along one side, and the smaller count
    // suits both. A 320x200 area in a 1000x700 window gives 3 and 3, so 960x600 with x = 20 and y
    // = 50.
    int sx = area_w > 0 ? l.window_w / area_w : 1, sy = area_h > 0 ? l.window_h / area_h : 1;
    l.scale = sx < sy ? sx : sy;
    if (l.scale < 1) l.scale = 1;
    int w = area_w * l.scale, h = area_h * l.scale;
    l.x = w < l.window_w ? (l.window_w - w) / 2 : 0;
    l.y = h < l.window_h ? (l.window_h - h) / 2 : 0;
    // Clipping matters when the window is smaller than the area at scale 1: 320 columns in a
    // window 300 wide give x = 0 and shown_w = 300, losing the right edge.
    l.shown_w = w < l.window_w - l.x ? w : l.window_w - l.x;
    l.shown_h = h < l.window_h - l.y ? h : l.window_h - l.y;
    return l;
}

// Rectangles are x, y, width, height. The side strips span only the shown height, so they do not
// overlap the full-width ones above and below; empty strips are left out.
int present_margins(const LAYOUT& l, int rects[4][4]) {
    const int candidates[4][4] = {
        {0, 0, l.window_w, l.y},                                            // above
        {0, l.y + l.shown_h, l.window_w, l.window_h - l.y - l.shown_h},     // below
        {0, l.y, l.x, l.shown_h},                                           // left
        {l.x + l.shown_w, l.y, l.window_w - l.x - l.shown_w, l.shown_h},    // right
    };
    int n = 0;
    for (const auto& c : candidates)
        if (c[2] > 0 && c[3] > 0) memcpy(rects[n++], c, sizeof c);
    return n;
}

// One picture row widened s times: fixed factors unrolled, the others by loop.
static void widen(const uint32_t* src, uint32_t* dst, int w, int s) {
    switch (s) {
    case 2:
        for (int c = 0; c < w; c++) dst[2 * c] = dst[2 * c + 1] = src[c];
        break;
    case 3:
        for (int c = 0; c < w; c++) dst[3 * c] = dst[3 * c + 1] = dst[3 * c + 2] = src[c];
        break;
    case 4:
        for (int c = 0; c < w; c++) dst[4 * c] = dst[4 * c + 1] = dst[4 * c + 2] = dst[4 * c + 3] = src[c];
        break;
    default:
        for (int c = 0; c < w; c++)
            for (int k = 0; k < s; k++) dst[s * c + k] = src[c];
        break;
    }
}

void present_expand(const LAYOUT& l, const uint32_t* area, const uint8_t* changed, uint8_t* window, int pitch) {
    const int s = l.scale;
    const int whole = l.shown_w / s, part = l.shown_w % s;   // source columns shown whole, and a part of one
    for (int row = 0; row < l.area_h; row++) {
        // A null changed means that every row is drawn.
        if (changed && !changed[row]) continue;
        int y0 = l.y + row * s;
        if (y0 >= l.y + l.shown_h) break;
        const uint32_t* src = area + (size_t)row * AREA_MAX_W;
        // pitch counts bytes, so the row offset is added before the cast; l.x counts pixels and is
        // added after it.
        uint32_t* dst = (uint32_t*)(window + (size_t)y0 * pitch) + l.x;
        if (s == 1) {
            memcpy(dst, src, (size_t)l.shown_w * sizeof *dst);
        } else {
            widen(src, dst, whole, s);
            for (int k = 0; k < part; k++) dst[whole * s + k] = src[whole];
        }
        // The row's other window rows are copies of the first.
        for (int k = 1; k < s && y0 + k < l.y + l.shown_h; k++)
            memcpy(window + (size_t)(y0 + k) * pitch + (size_t)l.x * 4, dst, (size_t)l.shown_w * 4);
    }
}

// Runs join across at most gap - 1 unchanged rows: with rows 2 and 5 changed, gap 3 gives one run
// 2 to 5, while gap 2 gives two. max must be at least 1, since a full list stretches its last
// entry.
int present_row_rects(const LAYOUT& l, const uint8_t* changed, int gap, int rects[][4], int max) {
    int n = 0;
    for (int row = 0; row < l.area_h;) {
        if (!changed[row]) {
            row++;
            continue;
        }
        int end = row + 1;   // one past the run, joining runs closer than gap
        for (int next = end; next < l.area_h && next < end + gap; next++)
            if (changed[next]) end = next + 1;
        int y0 = l.y + row * l.scale, y1 = l.y + end * l.scale;
        if (y1 > l.y + l.shown_h) y1 = l.y + l.shown_h;
        if (y1 > y0) {
            if (n == max) {
                // Changing the height is enough, as runs come from top to bottom and share the
                // same x and width.
                rects[n - 1][3] = y1 - rects[n - 1][1];   // the last one grows
            } else {
                rects[n][0] = l.x, rects[n][1] = y0, rects[n][2] = l.shown_w, rects[n][3] = y1 - y0;
                n++;
            }
        }
        row = end;
    }
    return n;
}

// Returns how many rows differed. With rows given, an unflagged row is not compared and gets an
// empty span, so its kept pixels stay as they were.
int present_take_rows(uint32_t* kept, const uint32_t* fresh, int w, int h, const uint8_t* rows, SPAN* spans) {
    int n = 0;
    for (int row = 0; row < h; row++) {
        spans[row] = {0, 0};
        if (rows && !rows[row]) continue;
        uint32_t* k = kept + (size_t)row * AREA_MAX_W;
        const uint32_t* f = fresh + (size_t)row * AREA_MAX_W;
        int x0 = 0;
        while (x0 < w && k[x0] == f[x0]) x0++;
        if (x0 == w) continue;
        // This scan needs no lower bound, because column x0 is known to differ and stops it. If
        // columns 2 and 5 differ, the span is {2, 6} and the equal pixels between them are copied
        // too.
        int x1 = w;
        while (k[x1 - 1] == f[x1 - 1]) x1--;
        memcpy(k + x0, f + x0, (size_t)(x1 - x0) * sizeof *k);
        spans[row] = {x0, x1};
        n++;
    }
    return n;
}

void present_expand_spans(const LAYOUT& l, const uint32_t* area, const SPAN* spans, uint8_t* window, int pitch) {
    const int s = l.scale;
    // Rounded up so that a source column cut by the right edge still counts.
    const int shown_cols = (l.shown_w + s - 1) / s;   // source columns at least partly shown
    for (int row = 0; row < l.area_h; row++) {
        int x0 = spans[row].x0, x1 = spans[row].x1 < shown_cols ? spans[row].x1 : shown_cols;
        if (x0 >= x1) continue;
        int y0 = l.y + row * s;
        if (y0 >= l.y + l.shown_h) break;
        const uint32_t* src = area + (size_t)row * AREA_MAX_W;
        uint32_t* dst = (uint32_t*)(window + (size_t)y0 * pitch) + l.x;
        // Window columns [x0 * s, end): clipped to the shown width.
        int end = x1 * s < l.shown_w ? x1 * s : l.shown_w;
        // Columns that fit at full width go through the fast path; the loop after it fills what is
        // left of a clipped column, finding its source by c / s.
        int whole = (end - x0 * s) / s;
        if (s == 1) memcpy(dst + x0, src + x0, (size_t)whole * sizeof *dst);
        else widen(src + x0, dst + x0 * s, whole, s);
        for (int c = x0 * s + whole * s; c < end; c++) dst[c] = src[c / s];
        for (int k = 1; k < s && y0 + k < l.y + l.shown_h; k++)
            memcpy(window + (size_t)(y0 + k) * pitch + (size_t)(l.x + x0 * s) * 4, dst + x0 * s,
                   (size_t)(end - x0 * s) * 4);
    }
}

// Each rectangle is the bounding box of a joined run, so it can include unchanged pixels: spans
// {10, 20} and {40, 50} on neighbouring rows give columns 10 to 50 when gap is at least 1. *pixels
// ends as the summed area of the rectangles, and max must be at least 1.
int present_span_rects(const LAYOUT& l, const SPAN* spans, int gap, int rects[][4], int max, long* pixels) {
    int n = 0;
    *pixels = 0;
    for (int row = 0; row < l.area_h;) {
        if (spans[row].x0 >= spans[row].x1) {
            row++;
            continue;
        }
        int x0 = spans[row].x0, x1 = spans[row].x1;
        int end = row + 1;   // one past the run, joining runs closer than gap
        for (int next = end; next < l.area_h && next < end + gap; next++)
            if (spans[next].x0 < spans[next].x1) {
                end = next + 1;
                if (spans[next].x0 < x0) x0 = spans[next].x0;
                if (spans[next].x1 > x1) x1 = spans[next].x1;
            }
        int y0 = l.y + row * l.scale, y1 = l.y + end * l.scale;
        if (y1 > l.y + l.shown_h) y1 = l.y + l.shown_h;
        int wx0 = l.x + x0 * l.scale, wx1 = l.x + x1 * l.scale;
        if (wx1 > l.x + l.shown_w) wx1 = l.x + l.shown_w;
        if (y1 > y0 && wx1 > wx0) {
            if (n == max) {
                // The last one grows to cover this run too.
                int* r = rects[n - 1];
                *pixels -= (long)r[2] * r[3];
                // The right edge is worked out before r[0] moves, because r[2] is a width measured
                // from the old left edge.
                int rx1 = r[0] + r[2] > wx1 ? r[0] + r[2] : wx1;
                if (wx0 < r[0]) r[0] = wx0;
                r[2] = rx1 - r[0];
                r[3] = y1 - r[1];
                *pixels += (long)r[2] * r[3];
            } else {
                rects[n][0] = wx0, rects[n][1] = y0, rects[n][2] = wx1 - wx0, rects[n][3] = y1 - y0;
                *pixels += (long)rects[n][2] * rects[n][3];
                n++;
            }
        }
        row = end;
    }
    return n;
}
