// The shipped fleet's flight envelopes: each aircraft of data/, flown
// headless by a key script, must take off, cruise, fly level at full
// throttle, stall and recover, land and crash as its kind does. The checks
// read the telemetry against tolerances in world units; the scripts' waits
// only set the manoeuvres up. The fleet table (docs/fleet.md) gives the measured
// figures: each case with a figure finds it, as measured, in its aircraft's
// row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/kex_run.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string fleet_dir = std::string(KEX_SOURCE_DIR) + "/data";

enum Check {
    TAKE_OFF,   // leaves the ground within `limit` units of travel and climbs away
    HOLD,       // at throttle '5' after the climb, height within `limit` for 10 s
    SINK_HOLD,  // the same, but may lose up to `limit` (never gains more than 5)
    STALL,      // below the stall it sinks; with the nose lowered it flies again
    LAND,       // flown down slowly it lands, without a crash
    CRASH,      // dived in it crashes
    CLIMB,      // at full throttle it climbs, but by at most `limit` units a second
    GLIDE,      // throttle '1', nose a little down: loses at most `limit` in 10 s, keeps flying speed
    INVERTED,   // rolled on its back and held there by pushes: 5 s inverted, losing at most `limit`
    LEVEL,      // at full throttle, the climb undone: for a minute level, at the speed where thrust meets drag
};

struct Case {
    const char* aircraft;
    const char* manoeuvre;
    Check check;
    double limit;
    const char* keys;  // the aircraft is the only one offered, so '1' chooses it
    // The fleet table's words for the case's figure, a printf format of the
    // measured value (units, per second) as its row of the fleet table has it.
    const char* readme = nullptr;
};

// The climbs: full throttle, a wait to flying speed, at most four nudges up.
// "Up" pushes the nose down, "Down" pulls it up.
const Case cases[] = {
    {"bipe", "take_off", TAKE_OFF, 150, "1 9 +60 Down*3 +300", "airborne after about %.0f units"},
    {"bipe", "cruise", HOLD, 5, "1 9 +60 Down*3 +400 Up*3 5 +700"},
    {"bipe", "level", LEVEL, 0, "1 9 +60 Down*3 +400 Up*3 +3600", "about %.0f a second level at full throttle"},
    {"bipe", "stall", STALL, 0, "1 9 +60 Down*4 +400 1 Down*30 +110 Up*10 +50 Down*30 +150 9 Down*13 +300", "stalls below %.0f"},
    {"bipe", "landing", LAND, 0, "1 9 +60 Down*3 +200 Up*3 3 +200 Up*3 +900"},
    {"bipe", "dive", CRASH, 0, "1 9 +60 Down*4 +300 Up*25 +400"},

    {"cadet", "take_off", TAKE_OFF, 150, "1 9 +60 Down*4 +300", "airborne after about %.0f units"},
    {"cadet", "cruise", HOLD, 5, "1 9 +60 Down*4 +500 Up*4 5 +700"},
    {"cadet", "level", LEVEL, 0, "1 9 +60 Down*4 +500 Up*4 +3600", "about %.0f a second level at full throttle"},
    {"cadet", "stall", STALL, 0, "1 9 +60 Down*4 +400 1 Down*30 +110 Up*10 +50 Down*30 +150 9 Down*13 +300", "stalls below %.0f"},
    {"cadet", "landing", LAND, 0, "1 9 +60 Down*4 +300 Up*4 3 +200 Up*3 +1200"},
    {"cadet", "dive", CRASH, 0, "1 9 +60 Down*4 +500 Up*30 +600"},

    {"stunt", "take_off", TAKE_OFF, 150, "1 9 +40 Down*3 +300", "airborne after about %.0f units"},
    {"stunt", "cruise", HOLD, 5, "1 9 +40 Down*3 +300 Up*3 5 +700"},
    {"stunt", "level", LEVEL, 0, "1 9 +40 Down*3 +300 Up*3 +3600", "about %.0f a second level at full throttle"},
    {"stunt", "stall", STALL, 0, "1 9 +40 Down*3 +300 1 Down*20 +110 Up*7 +50 Down*20 +150 9 Down*9 +300", "stalls below %.0f"},
    {"stunt", "landing", LAND, 0, "1 9 +40 Down*3 +200 Up*3 2 +200 Up*2 +1200"},
    {"stunt", "dive", CRASH, 0, "1 9 +40 Down*3 +300 Up*20 +400"},
    // Level, a half roll (105 nudges of 0.03), then a push every third of a second.
    {"stunt", "inverted", INVERTED, 5,
     "1 9 +40 Down*3 +300 Up*3 +60 Right*50 +1 Right*55 +1 Up*4 +20 Up*4 +20 Up*4 +20 Up*4 +20 Up*4 +20 "
     "Up*4 +20 Up*4 +20 Up*4 +20 Up*4 +20 Up*4 +20 Up*4 +20 Up*4 +20 Up*4 +20 Up*4 +20 Up*4 +20 Up*4 +20"},

    {"glider", "take_off", TAKE_OFF, 150, "1 9 +260 Down*4 +600", "airborne after about %.0f units"},
    {"glider", "cruise", SINK_HOLD, 10, "1 9 +260 Down*4 +900 Up*4 5 +700"},
    {"glider", "level", LEVEL, 0, "1 9 +260 Down*4 +900 Up*4 +3600", "about %.0f a second level at full throttle"},
    {"glider", "climb", CLIMB, 2.0, "1 9 +260 Down*4 +900", "climbs about %.1f units a second at full throttle"},
    {"glider", "glide", GLIDE, 15, "1 9 +260 Down*4 +1500 Up*4 1 Up*2 +700", "losing about %.0f units in 10 s"},
    {"glider", "stall", STALL, 0, "1 9 +260 Down*4 +2400 1 Down*30 +200 Up*10 +100 Down*45 +200 9 Down*4 +300", "stalls below %.0f"},
    {"glider", "landing", LAND, 0, "1 9 +260 Down*4 +600 Up*4 1 Up*2 +2000"},
    {"glider", "dive", CRASH, 0, "1 9 +260 Down*4 +1200 Up*40 +600"},

    {"jet", "take_off", TAKE_OFF, 300, "1 9 +300 Down*4 +300", "airborne after about %.0f units"},
    {"jet", "cruise", HOLD, 5, "1 9 +300 Down*4 +300 Up*4 5 +700"},
    {"jet", "level", LEVEL, 0, "1 9 +300 Down*4 +300 Up*4 +3600", "about %.0f a second level at full throttle"},
    {"jet", "stall", STALL, 0, "1 9 +300 Down*4 +500 1 Down*30 +160 Up*10 +100 Down*35 +100 9 +300", "stalls below %.0f"},
    {"jet", "landing", LAND, 0, "1 9 +300 Down*4 +300 Up*4 1 +600 Up*1 +2000"},
    {"jet", "dive", CRASH, 0, "1 9 +300 Down*4 +300 Up*25 +400"},
};

// A case as failures name it.
void PrintTo(const Case& c, std::ostream* os) { *os << c.aircraft << " " << c.manoeuvre; }

using Telemetry = kex_run::LOG;

// A value of the aircraft's .par file: value line `line` (from 1), per second.
double par_value(const std::string& par, int line) {
    std::ifstream in(par);
    std::string text;
    for (int n = 0; n < line && std::getline(in, text);) {
        if (text.find_first_not_of(" \t\r") != std::string::npos) n++;
    }
    return strtod(text.c_str(), nullptr);
}

Telemetry fly(const std::string& dir, const Case& c) {
    std::string data = dir + "/data";
    fs::create_directory(data);
    for (const char* suffix : {".par", ".dat"})
        fs::copy_file(fleet_dir + "/" + c.aircraft + suffix, data + "/" + c.aircraft + suffix);
    fs::copy_file(fleet_dir + "/radio.cfg", data + "/radio.cfg");
    std::string log = dir + "/f.csv";
    kex_run::RUN r = kex_run::run("--headless --data '" + data + "' --keys '" + c.keys + "' --log '" + log + "'");
    EXPECT_EQ(r.status, 0) << c.keys << "\n" << r.out;
    return kex_run::read_log(log);
}

// The aircraft's row of the fleet table in docs/fleet.md.
std::string readme_row(const char* aircraft) {
    std::string readme = kex_run::slurp(std::string(KEX_SOURCE_DIR) + "/docs/fleet.md");
    size_t at = readme.find(std::string(" | `") + aircraft + "` | ");
    if (at == std::string::npos) return "";
    size_t start = readme.rfind('\n', at) + 1;
    return readme.substr(start, readme.find('\n', at) - start);
}

// The fleet table gives the case's figure as measured.
void expect_readme_figure(const Case& c, double measured) {
    ASSERT_NE(c.readme, nullptr);
    char words[128];
    snprintf(words, sizeof words, c.readme, measured);
    std::string row = readme_row(c.aircraft);
    EXPECT_NE(row.find(words), std::string::npos) << "docs/fleet.md's row of " << c.aircraft << " should say \""
                                                  << words << "\":\n" << row;
    std::printf("[ %s ] %s\n", c.aircraft, words);
}

size_t first(const Telemetry& t, const char* name, double value, size_t from = 0) {
    for (size_t r = from; r < t.rows.size(); r++)
        if (t.at(r, name) == value) return r;
    return t.rows.size();
}

// The first row from which the throttle is the one of digit `key`.
size_t throttle_row(const Telemetry& t, double power, int key, size_t from = 0) {
    double thrust = (key - 1) * power;
    for (size_t r = from; r < t.rows.size(); r++)
        if (std::fabs(t.at(r, "thrust") - thrust) < 1e-12 && (r == 0 || t.at(r - 1, "thrust") != t.at(r, "thrust")))
            return r;
    return t.rows.size();
}

class Envelope : public TempDirTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Envelope, FliesLikeItsKind) {
    const Case& c = GetParam();
    std::string par = fleet_dir + "/" + c.aircraft + ".par";
    const double power = par_value(par, 1) / 60.0;
    const double drag = par_value(par, 2) / 60.0;
    const double stall = par_value(par, 9) / 60.0;
    ASSERT_GT(stall, 0.0);
    Telemetry t = fly(dir, c);
    ASSERT_GT(t.rows.size(), 100u);
    const size_t n = t.rows.size();
    const size_t crash = first(t, "contact", 2);
    const size_t landing = first(t, "contact", 1);
    auto z = [&](size_t r) { return t.at(r, "position_z"); };
    auto speed = [&](size_t r) { return t.at(r, "speed"); };

    // Every manoeuvre but the dive stays clear of a crash.
    if (c.check != CRASH) {
        ASSERT_EQ(crash, n) << "crashed at row " << crash;
    }

    switch (c.check) {
    case TAKE_OFF: {
        // Clear of the ground by a unit, then on up without touching it again.
        size_t up = 0;
        while (up < n && z(up) <= -9.0) up++;
        ASSERT_LT(up, n) << "never left the ground";
        double travel = std::hypot(t.at(up, "position_x"), t.at(up, "position_y") - 15.0);
        EXPECT_LE(travel, c.limit);
        double top = z(up);
        for (size_t r = up; r < n; r++) top = std::max(top, z(r));
        EXPECT_GT(top, -5.0) << "did not climb away";
        EXPECT_EQ(first(t, "contact", 1, up), n);
        expect_readme_figure(c, travel);
        break;
    }
    case HOLD:
    case SINK_HOLD: {
        size_t from = throttle_row(t, power, 5);
        ASSERT_LT(from + 600, n);
        EXPECT_GT(z(from), 0.0) << "too low to show a cruise";
        double low = z(from), high = z(from);
        for (size_t r = from; r <= from + 600; r++) {
            low = std::min(low, z(r));
            high = std::max(high, z(r));
            EXPECT_GT(speed(r), stall) << r;
        }
        EXPECT_LE(high - z(from), 5.0);
        EXPECT_LE(z(from) - low, c.limit);
        break;
    }
    case STALL: {
        size_t cut = throttle_row(t, power, 1);
        ASSERT_LT(cut, n);
        size_t below = cut;
        while (below < n && speed(below) >= stall) below++;
        ASSERT_LT(below, n) << "never below the stall";
        size_t again = below;
        while (again < n && speed(again) < stall) again++;
        ASSERT_LT(again, n) << "never recovered";
        // Sinking: the height falls while it is stalled and afterwards
        // until the dive has gathered speed.
        double low = z(below);
        for (size_t r = below; r < again; r++) low = std::min(low, z(r));
        EXPECT_LT(low, z(below) - 0.5) << "did not sink";
        // Recovered: flying speed again, and climbing under power at the end.
        EXPECT_GT(speed(n - 1), stall);
        EXPECT_GT(z(n - 1), z(n - 61));
        EXPECT_EQ(landing, n);
        expect_readme_figure(c, stall * 60.0);
        break;
    }
    case LAND: {
        ASSERT_LT(landing, n) << "never landed";
        // The landing rule: slow enough and nearly level at the touch.
        EXPECT_LE(speed(landing - 1), stall + 0.4 + 1e-9);
        EXPECT_GE(t.at(landing - 1, "xform_22"), 0.85);
        EXPECT_EQ(z(landing), -10.0);
        std::printf("[ %s ] landed at speed %.3f (stall %.3f)\n", c.aircraft, speed(landing - 1), stall);
        break;
    }
    case CRASH:
        ASSERT_LT(crash, n) << "dived in without a crash";
        EXPECT_EQ(landing, n);
        EXPECT_LT(t.at(crash - 1, "xform_21"), -0.2);
        break;
    case CLIMB: {
        size_t up = 0;
        while (up < n && z(up) <= -9.0) up++;
        ASSERT_LT(up + 600, n);
        double rate = (z(up + 600) - z(up)) / 10.0;
        EXPECT_GT(rate, 0.2) << "does not climb";
        EXPECT_LE(rate, c.limit) << "climbs too fast for its kind";
        expect_readme_figure(c, rate);
        break;
    }
    case GLIDE: {
        size_t from = throttle_row(t, power, 1);
        ASSERT_LT(from + 600, n);
        EXPECT_GT(z(from), 10.0) << "too low to show a glide";
        for (size_t r = from; r <= from + 600; r++) {
            EXPECT_GT(speed(r), stall) << r;
            EXPECT_LE(z(r), z(from) + 1.0) << r;
        }
        double lost = z(from) - z(from + 600);
        EXPECT_GT(lost, 0.0) << "a glide without power goes down";
        EXPECT_LE(lost, c.limit);
        expect_readme_figure(c, lost);
        break;
    }
    case LEVEL: {
        // Level from the row the climb is undone: the nose's height stays 0.
        size_t from = 0;
        while (from < n && !(z(from) > -9.0 && std::fabs(t.at(from, "xform_21")) < 1e-9)) from++;
        ASSERT_LT(from + 3000, n) << "never level for a minute";
        for (size_t r = from; r < n; r++) {
            ASSERT_LT(std::fabs(t.at(r, "xform_21")), 1e-9) << r;
            ASSERT_NEAR(z(r), z(from), 0.01) << r;
        }
        // Level at full throttle the speed settles where thrust meets drag:
        // 8 x power = drag x speed^2 (the speed of least drag and the drag
        // floor are 0 throughout the fleet).
        ASSERT_EQ(par_value(par, 14), 0.0);
        ASSERT_EQ(par_value(par, 15), 0.0);
        const double settled = std::sqrt(8.0 * power / drag);
        EXPECT_NEAR(speed(n - 1), settled, 0.002 * settled);
        EXPECT_NEAR(speed(n - 1), speed(n - 61), 0.001 * settled) << "still accelerating";
        expect_readme_figure(c, speed(n - 1) * 60.0);
        break;
    }
    case INVERTED: {
        // xform_22 is the z of the body's up axis: below -0.9 on its back.
        size_t from = 0;
        while (from < n && t.at(from, "xform_22") >= -0.9) from++;
        ASSERT_LT(from + 300, n) << "never on its back for 5 s";
        EXPECT_GT(z(from), 10.0) << "too low to show inverted flight";
        for (size_t r = from; r <= from + 300; r++) {
            EXPECT_LT(t.at(r, "xform_22"), -0.9) << r;
            EXPECT_GT(speed(r), stall) << r;
            EXPECT_GE(z(r), z(from) - c.limit) << r;
        }
        EXPECT_EQ(landing, n);
        break;
    }
    }
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.aircraft) + "_" + info.param.manoeuvre;
}

INSTANTIATE_TEST_SUITE_P(Fleet, Envelope, ::testing::ValuesIn(cases), case_name);

}  // namespace
