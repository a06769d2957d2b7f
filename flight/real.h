// The real flight model: a rigid body flown by its own aerodynamic surfaces
// (two wing halves, tailplane, fin), propeller, wheels and hard points,
// described by the aircraft's NAME.fdm file and stepped at PHYSICS_HZ in
// emulated time. It writes the shared position, xform and speed as the
// classic model does, so their readers work unchanged.
#pragma once

#include <cstdint>

#include "flight/rigid.h"

enum { FDM_MAX_WHEELS = 6, FDM_MAX_POINTS = 12, FDM_NAME_SIZE = 16 };
constexpr int PHYSICS_HZ = 240;
constexpr double AIR_DENSITY = 1.225;  // kg/m^3, sea level
constexpr double GRAVITY = 9.81;       // m/s^2

struct FDM_WHEEL {
    double at[3];   // model units
    double steer;   // degrees its rolling direction turns at full left rudder
};

struct FDM_POINT {
    char name[FDM_NAME_SIZE];
    double at[3];   // model units
};

// An aircraft's physical description, as the .fdm file gives it: positions
// in model units (the .dat's body axes, z = 0 under the wheels), everything
// else in SI and degrees.
struct FDM {
    double mass;            // kg
    double cg[3];           // centre of gravity
    double inertia[3];      // kg m^2 about the lateral axis (pitch), the nose (roll), the up axis (yaw)
    double wing_area;       // m^2, both halves
    double span;            // m
    double chord;           // m, mean
    double wing_at[2];      // y, z of the wing's aerodynamic centre
    double dihedral;        // degrees, each half
    double lift_slope;      // per radian, the whole wing
    double alpha0;          // degrees, zero-lift angle
    double cl_max, cl_min;  // largest lift coefficient, upright and inverted
    double stall_drop;      // per radian: how fast the lift falls past the stall
    double cd0;             // zero-lift drag of the whole aircraft, on the wing area
    double induced_k;       // induced drag factor: CD = cd0 + k CL^2
    double cm0;             // the wing's pitching moment at zero lift
    double tail_area;       // m^2
    double tail_at[2];      // y, z
    double tail_slope;      // per radian
    double tail_incidence;  // degrees, to the wing's chord line
    double downwash;        // d(epsilon)/d(alpha) at the tail
    double fin_area;        // m^2
    double fin_at[2];       // y, z
    double fin_slope;       // per radian
    double aileron[2];      // travel (degrees), effectiveness (angle of attack per angle of travel)
    double elevator[2];
    double rudder[2];
    double thrust_static;   // N at full throttle, standing
    double thrust_zero;     // m/s at which the thrust has fallen to nothing
    double wheel_stiffness; // N/m, each wheel
    double wheel_damping;   // N s/m, each wheel
    double roll_friction[2];  // on the runway, on the grass
    double side_friction;
    double landing_sink;    // m/s: a touch-down faster than this is a crash
    double landing_tilt;    // degrees from upright
    int wheels;
    FDM_WHEEL wheel[FDM_MAX_WHEELS];
    int points;
    FDM_POINT point[FDM_MAX_POINTS];
};

// Reads NAME.fdm into *d: 0, or 1 when the file is missing, 2 when it is
// damaged (a key unknown, a value missing or out of its range, a line too
// many); *d is then left in an unspecified state. With reader_report set
// every fault is reported with its line.
int read_fdm(const char* file, FDM* d);

// The control inputs, in fractions of full deflection (-1..1; positive:
// roll right, nose up, nose left) and of full throttle (0..1).
struct REAL_CONTROLS {
    double aileron, elevator, rudder, throttle;
};

// One lifting surface as the forces use it, from the description: where it
// acts, its normal and chord direction (body axes), its curve and which
// control shifts its angle of attack by how much at full deflection.
struct REAL_SURFACE {
    double r[3];       // m from the centre of gravity
    double n[3];       // normal: the direction of positive lift at zero angle
    double area, slope, alpha0, cl_max, cl_min, drop, cd0, k;
    double chord;      // m: past the stall the force moves aft by a share of it (0: stays)
    double incidence;  // radians added to the geometric angle
    int control;       // 0 aileron, 1 elevator, 2 rudder, -1 none
    double shift;      // radians at full deflection
    int downwash;      // the wing's downwash acts on it
};
enum { REAL_SURFACES = 4 };

// What the ground did in a step.
enum { GROUND_NONE = 0, GROUND_WHEELS = 1, GROUND_CRASH = 2 };

// The whole aircraft: its description, derived surfaces and state.
struct REAL_AIRCRAFT {
    FDM d;
    RB_BODY body;
    REAL_SURFACE surface[REAL_SURFACES];
    RB_STATE s;
    REAL_CONTROLS c;
    double cg_m[3];        // the centre of gravity in model units
    double wind[3];        // the air's velocity, world m/s
    int wheels_down;       // a wheel touched in the last step
    int crashed;
    char reason[96];       // why it crashed, for the strip
    double touch_sink, touch_tilt;   // at the last touch-down
    int on_runway_only;    // tests: every wheel rolls on the runway's friction
    int iterations;        // the last step's midpoint iterations (the benchmark reports them)
};

// Sets up a from a description: body, surfaces, at rest, no wind.
void real_prepare(REAL_AIRCRAFT* a, const FDM* d);
// Places the aircraft: model origin at `origin` (world units), attitude R.
void real_place(REAL_AIRCRAFT* a, const double origin[3], const double R[3][3]);
// One physics step of dt seconds with a->c; the ground and crash checks.
// Returns GROUND_NONE, GROUND_WHEELS or GROUND_CRASH.
int real_step(REAL_AIRCRAFT* a, double dt);
// The forces and moments at a state (the integrator's hook).
void real_forces(const RB_STATE* at, const double omega[3], void* context, double force[3], double moment[3]);

// Air data in the body axes, for the tests and the globals.
struct REAL_AIR {
    double airspeed;  // m/s
    double alpha;     // radians
    double beta;      // radians, positive with the air from the right
    double forward;   // m/s along the nose
};
void real_air(const REAL_AIRCRAFT* a, REAL_AIR* out);
// The model origin in world units and the attitude, as the shared globals hold them.
void real_origin(const REAL_AIRCRAFT* a, double origin[3]);

// The lift and drag coefficient curves of a surface with these numbers, at
// an angle of attack in radians (for the tests and the theory).
double real_lift_coefficient(double alpha, double slope, double alpha0, double cl_max, double cl_min, double drop);

// --- The mode in the flight ----------------------------------------------------

// This flight flies the real model (set by the driver from --flight and
// whether the aircraft's description was read).
extern int real_active;
extern REAL_AIRCRAFT real_aircraft;
// How the flight's keys and sticks became controls (kept between frames:
// the keyboard's decaying deflections).
extern REAL_CONTROLS real_keys;

// The aircraft back at its start (init_flight calls it in real mode); the
// clock starts afresh.
void real_reset(void);
// The clock starts afresh: the pause and the crash wait add no flight time.
void real_clock_restart(void);
// One displayed frame: as many physics steps as the emulated time since the
// last holds; then position, xform and speed. Clears the keyboard nudges.
void real_flyplane(void);
// The frame's ground result (NO_CONTACT, LANDED, CRASHED in the driver's terms:
// 0, 1, 2).
int real_contact(void);
// The steps the last frame took (for tests and the benchmark).
extern int real_frame_steps;
// Called after each physics step when set (tests fit fast modes with it).
extern void (*real_step_hook)(const REAL_AIRCRAFT* a);
// The stick's full deflection at default rates, from the .par file's rates
// before calibration (the driver sets them at set-up).
extern double real_full_aileron, real_full_elevator, real_full_rudder;
// The controls from the shared globals: sticks, the keyboard's nudges,
// throttle. `dt` is the step that the keyboard's deflections decay over.
void real_controls(double dt, int first_step_of_frame);
