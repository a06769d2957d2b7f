// The air: the wind's boundary layer, the turbulence's spread and length
// scales, the thermals' balance of rising and sinking air, and whole
// flights of the shipped aircraft taking off, drifting, climbing in a
// thermal and landing in it.
#include "flight/air.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "aircraft/front.h"
#include "flight/flight.h"
#include "flight/matrix.h"
#include "pc/clock.h"
#include "program/driver.h"
#include "scenery/back.h"
#include "state/kex.h"
#include "state/units.h"
#include "tests/support/test_pc.h"
#include "video/graph.h"

namespace {

const double MS = MS_TO_UNITS_PER_STEP;

void set_air(double wind, double from, int gusts, double thermals, uint32_t seed = 1) {
    AIR_SETTINGS a = {1, wind, from, gusts, thermals, seed};
    air_setup(&a);
}

void calm(void) {
    AIR_SETTINGS a = {};
    air_setup(&a);
}

TEST(Air, TheBoundaryLayerWeakensTheWindByTheSeventhRootOfTheHeight) {
    set_air(4, 0, AIR_GUSTS_NONE, 0);
    double top[3];
    air_velocity(0, 50, -10 + AIR_LAYER_M / UNIT_M, 0, top);
    EXPECT_NEAR(top[1], -4 * MS, 1e-12);   // from ahead: towards the pilot
    struct {
        double units;   // above the ground
        double fraction;
    } cases[] = {{1, pow(UNIT_M / 9, 1 / 7.0)}, {0, pow(UNIT_M / 9, 1 / 7.0)}, {10, pow(1.5 / 9, 1 / 7.0)},
                 {30, pow(4.5 / 9, 1 / 7.0)}, {200, 1.0}};
    for (const auto& c : cases) {
        double v[3];
        air_velocity(3, 50, -10 + c.units, 0, v);
        EXPECT_NEAR(v[1] / top[1], c.fraction, 1e-12) << c.units << " units up";
        EXPECT_EQ(v[0], top[0] * c.fraction);
    }
    EXPECT_NEAR(pow(UNIT_M / 9, 1 / 7.0), 0.557, 0.001);
    calm();
}

TEST(Air, WindDirectionsBlowFromWhereTheySay) {
    struct {
        double from;
        double x, y;   // where it blows to
    } cases[] = {{0, 0, -1}, {90, -1, 0}, {180, 0, 1}, {270, 1, 0}};
    for (const auto& c : cases) {
        set_air(2, c.from, AIR_GUSTS_NONE, 0);
        double v[3];
        air_wind_ms(20, v);
        EXPECT_NEAR(v[0], 2 * c.x, 1e-12) << c.from;
        EXPECT_NEAR(v[1], 2 * c.y, 1e-12) << c.from;
    }
    calm();
}

// Ten minutes along a straight, level line at 10 m and 10 m/s, in four
// fields (seeds): each component's spread in each, and its integral length
// scale (the lag at which the correlation falls to 1/e) on average over
// the four, against the level's figures. One ten-minute line is only about
// 90 longitudinal length scales long: its own estimate of that scale
// scatters by about a quarter.
TEST(Air, TurbulenceHasTheLevelsSpreadAndLengthScales) {
    const int n = 36000, seeds = 4;
    const double speed = 10.0, dt = 1.0 / 60, h = 10.0;
    for (int level = AIR_GUSTS_LIGHT; level <= AIR_GUSTS_SEVERE; level++) {
        double scales[3] = {0, 0, 0};
        for (uint32_t seed = 1; seed <= seeds; seed++) {
            set_air(0, 0, level, 0, seed);
            std::vector<double> u[3];
            for (int i = 0; i < n; i++) {
                double d = speed * dt * i, g[3];
                air_turbulence_ms(d * 0.8, d * 0.6, h, 0, g);
                for (int c = 0; c < 3; c++) u[c].push_back(g[c]);
            }
            for (int c = 0; c < 3; c++) {
                double sigma, scale;
                air_turbulence_figures(level, h, c, &sigma, &scale);
                double mean = 0, var = 0;
                for (double v : u[c]) mean += v / n;
                for (double v : u[c]) var += (v - mean) * (v - mean) / n;
                EXPECT_NEAR(sqrt(var), sigma, 0.2 * sigma) << "level " << level << " component " << c;
                int lag = 1;
                for (; lag < n / 4; lag++) {
                    double r = 0;
                    for (int i = 0; i + lag < n; i++) r += (u[c][i] - mean) * (u[c][i + lag] - mean);
                    if (r / (n - lag) < var / M_E) break;
                }
                scales[c] += lag * speed * dt / seeds;
            }
        }
        for (int c = 0; c < 3; c++) {
            double sigma, scale;
            air_turbulence_figures(level, h, c, &sigma, &scale);
            EXPECT_NEAR(scales[c], scale, 0.2 * scale) << "level " << level << " component " << c;
            if (level == AIR_GUSTS_MODERATE)
                printf("moderate, component %d: length scale %.1f m measured, %.1f m the standard's\n", c,
                       scales[c], scale);
        }
    }
    calm();
}

TEST(Air, TurbulenceRepeatsWithItsSeedAndDiffersWithAnother) {
    double a[3], b[3], c[3];
    set_air(3, 40, AIR_GUSTS_MODERATE, 0, 5);
    air_turbulence_ms(12, 34, 8, 56, a);
    set_air(3, 40, AIR_GUSTS_MODERATE, 0, 5);
    air_turbulence_ms(12, 34, 8, 56, b);
    set_air(3, 40, AIR_GUSTS_MODERATE, 0, 6);
    air_turbulence_ms(12, 34, 8, 56, c);
    for (int k = 0; k < 3; k++) EXPECT_EQ(a[k], b[k]);
    EXPECT_NE(a[0], c[0]);
    calm();
}

// The sinking air around the thermals balances their lift: the mean over
// the field is near 0 at every time, the cores rise.
TEST(Air, ThermalsMoveNoAirOnTheWhole) {
    set_air(2, 30, AIR_GUSTS_NONE, 4);
    for (double t : {0.0, 100.0, 400.0}) {
        double centre[AIR_MAX_THERMALS][2], strength[AIR_MAX_THERMALS];
        int n = air_thermals_at(t, centre, strength, AIR_MAX_THERMALS);
        ASSERT_EQ(n, 4);
        double strongest = *std::max_element(strength, strength + n);
        ASSERT_GT(strongest, 0.5);
        double sum = 0;
        int samples = 0;
        for (double x = -500; x < 500; x += 4)
            for (double y = -500; y < 500; y += 4, samples++) sum += air_thermal_ms(x, y, 30, t);
        EXPECT_LT(fabs(sum / samples), 0.05 * strongest) << t;
        for (int k = 0; k < n; k++) EXPECT_GT(air_thermal_ms(centre[k][0], centre[k][1], 30, t), 0) << k;
    }
    calm();
}

TEST(Air, ThermalsDriftWithTheWindGrowAndDie) {
    set_air(3, 90, AIR_GUSTS_NONE, 1);
    double c0[1][2], c1[1][2], s[1];
    air_thermals_at(10, c0, s, 1);
    air_thermals_at(20, c1, s, 1);
    double dx = c1[0][0] - c0[0][0];
    dx -= AIR_FIELD_M * floor(dx / AIR_FIELD_M + 0.5);
    // Unless a new one was born between: then it is elsewhere.
    if (fabs(c1[0][1] - c0[0][1]) < 1e-9) {
        EXPECT_NEAR(dx, -30, 1e-9);
    }
    // Over 20 minutes the strength comes and goes: a life begins and ends.
    int births = 0;
    double last = 1;
    for (double t = 0; t < 1200; t += 1) {
        air_thermals_at(t, c0, s, 1);
        if (last > 0.05 && s[0] < 0.05) births++;
        last = s[0];
    }
    EXPECT_GE(births, 2);
    calm();
}

// Whole steps of a shipped aircraft.
class AirFlight : public test_pc::ScratchDir {
protected:
    void load(const char* name) {
        const std::string data = std::string(KEX_SOURCE_DIR) + "/data/";
        std::string dat = std::string(name) + ".dat", par = std::string(name) + ".par";
        for (const std::string& f : {dat, par, std::string("backgnd.dat"), std::string("radio.cfg")})
            std::filesystem::copy_file(data + f, f, std::filesystem::copy_options::overwrite_existing);
        char line[TEXT_SIZE];
        vmode(0x12);
        read_configuration(par.c_str(), line);
        init_back();
        free_front();
        std::vector<char> model(dat.begin(), dat.end());
        model.push_back(0);
        ASSERT_EQ(init_front(model.data(), MAX_POINTS, MAX_POLYS), 0);
        chase_mode = 0;
        view_position = POINT{0, 0, 0, 0, 0, 0};
        scale_per_step();
        init_flight();
    }
    void TearDown() override {
        calm();
        free_front();
        ScratchDir::TearDown();
    }
    static void step(void) {
        pc_ns += 16666667;   // the air's time moves as a frame's does
        flyplane();
    }
    // Full throttle; the nose comes up once the airspeed is 1.2 x the stall
    // speed; the distance over the ground until the wheels leave it.
    static double take_off_run(void) {
        init_flight();
        double x0 = position.x, y0 = position.y;
        thrust = 8 * power;
        for (int i = 0; i < 6000; i++) {
            if (speed >= 1.2 * stall) etrim = 4;
            step();
            if (position.z > -9.9) return hypot(position.x - x0, position.y - y0);
        }
        return INFINITY;
    }
    // Holds a bank (its sine as xform[2][0]) with the aileron nudges and a
    // glide of 1 in 10 with the elevator's.
    static void hold_glide(double bank) {
        atrim = (int)std::clamp((xform[2][0] - bank) * 400.0, -64.0, 64.0);
        etrim = (int)std::clamp((-0.1 - xform[2][1]) * 400.0, -64.0, 64.0);
    }
};

TEST_F(AirFlight, TakeOffIsShorterIntoTheWindAndLongerWithIt) {
    for (const char* name : {"bipe", "cadet", "glider", "jet", "stunt"}) {
        load(name);
        calm();
        double still = take_off_run();
        set_air(4, 0, AIR_GUSTS_NONE, 0);
        double head = take_off_run();
        set_air(4, 180, AIR_GUSTS_NONE, 0);
        double tail = take_off_run();
        printf("%-7s take-off run over the ground, units: headwind %.1f, calm %.1f, tailwind %.1f\n", name,
               head, still, tail);
        EXPECT_LT(head, still) << name;
        EXPECT_GT(tail, still) << name;
        EXPECT_TRUE(std::isfinite(tail)) << name;
    }
}

// Straight and level across a 4 m/s wind from the right at 10.5 m.
TEST_F(AirFlight, ACrosswindDriftsItDownwindAtTheWindSpeed) {
    load("bipe");
    set_air(4, 90, AIR_GUSTS_NONE, 0);
    position = POINT{0, 0, -10 + 10.5 / UNIT_M, 0, 0, 0};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) xform[r][c] = r == c;
    speed = 2 * stall;
    thrust = 4 * power;
    double x0 = position.x;
    for (int i = 0; i < 600; i++) step();
    double drift = (position.x - x0) / 600 / MS;   // m/s
    printf("crosswind drift %.3f m/s in a 4 m/s wind\n", -drift);
    EXPECT_NEAR(drift, -4.0, 0.05 * 4.0);
    EXPECT_GT(position.y, 500 * stall);   // the nose still points ahead
}

TEST_F(AirFlight, TheGliderCirclingInACoreClimbsAndFlownAcrossLosesAsInCalm) {
    load("glider");
    set_air(0, 0, AIR_GUSTS_NONE, 4, 2);
    double t = (double)pc_ns * 1e-9;
    double centre[AIR_MAX_THERMALS][2], strength[AIR_MAX_THERMALS];
    int n = air_thermals_at(t, centre, strength, AIR_MAX_THERMALS);
    int best = (int)(std::max_element(strength, strength + n) - strength);
    auto circle = [&](double seconds) {
        init_flight();
        position = POINT{centre[best][0] / UNIT_M, centre[best][1] / UNIT_M, -10 + 40 / UNIT_M, 0, 0, 0};
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) xform[r][c] = r == c;
        speed = 1.5 * stall;
        thrust = 0;
        double z0 = position.z;
        for (int i = 0; i < seconds * 60; i++) {
            hold_glide(0.4);
            step();
        }
        return (position.z - z0) * UNIT_M;
    };
    uint64_t start = pc_ns;
    double in_thermal = circle(20);
    AIR_SETTINGS kept = air;
    calm();
    pc_ns = start;
    double in_calm = circle(20);
    printf("glider circling 20 s: %+.1f m in the thermal (core %.2f m/s), %+.1f m in calm air\n", in_thermal,
           strength[best], in_calm);
    EXPECT_GT(in_thermal, 0);
    EXPECT_GT(in_thermal, in_calm + 10);

    // Wings level across the field, high enough never to meet the ground:
    // the height lost over the distance flown, on 40 lines 25 m apart
    // (the field repeats every kilometre).
    auto across = [&](double x) {
        init_flight();
        position = POINT{x / UNIT_M, -500 / UNIT_M, -10 + 3000 / UNIT_M, 0, 0, 0};
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) xform[r][c] = r == c;
        speed = 1.5 * stall;
        double z0 = position.z, flown = 0;
        for (int i = 0; i < 10000; i++) {
            hold_glide(0);
            double x1 = position.x, y1 = position.y;
            step();
            flown += hypot(position.x - x1, position.y - y1);
        }
        return (z0 - position.z) / flown;
    };
    double calm_loss = 0, thermal_loss = 0;
    for (double x = -500; x < 500; x += 25) {
        pc_ns = start;
        calm();
        calm_loss += across(x) / 40;
        pc_ns = start;
        air_setup(&kept);
        thermal_loss += across(x) / 40;
    }
    printf("glider gliding across the field: 1 in %.1f in calm air, 1 in %.1f among thermals\n", 1 / calm_loss,
           1 / thermal_loss);
    EXPECT_NEAR(thermal_loss, calm_loss, 0.1 * calm_loss);
}

// The landing rule reads the airspeed: at the same airspeed a landing into
// a 4 m/s wind and one with it are both landings, and faster both crashes.
TEST_F(AirFlight, TheLandingRuleReadsTheAirspeed) {
    load("bipe");
    struct {
        double from, over_limit;
        int contact;
    } cases[] = {{0, -0.1, LANDED}, {180, -0.1, LANDED}, {0, 0.2, CRASHED}, {180, 0.2, CRASHED}};
    for (const auto& c : cases) {
        set_air(4, c.from, AIR_GUSTS_NONE, 0);
        init_flight();
        position = POINT{0, 40, -9.8, 0, 0, 0};
        for (int r = 0; r < 3; r++)
            for (int k = 0; k < 3; k++) xform[r][k] = r == k;
        appendx(xform, -0.1);
        speed = stall + 0.4 + c.over_limit;
        thrust = 0;
        int contact = NO_CONTACT;
        for (int i = 0; i < 100 && contact == NO_CONTACT; i++) {
            step();
            contact = touchdown();
        }
        EXPECT_EQ(contact, c.contact) << "wind from " << c.from << ", " << c.over_limit << " over the limit";
    }
}

}  // namespace
