// Shared by the real flight model's tests: a fleet aircraft's description,
// placed in the air, flown with fixed controls at the physics rate.
#pragma once

#include <unistd.h>

#include <cmath>
#include <string>

#include "flight/air.h"
#include "flight/real.h"
#include "pc/clock.h"
#include "state/kex.h"
#include "state/units.h"

namespace real_test {

inline const char* const FLEET[] = {"cadet", "glider", "jet", "stunt", "bipe"};
constexpr double DT = 1.0 / PHYSICS_HZ;

// The fleet aircraft's description from data/.
inline int load(const char* name, FDM* d) {
    char here[4096];
    if (!getcwd(here, sizeof here)) return -1;
    if (chdir(KEX_SOURCE_DIR "/data") != 0) return -1;
    int status = read_fdm((std::string(name) + ".fdm").c_str(), d);
    if (chdir(here) != 0) return -1;
    return status;
}

// Level, wings level, heading along y, `height` m above the ground, at
// `speed` m/s along the nose.
inline void launch(REAL_AIRCRAFT* a, double speed, double height = 200.0) {
    double R[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double origin[3] = {0, 0, -10.0 + height / UNIT_M};
    real_place(a, origin, R);
    a->s.v[1] = speed;
    a->wheels_down = 0;
}

inline void fly(REAL_AIRCRAFT* a, double seconds) {
    int n = (int)lround(seconds * PHYSICS_HZ);
    for (int k = 0; k < n; k++) real_step(a, DT);
}

inline double height_m(const REAL_AIRCRAFT* a) { return a->s.x[2] + 10.0 * UNIT_M; }

inline double airspeed(const REAL_AIRCRAFT* a) {
    REAL_AIR air;
    real_air(a, &air);
    return air.airspeed;
}

// The height of the lowest wheel above the ground, m.
inline double lowest_wheel(const REAL_AIRCRAFT* a) {
    double low = 1e9;
    for (int w = 0; w < a->d.wheels; w++) {
        double r[3], rw[3];
        for (int k = 0; k < 3; k++) r[k] = (a->d.wheel[w].at[k] - a->cg_m[k]) * UNIT_M;
        rb_mat_vec(a->s.R, r, rw);
        low = fmin(low, a->s.x[2] + rw[2] + 10.0 * UNIT_M);
    }
    return low;
}

// Full throttle from the start, the stick a little back, frame by frame
// as the program flies, from the start on the runway: the run over the
// ground (m) until the aircraft is half a metre up, or infinity; and where
// asked, the run and the airspeed where the wheels were 5 cm clear of it. The
// globals it sets are put back after.
inline double take_off_run(const char* name, const AIR_SETTINGS& settings, double* lift_off_speed = nullptr,
                           double* ground_run = nullptr) {
    FDM d;
    if (load(name, &d) != 0) return NAN;
    air_setup(&settings);
    real_prepare(&real_aircraft, &d);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) xform[i][j] = i == j;
    position = POINT{0, 15, -10, 0, 0, 0};
    power = 1, thrust = 8, iiface = 0;
    ajoy = rudder = 0, ejoy = 1, espeed = 0.3, real_full_elevator = 1;
    real_reset();
    double y0 = real_aircraft.s.x[1], z0 = real_aircraft.s.x[2], run = INFINITY;
    int left = 0;
    for (int frame = 0; frame < 60 * 40; frame++) {
        pc_ns += 16666667;
        real_flyplane();
        if (!left && lowest_wheel(&real_aircraft) > 0.05) {
            left = 1;
            if (lift_off_speed) *lift_off_speed = airspeed(&real_aircraft);
            if (ground_run) *ground_run = real_aircraft.s.x[1] - y0;
        }
        if (real_aircraft.s.x[2] > z0 + 0.5) {
            run = real_aircraft.s.x[1] - y0;
            break;
        }
    }
    AIR_SETTINGS calm = {};
    air_setup(&calm);
    real_full_elevator = 0, thrust = 0, ejoy = 0;
    return run;
}

}  // namespace real_test
