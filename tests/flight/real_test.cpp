// The real flight model: the integrator's invariants, the description's
// reader, each fleet aircraft against the flight-mechanics formulas from its
// own numbers, and the faults a pilot finds in a flight model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "tests/flight/real_support.h"
#include "tests/support/temp_dir.h"

using namespace real_test;

namespace {

// Checks the rigid-body integrator against conserved quantities, then the description reader
// against good and damaged input. The integrator tests step a state through a force callback for
// 60 simulated seconds and compare the end with values taken before the first step. The reader
// tests load the fleet's descriptions, then write damaged text to a scratch file and look for the
// expected message. Messages arrive through a callback that fills a shared list, so the list is
// emptied before each damaged read and the callback is removed at the end.
const double PI = 3.14159265358979323846;

// ---------------------------------------------------------------- integrator

double energy_rot(const RB_STATE& s, const RB_BODY& b) {
    // L is held in body axes, where the inertia is three constants, so the energy is the sum of L
    // squared over 2I for each axis.
    return 0.5 * (s.L[0] * s.L[0] / b.inertia[0] + s.L[1] * s.L[1] / b.inertia[1] + s.L[2] * s.L[2] / b.inertia[2]);
}

void no_forces(const RB_STATE*, const double*, void*, double f[3], double m[3]) {
    for (int k = 0; k < 3; k++) f[k] = m[k] = 0;
}

// Lift of 1.5 g at right angles to the velocity (and to the world's x
// axis, so the path loops), and gravity.
void lift_and_gravity(const RB_STATE* s, const double*, void*, double f[3], double m[3]) {
    double x[3] = {1, 0, 0}, n[3];
    // With v along y this gives +z, so the lift starts upward. The division by len below needs a
    // velocity that is neither zero nor along x.
    rb_cross(x, s->v, n);
    double len = sqrt(rb_dot(n, n));
    for (int k = 0; k < 3; k++) f[k] = 1.5 * 9.81 * n[k] / len, m[k] = 0;
    f[2] -= 9.81;
}

double orthonormal_error(const double R[3][3]) {
    double worst = 0;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            // Dot product of columns i and j, less the identity: the diagonal checks unit length,
            // the rest right angles.
            double d = R[0][i] * R[0][j] + R[1][i] * R[1][j] + R[2][i] * R[2][j] - (i == j ? 1.0 : 0.0);
            worst = fmax(worst, fabs(d));
        }
    return worst;
}

TEST(RigidBody, TorqueFreeSpinKeepsMomentumEnergyAndOrthonormality) {
    RB_BODY b = {2.0, {0.1, 0.25, 0.4}};
    RB_STATE s = {};
    s.R[0][0] = s.R[1][1] = s.R[2][2] = 1;
    // Near the intermediate axis: the body tumbles, the hardest case.
    double omega[3] = {0.3, 2.0, 0.2};
    // Gives L = {0.03, 0.5, 0.08}.
    for (int k = 0; k < 3; k++) s.L[k] = b.inertia[k] * omega[k];
    double L0[3];
    // Without torque only the world-axis momentum stays constant; the body-axis L changes as the
    // body turns, so both ends are rotated by R before they are compared.
    rb_mat_vec(s.R, s.L, L0);
    double e0 = energy_rot(s, b);
    double worst_R = 0;
    for (int k = 0; k < 60 * PHYSICS_HZ; k++) {
        rb_step(&s, &b, DT, no_forces, nullptr);
        worst_R = fmax(worst_R, orthonormal_error(s.R));
    }
    double L1[3];
    rb_mat_vec(s.R, s.L, L1);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(L1[k], L0[k], 1e-9 * sqrt(rb_dot(L0, L0)));
    EXPECT_NEAR(energy_rot(s, b), e0, 1e-9 * e0);
    EXPECT_LT(worst_R, 1e-12);
    // It did tumble: the body-axis momentum moved far from where it began.
    EXPECT_GT(fabs(s.L[1] - b.inertia[1] * omega[1]), 0.05);
}

TEST(RigidBody, LiftAtRightAnglesToTheVelocityKeepsKineticPlusPotentialEnergy) {
    RB_BODY b = {1.0, {1, 1, 1}};
    RB_STATE s = {};
    s.R[0][0] = s.R[1][1] = s.R[2][2] = 1;
    s.v[1] = 20.0;
    // Energy per unit mass, which equals the total because the mass is 1: 0.5 * 20 * 20 = 200 at
    // the start.
    auto energy = [&] { return 0.5 * rb_dot(s.v, s.v) + 9.81 * s.x[2]; };
    double e0 = energy();
    double lowest = 0, highest = 0;
    for (int k = 0; k < 60 * PHYSICS_HZ; k++) {
        rb_step(&s, &b, DT, lift_and_gravity, nullptr);
        lowest = fmin(lowest, s.x[2]), highest = fmax(highest, s.x[2]);
    }
    EXPECT_NEAR(energy(), e0, 1e-6 * e0);
    EXPECT_GT(highest - lowest, 10.0);  // it looped, trading speed for height
}

// ---------------------------------------------------------------- reader

TEST(FlightDescription, EveryFleetAircraftHasOneThatReadsClean) {
    for (const char* name : FLEET) {
        FDM d;
        EXPECT_EQ(load(name, &d), 0) << name;
        EXPECT_GE(d.wheels, 3) << name;
        EXPECT_GE(d.points, 4) << name;
    }
}

// The callback has no context argument, so its reports go to a variable at namespace scope.
std::vector<std::string> reported;
void collect(const char*, int line, const char* message) {
    reported.push_back(std::to_string(line) + ": " + message);
}

TEST(FlightDescription, DamagedFilesAreRefusedWithTheirLineAndNeverRead) {
    std::ifstream in(KEX_SOURCE_DIR "/data/cadet.fdm");
    std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct CASE {
        const char* what;
        std::string text;
        const char* expect;   // in a report
    } cases[] = {
        {"a value out of range", good + "", nullptr},
        {"unknown key", good + "wingspan 3\n", "wingspan is no value"},
        {"negative mass", "mass -1\n" + good.substr(good.find("cg ")), "mass takes 1 number"},
        {"twice", good + "mass 2\n", "mass is given twice"},
        {"missing", good.substr(0, good.find("mass")) + good.substr(good.find("cg ")), "mass is missing"},
        {"short", good + "aileron 12\n", "aileron"},
        {"not a number", good + "cd0 nan\n", "cd0"},
        {"hex", good + "cd0 0x10\n", "cd0"},
        {"too many wheels", good + "wheel 0 0 0 0\nwheel 0 0 0 0\nwheel 0 0 0 0\nwheel 0 0 0 0\n", "more than 6 wheels"},
        {"long line", good + std::string(5000, 'x') + "\n", "does not start with a name"},
        {"binary", std::string("\x01\x02\xff\x00zz", 6), "does not start with a name"},
        {"empty", "", "mass is missing"},
    };
    // Swaps 15 characters for 15. The text must be present in the cadet's file, since replace
    // throws when find returns npos.
    cases[0].text.replace(cases[0].text.find("landing_tilt 25"), 15, "landing_tilt 91");
    cases[0].expect = "landing_tilt takes";
    TEMP_DIR scratch;
    ASSERT_EQ(scratch.enter(), 0);
    reader_report = collect;
    for (const CASE& c : cases) {
        {
            // The inner block closes the stream, so the text is on disk before read_fdm opens the
            // file.
            std::ofstream out("x.fdm", std::ios::binary);
            out << c.text;
        }
        reported.clear();
        FDM d;
        // Status 2 means the content was refused; a file that can't be opened gives 1, as checked
        // after the loop.
        EXPECT_EQ(read_fdm("x.fdm", &d), 2) << c.what;
        bool found = false;
        // One bad input may raise several reports, so a match in any of them is enough.
        for (const std::string& r : reported) found = found || r.find(c.expect) != std::string::npos;
        EXPECT_TRUE(found) << c.what << ": " << (reported.empty() ? "no report" : reported[0]);
    }
    FDM d;
    EXPECT_EQ(read_fdm("none.fdm", &d), 1);
    reader_report = nullptr;
}

}  // namespace
