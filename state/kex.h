// kex: the shared types and the global simulation state of the whole
// program, and the reading of the two configuration files (radio.cfg and
// the aircraft's .par file) with the values derived from them.
//
// Every module reads and writes these globals directly. The ints are the
// host's 32-bit ints. Most values stay within 16 bits, but not all: centre
// counts and stick deflections come from files and measurements, so
// arithmetic on them must be done in a width that holds the result.
#pragma once

#include <cstdio>

#include "state/units.h"

// A point and its projection: world or model coordinates, then screen (or
// panorama) row and column, then the distance from the eye.
struct POINT {
    double x, y, z;
    int row, col;
    double dist;
};

// A polygon of the aircraft model: colour (1 marks a shadow polygon), vertex
// count and the vertex indices into a POINT array.
struct POLY {
    int color;
    int no_points;
    int* verts;
};

// Game-port counts of the last joystick sample. The button fields are never
// touched.
struct JOY {
    short ax, ay, bx, by;
    short fa1, fa2, fb1, fb2;
};

enum { MAX_POINTS = 200, MAX_POLYS = 200 };


// Flight state.
extern POINT position;
extern double xform[3][3];  // attitude, body to world: columns wing, nose, up
extern double speed;
extern double thrust;
extern int chase_mode;
extern double viewangle;
extern double view[3][3];   // observer, world to eye: rows right, forward, up
extern POINT view_position;
extern int pix;
extern int backline;
extern int row_offset;
extern double frames;

// Zoom: k (zoom, 1..16) multiplies every screen offset from the zoom centre
// (zoom_col, zoom_row), the aircraft's reference point as projected at
// k = 1, clamped into the screen. At k = 1 every picture is drawn as without
// zoom. With autozoom on, the camera picks k each frame from the model's
// size on screen.
extern double zoom;
extern int autozoom;
extern int zoom_col, zoom_row;
constexpr double ZOOM_MAX = 16.0;
// The pilot's view beside the picture: h flips whether the host shows the
// status strip; p pauses the flight; each restart by key counts.
extern int strip_flip;
extern int paused;
extern int restart_count;

// A screen position at k = 1 (real-valued) placed under the zoom: the
// centre plus k times the offset from it, truncated toward zero.
int zoom_place(double at_k1, int centre);

// The aircraft model store (filled by the model loader).
extern POLY polys[MAX_POLYS];
extern POINT points[MAX_POINTS];
extern int no_polys;
extern int no_points;

// Aircraft parameters from the .par file. The first thirteen are given per
// second and scaled to per step before the flight.
extern double power, drag, lowdrag, inertia, gtrim, ztrim, gthrust, sdrop, stall;
extern double best_speed, drag_floor, gstall, zstall;
extern double rcouple, dihedral, keyrate;
extern double ejoyspeed, rjoyspeed, ajoyspeed;
extern int p1c, p2c;
extern int swap;

// Control inputs.
extern int ajoy, ejoy, rudder;
extern int atrim, etrim, rtrim;  // keyboard nudges, -64..64, one step only
extern int jthrottle, jrudder;
extern JOY joy;
extern int ajoycal, ejoycal, rjoycal;

// Active rates and the radio rate set.
extern double aspeed, espeed, rspeed;
extern double aradiospeed, eradiospeed, rradiospeed;

// Input selection.
extern int iiface;    // 0 keyboard, 1 joystick, 2 transmitter
extern int rcsticks;  // 2 when this flight's launch command has radio settings
extern int nojoy;     // 1 until a joystick has been found

// Transmitter configuration.
extern int av, ev, tv, rv;
extern double rav, rev, rtv, rrv;
extern int nom[5];
extern int nominal, enominal, rnominal;
extern int invert;
extern int status, control;
extern int jitter;
extern int radio_lost;      // the transmitter's signal was lost in this flight (failsafe)
extern int radio_unusable;  // this flight's centre count was 0 or less: no transmitter

// Palette (index = 4 x scenery value + aircraft value) and the notice table
// printed after each flight (ends at its first empty entry).
extern int mypal[16];
extern const char* message[6];

// Largest magnitude a number in radio.cfg or a .par file may have; a larger
// one is treated like one that does not parse. The two colours of a .par
// file lie within 0..ff.
#define VALUE_BOUND 1e6
enum { COLOUR_MAX = 0xff };

// Reads "radio.cfg": channel numbers, channel factors, relative centre
// widths. Without the file the defaults are set; a number that does not
// parse ends the reading and leaves it and all later values as they were.
// A channel number outside 1..4 becomes that channel's default.
void read_radio_cfg(void);

// Reads the aircraft parameter file `name` (21 values, one per value line,
// the rest of each of the first 20 lines skipped as a comment; `line` is the
// buffer for those tails, at least 256 chars). A missing file changes
// nothing; a value that does not parse, is not finite or is beyond
// VALUE_BOUND is left as it was, and so is a colour outside 0..COLOUR_MAX.
void read_par(const char* name, char* line);

// The values derived at set-up, in the order the set-up runs them.
void derive_rates(void);             // active and radio rates from the file
void derive_channels(void);          // elevator and rudder centre counts, swap
void store_aircraft_colours(void);   // p1c, p2c into mypal (the driver loads it)
void calibrate_joystick(void);       // centre counts from joy, rates per count
void scale_per_step(void);           // the thirteen per-second values / 60
void scale_radio_rates(void);        // aileron and elevator rates for the radio

// Reads a decimal integer (an optional sign, then digits) after any white
// space, as the data files hold them: 0 at the end of the file or at text
// that is not a number, which stays unread. A value too long for any int
// saturates far outside the int range, so callers can refuse or clamp it.
int read_decimal(FILE* f, long long* value);
// Reads a hexadecimal integer (an optional sign, an optional 0x, then hex
// digits) after any white space, saturating as read_decimal does; 0 when
// there are no digits.
int read_hex(FILE* f, long long* value);
// What read_real makes of the next value.
enum { REAL_OK = 1, REAL_NOT_A_NUMBER = 0, REAL_REFUSED = -1 };
// Reads a decimal real number after any white space: the longest text of
// the form [sign]digits[.digits][e[sign]digits] (digits on at least one side
// of the point) is the value, and what follows stays unread, as %lf leaves
// it (12abc is 12; 2east is 2, the e being no exponent without digits).
// REAL_NOT_A_NUMBER when the text does not start like a number (nan and inf
// among it); REAL_REFUSED when it starts with 0x (hexadecimal, which %lf
// would take) or its magnitude is beyond bound. Only REAL_OK sets *value.
int read_real(FILE* f, double* value, double bound);
// Throws away the rest of the line, however long, through its line break.
void skip_rest_of_line(FILE* f);

// The readers' diagnostics. During a flight reader_report is null and the
// readers are as silent as the file formats say; the data checker sets it
// and hears, with file and line, everything a reader refuses, clamps or
// passes over.
typedef void (*READER_REPORT)(const char* file, int line, const char* message);
extern READER_REPORT reader_report;
// Reports the message (printf form) at the line of f's read position, when
// reader_report is set.
void report_at(FILE* f, const char* file, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The same at a line the caller counted.
void report_line(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
// With reader_report set: reports when the comment after a value (`what`)
// touches it (0.09power) or starts with a number, which the reader never
// reads since it drops the rest of the line. It reads at most the comment's
// first characters, never its line break; the caller then skips the line.
void check_comment(FILE* f, const char* file, const char* what);
// With reader_report set: reports text right after a value (`what`) that no
// comment follows, which is read as the next value. Reads nothing; 1 when it
// reported.
int check_touching(FILE* f, const char* file, const char* what);
// With reader_report set: reports when anything but blanks follows on the
// line, which the reader would take for the next value. Reads only blanks.
void expect_line_end(FILE* f, const char* file, const char* what);

// A double truncated toward zero into an int, saturating at the int range;
// NaN gives 0.
int trunc_int(double value);
