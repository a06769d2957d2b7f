// The faults a pilot finds in a flight model, each flown in the real model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/flight/real_support.h"

using namespace real_test;

namespace {

struct FLEET_AIRCRAFT {
    REAL_AIRCRAFT a;
    explicit FLEET_AIRCRAFT(const char* name) {
        FDM d;
        EXPECT_EQ(load(name, &d), 0) << name;
        real_prepare(&a, &d);
        a.on_runway_only = 1;
    }
};

double stall_speed(const FDM& d) { return sqrt(2 * d.mass * GRAVITY / (AIR_DENSITY * d.wing_area * d.cl_max)); }

TEST(RealFaults, NoAircraftLeavesTheGroundBelowItsStallSpeed) {
    for (const char* name : FLEET) {
        auto* f = new FLEET_AIRCRAFT(name);
        REAL_AIRCRAFT* a = &f->a;
        a->c = REAL_CONTROLS{0, 1.0, 0, 1.0};  // full power, the stick held back from the start
        double lift_off = -1;
        for (int k = 0; k < 60 * PHYSICS_HZ && lift_off < 0; k++) {
            real_step(a, DT);
            if (lowest_wheel(a) > 0.05) lift_off = airspeed(a);
        }
        EXPECT_FALSE(a->crashed) << name << ": " << a->reason;
        EXPECT_GE(lift_off, stall_speed(a->d)) << name;
        delete f;
    }
}

TEST(RealFaults, NoneFliesBackwardsAlongItsNoseHeldNoseUpWithTheThrottleShut) {
    for (const char* name : FLEET) {
        auto* f = new FLEET_AIRCRAFT(name);
        REAL_AIRCRAFT* a = &f->a;
        launch(a, 1.5 * stall_speed(a->d));
        a->c = REAL_CONTROLS{0, 1.0, 0, 0};
        // A tail-slide out of a near-vertical climb (the nose above 60
        // degrees within the second before it began) may last 2 s; any
        // other motion backwards along the nose at most 1 s.
        int backwards = 0, since_steep = 1 << 20, slide = 0, longest = 0, longest_slide = 0;
        for (int k = 0; k < 30 * PHYSICS_HZ; k++) {
            real_step(a, DT);
            REAL_AIR air;
            real_air(a, &air);
            since_steep = fabs(a->s.R[2][1]) > sin(60 * M_PI / 180) ? 0 : since_steep + 1;
            if (air.forward < 0) {
                if (backwards++ == 0) slide = since_steep < PHYSICS_HZ;
            } else {
                backwards = 0;
            }
            if (slide) longest_slide = backwards > longest_slide ? backwards : longest_slide;
            else longest = backwards > longest ? backwards : longest;
        }
        EXPECT_LT(longest_slide, 2 * PHYSICS_HZ) << name;
        EXPECT_LT(longest, PHYSICS_HZ) << name;
        delete f;
    }
}

// Glide ratio with the stick centred, once settled.
double centred_glide(const char* name) {
    auto* f = new FLEET_AIRCRAFT(name);
    REAL_AIRCRAFT* a = &f->a;
    launch(a, 1.5 * stall_speed(a->d), 1000);
    fly(a, 150);
    double x = a->s.x[1], z = a->s.x[2];
    fly(a, 10);
    double ratio = hypot(a->s.x[0], a->s.x[1] - x) / (z - a->s.x[2]);
    delete f;
    return ratio;
}

TEST(RealFaults, TheGlidersGlideIsAtLeastTwiceTheCadets) {
    EXPECT_GE(centred_glide("glider"), 2.0 * centred_glide("cadet"));
}

TEST(RealFaults, ADiveInto24DegreesIsACrashWithItsReason) {
    for (const char* name : FLEET) {
        auto* f = new FLEET_AIRCRAFT(name);
        REAL_AIRCRAFT* a = &f->a;
        launch(a, 15.0, 5.0);
        double c = cos(24 * M_PI / 180), s = sin(24 * M_PI / 180);
        double R[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};  // nose 24 degrees down
        memcpy(a->s.R, R, sizeof R);
        a->s.v[0] = 0, a->s.v[1] = 15.0 * c, a->s.v[2] = -15.0 * s;
        int result = GROUND_NONE;
        for (int k = 0; k < 5 * PHYSICS_HZ && result != GROUND_CRASH; k++) result = real_step(a, DT);
        EXPECT_EQ(result, GROUND_CRASH) << name;
        EXPECT_TRUE(strstr(a->reason, "struck the ground") || strstr(a->reason, "sink")) << name << ": " << a->reason;
        delete f;
    }
}

TEST(RealFaults, AGentleTouchDownOnTheWheelsIsALanding) {
    for (const char* name : FLEET) {
        auto* f = new FLEET_AIRCRAFT(name);
        REAL_AIRCRAFT* a = &f->a;
        launch(a, 0.0, 0.001);
        a->s.v[2] = -0.5;
        int touched = 0;
        for (int k = 0; k < 3 * PHYSICS_HZ; k++) touched |= real_step(a, DT) == GROUND_WHEELS;
        EXPECT_TRUE(touched) << name;
        EXPECT_FALSE(a->crashed) << name << ": " << a->reason;
        EXPECT_NEAR(a->touch_sink, 0.5, 0.1) << name;
        delete f;
    }
}

// The rotation about the world's vertical, rad/s (positive: to the left),
// and the largest body rate.
double world_yaw_rate(const REAL_AIRCRAFT* a, double* body_rate) {
    double w[3], ww[3];
    rb_omega(&a->s, &a->body, w);
    rb_mat_vec(a->s.R, w, ww);
    *body_rate = sqrt(rb_dot(w, w));
    return ww[2];
}

TEST(RealFaults, TheStuntSpinsFromAStalledYawedEntryAndRecoversWithOppositeRudderAndStickForward) {
    auto* f = new FLEET_AIRCRAFT("stunt");
    REAL_AIRCRAFT* a = &f->a;
    const FDM& d = a->d;
    double stall_alpha = d.alpha0 * M_PI / 180 + d.cl_max / d.lift_slope;
    // Slowed in a glide, then the stick held back and full left rudder,
    // the throttle shut.
    launch(a, 12.0, 500);
    a->c = REAL_CONTROLS{0, 0.3, 0, 0};
    fly(a, 20);
    a->c = REAL_CONTROLS{0, 1.0, 1.0, 0};
    fly(a, 4);
    // Four seconds on it is spinning: stalled, turning about the vertical
    // the way the rudder went, faster than a turn could, and descending.
    double yaw = 0, alpha = 0, lowest_yaw = 1e9;
    double z0 = a->s.x[2];
    int n = 4 * PHYSICS_HZ;
    for (int k = 0; k < n; k++) {
        real_step(a, DT);
        double rate, y = world_yaw_rate(a, &rate);
        REAL_AIR air;
        real_air(a, &air);
        yaw += y / n, alpha += air.alpha / n;
        lowest_yaw = fmin(lowest_yaw, y);
    }
    EXPECT_GT(alpha, stall_alpha + 0.1) << "not stalled";
    EXPECT_GT(yaw, 2.0) << "not turning about the vertical";
    EXPECT_GT(lowest_yaw, 0.5) << "the rotation did not hold";
    EXPECT_GT((z0 - a->s.x[2]) / 4.0, 5.0) << "not descending";
    // Opposite rudder and the stick forward for a second, then centred:
    // within three seconds the rotation has stopped and the wing flies.
    a->c = REAL_CONTROLS{0, -0.5, -1.0, 0};
    fly(a, 1);
    a->c = REAL_CONTROLS{0, 0, 0, 0};
    fly(a, 2);
    double rate, y = world_yaw_rate(a, &rate);
    REAL_AIR air;
    real_air(a, &air);
    EXPECT_LT(fabs(y), 0.5);
    EXPECT_LT(air.alpha, stall_alpha);
    EXPECT_FALSE(a->crashed) << a->reason;
    // Without the recovery it goes on spinning.
    launch(a, 12.0, 500);
    a->c = REAL_CONTROLS{0, 0.3, 0, 0};
    fly(a, 20);
    a->c = REAL_CONTROLS{0, 1.0, 1.0, 0};
    fly(a, 11);
    EXPECT_GT(world_yaw_rate(a, &rate), 1.5);
    delete f;
}

TEST(RealFaults, TheJetFliesLevelAtThirtyMetresASecondAtFullThrottle) {
    auto* f = new FLEET_AIRCRAFT("jet");
    REAL_AIRCRAFT* a = &f->a;
    launch(a, 25.0, 100);
    double z0 = a->s.x[2];
    a->c.throttle = 1.0;
    for (int k = 0; k < 120 * PHYSICS_HZ; k++) {
        // Height held with the elevator.
        double e = -0.02 * (a->s.x[2] - z0) - 0.05 * a->s.v[2];
        a->c.elevator = e > 1 ? 1 : (e < -1 ? -1 : e);
        real_step(a, DT);
    }
    EXPECT_NEAR(a->s.x[2], z0, 15.0);  // level: under 0.15 m/s of climb on average
    EXPECT_GE(airspeed(a), 30.0) << "height " << a->s.x[2] - z0;
    delete f;
}

TEST(RealFaults, AFlightRepeatedIsBitIdentical) {
    auto* f1 = new FLEET_AIRCRAFT("stunt");
    auto* f2 = new FLEET_AIRCRAFT("stunt");
    for (auto* f : {f1, f2}) {
        launch(&f->a, 15.0);
        f->a.c = REAL_CONTROLS{0.7, 0.5, -0.4, 0.3};
        fly(&f->a, 20);
    }
    EXPECT_EQ(memcmp(&f1->a.s, &f2->a.s, sizeof f1->a.s), 0);
    delete f1;
    delete f2;
}

}  // namespace
