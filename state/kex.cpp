// kex: the global simulation state with its load values, and the two
// configuration files with the values derived from them.
#include "state/kex.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/pc.h"
#include "pc/state.h"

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
static int read_bounded_int(FILE* f, int* variable) {
    long long value;
    if (!read_decimal(f, &value) || value < -VALUE_BOUND || value > VALUE_BOUND) return 0;
    *variable = (int)value;
    return 1;
}

static const char RADIO_CFG[] = "radio.cfg";

// The twelve numbers of radio.cfg, in file order, for the reports.
static const char* const radio_names[12] = {
    "the aileron channel", "the elevator channel", "the throttle channel", "the rudder channel",
    "the aileron factor", "the elevator factor", "the throttle factor", "the rudder factor",
    "the centre of channel 1", "the centre of channel 2", "the centre of channel 3",
    "the centre of channel 4",
};

// A number of radio.cfg that ends the reading: where, and what keeps its value.
static void radio_stop(FILE* f, int index) {
    int c = getc(f);
    if (c == EOF) {
        report_at(f, RADIO_CFG, "the file ends before %s (number %d of 12): it and the rest keep their defaults",
                  radio_names[index], index + 1);
        return;
    }
    ungetc(c, f);
    report_at(f, RADIO_CFG,
              "%s (number %d of 12) is not a decimal number within %.0f: the reading stops, it and the rest keep their "
              "defaults",
              radio_names[index], index + 1, VALUE_BOUND);
}

// A channel number outside 1..4, reported before it is replaced.
static void report_channel(FILE* f, int channel, int k) {
    if (channel < 1 || channel > 4)
        report_at(f, RADIO_CFG, "channel number %d is not 1..4: channel %d is used instead", channel, k + 1);
}

void read_radio_cfg(void) {
    FILE* f = dos_fopen(RADIO_CFG, "r");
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
        if (read_bounded_int(f, channels[k])) {
            if (reader_report) report_channel(f, *channels[k], k);
            got++;
        }
    for (int k = 0; k < 4 && got == 4 + k; k++)
        if (read_real(f, factors[k], VALUE_BOUND) == REAL_OK) {
            check_touching(f, RADIO_CFG, radio_names[4 + k]);
            got++;
        }
    for (int k = 1; k <= 4 && got == 7 + k; k++)
        if (read_bounded_int(f, &nom[k])) {
            if (reader_report && nom[k] <= 0)
                report_at(f, RADIO_CFG, "the centre of channel %d is %d: a centre count must be above 0", k, nom[k]);
            got++;
        }
    if (got < 12 && reader_report) radio_stop(f, got);
    fclose(f);
    channel_in_range(&av, 1);
    channel_in_range(&ev, 2);
    channel_in_range(&tv, 3);
    channel_in_range(&rv, 4);
}

// ---------------------------------------------------------------- numbers

static int skip_blanks(FILE* f) {
    int c;
    do c = getc(f);
    while (c != EOF && isspace(c));
    return c;
}

// Far past every int, with room to spare: where long digit runs saturate.
static const long long FAR_OUT = 1000000000000000LL;

// The value of c as a digit of base 10 or 16, or -1.
static int digit_of(int c, int base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An optional sign and digits of base 10 or 16 (the latter with an optional
// 0x, as %x takes it) after any white space, saturating at FAR_OUT.
static int read_integer(FILE* f, long long* value, int base) {
    int c = skip_blanks(f);
    int negative = 0;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = getc(f);
    }
    if (digit_of(c, base) < 0) {
        if (c != EOF) ungetc(c, f);
        return 0;
    }
    long long v = 0;
    if (base == 16 && c == '0') {
        c = getc(f);
        if (c == 'x' || c == 'X') c = getc(f);
    }
    for (int d; (d = digit_of(c, base)) >= 0; c = getc(f))
        if (v <= FAR_OUT) v = base * v + d;
    if (c != EOF) ungetc(c, f);
    *value = negative ? -v : v;
    return 1;
}

int read_decimal(FILE* f, long long* value) { return read_integer(f, value, 10); }

int read_hex(FILE* f, long long* value) { return read_integer(f, value, 16); }

int read_real(FILE* f, double* value, double bound) {
    // The number's text, kept whole up to a length no real number needs.
    char text[512];
    size_t n = 0;
    int too_long = 0;
    auto keep = [&](int ch) {
        if (n + 1 < sizeof text) text[n++] = (char)ch;
        else too_long = 1;
    };
    int c = skip_blanks(f);
    if (c == '+' || c == '-') {
        keep(c);
        c = getc(f);
    }
    // Hexadecimal, which %lf would take, is refused; so are nan and inf,
    // which do not start with a digit.
    if (c == '0') {
        int next = getc(f);
        if (next != EOF) ungetc(next, f);
        if (next == 'x' || next == 'X') return REAL_REFUSED;
    }
    int digits = 0;
    for (; c != EOF && isdigit(c); c = getc(f)) keep(c), digits++;
    if (c == '.') {
        keep(c);
        for (c = getc(f); c != EOF && isdigit(c); c = getc(f)) keep(c), digits++;
    }
    if (digits == 0) {
        if (c != EOF) ungetc(c, f);
        return REAL_NOT_A_NUMBER;
    }
    // An exponent counts only with its digits. Without them the number ends
    // before the e, as strtod backs off: 2east is 2, then a comment.
    if (c == 'e' || c == 'E') {
        size_t before_e = n;
        int read_after = 1;  // characters read from the e on
        keep(c);
        c = getc(f);
        if (c == '+' || c == '-') keep(c), c = getc(f), read_after++;
        int exponent_digits = 0;
        for (; c != EOF && isdigit(c); c = getc(f)) keep(c), exponent_digits++;
        if (exponent_digits == 0) {
            n = before_e;
            if (c != EOF) read_after++;
            long at = ftell(f);
            if (at >= read_after && fseek(f, at - read_after, SEEK_SET) == 0) c = EOF;  // back at the e
        }
    }
    if (c != EOF) ungetc(c, f);
    if (too_long) return REAL_REFUSED;
    text[n] = 0;
    double v = strtod(text, nullptr);
    if (!std::isfinite(v) || fabs(v) > bound) return REAL_REFUSED;
    *value = v;
    return REAL_OK;
}

void skip_rest_of_line(FILE* f) {
    int c;
    do c = getc(f);
    while (c != EOF && c != '\n');
}

// ---------------------------------------------------------------- reports

READER_REPORT reader_report = nullptr;

// The line (from 1) of f's read position: the line breaks before it. The
// readers report in file order, so the count goes on from the last report's
// place when it was in the same stream (none opened since) and not beyond
// this one; otherwise it starts at the top.
static int line_of(FILE* f) {
    static FILE* stream = nullptr;
    static unsigned opens = 0;
    static long mark = 0;
    static int mark_line = 1;
    long at = ftell(f);
    if (at < 0) return 0;
    bool onward = f == stream && opens == dos_opens && mark <= at;
    long from = onward ? mark : 0;
    int line = onward ? mark_line : 1;
    if (fseek(f, from, SEEK_SET) != 0) return 0;
    for (long k = from; k < at; k++) {
        int c = getc(f);
        if (c == EOF) break;
        if (c == '\n') line++;
    }
    fseek(f, at, SEEK_SET);
    stream = f;
    opens = dos_opens;
    mark = at;
    mark_line = line;
    return line;
}

static void report_args(const char* file, FILE* f, int line, const char* format, va_list args) {
    char message[512];
    vsnprintf(message, sizeof message, format, args);
    reader_report(file, f ? line_of(f) : line, message);
}

void report_at(FILE* f, const char* file, const char* format, ...) {
    if (!reader_report) return;
    va_list args;
    va_start(args, format);
    report_args(file, f, 0, format, args);
    va_end(args);
}

void report_line(const char* file, int line, const char* format, ...) {
    if (!reader_report) return;
    va_list args;
    va_start(args, format);
    report_args(file, nullptr, line, format, args);
    va_end(args);
}

static int blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

void check_comment(FILE* f, const char* file, const char* what) {
    if (!reader_report) return;
    int c = getc(f);
    int touching = c != EOF && c != '\n' && !blank(c);
    while (blank(c)) c = getc(f);
    int starts_number = c != EOF && isdigit(c);
    // A decimal comma (0,5) ends the value at the comma: 0 is read.
    int decimal_comma = 0;
    if (c == '+' || c == '-' || c == '.' || c == ',') {
        int next = getc(f);
        starts_number = next != EOF && isdigit(next);
        decimal_comma = c == ',' && starts_number;
        c = next;
    }
    if (c == '\n') ungetc(c, f);
    if (decimal_comma)
        report_at(f, file, "a decimal comma in %s: the value ends at the comma (write a point)", what);
    else if (touching)
        report_at(f, file, "text touches %s with no blank between: the value ends where the text begins, the rest "
                           "of the line is a comment", what);
    else if (starts_number)
        report_at(f, file, "a number after %s is not read: the rest of its line is a comment", what);
}

int check_touching(FILE* f, const char* file, const char* what) {
    if (!reader_report) return 0;
    int c = getc(f);
    if (c == EOF) return 0;
    ungetc(c, f);
    if (isspace(c)) return 0;
    report_at(f, file, "text touches %s with no blank between: the value ends where the text begins, and the text "
                       "is read as the next value", what);
    return 1;
}

void expect_line_end(FILE* f, const char* file, const char* what) {
    if (!reader_report) return;
    int c;
    do c = getc(f);
    while (blank(c));
    if (c == EOF) return;
    ungetc(c, f);
    if (c != '\n')
        report_at(f, file, "text after %s on its line is read as the next value", what);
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

// The names of the 21 values, in file order, for the reports.
static const char* const par_names[21] = {
    "power", "drag", "lowdrag", "inertia", "gthrust", "gtrim", "ztrim", "sdrop", "stall",
    "ejoyspeed", "rjoyspeed", "ajoyspeed", "keyrate", "best_speed", "drag_floor", "gstall",
    "zstall", "p1c p2c", "rcouple", "dihedral", "swap",
};

// A value of the .par file that is left as it was: why.
static void par_refused(FILE* f, const char* name, int index, const char* why) {
    if (!reader_report) return;
    int c = skip_blanks(f);
    if (c == EOF) {
        report_at(f, name, "the file ends before value %d (%s): it keeps its previous value", index + 1,
                  par_names[index]);
        return;
    }
    ungetc(c, f);
    report_at(f, name, "value %d (%s) %s: it keeps its previous value", index + 1, par_names[index], why);
}

static const char NOT_DECIMAL[] = "is not a decimal number within 1000000";

static void read_par_real(FILE* f, const char* name, int index, double* variable) {
    if (read_real(f, variable, VALUE_BOUND) == REAL_OK) check_comment(f, name, par_names[index]);
    else par_refused(f, name, index, NOT_DECIMAL);
}

// A colour of line 18: hexadecimal, 0..COLOUR_MAX. 0 when no number is there;
// one outside the range is read but left as it was.
static int read_colour(FILE* f, const char* name, int* colour) {
    long long value;
    if (!read_hex(f, &value)) {
        par_refused(f, name, 17, "is not a hexadecimal colour");
        return 0;
    }
    if (value >= 0 && value <= COLOUR_MAX) *colour = (int)value;
    else report_at(f, name, "colour %lld is not 0..ff: it keeps its previous value", value);
    return 1;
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
    for (int k = 0; k < 17; k++) {
        read_par_real(f, name, k, reals_before_colours[k]);
        skip_line(f, line);
    }
    if (read_colour(f, name, &p1c)) {
        read_colour(f, name, &p2c);
        check_comment(f, name, "the colours");
    }
    skip_line(f, line);
    read_par_real(f, name, 18, &rcouple);
    skip_line(f, line);
    read_par_real(f, name, 19, &dihedral);
    skip_line(f, line);
    if (!read_bounded_int(f, &swap)) par_refused(f, name, 20, NOT_DECIMAL);
    else if (swap != 0 && swap != 1) report_at(f, name, "swap is %d: 0, or 1 to steer the rudder with the sideways stick", swap);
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

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(ev);
PC_STATE(av);
PC_STATE(rv);
PC_STATE(tv);
PC_STATE(rev);
PC_STATE(rav);
PC_STATE(rrv);
PC_STATE(rtv);
PC_STATE(nom);
PC_STATE(power);
PC_STATE(drag);
PC_STATE(lowdrag);
PC_STATE(inertia);
PC_STATE(gtrim);
PC_STATE(gthrust);
PC_STATE(sdrop);
PC_STATE(ztrim);
PC_STATE(ejoyspeed);
PC_STATE(stall);
PC_STATE(ajoyspeed);
PC_STATE(rjoyspeed);
PC_STATE(best_speed);
PC_STATE(keyrate);
PC_STATE(gstall);
PC_STATE(drag_floor);
PC_STATE(zstall);
PC_STATE(p1c);
PC_STATE(rcouple);
PC_STATE(dihedral);
PC_STATE(swap);
PC_STATE(p2c);
PC_STATE(eradiospeed);
PC_STATE(espeed);
PC_STATE(aradiospeed);
PC_STATE(aspeed);
PC_STATE(rradiospeed);
PC_STATE(rspeed);
PC_STATE(nominal);
PC_STATE(enominal);
PC_STATE(rnominal);
PC_STATE(mypal);
PC_STATE(joy);
PC_STATE(ajoycal);
PC_STATE(ejoycal);
PC_STATE(rjoycal);
PC_STATE(zoom);
PC_STATE(message);
PC_STATE(radio_unusable);
PC_STATE(radio_lost);
PC_STATE(jitter);
PC_STATE(control);
PC_STATE(status);
PC_STATE(invert);
PC_STATE(nojoy);
PC_STATE(rcsticks);
PC_STATE(iiface);
PC_STATE(jrudder);
PC_STATE(jthrottle);
PC_STATE(rtrim);
PC_STATE(etrim);
PC_STATE(atrim);
PC_STATE(rudder);
PC_STATE(ejoy);
PC_STATE(ajoy);
PC_STATE(no_points);
PC_STATE(no_polys);
PC_STATE(points);
PC_STATE(polys);
PC_STATE(restart_count);
PC_STATE(paused);
PC_STATE(strip_flip);
PC_STATE(zoom_row);
PC_STATE(zoom_col);
PC_STATE(autozoom);
PC_STATE(frames);
PC_STATE(row_offset);
PC_STATE(backline);
PC_STATE(pix);
PC_STATE(view_position);
PC_STATE(view);
PC_STATE(viewangle);
PC_STATE(chase_mode);
PC_STATE(thrust);
PC_STATE(speed);
PC_STATE(xform);
PC_STATE(position);
