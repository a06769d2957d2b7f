// A rigid body in six degrees of freedom and its integrator: the implicit
// midpoint rule, with the attitude turned by the Cayley rotation of the
// midpoint's angular velocity. Torque-free, it keeps the angular momentum
// (in world axes) to rounding and the rotational energy to the iteration's
// tolerance; with forces at right angles to the velocity it keeps the
// kinetic energy. Units are the caller's (the flight uses SI).
#pragma once

struct RB_STATE {
    double x[3];     // position, world axes
    double v[3];     // velocity, world axes
    double R[3][3];  // attitude, body to world: columns lateral, nose, up
    double L[3];     // angular momentum, body axes (inertia times angular velocity)
    double dv[3], dL[3];  // the last step's change of v and L: the next step's first guess (zero: none)
};

struct RB_BODY {
    double mass;
    double inertia[3];  // principal moments about the body's x, y, z axes
};

// The forces at a state: the total force in world axes and the moment about
// the centre of mass in body axes. omega is the body's angular velocity in
// body axes.
typedef void (*RB_FORCES)(const RB_STATE* at, const double omega[3], void* context, double force[3],
                          double moment[3]);

// One step of length dt. Returns the iterations the midpoint took (at most
// RB_ITERATIONS; that many means it stopped short of the tolerance).
enum { RB_ITERATIONS = 16 };
int rb_step(RB_STATE* s, const RB_BODY* body, double dt, RB_FORCES forces, void* context);

// The body's angular velocity in body axes.
void rb_omega(const RB_STATE* s, const RB_BODY* body, double omega[3]);

// The rotation that the Cayley map gives for the vector c: a turn of
// 2 atan |c| about c.
void rb_cayley(const double c[3], double Q[3][3]);

// Pulls R back to orthonormal (one symmetric Newton step).
void rb_orthonormalize(double R[3][3]);

// Small vector and matrix helpers shared by the flight model.
void rb_cross(const double a[3], const double b[3], double out[3]);
double rb_dot(const double a[3], const double b[3]);
void rb_mat_vec(const double M[3][3], const double v[3], double out[3]);    // M v
void rb_mat_t_vec(const double M[3][3], const double v[3], double out[3]);  // M^T v
