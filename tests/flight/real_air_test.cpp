// The real flight model in the air: each surface meets the air at its own
// place, so a headwind shortens the take-off run over the ground and a
// tailwind lengthens it, as in the classic model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "flight/air.h"
#include "flight/real.h"
#include "pc/clock.h"
#include "state/kex.h"
#include "state/units.h"
#include "tests/flight/real_support.h"

namespace {

// Full throttle from the start, the stick a little back, frame by frame
// as the program flies: the run over the ground (m) until the aircraft is
// half a metre up, or infinity.
double take_off_run(const char* name, const AIR_SETTINGS& settings) {
    FDM d;
    if (real_test::load(name, &d) != 0) return NAN;
    air_setup(&settings);
    real_prepare(&real_aircraft, &d);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) xform[i][j] = i == j;
    position = POINT{0, 15, -10, 0, 0, 0};
    power = 1, thrust = 8, iiface = 0;
    ajoy = rudder = 0, ejoy = 1, espeed = 0.3, real_full_elevator = 1;
    real_reset();
    double y0 = real_aircraft.s.x[1], z0 = real_aircraft.s.x[2];
    for (int frame = 0; frame < 60 * 40; frame++) {
        pc_ns += 16666667;
        real_flyplane();
        if (real_aircraft.s.x[2] > z0 + 0.5) return real_aircraft.s.x[1] - y0;
    }
    return INFINITY;
}

TEST(RealAir, AHeadwindShortensTheTakeOffRunOverTheGroundATailwindLengthensIt) {
    for (const char* name : real_test::FLEET) {
        AIR_SETTINGS calm = {}, head = {1, 4.0, 0.0, AIR_GUSTS_NONE, 0, 1}, tail = {1, 4.0, 180.0, AIR_GUSTS_NONE, 0, 1};
        double still = take_off_run(name, calm), into = take_off_run(name, head), with = take_off_run(name, tail);
        printf("%-7s real take-off run over the ground, m: headwind %.1f, calm %.1f, tailwind %.1f\n", name, into,
               still, with);
        ASSERT_TRUE(std::isfinite(still)) << name << " never left the ground";
        EXPECT_LT(into, still) << name;
        EXPECT_GT(with, still) << name;
    }
    AIR_SETTINGS calm = {};
    air_setup(&calm);
    real_full_elevator = 0, thrust = 0, ejoy = 0;
}

}  // namespace
