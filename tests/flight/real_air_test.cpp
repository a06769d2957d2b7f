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

TEST(RealAir, AHeadwindShortensTheTakeOffRunOverTheGroundATailwindLengthensIt) {
    for (const char* name : real_test::FLEET) {
        AIR_SETTINGS calm = {}, head = {1, 4.0, 0.0, AIR_GUSTS_NONE, 0, 1}, tail = {1, 4.0, 180.0, AIR_GUSTS_NONE, 0, 1};
        double still = real_test::take_off_run(name, calm), into = real_test::take_off_run(name, head),
               with = real_test::take_off_run(name, tail);
        printf("%-7s real take-off run over the ground, m: headwind %.1f, calm %.1f, tailwind %.1f\n", name, into,
               still, with);
        ASSERT_TRUE(std::isfinite(still)) << name << " never left the ground";
        EXPECT_LT(into, still) << name;
        EXPECT_GT(with, still) << name;
    }
}

}  // namespace
