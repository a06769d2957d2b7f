// kex --plot LOG.csv OUT.png: a telemetry log (--log) drawn as a picture:
// height, speed, throttle and bank over time, and under them the sticks,
// with each new flight, crash, landing and restart marked. The events come from the log's own columns:
// the flight number, the ground contact, and the restarts: from the
// restarts column where the log has one (with the air options), else the
// aircraft put back at its start without a crash. A log with the air's
// columns adds two panels under the height: the climb rate and the air's
// vertical speed at the aircraft, in metres a second.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// What is plotted of a log row.
struct PLOT_ROW {
    double t;          // seconds since power-on (the retrace / 60)
    // height above the ground, speed a second, throttle, bank in degrees;
    // with the air's columns the climb rate and the air's vertical speed, m/s
    double value[6];
    int flight;
    int contact;       // 0 none, 1 landed, 2 crashed
    double x, y, z, speed;
    long restarts;     // the log's restarts column; -1 when it has none
    // The sticks, -1..1: aileron, elevator, rudder, throttle (plot_sticks).
    double stick[4];
    double raw[7];     // ajoy, ejoy, rudder, atrim, etrim, rtrim, iiface as logged
};

enum PLOT_EVENT_KIND { PLOT_FLIGHT, PLOT_CRASH, PLOT_LANDING, PLOT_RESTART };
struct PLOT_EVENT {
    PLOT_EVENT_KIND kind;
    size_t row;
};

struct PLOT_LOG {
    std::vector<PLOT_ROW> rows;
    std::vector<PLOT_EVENT> events;
    int sticks;   // the log has the stick columns
    int air;      // the log has the air's columns
};

// Reads a telemetry log: 0, or -1 with why (and the line) in why.
int plot_read(const char* path, PLOT_LOG* log, char* why, size_t size);
// The events of the rows (plot_read finds them).
void plot_find_events(PLOT_LOG* log);
// The sticks of the rows as -1..1 (plot_read finds them): the keyboard's
// trims against 16 nudges, as the status strip has them; a joystick's or
// transmitter's deflections against the largest the log holds for that
// device and stick (the log has no calibration); the throttle from closed
// (-1) to the log's largest thrust (1).
void plot_sticks(PLOT_LOG* log);

// The picture and where its axes put things: the figures' panels, then
// the sticks' (PLOT_STICKS, -1..1) under them. PLOT_PANELS are drawn for
// every log, PLOT_AIR_PANELS for one with the air's columns; a figure
// panel's number is the index of its value in a row.
enum {
    PLOT_W = 960,
    PLOT_H = 882,
    PLOT_PANELS = 4,
    PLOT_AIR_PANELS = 6,
    PLOT_CLIMB = 4,
    PLOT_AIR_UP = 5,
    PLOT_STICKS = PLOT_AIR_PANELS
};
struct PLOT_AXIS {
    double low, high;   // the values at the bottom and top of the panel
    double step;        // between ticks
    int top, bottom;    // the panel's pixel rows
};
struct PLOT {
    double t0, t1, t_step;   // the time across, its ticks
    int left, right;         // the pixel columns of t0 and t1
    PLOT_AXIS axis[PLOT_STICKS + 1];
    std::vector<uint32_t> rgb;   // PLOT_W x PLOT_H, 0xRRGGBB
};
extern const char* const plot_panel_name[PLOT_AIR_PANELS];
extern const uint32_t plot_event_colour[4];
extern const uint32_t plot_trace_colour;
extern const char* const plot_stick_name[4];
extern const uint32_t plot_stick_colour[4];

// When the event happened: a crash's row is logged after its pause.
double plot_event_time(const PLOT_LOG& log, const PLOT_EVENT& e);
void plot_draw(const PLOT_LOG& log, const char* title, PLOT* plot);
int plot_x(const PLOT& plot, double t);
int plot_y(const PLOT& plot, int panel, double value);

// kex --plot LOG.csv OUT.png; -1 when the command line is not one.
int plot_command(int argc, char** argv);
