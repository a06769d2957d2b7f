// The air the aircraft flies in: a steady wind weakened near the ground
// (a 1/7-power boundary layer), turbulence as a frozen random field with
// the spread and length scales of the Dryden forms, carried along by the
// wind, and thermals (a rising core ringed by sinking air, no net flow)
// that drift with the wind, grow and die. Everything is a function of the
// place, the emulated time and the seed, so a run repeats exactly.
#pragma once

#include <cstdint>

enum { AIR_GUSTS_NONE, AIR_GUSTS_LIGHT, AIR_GUSTS_MODERATE, AIR_GUSTS_SEVERE };

struct AIR_SETTINGS {
    int on;                // an air option was given: the flight reads the air
    double wind_ms;        // the wind above the boundary layer, m/s
    double wind_from_deg;  // where it blows from: 0 ahead of the pilot (+y), 90 from the right (+x)
    int gusts;             // AIR_GUSTS_*
    double thermals;       // thermals a square kilometre
    uint32_t seed;
};

static const double AIR_LAYER_M = 9.0;            // the boundary layer's thickness
static const double AIR_FIELD_M = 1000.0;         // side of the square the thermals repeat in
static const double AIR_TURBULENCE_REF_M = 10.0;  // height whose length scales the field has

// What the flight reads (set by air_setup; the w key changes the wind).
extern AIR_SETTINGS air;

// What the pilot is shown of the air: the variometer (v) and the marks
// under the thermals (x).
extern int air_vario, air_thermal_aid;

// The w key's winds, m/s, from the direction the flight started with.
enum { AIR_PRESETS = 4 };
extern const double air_presets_ms[AIR_PRESETS];
// The next preset above the present wind, after the last calm.
void air_next_preset(void);

// Takes the settings and builds the turbulence modes and the thermals from
// the seed. Calm (on = 0) builds nothing.
void air_setup(const AIR_SETTINGS* settings);
// A new steady wind; gusts and thermals stay as they are.
void air_set_wind(double ms, double from_deg);

// The air's velocity at world point (x, y, z) at emulated time t seconds,
// in units a step: wind, turbulence and thermals.
void air_velocity(double x, double y, double z, double t, double out[3]);

// Its vertical part alone (the same as air_velocity's out[2]).
double air_vertical(double x, double y, double z, double t);

// Its parts, in m/s at a height in metres above the ground and a place in
// metres (for the tests and the README's figures).
void air_wind_ms(double height_m, double out[3]);
void air_turbulence_ms(double x_m, double y_m, double height_m, double t, double out[3]);
double air_thermal_ms(double x_m, double y_m, double height_m, double t);
// The turbulence's spread (m/s) and integral length scale (m) of component
// c (0 along x, 1 along y, 2 up) at a height, for a level.
void air_turbulence_figures(int level, double height_m, int c, double* sigma_ms, double* scale_m);

// The thermals alive at time t: their centres (m), core strength (m/s) and,
// when radius_m is given, the radius their rising air reaches (m).
enum { AIR_MAX_THERMALS = 64 };
int air_thermals_at(double t, double centre_m[][2], double strength_ms[], int max, double radius_m[] = nullptr);

// The boundary layer's fraction of the wind at a height (m): (h / 9)^(1/7)
// below the top, 1 above; a height below one unit counts as one unit.
double air_layer_fraction(double height_m);
