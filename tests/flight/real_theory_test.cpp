// Each fleet aircraft flown in the real model against the formulas of
// flight mechanics, from the aircraft's own numbers: trim speed, stall
// speed, best glide, steady roll rate; the phugoid's period printed beside
// Lanchester's. One table of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "state/units.h"
#include "tests/flight/real_support.h"

using namespace real_test;

namespace {

const double PI = 3.14159265358979323846;

struct GLIDE {
    double airspeed, ratio, alpha, climb;  // averaged over the last seconds
    int steady;                            // upright, not crashed, the wing unstalled, the speed settled
};

double stall_alpha(const FDM& d) { return d.alpha0 * PI / 180 + d.cl_max / d.lift_slope; }

// A flight at a fixed elevator and throttle from a start near its trim:
// 150 s to settle (a lightly damped phugoid), then 10 s averaged. Without
// power it is a glide.
GLIDE glide(REAL_AIRCRAFT* a, double elevator, double start_speed, double throttle = 0) {
    launch(a, start_speed, 1000.0);
    a->c = REAL_CONTROLS{0, elevator, 0, throttle};
    fly(a, 150);
    double x0 = a->s.x[0], y0 = a->s.x[1], z0 = a->s.x[2], v = 0, alpha = 0, slowest = 1e9, fastest = 0;
    int n = 10 * PHYSICS_HZ;
    for (int k = 0; k < n; k++) {
        real_step(a, DT);
        REAL_AIR air;
        real_air(a, &air);
        v += air.airspeed / n, alpha += air.alpha / n;
        slowest = fmin(slowest, air.airspeed), fastest = fmax(fastest, air.airspeed);
    }
    GLIDE g;
    g.airspeed = v, g.alpha = alpha;
    g.ratio = hypot(a->s.x[0] - x0, a->s.x[1] - y0) / (z0 - a->s.x[2]);
    g.climb = (a->s.x[2] - z0) / 10.0;
    g.steady = !a->crashed && a->s.R[2][2] > 0.95 && alpha < stall_alpha(a->d) && fastest - slowest < 0.05 * v;
    return g;
}

double stall_speed(const FDM& d) { return sqrt(2 * d.mass * GRAVITY / (AIR_DENSITY * d.wing_area * d.cl_max)); }

struct FIGURES {
    double trim_speed, trim_predicted;
    double stall, stall_predicted;
    double best_glide, best_glide_predicted, best_glide_speed, best_glide_speed_predicted;
    double phugoid, phugoid_predicted;
    double roll_rate, roll_rate_predicted;
    double level_speed, level_speed_predicted;
    double take_off, lift_off_speed;
};

FIGURES measure(const char* name) {
    FDM d;
    EXPECT_EQ(load(name, &d), 0);
    REAL_AIRCRAFT* a = new REAL_AIRCRAFT;
    real_prepare(a, &d);
    FIGURES f = {};
    double vs = stall_speed(d);
    // Trim: the glide with the stick centred; the speed its lift coefficient
    // (the wing's, at the glide's angle of attack) asks for, from weight,
    // area and air density.
    GLIDE g0 = glide(a, 0.0, 1.5 * vs);
    double cl = real_lift_coefficient(g0.alpha, d.lift_slope, d.alpha0 * PI / 180, d.cl_max, d.cl_min, d.stall_drop);
    double cos_gamma = 1.0 / sqrt(1.0 + 1.0 / (g0.ratio * g0.ratio));
    f.trim_speed = g0.airspeed;
    f.trim_predicted = sqrt(2 * d.mass * GRAVITY * cos_gamma / (AIR_DENSITY * d.wing_area * cl));
    // Best glide: the best ratio of the steady glides over the elevator's
    // range, then refined between the best's neighbours (golden section): a
    // light-in-pitch aircraft's speed changes by a quarter between steps.
    f.best_glide_predicted = 1.0 / (2.0 * sqrt(d.cd0 * d.induced_k));
    f.best_glide_speed_predicted = sqrt(2 * d.mass * GRAVITY / (AIR_DENSITY * d.wing_area * sqrt(d.cd0 / d.induced_k)));
    // Stall: the slowest of those glides that the wing flies unstalled,
    // refined by halving towards the next, stalled or unsteady, one. A pull
    // through the stall is no measure: the flight path curves and the load
    // on the wing is not the weight.
    const double STEP = 0.05;
    double best_e = 0, slow_e = 0;
    f.stall = 1e9;
    for (double e = -0.4; e <= 1.0 + 1e-9; e += STEP) {
        GLIDE g = glide(a, e, 1.5 * vs);
        if (g.steady && g.ratio > f.best_glide) f.best_glide = g.ratio, f.best_glide_speed = g.airspeed, best_e = e;
        if (g.steady && g.airspeed < f.stall) f.stall = g.airspeed, slow_e = e;
    }
    auto ratio_at = [&](double e, GLIDE* out) {
        *out = glide(a, e, 1.5 * vs);
        return out->steady ? out->ratio : 0.0;
    };
    const double GOLD = 0.5 * (sqrt(5.0) - 1.0);
    double lo = best_e - STEP, hi = best_e + STEP;
    for (int i = 0; i < 12; i++) {
        double e1 = hi - GOLD * (hi - lo), e2 = lo + GOLD * (hi - lo);
        GLIDE g1, g2;
        double r1 = ratio_at(e1, &g1), r2 = ratio_at(e2, &g2);
        for (const GLIDE* g : {&g1, &g2})
            if (g->steady && g->ratio > f.best_glide) f.best_glide = g->ratio, f.best_glide_speed = g->airspeed;
        if (r1 > r2) hi = e2;
        else lo = e1;
    }
    lo = slow_e, hi = slow_e + STEP;
    for (int i = 0; i < 8; i++) {
        double e = 0.5 * (lo + hi);
        GLIDE g = glide(a, e, 1.5 * vs);
        if (g.steady) {
            lo = e;
            f.stall = fmin(f.stall, g.airspeed);
        } else {
            hi = e;
        }
    }
    f.stall_predicted = vs;
    // Level at full throttle: the height held by the elevator (from its
    // error and the climb rate) until the speed settles, then 10 s
    // averaged; where the propeller's thrust meets the polar's drag.
    launch(a, 1.5 * vs, 200.0);
    a->c = REAL_CONTROLS{0, 0, 0, 1.0};
    double z_hold = a->s.x[2], z_low = 1e9, z_high = -1e9;
    for (int k = 0; k < 150 * PHYSICS_HZ; k++) {
        double e = -0.02 * (a->s.x[2] - z_hold) - 0.05 * a->s.v[2];
        a->c.elevator = e > 1 ? 1 : (e < -1 ? -1 : e);
        real_step(a, DT);
        if (k >= 140 * PHYSICS_HZ) {
            f.level_speed += airspeed(a) / (10 * PHYSICS_HZ);
            z_low = fmin(z_low, a->s.x[2]), z_high = fmax(z_high, a->s.x[2]);
        }
    }
    EXPECT_LT(z_high - z_low, 0.1) << name << " not level at full throttle";
    auto excess = [&](double v) {
        double q = 0.5 * AIR_DENSITY * v * v * d.wing_area, cl = d.mass * GRAVITY / q;
        return d.thrust_static * fmax(0.0, 1.0 - v / d.thrust_zero) - q * (d.cd0 + d.induced_k * cl * cl);
    };
    double slow = f.best_glide_speed_predicted, fast = d.thrust_zero;
    for (int i = 0; i < 60; i++) (excess(0.5 * (slow + fast)) > 0 ? slow : fast) = 0.5 * (slow + fast);
    f.level_speed_predicted = slow;
    // The take-off run as the program flies it (full throttle and the
    // stick a little back from the start) to where the wheels leave the
    // ground, and the airspeed there; no formula: it hangs on the attitude
    // the wheels hold the wing at and on how the pilot rotates.
    take_off_run(name, AIR_SETTINGS{}, &f.lift_off_speed, &f.take_off);
    // Phugoid: a short pull from the trimmed glide, then the time between
    // the airspeed's peaks; against Lanchester's formula.
    launch(a, g0.airspeed, 1000.0);
    a->c = REAL_CONTROLS{0, 0, 0, 0};
    fly(a, 60);
    a->c.elevator = 0.3;
    fly(a, 0.3);
    a->c.elevator = 0;
    std::vector<double> peaks;
    double before = 0, now = airspeed(a);
    for (int k = 0; k < 120 * PHYSICS_HZ && peaks.size() < 4; k++) {
        real_step(a, DT);
        double next = airspeed(a);
        if (now > before && now >= next && k > 1) peaks.push_back(k * DT);
        before = now, now = next;
    }
    f.phugoid = peaks.size() >= 3 ? (peaks.back() - peaks[1]) / (peaks.size() - 2) : 0;
    f.phugoid_predicted = PI * sqrt(2.0) * g0.airspeed / GRAVITY;
    // Roll: full aileron from the trimmed glide; the steady rate that the
    // aileron's moment and the wing halves' roll damping balance at:
    // Cl_da = a shift / 4, Cl_p = -a / 8, p = -(Cl_da / Cl_p) 2 V / b.
    launch(a, g0.airspeed, 1000.0);
    a->c = REAL_CONTROLS{0, 0, 0, 0};
    fly(a, 60);
    // The rate as the helix angle p b / 2V: the roll gains speed in a dive.
    double v = airspeed(a);
    a->c.aileron = 1.0;
    double helix = 0;
    for (int k = 0; k < 2 * PHYSICS_HZ; k++) {
        real_step(a, DT);
        double omega[3];
        rb_omega(&a->s, &a->body, omega);
        helix = fmax(helix, omega[1] * d.span / (2.0 * airspeed(a)));
    }
    double shift = d.aileron[0] * PI / 180 * d.aileron[1];
    f.roll_rate = helix * 2.0 * v / d.span;
    f.roll_rate_predicted = (shift / 4.0) / (1.0 / 8.0) * 2.0 * v / d.span;
    delete a;
    return f;
}

// A value of the aircraft's .par file: value line `line` (from 1).
double par_value(const char* name, int line) {
    std::ifstream in(std::string(KEX_SOURCE_DIR) + "/data/" + name + ".par");
    std::string text;
    for (int n = 0; n < line && std::getline(in, text);)
        if (text.find_first_not_of(" \t\r") != std::string::npos) n++;
    return strtod(text.c_str(), nullptr);
}

// The aircraft's row of the fleet's real-mode table, as docs/fleet.md must
// give it: measured / formula, the classic model's figure in brackets (its
// stall speed from the .par, its level speed at full throttle where 8 x
// power meets drag x speed^2, as the classic envelope flies them).
std::string fleet_row(const char* name, const FIGURES& f) {
    const double per_second = 60.0 * UNIT_M;  // a classic speed per step, in m/s
    double classic_stall = par_value(name, 9) * UNIT_M;  // units a second
    double classic_level = sqrt(8.0 * par_value(name, 1) / par_value(name, 2)) * per_second;
    char row[512];
    snprintf(row, sizeof row,
             "| `%s` | %.1f m to %.1f m/s | %.1f / %.1f (%.1f) | %.1f / %.1f (%.1f) | %.1f / %.1f at %.1f / %.1f | "
             "%.2f / %.2f | %.1f / %.1f |",
             name, f.take_off, f.lift_off_speed, f.stall, f.stall_predicted, classic_stall, f.level_speed,
             f.level_speed_predicted, classic_level, f.best_glide, f.best_glide_predicted, f.best_glide_speed,
             f.best_glide_speed_predicted, f.roll_rate, f.roll_rate_predicted, f.phugoid, f.phugoid_predicted);
    return row;
}

TEST(RealTheory, EachAircraftFliesItsFormulasWithinTenPercent) {
    std::ifstream in(std::string(KEX_SOURCE_DIR) + "/docs/fleet.md");
    std::stringstream fleet;
    fleet << in.rdbuf();
    for (const char* name : FLEET) {
        FIGURES f = measure(name);
        printf("%-7s trim %5.2f/%5.2f m/s  stall %5.2f/%5.2f m/s  best glide %5.1f/%5.1f at %5.2f/%5.2f m/s  "
               "phugoid %5.2f/%5.2f s  roll %5.2f/%5.2f rad/s (measured/formula)\n",
               name, f.trim_speed, f.trim_predicted, f.stall, f.stall_predicted, f.best_glide, f.best_glide_predicted,
               f.best_glide_speed, f.best_glide_speed_predicted, f.phugoid, f.phugoid_predicted, f.roll_rate,
               f.roll_rate_predicted);
        printf("%-7s level at full throttle %5.2f/%5.2f m/s  take-off run %5.1f m to %5.2f m/s\n", name,
               f.level_speed, f.level_speed_predicted, f.take_off, f.lift_off_speed);
        EXPECT_NEAR(f.trim_speed, f.trim_predicted, 0.1 * f.trim_predicted) << name << " trim speed";
        EXPECT_NEAR(f.best_glide, f.best_glide_predicted, 0.1 * f.best_glide_predicted) << name << " best glide";
        EXPECT_NEAR(f.best_glide_speed, f.best_glide_speed_predicted, 0.1 * f.best_glide_speed_predicted)
            << name << " best glide speed";
        EXPECT_NEAR(f.stall, f.stall_predicted, 0.1 * f.stall_predicted) << name << " stall speed";
        EXPECT_NEAR(f.level_speed, f.level_speed_predicted, 0.1 * f.level_speed_predicted) << name << " level speed";
        // Lanchester's period, printed only: it holds the angle of attack
        // constant over the cycle, which a light model aircraft does not do.
        // Its pitch damping is large against its pitch stiffness and its
        // mass small against the air it moves (a relative density of 14 to
        // 36, against hundreds full size), so the angle of attack swings
        // with the pitch rate of the cycle and the period comes out 1.2 to
        // 2.6 times longer. Linear theory from the model's own derivatives
        // predicts it (real_modes_test.cpp holds it to that).
        EXPECT_NEAR(f.roll_rate, f.roll_rate_predicted, 0.1 * f.roll_rate_predicted) << name << " roll rate";
        std::string row = fleet_row(name, f);
        EXPECT_NE(fleet.str().find(row), std::string::npos) << "docs/fleet.md should have the row\n" << row;
    }
}

}  // namespace
