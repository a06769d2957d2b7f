// The plot of a telemetry log.
#include "commands/plot.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/output.h"
#include "host/picture/png.h"
#include "host/picture/text.h"

const char* const plot_panel_name[PLOT_AIR_PANELS] = {
    "height", "speed a second", "throttle (thrust a step)", "bank in degrees, right wing down",
    "climb rate (m/s)", "the air's vertical speed (m/s)"};
const uint32_t plot_event_colour[4] = {0x3070FF, 0xE03030, 0x20A040, 0xE09000};
const uint32_t plot_trace_colour = 0x202020;
const char* const plot_stick_name[4] = {"aileron", "elevator", "rudder", "throttle"};
const uint32_t plot_stick_colour[4] = {0x2050D0, 0xD02070, 0x109090, 0x707070};

namespace {

const double METRES_A_UNIT = 0.15;
const double STEPS_A_SECOND = 60.0;

// The panels top to bottom: the air's beside the height, the sticks' last.
const int panels_plain[PLOT_PANELS + 1] = {0, 1, 2, 3, PLOT_STICKS};
const int panels_air[PLOT_AIR_PANELS + 1] = {0, PLOT_CLIMB, PLOT_AIR_UP, 1, 2, 3, PLOT_STICKS};

const size_t MAX_ROWS = 4000000;   // over 18 hours at 60 frames a second
const size_t MAX_LINE = 4096;
const double GROUND_Z = -10.0;
const double PLOT_GROUND_LEVEL = -9.9;   // above it the aircraft flies (as the program has it)

// The columns a plot needs, by name.
enum { C_RETRACE, C_FLIGHT, C_CONTACT, C_X, C_Y, C_Z, C_SPEED, C_THRUST, C_X20, C_X22, C_COUNT };
const char* const needed[C_COUNT] = {"retrace", "flight", "contact", "position_x", "position_y",
                                     "position_z", "speed", "thrust", "xform_20", "xform_22"};
// The sticks' columns: every log has them; a plot without them has no sticks.
enum { S_COUNT = 7, S_DEVICE = 6 };
const char* const stick_columns[S_COUNT] = {"ajoy", "ejoy", "rudder", "atrim", "etrim", "rtrim", "iiface"};
const double KEYBOARD_NUDGES = 16;   // the strip's: a trim of 16 nudges at the box's edge

int fail(char* why, size_t size, const char* path, long line, const char* what) {
    if (line > 0) snprintf(why, size, "%s:%ld: %s", path, line, what);
    else snprintf(why, size, "%s: %s", path, what);
    return -1;
}

// A line of the file without its end; 0 at the end of the file, -1 for a
// line too long.
int next_line(FILE* f, std::string* line) {
    line->clear();
    int c;
    while ((c = fgetc(f)) != EOF && c != '\n') {
        if (line->size() >= MAX_LINE) return -1;
        *line += (char)c;
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return c == EOF && line->empty() ? 0 : 1;
}

std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == ',') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// A whole cell as a number within what a flight can reach (far beyond:
// the axes' arithmetic stays exact enough to draw).
int number(const std::string& cell, double* value) {
    if (cell.empty()) return -1;
    char* end;
    errno = 0;
    *value = strtod(cell.c_str(), &end);
    return *end == '\0' && errno != ERANGE && std::isfinite(*value) && fabs(*value) <= 1e12 ? 0 : -1;
}

// A step of 1, 2 or 5 times a power of ten that cuts span into about n.
double nice_step(double span, int n) {
    if (!(span > 0)) return 1;
    double raw = span / n, power = pow(10, floor(log10(raw)));
    double f = raw / power;
    return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * power;
}

// The range shown for values low..high: whole ticks around them, never
// empty; with room, values at a tick off the frame.
void nice_range(double low, double high, int ticks, int room, double* a, double* b, double* step) {
    if (high - low < 1e-9) {
        double pad = fabs(low) > 1 ? fabs(low) * 0.1 : fabs(low) > 1e-9 ? fabs(low) * 0.5 : 1;
        low -= pad;
        high += pad;
    }
    if (room) {
        double pad = (high - low) * 0.04;
        low -= pad;
        high += pad;
    }
    *step = nice_step(high - low, ticks);
    *a = floor(low / *step) * *step;
    *b = ceil(high / *step) * *step;
}

struct CANVAS {
    uint32_t* p;
    void dot(int x, int y, uint32_t c) {
        if (x >= 0 && x < PLOT_W && y >= 0 && y < PLOT_H) p[y * PLOT_W + x] = c;
    }
    void box(int x, int y, int w, int h, uint32_t c) {
        for (int j = y; j < y + h; j++)
            for (int i = x; i < x + w; i++) dot(i, j, c);
    }
    void line(int x0, int y0, int x1, int y1, uint32_t c) {
        int dx = abs(x1 - x0), dy = -abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (int guard = 0; guard < 4 * (PLOT_W + PLOT_H); guard++) {
            dot(x0, y0, c);
            if (x0 == x1 && y0 == y1) break;
            int e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += sx;
            if (e2 <= dx) err += dx, y0 += sy;
        }
    }
    void text(int x, int y, const std::string& s, uint32_t c) {
        text_draw(x, y, s.data(), s.size(), [&](int px, int py) { dot(px, py, c); });
    }
};

std::string label(double v, double step) {
    char s[32];
    int decimals = step >= 1 ? 0 : (int)ceil(-log10(step) - 1e-9);
    if (fabs(v) < step * 1e-6) v = 0;
    snprintf(s, sizeof s, "%.*f", decimals, v);
    return s;
}

}  // namespace

int plot_read(const char* path, PLOT_LOG* log, char* why, size_t size) {
    log->rows.clear();
    log->events.clear();
    FILE* f = fopen(path, "rb");
    if (!f) return fail(why, size, path, 0, strerror(errno));
    std::string line;
    int got = next_line(f, &line);
    int column[C_COUNT];
    size_t width = 0;
    if (got <= 0) {
        fclose(f);
        return fail(why, size, path, 1, got < 0 ? "the line is too long" : "empty: not a telemetry log");
    }
    int restarts_column = -1;   // the log's count of restarts, when it has one
    int stick_column[S_COUNT];
    log->sticks = 1;
    int air_up_column = -1;     // the air's vertical velocity, units a step
    {
        std::vector<std::string> names = cells(line);
        width = names.size();
        for (size_t k = 0; k < names.size(); k++) {
            if (names[k] == "restarts") restarts_column = (int)k;
            if (names[k] == "air_z") air_up_column = (int)k;
        }
        for (int c = 0; c < S_COUNT; c++) {
            stick_column[c] = -1;
            for (size_t k = 0; k < names.size(); k++)
                if (names[k] == stick_columns[c]) stick_column[c] = (int)k;
            if (stick_column[c] < 0) log->sticks = 0;
        }
        for (int c = 0; c < C_COUNT; c++) {
            column[c] = -1;
            for (size_t k = 0; k < names.size(); k++)
                if (names[k] == needed[c]) column[c] = (int)k;
            if (column[c] < 0) {
                fclose(f);
                std::string what = std::string("not a telemetry log: no column \"") + needed[c] + "\"";
                return fail(why, size, path, 1, what.c_str());
            }
        }
    }
    for (long number_of_line = 2;; number_of_line++) {
        got = next_line(f, &line);
        if (got == 0) break;
        if (got < 0) {
            fclose(f);
            return fail(why, size, path, number_of_line, "the line is too long");
        }
        if (line.empty()) continue;
        if (log->rows.size() >= MAX_ROWS) {
            fclose(f);
            return fail(why, size, path, number_of_line, "more rows than a plot can show (4,000,000)");
        }
        std::vector<std::string> row = cells(line);
        if (row.size() != width) {
            fclose(f);
            return fail(why, size, path, number_of_line, "not as many cells as the header has names");
        }
        double v[C_COUNT];
        for (int c = 0; c < C_COUNT; c++)
            if (number(row[column[c]], &v[c]) != 0) {
                fclose(f);
                std::string what = std::string("\"") + needed[c] + "\" is not a number (up to 1e12): \"" +
                                   row[column[c]].substr(0, 40) + "\"";
                return fail(why, size, path, number_of_line, what.c_str());
            }
        PLOT_ROW r;
        r.restarts = -1;
        double count;
        if (restarts_column >= 0) {
            if (number(row[restarts_column], &count) != 0) {
                fclose(f);
                return fail(why, size, path, number_of_line, "\"restarts\" is not a number (up to 1e12)");
            }
            r.restarts = (long)count;
        }
        for (int c = 0; c < S_COUNT; c++) {
            r.raw[c] = 0;
            if (log->sticks && number(row[stick_column[c]], &r.raw[c]) != 0) {
                fclose(f);
                std::string what = std::string("\"") + stick_columns[c] + "\" is not a number (up to 1e12)";
                return fail(why, size, path, number_of_line, what.c_str());
            }
        }
        r.t = v[C_RETRACE] / 60.0;
        r.flight = (int)fmax(fmin(v[C_FLIGHT], 1e9), -1e9);
        r.contact = (int)fmax(fmin(v[C_CONTACT], 9), -9);
        r.x = v[C_X], r.y = v[C_Y], r.z = v[C_Z], r.speed = v[C_SPEED];
        r.value[0] = v[C_Z] - GROUND_Z;
        r.value[1] = v[C_SPEED] * 60.0;   // one step a frame, 60 frames a second
        r.value[2] = v[C_THRUST];
        r.value[3] = atan2(-v[C_X20], v[C_X22]) * 180.0 / M_PI;
        r.value[PLOT_CLIMB] = 0;   // from the rows, once the events are known
        r.value[PLOT_AIR_UP] = 0;
        if (air_up_column >= 0) {
            if (number(row[air_up_column], &count) != 0) {
                fclose(f);
                return fail(why, size, path, number_of_line, "\"air_z\" is not a number (up to 1e12)");
            }
            r.value[PLOT_AIR_UP] = count * METRES_A_UNIT * STEPS_A_SECOND;
        }
        log->rows.push_back(r);
    }
    int failed = ferror(f);
    fclose(f);
    if (failed) return fail(why, size, path, 0, "could not be read");
    if (log->rows.empty()) return fail(why, size, path, 0, "holds no rows to plot");
    log->air = air_up_column >= 0;
    plot_find_events(log);
    // The climb rate: the change of height since the row before over the
    // time between them; the row after a break (the aircraft put back)
    // carries the one before it.
    std::vector<char> breaks(log->rows.size(), 0);
    for (const PLOT_EVENT& e : log->events)
        if (e.kind != PLOT_LANDING) breaks[e.row] = 1;
    for (size_t k = 1; k < log->rows.size(); k++) {
        PLOT_ROW& r = log->rows[k];
        const PLOT_ROW& p = log->rows[k - 1];
        r.value[PLOT_CLIMB] = breaks[k] || r.t <= p.t ? p.value[PLOT_CLIMB] : (r.z - p.z) * METRES_A_UNIT / (r.t - p.t);
    }
    plot_sticks(log);
    return 0;
}

void plot_sticks(PLOT_LOG* log) {
    // The largest deflection of each stick, per device (1 joystick, 2
    // transmitter), and the largest thrust.
    double full[3][3] = {{1, 1, 1}, {0, 0, 0}, {0, 0, 0}}, thrust = 0;
    for (const PLOT_ROW& r : log->rows) {
        int d = (int)r.raw[S_DEVICE];
        if (d == 1 || d == 2)
            for (int s = 0; s < 3; s++) full[d][s] = fmax(full[d][s], fabs(r.raw[s]));
        thrust = fmax(thrust, r.value[2]);
    }
    auto clamp = [](double v) { return v > 1 ? 1 : v < -1 ? -1 : v; };
    for (PLOT_ROW& r : log->rows) {
        int d = (int)r.raw[S_DEVICE];
        for (int s = 0; s < 3; s++) {
            if (d == 1 || d == 2) r.stick[s] = full[d][s] > 0 ? clamp(r.raw[s] / full[d][s]) : 0;
            else r.stick[s] = clamp(r.raw[3 + s] / KEYBOARD_NUDGES);
        }
        r.stick[3] = thrust > 0 ? clamp(2 * r.value[2] / thrust - 1) : -1;
    }
}

void plot_find_events(PLOT_LOG* log) {
    log->events.clear();
    const std::vector<PLOT_ROW>& rows = log->rows;
    // A landing counts as the report's summary counts it: a landed contact
    // after the aircraft has flown (above the ground, no contact) since the
    // flight's start, its last landing, crash or restart. A touch of the
    // ground while rolling, as a nudge of the nose makes, is none.
    int airborne = 0;
    for (size_t k = 0; k < rows.size(); k++) {
        const PLOT_ROW& r = rows[k];
        if (k == 0 || r.flight != rows[k - 1].flight) {
            log->events.push_back({PLOT_FLIGHT, k});
            airborne = 0;
            continue;
        }
        const PLOT_ROW& p = rows[k - 1];
        if (r.contact == 2) {
            log->events.push_back({PLOT_CRASH, k});
            airborne = 0;
        } else if (r.contact == 1) {
            if (airborne) log->events.push_back({PLOT_LANDING, k});
            airborne = 0;
        } else if (r.restarts >= 0 && p.restarts >= 0) {
            // The log counts the restarts: the wind and gusts move the
            // aircraft further than its speed, so no jump is read as one.
            if (r.restarts != p.restarts) {
                log->events.push_back({PLOT_RESTART, k});
                airborne = 0;
            }
        } else {
            // Back at the start without a crash: further than a step flies.
            double d = sqrt((r.x - p.x) * (r.x - p.x) + (r.y - p.y) * (r.y - p.y) + (r.z - p.z) * (r.z - p.z));
            if (d > fabs(p.speed) + fabs(r.speed) + 1.0) {
                log->events.push_back({PLOT_RESTART, k});
                airborne = 0;
            }
        }
        if (r.z > PLOT_GROUND_LEVEL && r.contact == 0) airborne = 1;
    }
}

double plot_event_time(const PLOT_LOG& log, const PLOT_EVENT& e) {
    // A crash's row comes after the pause: the crash was a step after the
    // row before.
    if (e.kind == PLOT_CRASH && e.row > 0) return log.rows[e.row - 1].t + 1 / 60.0;
    return log.rows[e.row].t;
}

int plot_x(const PLOT& plot, double t) {
    return plot.left + (int)lround((t - plot.t0) / (plot.t1 - plot.t0) * (plot.right - plot.left));
}

int plot_y(const PLOT& plot, int panel, double value) {
    const PLOT_AXIS& a = plot.axis[panel];
    return a.bottom - (int)lround((value - a.low) / (a.high - a.low) * (a.bottom - a.top));
}

void plot_draw(const PLOT_LOG& log, const char* title, PLOT* plot) {
    plot->rgb.assign((size_t)PLOT_W * PLOT_H, 0xFFFFFF);
    CANVAS c{plot->rgb.data()};
    const uint32_t GRID = 0xE4E4E4, FRAME = 0x808080, TEXT = 0x000000;
    plot->left = 80;
    plot->right = PLOT_W - 24;
    // The figures' panels and the sticks' share the rows between top and
    // bottom: 148 each for a plain log's five.
    const int top = 48, gap = 14, bottom = 844;
    const int panels = (log.air ? PLOT_AIR_PANELS : PLOT_PANELS) + 1;
    const int* order = log.air ? panels_air : panels_plain;
    const int panel_h = (bottom - top - gap * (panels - 1)) / panels;

    double t_min = log.rows.front().t, t_max = log.rows.back().t;
    for (const PLOT_ROW& r : log.rows) t_min = fmin(t_min, r.t), t_max = fmax(t_max, r.t);
    nice_range(t_min, t_max, 10, 0, &plot->t0, &plot->t1, &plot->t_step);

    for (int at = 0; at < panels; at++) {
        int p = order[at];
        PLOT_AXIS& a = plot->axis[p];
        if (p == PLOT_STICKS) {
            a.low = -1.15, a.high = 1.4, a.step = 0.5;   // the ends in sight, the key above them
        } else {
            double low = log.rows.front().value[p], high = low;
            for (const PLOT_ROW& r : log.rows) low = fmin(low, r.value[p]), high = fmax(high, r.value[p]);
            if (p == 0) low = fmin(low, 0);   // the ground in sight
            nice_range(low, high, 4, 1, &a.low, &a.high, &a.step);
        }
        a.top = top + at * (panel_h + gap);
        a.bottom = a.top + panel_h;
        // Grid, ticks and labels.
        for (int k = 0;; k++) {
            double v = p == PLOT_STICKS ? -1 + k * a.step : a.low + k * a.step;
            if (v > (p == PLOT_STICKS ? 1 : a.high) + a.step * 1e-6) break;
            int y = plot_y(*plot, p, v);
            c.box(plot->left, y, plot->right - plot->left, 1, fabs(v) < a.step * 1e-6 ? 0xB0B0B0 : GRID);
            std::string s = label(v, a.step);
            c.text(plot->left - 6 - 8 * (int)s.size(), y - 4, s, TEXT);
        }
        for (int k = 0;; k++) {
            double t = plot->t0 + k * plot->t_step;
            if (t > plot->t1 + plot->t_step * 1e-6) break;
            c.box(plot_x(*plot, t), a.top, 1, a.bottom - a.top, GRID);
        }
        if (p != PLOT_STICKS) {
            c.text(plot->left + 6, a.top + 4, plot_panel_name[p], 0x404040);
            continue;
        }
        // The sticks' key, each name in its trace's colour.
        int x = plot->left + 6;
        c.text(x, a.top + 4, "sticks:", 0x404040);
        x += 8 * 8;
        for (int k = 0; k < 4; k++) {
            c.text(x, a.top + 4, plot_stick_name[k], plot_stick_colour[k]);
            x += 8 * ((int)strlen(plot_stick_name[k]) + 2);
        }
        if (!log.sticks) c.text(x, a.top + 4, "(not in this log)", 0x404040);
    }
    for (int at = 0; at < panels; at++) {
        const PLOT_AXIS& a = plot->axis[order[at]];
        c.box(plot->left, a.top, plot->right - plot->left + 1, 1, FRAME);
        c.box(plot->left, a.bottom, plot->right - plot->left + 1, 1, FRAME);
        c.box(plot->left, a.top, 1, a.bottom - a.top, FRAME);
        c.box(plot->right, a.top, 1, a.bottom - a.top, FRAME);
    }
    // The events, across every panel.
    for (const PLOT_EVENT& e : log.events) {
        int x = plot_x(*plot, plot_event_time(log, e));
        for (int at = 0; at < panels; at++)
            for (int y = plot->axis[order[at]].top; y < plot->axis[order[at]].bottom; y++)
                if (e.kind == PLOT_FLIGHT || (y / 3) % 2 == 0) c.dot(x, y, plot_event_colour[e.kind]);
    }
    // The traces: a line from each row to the next, broken where the
    // aircraft was put back (a new flight, a crash, a restart).
    std::vector<char> breaks(log.rows.size(), 0);
    for (const PLOT_EVENT& e : log.events)
        if (e.kind != PLOT_LANDING) breaks[e.row] = 1;
    for (int at = 0; at < panels - 1; at++) {   // the figures: every panel but the sticks'
        int p = order[at];
        for (size_t k = 0; k < log.rows.size(); k++) {
            int x = plot_x(*plot, log.rows[k].t), y = plot_y(*plot, p, log.rows[k].value[p]);
            if (k == 0 || breaks[k]) c.dot(x, y, plot_trace_colour);
            else c.line(plot_x(*plot, log.rows[k - 1].t), plot_y(*plot, p, log.rows[k - 1].value[p]), x, y,
                        plot_trace_colour);
        }
    }
    for (int s = 0; log.sticks && s < 4; s++)
        for (size_t k = 0; k < log.rows.size(); k++) {
            int x = plot_x(*plot, log.rows[k].t), y = plot_y(*plot, PLOT_STICKS, log.rows[k].stick[s]);
            if (k == 0 || breaks[k]) c.dot(x, y, plot_stick_colour[s]);
            else c.line(plot_x(*plot, log.rows[k - 1].t), plot_y(*plot, PLOT_STICKS, log.rows[k - 1].stick[s]), x,
                        y, plot_stick_colour[s]);
        }
    // The time axis under the last panel.
    for (int k = 0;; k++) {
        double t = plot->t0 + k * plot->t_step;
        if (t > plot->t1 + plot->t_step * 1e-6) break;
        std::string s = label(t, plot->t_step);
        c.text(plot_x(*plot, t) - 4 * (int)s.size(), bottom + 6, s, TEXT);
    }
    c.text(plot->right - 8 * 25, bottom + 20, "seconds since power-on", TEXT);
    // The title and the key to the marks.
    c.text(plot->left, 10, title, TEXT);
    const char* names[4] = {"new flight", "crash", "landing", "restart"};
    int x = plot->left;
    for (int k = 0; k < 4; k++) {
        c.box(x, 28, 14, 3, plot_event_colour[k]);
        c.text(x + 20, 25, names[k], TEXT);
        x += 20 + 8 * (int)strlen(names[k]) + 24;
    }
}

int plot_command(int argc, char** argv) {
    if (argc < 2 || strcmp(argv[1], "--plot") != 0) return -1;
    if (argc != 4) {
        fprintf(stderr, "kex: --plot takes a telemetry log and a picture to write: kex --plot LOG.csv OUT.png\n");
        return 2;
    }
    if (output_same_file(argv[2], argv[3])) {
        fprintf(stderr, "kex: the picture would replace the log it is drawn from: name another for it\n");
        return 2;
    }
    PLOT_LOG log;
    char why[1024];
    if (plot_read(argv[2], &log, why, sizeof why) != 0) {
        fprintf(stderr, "kex: %s\n", why);
        return 1;
    }
    int flights = 0, crashes = 0, landings = 0, restarts = 0;
    for (const PLOT_EVENT& e : log.events) {
        flights += e.kind == PLOT_FLIGHT;
        crashes += e.kind == PLOT_CRASH;
        landings += e.kind == PLOT_LANDING;
        restarts += e.kind == PLOT_RESTART;
    }
    const char* name = strrchr(argv[2], '/');
    name = name ? name + 1 : argv[2];
    char title[256];
    snprintf(title, sizeof title, "%.60s: %d flight%s, %d crash%s, %d landing%s, %d restart%s", name, flights,
             flights == 1 ? "" : "s", crashes, crashes == 1 ? "" : "es", landings, landings == 1 ? "" : "s",
             restarts, restarts == 1 ? "" : "s");
    PLOT plot;
    plot_draw(log, title, &plot);
    if (png_write_rgb(argv[3], plot.rgb.data(), PLOT_W, PLOT_H) != 0) {
        fprintf(stderr, "kex: could not write the plot %s\n", argv[3]);
        return 1;
    }
    return 0;
}
