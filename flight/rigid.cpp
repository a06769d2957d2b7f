// The rigid body's integrator. One step solves, by fixed-point iteration,
//   v1 = v0 + dt F(mid) / m,     x1 = x0 + dt (v0 + v1) / 2,
//   (I + a^) L1 = (I - a^) L0 + dt M(mid),   a = dt omega(mid) / 2,
//   R1 = R0 cay(a),
// where mid is the average of the two ends. The L update is the midpoint
// rule for L' = L x omega + M, and with M = 0 it is exactly L1 = cay(a)^T L0,
// so R1 L1 = R0 L0: the world angular momentum holds to rounding. The
// iteration starts from the last step's changes and mixes its last two
// iterates (Anderson), so it converges in a few evaluations even against the
// wheels' stiff friction and damping.
#include "flight/rigid.h"

#include <cmath>

void rb_cross(const double a[3], const double b[3], double out[3]) {
    double x = a[1] * b[2] - a[2] * b[1];
    double y = a[2] * b[0] - a[0] * b[2];
    double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x, out[1] = y, out[2] = z;
}

double rb_dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void rb_mat_vec(const double M[3][3], const double v[3], double out[3]) {
    double r[3];
    for (int i = 0; i < 3; i++) r[i] = M[i][0] * v[0] + M[i][1] * v[1] + M[i][2] * v[2];
    for (int i = 0; i < 3; i++) out[i] = r[i];
}

void rb_mat_t_vec(const double M[3][3], const double v[3], double out[3]) {
    double r[3];
    for (int i = 0; i < 3; i++) r[i] = M[0][i] * v[0] + M[1][i] * v[1] + M[2][i] * v[2];
    for (int i = 0; i < 3; i++) out[i] = r[i];
}

static void mat_mul(const double A[3][3], const double B[3][3], double out[3][3]) {
    double r[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) r[i][j] = A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) out[i][j] = r[i][j];
}

void rb_cayley(const double c[3], double Q[3][3]) {
    // Q = I + 2 (c^ + c^ c^) / (1 + c.c)
    double k = 2.0 / (1.0 + rb_dot(c, c));
    double C[3][3] = {{0, -c[2], c[1]}, {c[2], 0, -c[0]}, {-c[1], c[0], 0}};
    double C2[3][3];
    mat_mul(C, C, C2);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) Q[i][j] = (i == j ? 1.0 : 0.0) + k * (C[i][j] + C2[i][j]);
}

void rb_orthonormalize(double R[3][3]) {
    // R (3 I - R^T R) / 2: converges quadratically from a nearly orthonormal R.
    double RtR[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) RtR[i][j] = R[0][i] * R[0][j] + R[1][i] * R[1][j] + R[2][i] * R[2][j];
    double K[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) K[i][j] = 0.5 * ((i == j ? 3.0 : 0.0) - RtR[i][j]);
    mat_mul(R, K, R);
}

void rb_omega(const RB_STATE* s, const RB_BODY* body, double omega[3]) {
    for (int i = 0; i < 3; i++) omega[i] = s->L[i] / body->inertia[i];
}

// (I + a^)^-1 b = (b - a x b + a (a.b)) / (1 + a.a)
static void solve_skew(const double a[3], const double b[3], double out[3]) {
    double axb[3];
    rb_cross(a, b, axb);
    double ab = rb_dot(a, b), k = 1.0 / (1.0 + rb_dot(a, a));
    for (int i = 0; i < 3; i++) out[i] = (b[i] - axb[i] + a[i] * ab) * k;
}

static double largest_change(const double* a, const double* b, int n) {
    double most = 0;
    for (int i = 0; i < n; i++) {
        double d = fabs(a[i] - b[i]) / (1.0 + fabs(b[i]));
        if (d > most) most = d;
    }
    return most;
}

int rb_step(RB_STATE* s, const RB_BODY* body, double dt, RB_FORCES forces, void* context) {
    const RB_STATE s0 = *s;
    double v1[3], L1[3];
    for (int i = 0; i < 3; i++) v1[i] = s0.v[i] + s0.dv[i], L1[i] = s0.L[i] + s0.dL[i];
    double a[3] = {0, 0, 0};
    double f_prev[6], g_prev[6];
    int iterations = 0;
    while (iterations < RB_ITERATIONS) {
        iterations++;
        RB_STATE mid;
        double omega[3];
        for (int i = 0; i < 3; i++) {
            mid.v[i] = 0.5 * (s0.v[i] + v1[i]);
            mid.x[i] = s0.x[i] + 0.5 * dt * mid.v[i];
            mid.L[i] = 0.5 * (s0.L[i] + L1[i]);
            omega[i] = mid.L[i] / body->inertia[i];
            a[i] = 0.5 * dt * omega[i];
        }
        // Half the turn: the attitude at the middle of the step.
        double half[3] = {0.5 * a[0], 0.5 * a[1], 0.5 * a[2]}, Q[3][3];
        rb_cayley(half, Q);
        mat_mul(s0.R, Q, mid.R);
        double F[3], M[3];
        forces(&mid, omega, context, F, M);
        double nv[3], nL[3], rhs[3], axL[3];
        rb_cross(a, s0.L, axL);
        for (int i = 0; i < 3; i++) {
            nv[i] = s0.v[i] + dt * F[i] / body->mass;
            rhs[i] = s0.L[i] - axL[i] + dt * M[i];
        }
        solve_skew(a, rhs, nL);
        double change = largest_change(nv, v1, 3);
        double lchange = largest_change(nL, L1, 3);
        if (lchange > change) change = lchange;
        // The last iterate is the map's own output, so that L1 is the one
        // the final a gives (the momentum identity above).
        if (change < 1e-12 || iterations == RB_ITERATIONS) {
            for (int i = 0; i < 3; i++) v1[i] = nv[i], L1[i] = nL[i];
            break;
        }
        // Anderson's mixing of the last two iterates: the fixed-point map is
        // nearly linear and contracting, slowly where the wheels' friction
        // and damping are stiff; the secant step over the last two
        // residuals removes most of the error each iteration.
        double y[6], g[6], f[6];
        for (int i = 0; i < 3; i++) {
            y[i] = v1[i], y[3 + i] = L1[i] / body->inertia[i];
            g[i] = nv[i], g[3 + i] = nL[i] / body->inertia[i];
        }
        for (int i = 0; i < 6; i++) f[i] = g[i] - y[i];
        double next[6];
        for (int i = 0; i < 6; i++) next[i] = g[i];
        if (iterations > 1) {
            double df[6], num = 0, den = 0;
            for (int i = 0; i < 6; i++) df[i] = f[i] - f_prev[i], num += f[i] * df[i], den += df[i] * df[i];
            if (den > 0) {
                double gamma = num / den;
                for (int i = 0; i < 6; i++) next[i] = g[i] - gamma * (g[i] - g_prev[i]);
            }
        }
        for (int i = 0; i < 6; i++) f_prev[i] = f[i], g_prev[i] = g[i];
        for (int i = 0; i < 3; i++) v1[i] = next[i], L1[i] = next[3 + i] * body->inertia[i];
    }
    // The turn of the a that gave L1, so that R1 L1 = R0 L0 without moments.
    double Q[3][3];
    rb_cayley(a, Q);
    mat_mul(s0.R, Q, s->R);
    rb_orthonormalize(s->R);
    for (int i = 0; i < 3; i++) {
        s->x[i] = s0.x[i] + 0.5 * dt * (s0.v[i] + v1[i]);
        s->dv[i] = v1[i] - s0.v[i];
        s->dL[i] = L1[i] - s0.L[i];
        s->v[i] = v1[i];
        s->L[i] = L1[i];
    }
    return iterations;
}
