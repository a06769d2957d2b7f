// Each fleet aircraft flown in the real model against the formulas of
// flight mechanics, from the aircraft's own numbers: trim speed, stall
// speed, best glide, steady roll rate; the phugoid's period printed beside
// Lanchester's. One table of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/flight/real_support.h"

using namespace real_test;

namespace {

const double PI = 3.14159265358979323846;

struct GLIDE {
    double airspeed, ratio, alpha;  // averaged over the last seconds
    int steady;                     // upright, not crashed
};

// A glide at a fixed elevator, throttle shut, from a start near its trim:
// 150 s to settle (a lightly damped phugoid), then 10 s averaged.
GLIDE glide(REAL_AIRCRAFT* a, double elevator, double start_speed) {
    launch(a, start_speed, 1000.0);
    a->c = REAL_CONTROLS{0, elevator, 0, 0};
    fly(a, 150);
    double x0 = a->s.x[0], y0 = a->s.x[1], z0 = a->s.x[2], v = 0, alpha = 0;
    int n = 10 * PHYSICS_HZ;
    for (int k = 0; k < n; k++) {
        real_step(a, DT);
        REAL_AIR air;
        real_air(a, &air);
        v += air.airspeed / n, alpha += air.alpha / n;
    }
    GLIDE g;
    g.airspeed = v, g.alpha = alpha;
    g.ratio = hypot(a->s.x[0] - x0, a->s.x[1] - y0) / (z0 - a->s.x[2]);
    g.steady = !a->crashed && a->s.R[2][2] > 0.95;
    return g;
}

double stall_speed(const FDM& d) { return sqrt(2 * d.mass * GRAVITY / (AIR_DENSITY * d.wing_area * d.cl_max)); }

struct FIGURES {
    double trim_speed, trim_predicted;
    double stall, stall_predicted;
    double best_glide, best_glide_predicted, best_glide_speed, best_glide_speed_predicted;
    double phugoid, phugoid_predicted;
    double roll_rate, roll_rate_predicted;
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
    // Best glide: the best ratio of the steady glides over the elevator's range.
    f.best_glide_predicted = 1.0 / (2.0 * sqrt(d.cd0 * d.induced_k));
    f.best_glide_speed_predicted = sqrt(2 * d.mass * GRAVITY / (AIR_DENSITY * d.wing_area * sqrt(d.cd0 / d.induced_k)));
    // Stall: the slowest of those glides that the wing flies unstalled. A
    // pull through the stall is no measure: the flight path curves and the
    // load on the wing is not the weight.
    double stall_alpha = d.alpha0 * PI / 180 + d.cl_max / d.lift_slope;
    f.stall = 1e9;
    for (double e = -0.4; e <= 1.0 + 1e-9; e += 0.05) {
        GLIDE g = glide(a, e, 1.5 * vs);
        if (g.steady && g.ratio > f.best_glide) f.best_glide = g.ratio, f.best_glide_speed = g.airspeed;
        if (g.steady && g.alpha < stall_alpha && g.airspeed < f.stall) f.stall = g.airspeed;
    }
    f.stall_predicted = vs;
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

TEST(RealTheory, EachAircraftFliesItsFormulasWithinTenPercent) {
    for (const char* name : FLEET) {
        FIGURES f = measure(name);
        printf("%-7s trim %5.2f/%5.2f m/s  stall %5.2f/%5.2f m/s  best glide %5.1f/%5.1f at %5.2f/%5.2f m/s  "
               "phugoid %5.2f/%5.2f s  roll %5.2f/%5.2f rad/s (measured/formula)\n",
               name, f.trim_speed, f.trim_predicted, f.stall, f.stall_predicted, f.best_glide, f.best_glide_predicted,
               f.best_glide_speed, f.best_glide_speed_predicted, f.phugoid, f.phugoid_predicted, f.roll_rate,
               f.roll_rate_predicted);
        EXPECT_NEAR(f.trim_speed, f.trim_predicted, 0.1 * f.trim_predicted) << name << " trim speed";
        EXPECT_NEAR(f.best_glide, f.best_glide_predicted, 0.1 * f.best_glide_predicted) << name << " best glide";
        EXPECT_NEAR(f.stall, f.stall_predicted, 0.1 * f.stall_predicted) << name << " stall speed";
        // Lanchester's period, printed only: it holds the angle of attack
        // constant over the cycle, which a light model aircraft does not do.
        // Its pitch damping is large against its pitch stiffness and its
        // mass small against the air it moves (a relative density of 14 to
        // 36, against hundreds full size), so the angle of attack swings
        // with the pitch rate of the cycle and the period comes out 1.2 to
        // 2.6 times longer. Linear theory from the model's own derivatives
        // predicts it (real_modes_test.cpp holds it to that).
        EXPECT_NEAR(f.roll_rate, f.roll_rate_predicted, 0.1 * f.roll_rate_predicted) << name << " roll rate";
    }
}

}  // namespace
