// Linear theory as an independent reference for the real model: each fleet
// aircraft trimmed in a glide, its stability derivatives taken by finite
// differences of the model's own forces and moments, the textbook body-axis
// state matrices built from them and their eigenvalues computed with Eigen.
// The nonlinear simulation, nudged from the same trim along each mode and
// sampled at the physics rate through real_step_hook, shows each mode within
// 10% of the linear value.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pc/clock.h"
#include "state/kex.h"
#include "tests/flight/real_support.h"

using namespace real_test;

namespace {

const double PI = 3.14159265358979323846;
using cplx = std::complex<double>;

// Textbook axes (x forward, y right, z down) from the model's (x right, y
// nose, z up): u = vy, v = vx, w = -vz; p = wy, q = wx, r = -wz.
struct TRIM {
    double V, alpha, theta;  // m/s, radians: airspeed, angle of attack, pitch attitude
};

// The aerodynamic force and moment in textbook axes (gravity left out) at
// body velocity (u, v, w) and rates (p, q, r).
void aero(REAL_AIRCRAFT* a, const double uvw[3], const double pqr[3], double F[3], double M[3]) {
    RB_STATE s = {};
    s.R[0][0] = s.R[1][1] = s.R[2][2] = 1;
    s.x[2] = 1000.0;
    s.v[0] = uvw[1], s.v[1] = uvw[0], s.v[2] = -uvw[2];
    double omega[3] = {pqr[1], pqr[0], -pqr[2]};
    double f[3], m[3];
    real_forces(&s, omega, a, f, m);
    f[2] += a->d.mass * GRAVITY;
    F[0] = f[1], F[1] = f[0], F[2] = -f[2];
    M[0] = m[1], M[1] = m[0], M[2] = -m[2];
}

// The trim's residuals: the world force along the path's plane and the
// pitching moment.
Eigen::Vector3d trim_residual(REAL_AIRCRAFT* a, const TRIM& t) {
    double uvw[3] = {t.V * cos(t.alpha), 0, t.V * sin(t.alpha)}, pqr[3] = {0, 0, 0}, F[3], M[3];
    aero(a, uvw, pqr, F, M);
    double W = a->d.mass * GRAVITY;
    return Eigen::Vector3d(F[0] - W * sin(t.theta), F[2] + W * cos(t.theta), M[1]);
}

// The glide with these controls, by Newton's method from the speed and
// angle a settled nonlinear glide gives.
TRIM trim(REAL_AIRCRAFT* a) {
    launch(a, 15.0, 1000.0);
    fly(a, 120);
    REAL_AIR air;
    real_air(a, &air);
    TRIM t = {air.airspeed, air.alpha, asin(a->s.R[2][1])};
    for (int it = 0; it < 30; it++) {
        Eigen::Vector3d r = trim_residual(a, t);
        Eigen::Matrix3d J;
        double h[3] = {1e-6 * t.V, 1e-7, 1e-7};
        for (int j = 0; j < 3; j++) {
            TRIM p = t, m = t;
            (&p.V)[j] += h[j], (&m.V)[j] -= h[j];
            J.col(j) = (trim_residual(a, p) - trim_residual(a, m)) / (2 * h[j]);
        }
        Eigen::Vector3d step = J.colPivHouseholderQr().solve(r);
        t.V -= step[0], t.alpha -= step[1], t.theta -= step[2];
        if (step.norm() < 1e-13) break;
    }
    return t;
}

struct LINEAR {
    Eigen::Matrix4d lon, lat;  // states (u, w, q, theta), (v, p, r, phi)
};

// The derivatives by central differences about the trim, and the state
// matrices of the small-disturbance equations in body axes (no products of
// inertia: the descriptions give principal axes).
LINEAR linearise(REAL_AIRCRAFT* a, const TRIM& t) {
    const double U0 = t.V * cos(t.alpha), W0 = t.V * sin(t.alpha), th = t.theta;
    const double m = a->d.mass, Ix = a->d.inertia[1], Iy = a->d.inertia[0], Iz = a->d.inertia[2];
    // D[i][j]: d(force/moment i)/d(variable j); forces X Y Z L M N,
    // variables u v w p q r.
    double D[6][6];
    for (int j = 0; j < 6; j++) {
        double h = j < 3 ? 1e-5 * t.V : 1e-5;
        double x[6] = {U0, 0, W0, 0, 0, 0}, y[6] = {U0, 0, W0, 0, 0, 0};
        x[j] += h, y[j] -= h;
        double Fp[3], Mp[3], Fm[3], Mm[3];
        aero(a, x, x + 3, Fp, Mp);
        aero(a, y, y + 3, Fm, Mm);
        for (int i = 0; i < 3; i++) D[i][j] = (Fp[i] - Fm[i]) / (2 * h), D[3 + i][j] = (Mp[i] - Mm[i]) / (2 * h);
    }
    enum { X, Y, Z, L, M, N };
    enum { u, v, w, p, q, r };
    const double g = GRAVITY;
    LINEAR s;
    s.lon << D[X][u] / m, D[X][w] / m, D[X][q] / m - W0, -g * cos(th),
             D[Z][u] / m, D[Z][w] / m, D[Z][q] / m + U0, -g * sin(th),
             D[M][u] / Iy, D[M][w] / Iy, D[M][q] / Iy, 0,
             0, 0, 1, 0;
    s.lat << D[Y][v] / m, D[Y][p] / m + W0, D[Y][r] / m - U0, g * cos(th),
             D[L][v] / Ix, D[L][p] / Ix, D[L][r] / Ix, 0,
             D[N][v] / Iz, D[N][p] / Iz, D[N][r] / Iz, 0,
             0, 1, tan(th), 0;
    return s;
}

// ---------------------------------------------------------------- the nonlinear flight

// Every physics step's state, through the flight's hook.
std::vector<RB_STATE> samples;
void record(const REAL_AIRCRAFT* a) { samples.push_back(a->s); }

// The aircraft placed at the trim plus a disturbance in textbook
// coordinates (lon: u w q theta; lat: v p r phi), then flown by the
// flight's own frame loop for `seconds` with the controls centred.
void fly_disturbed(const FDM& d, const TRIM& t, const double lon[4], const double lat[4], double seconds) {
    real_prepare(&real_aircraft, &d);
    REAL_AIRCRAFT* a = &real_aircraft;
    double th = t.theta + lon[3], ph = lat[3];
    double P[3][3] = {{1, 0, 0}, {0, cos(th), -sin(th)}, {0, sin(th), cos(th)}};
    double Q[3][3] = {{cos(ph), 0, sin(ph)}, {0, 1, 0}, {-sin(ph), 0, cos(ph)}};
    double R[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) R[i][j] = P[i][0] * Q[0][j] + P[i][1] * Q[1][j] + P[i][2] * Q[2][j];
    double origin[3] = {0, 0, 1000.0 / UNIT_M};
    real_place(a, origin, R);
    double vb[3] = {lat[0], t.V * cos(t.alpha) + lon[0], -(t.V * sin(t.alpha) + lon[1])};
    rb_mat_vec(a->s.R, vb, a->s.v);
    double omega[3] = {lon[2], lat[1], -lat[2]};
    for (int k = 0; k < 3; k++) a->s.L[k] = a->body.inertia[k] * omega[k];
    a->wheels_down = 0;
    // The flight's controls come from the globals: sticks centred, no
    // nudges, no thrust.
    ajoy = ejoy = rudder = 0;
    thrust = 0;
    atrim = etrim = rtrim = 0;
    memset(&real_keys, 0, sizeof real_keys);
    samples.clear();
    real_step_hook = record;
    pc_ns = 1000000000ull;
    real_clock_restart();
    int frames = (int)lround(seconds * 60);
    for (int f = 0; f < frames; f++) {
        pc_ns += 16666667;
        real_flyplane();
    }
    real_step_hook = nullptr;
}

// The textbook state of a sample, as deviations from the trim.
void deviations(const RB_STATE& s, const REAL_AIRCRAFT& a, const TRIM& t, double lon[4], double lat[4]) {
    double vb[3], omega[3];
    rb_mat_t_vec(s.R, s.v, vb);
    for (int k = 0; k < 3; k++) omega[k] = s.L[k] / a.body.inertia[k];
    lon[0] = vb[1] - t.V * cos(t.alpha);
    lon[1] = -vb[2] - t.V * sin(t.alpha);
    lon[2] = omega[0];
    lon[3] = asin(s.R[2][1]) - t.theta;
    lat[0] = vb[0];
    lat[1] = omega[1];
    lat[2] = -omega[2];
    lat[3] = atan2(-s.R[2][0], s.R[2][2]);
}

// Prony's method: the poles of a signal sampled every h seconds that is a
// sum of `order` exponentials, by least squares on its linear recurrence.
std::vector<cplx> prony(const std::vector<double>& x, double h, int order) {
    int n = (int)x.size() - order;
    Eigen::MatrixXd A(n, order);
    Eigen::VectorXd b(n);
    for (int k = 0; k < n; k++) {
        for (int j = 0; j < order; j++) A(k, j) = x[k + order - 1 - j];
        b[k] = x[k + order];
    }
    Eigen::VectorXd c = A.colPivHouseholderQr().solve(b);
    std::vector<cplx> poles;
    if (order == 1) {
        poles.push_back(log(cplx(c[0], 0)) / h);
    } else {  // z^2 - c0 z - c1 = 0
        cplx disc = std::sqrt(cplx(c[0] * c[0] + 4 * c[1], 0));
        poles.push_back(log((c[0] + disc) / 2.0) / h);
        poles.push_back(log((c[0] - disc) / 2.0) / h);
    }
    return poles;
}

// The eigenvalues and right eigenvectors of a state matrix, sorted by
// magnitude.
struct EIGEN {
    cplx value[4];
    Eigen::Vector4cd vector[4];
};
EIGEN eigen(const Eigen::Matrix4d& A) {
    Eigen::EigenSolver<Eigen::Matrix4d> es(A);
    int order[4] = {0, 1, 2, 3};
    std::sort(order, order + 4, [&](int x, int y) {
        double ax = std::abs(es.eigenvalues()[x]), ay = std::abs(es.eigenvalues()[y]);
        // A complex pair together, the one with the positive imaginary part first.
        return ax != ay ? ax < ay : es.eigenvalues()[x].imag() > es.eigenvalues()[y].imag();
    });
    EIGEN e;
    for (int k = 0; k < 4; k++) e.value[k] = es.eigenvalues()[order[k]], e.vector[k] = es.eigenvectors().col(order[k]);
    return e;
}

// A mode: its linear eigenvalue and the one fitted to the nonlinear flight.
struct MODE {
    const char* name;
    int lateral;
    int index;     // in the sorted eigenvalues
    int signal;    // the state that shows it: lon u w q theta, lat v p r phi
    cplx linear, measured;
};

// The nonlinear flight nudged along the mode's eigenvector (a disturbance
// of about 0.01 rad in angle), and the mode's eigenvalue fitted to its
// signal by Prony's method.
cplx measure_mode(const FDM& d, const TRIM& t, const EIGEN& e, const MODE& m) {
    cplx lambda = e.value[m.index];
    int oscillatory = fabs(lambda.imag()) > 1e-9;
    Eigen::Vector4d v = e.vector[m.index].real();
    if (!oscillatory) v = (e.vector[m.index] / e.vector[m.index][m.signal]).real();
    // Angle-like sizes: velocities over the airspeed, rates over the mode's
    // frequency, angles as they are.
    double rate = std::abs(lambda);
    double size[4] = {fabs(v[0]) / t.V, fabs(v[1]) / t.V, fabs(v[2]) / rate, fabs(v[3])};
    if (m.lateral) size[1] = fabs(v[1]) / rate, size[2] = fabs(v[2]) / rate;
    double largest = *std::max_element(size, size + 4);
    v *= 0.01 / largest;
    double lon[4] = {0, 0, 0, 0}, lat[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; k++) (m.lateral ? lat : lon)[k] = v[k];
    // Three periods, or 5 time constants, or until the mode has decayed to
    // a thousandth; at most 40 s.
    double seconds = oscillatory ? 3 * 2 * PI / fabs(lambda.imag()) : 5 / fabs(lambda.real());
    if (lambda.real() < 0) seconds = fmin(seconds, 6.9 / -lambda.real());
    seconds = fmin(seconds, 40.0);
    fly_disturbed(d, t, lon, lat, seconds + 0.1);
    // Some twenty samples a time constant or a twentieth of a period.
    int every = (int)fmax(1.0, floor(PHYSICS_HZ / (20 * rate)));
    std::vector<double> x;
    int n = (int)lround(seconds * PHYSICS_HZ);
    for (int k = 0; k < n && k < (int)samples.size(); k += every) {
        double dlon[4], dlat[4];
        deviations(samples[k], real_aircraft, t, dlon, dlat);
        x.push_back((m.lateral ? dlat : dlon)[m.signal]);
    }
    std::vector<cplx> poles = prony(x, every * DT, oscillatory ? 2 : 1);
    return poles[0].imag() >= 0 ? poles[0] : poles.back();
}

double period(cplx l) { return 2 * PI / fabs(l.imag()); }
double damping(cplx l) { return -l.real() / std::abs(l); }

TEST(RealModes, TheNonlinearFlightShowsEachLinearModeWithinTenPercent) {
    for (const char* name : FLEET) {
        FDM d;
        ASSERT_EQ(load(name, &d), 0);
        auto* a = new REAL_AIRCRAFT;
        real_prepare(a, &d);
        TRIM t = trim(a);
        EXPECT_LT(trim_residual(a, t).norm(), 1e-9) << name;
        LINEAR s = linearise(a, t);
        delete a;
        EIGEN lon = eigen(s.lon), lat = eigen(s.lat);
        // Longitudinal: two pairs, the phugoid the slower. Lateral: the
        // spiral (slowest, real), the Dutch roll (a pair), the roll
        // subsidence (fastest, real).
        ASSERT_GT(fabs(lon.value[0].imag()), 1e-6) << name << ": no phugoid";
        ASSERT_GT(fabs(lon.value[2].imag()), 1e-6) << name << ": the short period is not oscillatory";
        ASSERT_EQ(lat.value[0].imag(), 0.0) << name;
        ASSERT_GT(fabs(lat.value[1].imag()), 1e-6) << name << ": no Dutch roll";
        ASSERT_EQ(lat.value[3].imag(), 0.0) << name;
        MODE modes[] = {
            {"phugoid", 0, 0, 0, lon.value[0], 0},      {"short period", 0, 2, 2, lon.value[2], 0},
            {"Dutch roll", 1, 1, 2, lat.value[1], 0},   {"roll", 1, 3, 1, lat.value[3], 0},
            {"spiral", 1, 0, 3, lat.value[0], 0},
        };
        printf("%s: trimmed glide at %.2f m/s, alpha %.2f deg, pitch %.2f deg\n", name, t.V, t.alpha * 180 / PI,
               t.theta * 180 / PI);
        for (MODE& m : modes) {
            m.measured = measure_mode(d, t, m.lateral ? lat : lon, m);
            if (m.linear.imag() != 0) {
                printf("  %-12s period %6.3f / %6.3f s  damping %6.3f / %6.3f (flown / linear)", m.name,
                       period(m.measured), period(m.linear), damping(m.measured), damping(m.linear));
                if (m.index == 0 && !m.lateral) printf("  Lanchester %.2f s", PI * sqrt(2.0) * t.V / GRAVITY);
                printf("\n");
                EXPECT_NEAR(period(m.measured), period(m.linear), 0.1 * period(m.linear)) << name << " " << m.name;
                EXPECT_NEAR(damping(m.measured), damping(m.linear), 0.1 * fabs(damping(m.linear)))
                    << name << " " << m.name;
            } else {
                // The time constant, negative for a divergence (an unstable spiral).
                printf("  %-12s time constant %8.3f / %8.3f s (flown / linear)\n", m.name, -1 / m.measured.real(),
                       -1 / m.linear.real());
                EXPECT_NEAR(m.measured.real(), m.linear.real(), 0.1 * fabs(m.linear.real())) << name << " " << m.name;
                EXPECT_LT(fabs(m.measured.imag()), 1e-9) << name << " " << m.name;
            }
        }
    }
}

}  // namespace
