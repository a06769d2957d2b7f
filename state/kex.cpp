// kex: the global simulation state with its load values, and the two
// configuration files with the values derived from them.
#include "state/kex.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pc/pc.h"

POINT position = {0, 0, 0, 0, 0, 0};
double xform[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
double speed = 1.0;
double thrust = 0.0;
int chase_mode = 0;
double viewangle = 0.0;
double view[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
POINT view_position = {0, 0, 0, 0, 0, 0};
int pix = 0;
int backline = 0;
int row_offset = 380;
double frames = 20.0;
double zoom = 1.0;
int autozoom = 0;
int zoom_col = 320, zoom_row = 240;
int strip_flip = 0;
int paused = 0;
int restart_count = 0;

POLY polys[MAX_POLYS];
POINT points[MAX_POINTS];
int no_polys = 0;
int no_points = 0;

double power = 1.0, drag = 1.0, lowdrag = 1.0, inertia = 1.0, gtrim = 1.0;
double ztrim = 1.0, gthrust = 1.0, sdrop = 2.0, stall = 10.0;
double best_speed = 0.0, drag_floor = 0.0, gstall = 0.0, zstall = 0.0;
double rcouple = 0.0, dihedral = 0.0, keyrate = 0.0;
double ejoyspeed = 0.0, rjoyspeed = 0.0, ajoyspeed = 0.0;
int p1c = 38, p2c = 44;
int swap = 0;

int ajoy = 0, ejoy = 0, rudder = 0;
int atrim = 0, etrim = 0, rtrim = 0;
int jthrottle = 0, jrudder = 0;
JOY joy = {0, 0, 0, 0, 0, 0, 0, 0};
int ajoycal = 0, ejoycal = 0, rjoycal = 0;

double aspeed = 0.0, espeed = 0.0, rspeed = 0.0;
double aradiospeed = 0.0, eradiospeed = 0.0, rradiospeed = 0.0;

int iiface = 0;
int rcsticks = 0;
int nojoy = 1;

int av = 0, ev = 0, tv = 0, rv = 0;
double rav = 0.0, rev = 0.0, rtv = 0.0, rrv = 0.0;
int nom[5] = {0, 0, 0, 0, 0};
int nominal = 0, enominal = 0, rnominal = 0;
int invert = 0;
int status = 0, control = 0;
int jitter = 0;
int radio_lost = 0;
int radio_unusable = 0;

int mypal[16] = {3, 3, 38, 44, 16, 0, 38, 44, 2, 56, 38, 44, 63, 63, 38, 44};
const char* message[6] = {
    "\n",
    "Thank you for flying Kestrix.",
    "Fly another aircraft: drop its .par and .dat files into this directory.",
    "Steer with the arrow keys, ',' and '.'; '1' to '9' set the throttle.",
    "The aircraft chooser comes back in a moment...",
    "",
};

int trunc_int(double value) {
    if (!(value == value)) return 0;  // NaN
    if (value >= (double)INT_MAX) return INT_MAX;
    if (value <= (double)INT_MIN) return INT_MIN;
    return (int)value;
}

// ---------------------------------------------------------------- radio.cfg

static void radio_defaults(void) {
    av = 1;
    ev = 2;
    tv = 3;
    rv = 4;
    rav = 1.0;
    rev = -1.0;
    rtv = 1.0;
    rrv = -1.0;
    for (int k = 1; k <= 4; k++) nom[k] = 42;
}

// Channel numbers index nom and the measured widths, which hold channels
// 1..4 only.
static void channel_in_range(int* channel, int fallback) {
    if (*channel < 1 || *channel > 4) *channel = fallback;
}

// A number read from a file counts only when it is finite and within this
// bound, far beyond any real aircraft's or transmitter's values; larger ones
// could only drive the flight to infinity.
static int within_bound(double value) { return std::isfinite(value) && fabs(value) <= VALUE_BOUND; }

static int read_bounded_int(FILE* f, int* variable) {
    long value;   // read wide, so that a long run of digits cannot overflow
    if (fscanf(f, "%ld", &value) != 1 || !within_bound((double)value)) return 0;
    *variable = (int)value;
    return 1;
}

void read_radio_cfg(void) {
    FILE* f = dos_fopen("radio.cfg", "r");
    if (!f) {
        radio_defaults();
        return;
    }
    // Three reads of four numbers; the first that does not parse ends the
    // reading, so it and every later number keep their values. A number
    // that is not finite or out of bound counts as not parsed.
    int* channels[4] = {&av, &ev, &tv, &rv};
    double* factors[4] = {&rav, &rev, &rtv, &rrv};
    int got = 0;
    for (int k = 0; k < 4 && got == k; k++)
        if (read_bounded_int(f, channels[k])) got++;
    for (int k = 0; k < 4 && got == 4 + k; k++) {
        double value;
        if (fscanf(f, "%lf", &value) == 1 && within_bound(value)) {
            *factors[k] = value;
            got++;
        }
    }
    for (int k = 1; k <= 4 && got == 7 + k; k++)
        if (read_bounded_int(f, &nom[k])) got++;
    fclose(f);
    channel_in_range(&av, 1);
    channel_in_range(&ev, 2);
    channel_in_range(&tv, 3);
    channel_in_range(&rv, 4);
}

// ---------------------------------------------------------------- numbers

int read_decimal(FILE* f, long long* value) {
    int c;
    do c = getc(f);
    while (c != EOF && isspace(c));
    int negative = 0;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = getc(f);
    }
    if (c == EOF || !isdigit(c)) {
        if (c != EOF) ungetc(c, f);
        return 0;
    }
    const long long far_out = 1000000000000000LL;   // past every int, with room to spare
    long long v = 0;
    while (c != EOF && isdigit(c)) {
        if (v <= far_out) v = 10 * v + (c - '0');
        c = getc(f);
    }
    if (c != EOF) ungetc(c, f);
    *value = negative ? -v : v;
    return 1;
}

void skip_rest_of_line(FILE* f) {
    int c;
    do c = getc(f);
    while (c != EOF && c != '\n');
}

// ---------------------------------------------------------------- .par

// Throws away the rest of the line, through its line break. A tail longer
// than the buffer is read in several pieces, so a long comment never spills
// into the next value.
static void skip_line(FILE* f, char* line) {
    while (fgets(line, 256, f)) {
        size_t n = strlen(line);
        if (n > 0 && line[n - 1] == '\n') return;
    }
}

static void read_real(FILE* f, double* variable) {
    double value;
    if (fscanf(f, "%lf", &value) == 1 && within_bound(value)) *variable = value;
}

void read_par(const char* name, char* line) {
    FILE* f = dos_fopen(name, "r");
    if (!f) return;
    // File order of the value lines.
    double* reals_before_colours[17] = {
        &power, &drag, &lowdrag, &inertia, &gthrust, &gtrim, &ztrim, &sdrop, &stall,
        &ejoyspeed, &rjoyspeed, &ajoyspeed, &keyrate, &best_speed, &drag_floor,
        &gstall, &zstall,
    };
    for (double* variable : reals_before_colours) {
        read_real(f, variable);
        skip_line(f, line);
    }
    unsigned int colour1, colour2;
    int got = fscanf(f, " %x %x", &colour1, &colour2);
    if (got >= 1) p1c = (int)colour1;
    if (got >= 2) p2c = (int)colour2;
    skip_line(f, line);
    read_real(f, &rcouple);
    skip_line(f, line);
    read_real(f, &dihedral);
    skip_line(f, line);
    read_bounded_int(f, &swap);
    fclose(f);
}

// ---------------------------------------------------------------- derived

void derive_rates(void) {
    espeed = eradiospeed = ejoyspeed;
    aspeed = aradiospeed = ajoyspeed;
    rspeed = rradiospeed = rjoyspeed;
}

void derive_channels(void) {
    // A centre width of 0 on the aileron channel gives no ratio: each
    // channel is then taken as wide as the aileron's.
    if (nom[av] != 0) {
        enominal = trunc_int((double)nominal * nom[ev] / nom[av]);
        rnominal = trunc_int((double)nominal * nom[rv] / nom[av]);
    } else {
        enominal = nominal;
        rnominal = nominal;
    }
    if (swap) {
        int channel = av;
        av = rv;
        rv = channel;
        double factor = rav;
        rav = -rrv;
        rrv = -factor;
        int centre = nominal;
        nominal = rnominal;
        rnominal = centre;
    }
}

void store_aircraft_colours(void) {
    for (int k = 2; k < 16; k += 4) {
        mypal[k] = p1c;
        mypal[k + 1] = p2c;
    }
}

// A centre count of 0 would divide by zero; that rate is then left as read.
static void per_count(double* rate, int centre) {
    if (centre != 0) *rate = 64.0 * *rate / centre;
}

void calibrate_joystick(void) {
    ajoycal = joy.ax;
    ejoycal = joy.ay;
    rjoycal = joy.bx;
    per_count(&ejoyspeed, ejoycal);
    per_count(&ajoyspeed, ajoycal);
    per_count(&rjoyspeed, swap ? ajoycal : rjoycal);
}

void scale_per_step(void) {
    double* per_second[13] = {
        &power, &drag, &lowdrag, &inertia, &gtrim, &ztrim, &gthrust, &sdrop, &stall,
        &best_speed, &drag_floor, &gstall, &zstall,
    };
    for (double* variable : per_second) *variable /= 60.0;
}

void scale_radio_rates(void) {
    if (nominal == 0) return;  // rates left as read
    eradiospeed = 192.0 * eradiospeed / nominal;
    aradiospeed = 192.0 * aradiospeed / nominal;
}

int zoom_place(double at_k1, int centre) { return centre + trunc_int(zoom * (at_k1 - centre)); }
