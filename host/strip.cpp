// The status strip: two lines of 8 x 8 text on a dark bar, drawn from the
// status record the program hands over each frame.
#include "host/strip.h"

#include <cmath>
#include <cstdio>

#include "host/png.h"
#include "pc/font.h"
#include "pc/host.h"

namespace {

// Draws the status strip into a caller's pixel buffer and joins it under the emulated screen.
// strip_lines turns pc_status into text, strip_render paints the bar and that text, and
// picture_render adds the strip's rows to the height when strip_rows grants them.
// picture_write_png saves the same joined picture.
const uint32_t BAR = 0x181c24, TEXT = 0xd8d8d8, EVENT = 0xffd860, PAUSED = 0xff6050;
const int LINE1_TOP = 3, LINE2_TOP = 13, LEFT = 4;

const char* device_name(const PC_STATUS& s) {
    if (s.device == 2) return s.signal_lost ? "Transmitter: signal lost" : "Transmitter";
    return s.device == 1 ? "Joystick" : "Keyboard";
}

void draw_text(uint32_t* out, int width, int top, int left, const char* text, uint32_t colour) {
    // A character that would cross the right edge is left out whole: at width 320 from left 4, 39
    // fit. Rows are not checked, so the caller must leave 8 below top.
    for (int x0 = left; *text && x0 + 8 <= width; text++, x0 += 8) {
        const uint8_t* glyph = font8x8_glyph((unsigned char)*text);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                if (glyph[y] & (0x80 >> x)) out[(top + y) * width + x0 + x] = colour;
    }
}

}  // namespace

void strip_lines(char* line1, char* line2) {
    const PC_STATUS& s = pc_status;
    char throttle[16], zoom[24];
    double step = std::isfinite(s.throttle) ? s.throttle : 0.0;
    // Near a whole step the decimal is dropped: 2.97 shows as 3, 3.06 as 3.1.
    if (fabs(step - std::round(step)) < 0.05)
        snprintf(throttle, sizeof throttle, "%.0f", step);
    else
        snprintf(throttle, sizeof throttle, "%.1f", step);
    snprintf(zoom, sizeof zoom, "%s%.1f", s.autozoom ? "auto " : "", s.zoom);
    snprintf(line1, STRIP_LINE, "Throttle %s  Speed %.2f  Height %.1f  Distance %.1f  %s  Zoom %s", throttle, s.speed,
             s.height, s.distance, device_name(s), zoom);
    snprintf(line2, STRIP_LINE, "%s%s", s.paused ? "PAUSED  " : "", s.event);
}

// The flip reverses the wanted setting: wanted and flipped gives no strip, unwanted and flipped
// gives one.
int strip_rows(int wanted) { return (wanted != 0) != (pc_status.strip_flip != 0) ? STRIP_ROWS : 0; }

void strip_render(uint32_t* out, int width) {
    // Filled before the flight test, so out of flight the bar stays, empty of old text.
    for (int i = 0; i < STRIP_ROWS * width; i++) out[i] = BAR;
    if (!pc_status.in_flight) return;
    char line1[STRIP_LINE], line2[STRIP_LINE];
    strip_lines(line1, line2);
    draw_text(out, width, LINE1_TOP, LEFT, line1, TEXT);
    if (pc_status.paused) {
        draw_text(out, width, LINE2_TOP, LEFT, "PAUSED", PAUSED);
        // Eight cells on, past PAUSED and two spaces, the event stands where line2 would put it,
        // but in its own colour.
        draw_text(out, width, LINE2_TOP, LEFT + 8 * 8, pc_status.event, EVENT);
    } else {
        draw_text(out, width, LINE2_TOP, LEFT, line2, EVENT);
    }
}

void picture_render(uint32_t* out, int* w, int* h, int wanted) {
    vga_render(out, w, h);
    int rows = strip_rows(wanted);
    if (rows == 0) return;
    // The strip starts just after the screen's last row, so out needs room for both.
    strip_render(out + (size_t)*w * *h, *w);
    *h += rows;
}

int picture_write_png(const char* path, int wanted) {
    static uint32_t picture[(int)SCREEN_W * PICTURE_H_MAX];
    int w, h;
    picture_render(picture, &w, &h, wanted);
    return png_write_rgb(path, picture, w, h);
}
