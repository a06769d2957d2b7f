// The air: wind with its boundary layer, turbulence and thermals, all
// functions of the place, the emulated time and the seed.
//
// The turbulence is a sum of random Fourier modes per component, a field
// whose correlation is exp(-r / L) in every direction (the Dryden forms'
// longitudinal correlation; the lateral and vertical components get the
// same integral length scale as theirs, L / 2). The field is frozen and
// carried by the wind above the boundary layer, so the aircraft meets
// gusts at the speed it flies through the air.
//
// A thermal's vertical air is w0 (1 - q) exp(-q), q = (r / R)^2: rising
// inside R, sinking around it, and over the plane its integral is 0, so
// the field as a whole moves no air up or down.
#include "flight/air.h"

#include <cmath>

#include "state/units.h"
#include "pc/state.h"

AIR_SETTINGS air;
int air_vario = 0, air_thermal_aid = 0;
const double air_presets_ms[AIR_PRESETS] = {0.0, 2.0, 4.0, 6.0};

namespace {

const double PI = 3.14159265358979323846;
const double KNOT_MS = 0.514444;
const double FOOT_M = 0.3048;
const int MODES = 64;

// Each component's modes, a table a field so that the arguments of all the
// modes are worked out together.
struct MODES_OF {
    double kx[MODES], ky[MODES], kz[MODES];   // wave vector, turns a metre
    double phase[MODES];                      // turns
    double amplitude[MODES];
};
MODES_OF modes[3];
int turbulence_on = 0;

struct THERMAL_LIFE {
    double x, y, strength, radius, life;
};
typedef THERMAL_LIFE THERMAL_LIFE_CACHE;   // the life of the slot's generation

struct THERMAL_SLOT {
    double first_start;   // the start of its first life (before 0: alive at the start)
    long generation;      // the life the cache below belongs to
    double start;         // when that life began
    THERMAL_LIFE_CACHE life;
};
THERMAL_SLOT slots[AIR_MAX_THERMALS];
int no_slots = 0;
double wind_top[2];   // the wind above the layer, m/s, x and y

// A seeded generator of our own (splitmix64), the same on every platform.
uint64_t mix(uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
struct RANDOM {
    uint64_t state;
};
double uniform(RANDOM* r) {   // 0 <= u < 1
    r->state = mix(r->state);
    return (double)(r->state >> 11) * (1.0 / 9007199254740992.0);
}
RANDOM random_for(uint64_t a, uint64_t b, uint64_t c) {
    RANDOM r = {mix(mix(mix(a) ^ b) ^ c)};
    return r;
}

// The radial wavenumber (times L) below which a fraction u of an
// exp(-r / L) field's variance lies in three dimensions:
// F(x) = (2 / pi) (atan x - x / (1 + x^2)), inverted by bisection.
double radial_quantile(double u) {
    double lo = 0, hi = 1e4;
    for (int i = 0; i < 80; i++) {
        double x = 0.5 * (lo + hi);
        double f = (2.0 / PI) * (atan(x) - x / (1.0 + x * x));
        if (f < u) lo = x; else hi = x;
    }
    return 0.5 * (lo + hi);
}

double level_w20_ms(int level) {
    static const double knots[4] = {0, 15, 30, 45};
    return level >= 0 && level <= 3 ? knots[level] * KNOT_MS : 0.0;
}

double wrap(double d) {   // into -side / 2 .. side / 2
    return d - AIR_FIELD_M * floor(d / AIR_FIELD_M + 0.5);
}

THERMAL_LIFE thermal_life(int slot, long generation) {
    RANDOM r = random_for(air.seed, 1000 + (uint64_t)slot, (uint64_t)generation);
    THERMAL_LIFE t;
    t.x = (uniform(&r) - 0.5) * AIR_FIELD_M;
    t.y = (uniform(&r) - 0.5) * AIR_FIELD_M;
    t.strength = 1.0 + 1.5 * uniform(&r);   // core, m/s
    t.radius = 25.0 + 20.0 * uniform(&r);   // where the rising air ends, m
    t.life = 120.0 + 240.0 * uniform(&r);   // s, 240 on average
    return t;
}

// Slot k's life at time t (its start in *start); the cache makes a
// forward-running time cost one comparison.
long thermal_generation(int k, double t, double* start) {
    THERMAL_SLOT* s = &slots[k];
    if (t < s->start) s->generation = 0, s->start = s->first_start, s->life = thermal_life(k, 0);
    while (!(t < s->start + s->life.life)) {
        s->start += s->life.life;
        s->generation++;
        s->life = thermal_life(k, s->generation);
    }
    *start = s->start;
    return s->generation;
}

// Where slot k's thermal is at t, how strong and how wide; 0 when the
// settings have none.
void thermal_now(int k, double t, double* cx, double* cy, double* w0, double* radius) {
    double start;
    thermal_generation(k, t, &start);
    const THERMAL_LIFE& life = slots[k].life;
    double age = (t - start) / life.life;   // 0..1
    *cx = wrap(life.x + wind_top[0] * (t - start));
    *cy = wrap(life.y + wind_top[1] * (t - start));
    *w0 = life.strength * sin(PI * age);     // grows, then dies
    *radius = life.radius * (0.6 + 0.4 * age);
}

// The cosine from a table of one turn, linearly between its entries (an
// error below 1e-6 of a mode's amplitude): the turbulence's modes take
// most of the air's time, and the libm cosine is several times dearer.
const int COS_TABLE = 4096;   // 2^12: the fixed point below relies on it
double cos_table[COS_TABLE + 1];
int cos_table_ready = 0;

void cos_table_fill(void) {
    for (int i = 0; i <= COS_TABLE; i++) cos_table[i] = cos(2.0 * PI * i / COS_TABLE);
    cos_table_ready = 1;
}

// The cosine of a number of turns: the turns in fixed point (28 bits of
// fraction; far more whole turns than a flight reaches), whose low bits
// wrap the turn without a floor.
double table_cos_turns(double turns) {
    const double ONE = 268435456.0;   // 2^28
    int64_t q = (int64_t)(turns * ONE);
    int i = (int)((uint64_t)q >> 16) & (COS_TABLE - 1);
    double f = (double)(q & 65535) * (1.0 / 65536.0);
    return cos_table[i] + f * (cos_table[i + 1] - cos_table[i]);
}

// Components from..to-1 of the turbulence.
void turbulence(double x_m, double y_m, double height_m, double t, int from, int to, double out[3]) {
    double p[3] = {x_m - wind_top[0] * t, y_m - wind_top[1] * t, height_m};
    double h = height_m / FOOT_M;
    h = h < 10 ? 10 : (h > 1000 ? 1000 : h);
    double sigma_w = 0.1 * level_w20_ms(air.gusts);
    double sigma_uv = from < 2 ? sigma_w / pow(0.177 + 0.000823 * h, 0.4) : 0;
    for (int c = from; c < to; c++) {
        const MODES_OF& m = modes[c];
        double arg[MODES];
        for (int i = 0; i < MODES; i++) arg[i] = m.kx[i] * p[0] + m.ky[i] * p[1] + m.kz[i] * p[2] + m.phase[i];
        double sum = 0;
        for (int i = 0; i < MODES; i++) sum += m.amplitude[i] * table_cos_turns(arg[i]);
        // The spread as air_turbulence_figures gives it.
        out[c] = (c == 2 ? sigma_w : sigma_uv) * sum;
    }
}

}  // namespace

double air_layer_fraction(double height_m) {
    double h = height_m < UNIT_M ? UNIT_M : height_m;
    return h >= AIR_LAYER_M ? 1.0 : pow(h / AIR_LAYER_M, 1.0 / 7.0);
}

void air_set_wind(double ms, double from_deg) {
    air.wind_ms = ms;
    air.wind_from_deg = from_deg;
    double a = from_deg * PI / 180.0;
    wind_top[0] = -ms * sin(a);
    wind_top[1] = -ms * cos(a);
}

void air_next_preset(void) {
    double next = air_presets_ms[0];
    for (double ms : air_presets_ms)
        if (ms > air.wind_ms + 1e-9) {
            next = ms;
            break;
        }
    air_set_wind(next, air.wind_from_deg);
}

void air_turbulence_figures(int level, double height_m, int c, double* sigma_ms, double* scale_m) {
    // The low-altitude forms, in feet, between 10 and 1000 ft.
    double h = height_m / FOOT_M;
    h = h < 10 ? 10 : (h > 1000 ? 1000 : h);
    double sigma_w = 0.1 * level_w20_ms(level);
    double f = 0.177 + 0.000823 * h;
    *sigma_ms = c == 2 ? sigma_w : sigma_w / pow(f, 0.4);
    // The field's length scales are those at the reference height.
    double ref = AIR_TURBULENCE_REF_M / FOOT_M;
    double fr = 0.177 + 0.000823 * ref;
    double l_u = ref / pow(fr, 1.2) * FOOT_M, l_w = ref * FOOT_M;
    *scale_m = c == 0 ? l_u : (c == 1 ? l_u / 2 : l_w / 2);
}

void air_setup(const AIR_SETTINGS* settings) {
    air = *settings;
    air_set_wind(air.wind_ms, air.wind_from_deg);
    turbulence_on = air.on && air.gusts > AIR_GUSTS_NONE;
    if (turbulence_on && !cos_table_ready) cos_table_fill();
    if (turbulence_on) {
        for (int c = 0; c < 3; c++) {
            double sigma, scale;
            air_turbulence_figures(air.gusts, AIR_TURBULENCE_REF_M, c, &sigma, &scale);
            RANDOM r = random_for(air.seed, 1 + (uint64_t)c, 0);
            for (int m = 0; m < MODES; m++) {
                // One wavenumber in each equal share of the variance.
                double x = radial_quantile((m + uniform(&r)) / MODES) / scale;
                double cz = 2.0 * uniform(&r) - 1.0, az = 2.0 * PI * uniform(&r);
                double sz = sqrt(1.0 - cz * cz);
                // In turns, as the cosine's table takes them.
                modes[c].kx[m] = x * sz * cos(az) / (2.0 * PI);
                modes[c].ky[m] = x * sz * sin(az) / (2.0 * PI);
                modes[c].kz[m] = x * cz / (2.0 * PI);
                modes[c].phase[m] = uniform(&r);
                modes[c].amplitude[m] = sqrt(2.0 / MODES);
            }
        }
    }
    no_slots = 0;
    if (air.on && air.thermals > 0) {
        double n = air.thermals * AIR_FIELD_M * AIR_FIELD_M / 1e6;
        no_slots = n > (double)AIR_MAX_THERMALS ? (int)AIR_MAX_THERMALS : (int)(n + 0.5);
        if (no_slots < 1) no_slots = 1;
        for (int k = 0; k < no_slots; k++) {
            RANDOM r = random_for(air.seed, 2000 + (uint64_t)k, 0);
            // Alive at the start, somewhere in its first life.
            slots[k].first_start = -uniform(&r) * thermal_life(k, 0).life;
            slots[k].generation = 0;
            slots[k].start = slots[k].first_start;
            slots[k].life = thermal_life(k, 0);
        }
    }
}

void air_wind_ms(double height_m, double out[3]) {
    double f = air_layer_fraction(height_m);
    out[0] = wind_top[0] * f;
    out[1] = wind_top[1] * f;
    out[2] = 0;
}

void air_turbulence_ms(double x_m, double y_m, double height_m, double t, double out[3]) {
    out[0] = out[1] = out[2] = 0;
    if (turbulence_on) turbulence(x_m, y_m, height_m, t, 0, 3, out);
}

double air_thermal_ms(double x_m, double y_m, double height_m, double t) {
    if (no_slots == 0 || height_m <= 0) return 0;
    double w = 0;
    for (int k = 0; k < no_slots; k++) {
        double cx, cy, w0, radius;
        thermal_now(k, t, &cx, &cy, &w0, &radius);
        double dx = wrap(x_m - cx), dy = wrap(y_m - cy);
        double q = (dx * dx + dy * dy) / (radius * radius);
        if (q < 25.0) w += w0 * (1.0 - q) * exp(-q);
    }
    // The ground lets no air through: the thermals fade below 3 m.
    return height_m < 3.0 ? w * height_m / 3.0 : w;
}

int air_thermals_at(double t, double centre_m[][2], double strength_ms[], int max, double radius_m[]) {
    int n = 0;
    for (int k = 0; k < no_slots && n < max; k++, n++) {
        double radius;
        thermal_now(k, t, &centre_m[n][0], &centre_m[n][1], &strength_ms[n], &radius);
        if (radius_m) radius_m[n] = radius;
    }
    return n;
}

void air_velocity(double x, double y, double z, double t, double out[3]) {
    double h = (z + 10.0) * UNIT_M, xm = x * UNIT_M, ym = y * UNIT_M;
    double wind[3], gust[3];
    air_wind_ms(h, wind);
    air_turbulence_ms(xm, ym, h, t, gust);
    double lift = air_thermal_ms(xm, ym, h, t);
    out[0] = (wind[0] + gust[0]) * MS_TO_UNITS_PER_STEP;
    out[1] = (wind[1] + gust[1]) * MS_TO_UNITS_PER_STEP;
    out[2] = (wind[2] + gust[2] + lift) * MS_TO_UNITS_PER_STEP;
}

double air_vertical(double x, double y, double z, double t) {
    double h = (z + 10.0) * UNIT_M, xm = x * UNIT_M, ym = y * UNIT_M;
    double gust[3] = {0, 0, 0};
    if (turbulence_on) turbulence(xm, ym, h, t, 2, 3, gust);
    return (gust[2] + air_thermal_ms(xm, ym, h, t)) * MS_TO_UNITS_PER_STEP;
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(wind_top);
PC_STATE(modes);
PC_STATE(slots);
PC_STATE(turbulence_on);
PC_STATE(no_slots);
PC_STATE(air);
PC_STATE(air_thermal_aid);
PC_STATE(air_vario);
