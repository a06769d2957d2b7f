// Shared by the real flight model's tests: a fleet aircraft's description,
// placed in the air, flown with fixed controls at the physics rate.
#pragma once

#include <unistd.h>

#include <cmath>
#include <string>

#include "flight/real.h"
#include "state/kex.h"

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

}  // namespace real_test
