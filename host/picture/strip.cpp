// The status strip: three lines of 8 x 8 text on a dark bar, drawn from the
// status record the program hands over each frame.
#include "host/picture/strip.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/picture/text.h"
#include "pc/host.h"

namespace {

const uint32_t BAR = 0x181c24, TEXT = 0xd8d8d8, EVENT = 0xffd860, PAUSED = 0xff6050;
const uint32_t BOX = 0x8890a0, CROSS = 0x343a48, STICK = 0x60d0ff;
const int LINE_TOP[STRIP_LINES] = {3, 13, 23}, LEFT = 4;

const char* device_name(const PC_STATUS& s) {
    if (s.device == 2) return s.signal_lost ? "Transmitter: signal lost" : "Transmitter";
    return s.device == 1 ? "Joystick" : "Keyboard";
}

// Text from column `left` of the strip's row `top`; what passes the right
// edge is left out.
void draw_text(uint32_t* out, int width, int top, int left, const char* text, uint32_t colour) {
    size_t n = 0;
    while (text[n] && left + 8 * (int)(n + 1) <= width) n++;
    text_draw(left, top, text, n, [&](int x, int y) { out[y * width + x] = colour; });
}

// A value for the strip: a number that is not finite, or too large for its
// place, shows as "-".
void number(char* out, size_t size, const char* format, double v) {
    if (std::isfinite(v) && fabs(v) < 1e7)
        snprintf(out, size, format, v);
    else
        snprintf(out, size, "-");
}

// A stick's box with its left edge at `left`: the frame, a faint centre
// cross, and a dot where the stick is (x, y: -1..1, y down).
void draw_stick_box(uint32_t* out, int width, int left, double x, double y) {
    const int top = (STRIP_ROWS - STRIP_STICK_BOX) / 2, n = STRIP_STICK_BOX, mid = n / 2;
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++) {
            uint32_t colour = r == 0 || r == n - 1 || c == 0 || c == n - 1 ? BOX : r == mid || c == mid ? CROSS : BAR;
            out[(top + r) * width + left + c] = colour;
        }
    auto place = [&](double v) {
        double p = std::isfinite(v) ? v : 0.0;
        p = p > 1 ? 1 : p < -1 ? -1 : p;
        return mid + (int)std::lround(p * (mid - 4));
    };
    int cx = place(x), cy = place(y);
    for (int r = cy - 2; r <= cy + 2; r++)
        for (int c = cx - 2; c <= cx + 2; c++) out[(top + r) * width + left + c] = STICK;
}

}  // namespace

char strip_note[STRIP_LINE / 2];
int strip_sticks = 0;

void strip_lines(char lines[STRIP_LINES][STRIP_LINE]) {
    const PC_STATUS& s = pc_status;
    char throttle[16], speed[16], height[16], distance[16], zoom[16];
    double step = std::isfinite(s.throttle) ? s.throttle : 0.0;
    number(throttle, sizeof throttle, fabs(step - std::round(step)) < 0.05 ? "%.0f" : "%.1f", step);
    number(speed, sizeof speed, "%.1f m/s", s.speed);
    number(height, sizeof height, "%.1f m", s.height);
    number(distance, sizeof distance, "%.1f m", s.distance);
    number(zoom, sizeof zoom, "%.1f", s.zoom);
    // With the air: the climb rate (and whether the vario sounds) and the
    // wind at the aircraft with where it blows from, clockwise from ahead.
    char climb[40] = "", wind[48] = "";
    if (s.air_shown) {
        char rate[16], ms[16];
        number(rate, sizeof rate, "%+.1f", s.climb_ms);
        number(ms, sizeof ms, "%.1f", s.wind_ms);
        snprintf(climb, sizeof climb, "  Climb %s%s", rate, s.vario ? " vario" : "");
        // Whole degrees 0..359: 359.6 shows as 0.
        double from = std::isfinite(s.wind_from_deg) ? std::round(s.wind_from_deg) : 0.0;
        from = fmod(fmod(from, 360.0) + 360.0, 360.0);
        snprintf(wind, sizeof wind, "  Wind %s m/s from %.0f", ms, from);
    }
    snprintf(lines[0], STRIP_LINE, "Throttle %s  Speed %s  Height %s  Distance %s%s", throttle, speed, height,
             distance, climb);
    // A line too long for the strip is cut at its end.
    if (snprintf(lines[1], STRIP_LINE, "%s  Zoom %s%s%s%s%.40s%s%s%s", device_name(s), s.autozoom ? "auto " : "",
                 zoom, wind, s.task[0] ? "  " : "", s.task, s.paused ? "  PAUSED" : "", strip_note[0] ? "  " : "",
                 strip_note) < 0)
        lines[1][0] = '\0';
    snprintf(lines[2], STRIP_LINE, "%.*s", (int)sizeof s.event - 1, s.event);
}

int strip_rows(int wanted) { return (wanted != 0) != (pc_status.strip_flip != 0) ? STRIP_ROWS : 0; }

void strip_render(uint32_t* out, int width) {
    for (int i = 0; i < STRIP_ROWS * width; i++) out[i] = BAR;
    if (!pc_status.in_flight) {   // only the host's note
        draw_text(out, width, LINE_TOP[1], LEFT, strip_note, TEXT);
        return;
    }
    char lines[STRIP_LINES][STRIP_LINE];
    strip_lines(lines);
    draw_text(out, width, LINE_TOP[0], LEFT, lines[0], TEXT);
    draw_text(out, width, LINE_TOP[1], LEFT, lines[1], TEXT);
    if (pc_status.paused) {   // the word in its own colour, before the host's note
        size_t n = strlen(lines[1]) - strlen("PAUSED") - (strip_note[0] ? strlen(strip_note) + 2 : 0);
        draw_text(out, width, LINE_TOP[1], LEFT + 8 * (int)n, "PAUSED", PAUSED);
    }
    draw_text(out, width, LINE_TOP[2], LEFT, lines[2], EVENT);
    if (strip_sticks && width >= 2 * STRIP_STICK_BOX + 12) {
        const double* v = pc_status.sticks;
        int right = width - STRIP_STICK_BOX - 4, left = right - STRIP_STICK_BOX - 4;
        for (int r = 0; r < STRIP_ROWS; r++)   // the text gives way to the boxes
            for (int c = left - 4; c < width; c++) out[r * width + c] = BAR;
        draw_stick_box(out, width, left, v[2], -v[3]);
        draw_stick_box(out, width, right, v[0], v[1]);
    }
}
