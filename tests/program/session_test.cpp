// Whole headless sessions of the kex binary: the chooser, flights driven by
// key scripts, the report on the text screen, and the telemetry they log.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/kex_run.h"
#include "tests/support/png_picture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string data_dir = std::string(KEX_SOURCE_DIR) + "/tests/baseline/data";

// The aircraft of these sessions, fixed here so that retuning the shipped
// aircraft does not change what the sessions fly.
const char* const test_par =
    "0.09     power\n0.6      drag\n0.6      lowdrag\n60.0     inertia\n"
    "0.6      gthrust\n0.6      gtrim\n1.8      ztrim\n30.0     sdrop\n18.0     stall\n"
    "0.001    ejoyspeed\n0.001    rjoyspeed\n0.002    ajoyspeed\n0.02     keyrate\n"
    "0.0      best_speed\n0.0      drag_floor\n6.0      gstall\n3.0      zstall\n"
    "36 24    colours\n0.5      rcouple\n0.005    dihedral\n0        swap\n";

struct RunResult {
    int status;
    std::string out;
};

struct Telemetry {
    std::vector<std::string> header;
    std::map<std::string, size_t> column;
    std::vector<std::vector<double>> rows;
    double at(size_t row, const char* name) const { return rows.at(row).at(column.at(name)); }
};

class Session : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        log = dir + "/f.csv";
    }

    // A data directory of the session's own: the shipped model and radio
    // file with the test aircraft.
    std::string own_data(const char* par = test_par, bool with_model = true) {
        std::string d = dir + "/data";
        fs::remove_all(d);
        fs::create_directory(d);
        if (with_model) fs::copy_file(data_dir + "/bipe.dat", d + "/bipe.dat");
        fs::copy_file(data_dir + "/radio.cfg", d + "/radio.cfg");
        std::ofstream(d + "/bipe.par") << par;
        return d;
    }

    RunResult run(const std::string& data, const std::string& keys, const std::string& extra = "") {
        kex_run::RUN r = kex_run::run("--headless --data '" + data + "' " +
                                      (keys.empty() ? std::string() : "--keys '" + keys + "' ") + "--log '" +
                                      log + "' " + extra);
        return RunResult{r.status, r.out};
    }

    Telemetry telemetry(void) {
        Telemetry t;
        std::ifstream in(log);
        std::string line, cell;
        if (!std::getline(in, line)) return t;
        std::stringstream header(line);
        while (std::getline(header, cell, ',')) {
            t.column[cell] = t.header.size();
            t.header.push_back(cell);
        }
        while (std::getline(in, line)) {
            std::stringstream cells(line);
            std::vector<double> row;
            while (std::getline(cells, cell, ',')) row.push_back(strtod(cell.c_str(), nullptr));
            EXPECT_EQ(row.size(), t.header.size());
            t.rows.push_back(row);
        }
        return t;
    }

    std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string log;
};

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// First row at or after `from` where the column has the value.
size_t first_row(const Telemetry& t, const char* name, double value, size_t from = 0) {
    for (size_t r = from; r < t.rows.size(); r++)
        if (t.at(r, name) == value) return r;
    return t.rows.size();
}

double heading(const Telemetry& t, size_t r) { return atan2(-t.at(r, "xform_01"), t.at(r, "xform_11")); }

const char* const report_lines[] = {
    "Joystick not found", "Radio interface not found", "Thank you for flying Kestrix.",
};

// The shipped aircraft, from the shipped data directory.
TEST_F(Session, TakesOffClimbsAndTurnsUnderThrottleAndNudges) {
    RunResult r = run(data_dir, "1 5 +250 Down*4 +200 Right*15 +240 q Esc");
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* line : report_lines) EXPECT_NE(r.out.find(line), std::string::npos) << line;
    // One flight, chosen with '1'; the chooser's Esc ends the run.
    EXPECT_EQ(count(r.out, "kex bipe  bipe.dat  bipe.par"), 1u);

    Telemetry t = telemetry();
    const char* required[] = {
        "frame", "position_x", "position_y", "position_z", "speed", "thrust", "xform_00",
        "xform_01", "xform_02", "xform_10", "xform_11", "xform_12", "xform_20", "xform_21",
        "xform_22", "view_position_x", "view_position_y", "view_position_z", "pix", "backline",
        "viewangle", "row_offset", "ajoy", "ejoy", "rudder", "atrim", "etrim", "rtrim", "iiface",
        "chase_mode"};
    for (const char* name : required) EXPECT_EQ(t.column.count(name), 1u) << name;
    ASSERT_GT(t.rows.size(), 500u);

    // One frame per retrace, and no ground contact in this flight.
    for (size_t k = 1; k < t.rows.size(); k++) {
        EXPECT_EQ(t.at(k, "retrace"), t.at(k - 1, "retrace") + 1) << k;
        EXPECT_EQ(t.at(k, "contact"), 0) << k;
    }

    // Rolling: throttle '5' from the first frame, faster every frame.
    EXPECT_GT(t.at(0, "thrust"), 0);
    for (size_t k = 1; k < 120; k++) {
        EXPECT_EQ(t.at(k, "position_z"), -10.0);
        EXPECT_GT(t.at(k, "speed"), t.at(k - 1, "speed"));
    }

    // Nose up by four nudges: it climbs.
    size_t nudge = first_row(t, "etrim", 4);
    ASSERT_LT(nudge, t.rows.size());
    EXPECT_GT(t.at(nudge, "xform_21"), 0.05);
    for (size_t k = nudge + 1; k < nudge + 150; k++)
        EXPECT_GT(t.at(k, "position_z"), t.at(k - 1, "position_z"));
    EXPECT_GT(t.at(nudge + 150, "position_z"), -9.9);

    // Banked right by fifteen nudges: it turns right.
    size_t bank = first_row(t, "atrim", 15);
    ASSERT_LT(bank + 200, t.rows.size());
    EXPECT_LT(t.at(bank, "xform_20"), -0.2);
    for (size_t k = bank + 1; k < bank + 200; k++) EXPECT_LT(heading(t, k), heading(t, k - 1));
    EXPECT_LT(heading(t, bank + 200) - heading(t, bank), -1.0);
}

TEST_F(Session, TheSameSessionTwiceGivesIdenticalTelemetry) {
    const char* keys = "1 9 +100 Down*3 +60 c +90 Right*10 +60 Left*10 , , +90 c Home*4 +200 q Esc";
    RunResult first = run(own_data(), keys);
    std::string first_log = slurp(log);
    RunResult second = run(own_data(), keys);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(second.status, 0);
    EXPECT_GT(first_log.size(), 10000u);
    EXPECT_EQ(first_log, slurp(log));
    EXPECT_EQ(first.out, second.out);
}

// p pauses and p resumes: the same flight with a pause in it writes the
// same rows but for the retrace (keys typed during the pause act after it,
// sticks moved and moved back meanwhile are never read, and the
// transmitter's failsafe does not count the pause), and the report's flying
// time leaves the pause out.
TEST_F(Session, APauseHoldsTheFlightAndResumesItUnchanged) {
    struct CASE {
        const char* what;
        const char* plain;
        const char* paused;
        const char* options;
    } cases[] = {
        {"keyboard", "1 9 +220 Down*3 +60 5 Up +60 q Esc", "1 9 +220 Down*3 +60 p +150 5 Up p +60 q Esc", ""},
        // The sticks are moved during the pause and moved back as p
        // resumes: a stick read during the pause would steer the first step.
        {"joystick", "1 9 +220 joy:ax=0.2 +60 joy:ax=0 +60 q Esc",
         "1 9 +220 joy:ax=0.2 +30 p +5 joy:ax=0.9 +150 joy:ax=0.2 p +30 joy:ax=0 +60 q Esc", ""},
        {"transmitter", "1 tx:3=0.6 +220 tx:2=-0.1 +60 tx:2=0 +60 q Esc",
         "1 tx:3=0.6 +220 tx:2=-0.1 +30 p +5 tx:1=0.8 tx:2=0.5 +150 tx:1=0 tx:2=-0.1 p +30 tx:2=0 +60 q Esc",
         "--radio sim"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult plain = run(own_data(), c.plain, c.options);
        Telemetry a = telemetry();
        RunResult paused = run(own_data(), c.paused, c.options);
        Telemetry b = telemetry();
        ASSERT_EQ(plain.status, 0) << plain.out;
        ASSERT_EQ(paused.status, 0) << paused.out;
        EXPECT_EQ(paused.out.find("lost"), std::string::npos) << paused.out;
        ASSERT_GT(a.rows.size(), 150u);
        EXPECT_NEAR((double)b.rows.size(), (double)a.rows.size(), 1.0);
        size_t retrace = a.column.at("retrace"), gap_at = 0;
        double gap = 0;
        for (size_t r = 0; r < std::min(a.rows.size(), b.rows.size()); r++) {
            for (size_t k = 0; k < a.header.size(); k++) {
                if (k == retrace) continue;
                ASSERT_EQ(a.rows[r][k], b.rows[r][k]) << "row " << r << " " << a.header[k];
            }
            if (r > 0 && b.rows[r][retrace] - b.rows[r - 1][retrace] > gap)
                gap = b.rows[r][retrace] - b.rows[r - 1][retrace], gap_at = r;
        }
        EXPECT_GE(gap, 150) << "the pause, at row " << gap_at;
        if (a.rows.size() == b.rows.size()) {
            size_t at = plain.out.find("This flight");
            ASSERT_NE(at, std::string::npos) << plain.out;
            EXPECT_EQ(plain.out.substr(at), paused.out.substr(paused.out.find("This flight")));
        }
    }
    // ESC or q during the pause ends the flight as ever.
    for (const char* quit : {"q", "Esc"}) {
        RunResult r = run(own_data(), std::string("1 9 +120 p +30 3 ") + quit + " +60 Esc");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(count(r.out, "Thank you for flying Kestrix."), 1u) << r.out;
        Telemetry t = telemetry();
        ASSERT_FALSE(t.rows.empty());
        EXPECT_LT(t.rows.back()[t.column.at("retrace")] - t.rows.front()[t.column.at("retrace")], 140);
    }
}

// The pause holds 128 bytes of keys. A cursor key (0, then its scan code)
// that finds room for one byte only is left out whole: the keys after the
// pause act as if it had never been typed, and the 9 after it opens the
// throttle (a lone 0 once took the 9 for its scan code).
TEST_F(Session, AFullPauseLeavesOutACursorKeyWholeNotHalf) {
    const std::string before = "1 +200 p +2 x*60 +2 x*60 +2 x*7 +2 ", after = "+2 p +2 9 +60";
    RunResult with_up = run(own_data(), before + "Up " + after);
    const std::string typed = slurp(log);
    RunResult without = run(own_data(), before + after);
    ASSERT_EQ(with_up.status, 0) << with_up.out;
    ASSERT_EQ(without.status, 0) << without.out;
    EXPECT_EQ(typed, slurp(log));
    Telemetry t = telemetry();
    ASSERT_FALSE(t.rows.empty());
    EXPECT_DOUBLE_EQ(t.rows.back()[t.column.at("thrust")], 8 * 0.09 / 60);
}

// The report's summary: flying time, landings, crashes with their reasons,
// greatest height and distance and top speed, for the flight and the
// session.
TEST_F(Session, TheReportSumsUpTheFlightAndTheSession) {
    const std::string landing = "1 5 +150 Down*4 +120 Up*2 +60 Right*15 +300 Left*15 +60 1 +60 Up*2 +900 q";
    const std::string crash = "1 9 +100 Down*5 +60 Up*25 +700 q";
    RunResult r = run(own_data(), landing + " +400 " + crash + " Esc");
    ASSERT_EQ(r.status, 0) << r.out;
    Telemetry t = telemetry();
    struct LINE {
        int minutes;
        double seconds;
        int landings, crashes;
        double height, distance, speed;
    };
    auto line = [&](size_t from, const char* name, LINE* l) {
        size_t at = r.out.find(name, from);
        if (at == std::string::npos) return std::string::npos;
        int n = sscanf(r.out.c_str() + at + strlen(name), " %d:%lf %d %d %lf %lf %lf", &l->minutes, &l->seconds,
                       &l->landings, &l->crashes, &l->height, &l->distance, &l->speed);
        return n == 7 ? at : std::string::npos;
    };
    LINE first, first_session, second, session;
    size_t a = line(0, "This flight", &first);
    ASSERT_NE(a, std::string::npos) << r.out;
    ASSERT_NE(line(a, "Session", &first_session), std::string::npos);
    size_t b = line(a + 1, "This flight", &second);
    ASSERT_NE(b, std::string::npos) << r.out;
    ASSERT_NE(line(b, "Session", &session), std::string::npos);
    EXPECT_EQ(first.landings, 1);
    EXPECT_EQ(first.crashes, 0);
    EXPECT_EQ(second.landings, 0);
    EXPECT_EQ(second.crashes, 1);
    EXPECT_EQ(session.landings, 1);
    EXPECT_EQ(session.crashes, 1);
    EXPECT_EQ(first_session.landings, 1);
    // The flying time is the flight's frames (a sixtieth of a second each,
    // the crash's pause aside); the session's adds the flights up.
    double flight1 = 0, top_height = -1e9, top_speed = 0;
    for (size_t k = 0; k < t.rows.size() && t.at(k, "flight") == 1; k++) {
        flight1 = k + 1;
        top_height = std::max(top_height, t.at(k, "position_z") + 10);
        top_speed = std::max(top_speed, fabs(t.at(k, "speed")));
    }
    EXPECT_NEAR(first.minutes * 60 + first.seconds, flight1 / 60.0, 0.2);
    // Metres and metres a second: a unit is 0.15 m, a step 1/60 s.
    EXPECT_NEAR(first.height, top_height * 0.15, 0.05);
    EXPECT_NEAR(first.speed, top_speed * 60 * 0.15, 0.05);
    EXPECT_NEAR(session.minutes * 60 + session.seconds,
                first.minutes * 60 + first.seconds + second.minutes * 60 + second.seconds, 0.15);
    EXPECT_GE(session.height, std::max(first.height, second.height) - 0.05);
    EXPECT_GE(session.distance, std::max(first.distance, second.distance) - 0.05);
    size_t reasons = r.out.find("Crashes this flight: ", b);
    ASSERT_NE(reasons, std::string::npos) << r.out;
    std::string why = r.out.substr(reasons, r.out.find('\n', reasons) - reasons);
    EXPECT_NE(why.find("; in the session: "), std::string::npos) << why;
    EXPECT_TRUE(why.find("too fast") != std::string::npos || why.find("tilted") != std::string::npos) << why;
    EXPECT_NE(r.out.find("Crashes this flight: none", a), std::string::npos);
}

TEST_F(Session, ACrashPausesAndRestartsTheFlightWhichGoesOn) {
    RunResult r = run(own_data(), "1 9 +100 Down*5 +60 Up*25 +700 q Esc");
    EXPECT_EQ(r.status, 0) << r.out;
    Telemetry t = telemetry();
    size_t crash = first_row(t, "contact", 2);
    ASSERT_LT(crash, t.rows.size());
    EXPECT_EQ(first_row(t, "contact", 1), t.rows.size());  // no landing before it
    // Diving fast into the ground, then back at the start, standing.
    EXPECT_LT(t.at(crash - 1, "xform_21"), -0.2);
    EXPECT_EQ(t.at(crash, "position_x"), 0.0);
    EXPECT_EQ(t.at(crash, "position_y"), 15.0);
    EXPECT_EQ(t.at(crash, "position_z"), -10.0);
    EXPECT_EQ(t.at(crash, "speed"), 0.0);
    // The pause: 90 ticks (about 297 retraces), plus the restart's picture.
    double pause = t.at(crash, "retrace") - t.at(crash - 1, "retrace");
    EXPECT_GE(pause, 295);
    EXPECT_LE(pause, 300);
    ASSERT_GT(t.rows.size(), crash + 10);
    EXPECT_EQ(t.at(crash + 1, "retrace"), t.at(crash, "retrace") + 1);
}

TEST_F(Session, ASlowUprightTouchdownLandsAndRollsOut) {
    RunResult r = run(own_data(), "1 5 +150 Down*4 +120 Up*2 +60 Right*15 +300 Left*15 +60 1 +60 Up*2 "
                            "+900 q Esc");
    EXPECT_EQ(r.status, 0) << r.out;
    Telemetry t = telemetry();
    size_t landing = first_row(t, "contact", 1);
    ASSERT_LT(landing, t.rows.size());
    EXPECT_EQ(first_row(t, "contact", 2), t.rows.size());
    EXPECT_LT(t.at(landing - 1, "position_z"), -9.0);
    EXPECT_EQ(t.at(landing, "position_z"), -10.0);
    EXPECT_NEAR(t.at(landing, "xform_21"), 0.0, 1e-3);
    EXPECT_NEAR(t.at(landing, "xform_20"), 0.0, 1e-3);
    ASSERT_GT(t.rows.size(), landing + 100);
    for (size_t k = landing + 5; k < landing + 100; k++) {
        EXPECT_LE(t.at(k, "position_z"), -9.9);
        EXPECT_LT(t.at(k, "speed"), t.at(k - 1, "speed"));
    }
}

double observer_distance(const Telemetry& t, size_t r) {
    return hypot(t.at(r, "position_x") - t.at(r, "view_position_x"),
                 t.at(r, "position_y") - t.at(r, "view_position_y"));
}

TEST_F(Session, ObserverMovesAndTheChaseView) {
    RunResult r = run(own_data(), "1 Home*5 +5 PgDn*3 +5 End*5 +5 c +60 c +5 i +5 q Esc");
    EXPECT_EQ(r.status, 0) << r.out;
    Telemetry t = telemetry();
    ASSERT_GT(t.rows.size(), 75u);
    // The aircraft stands at (0, 15, -10): Home steps straight towards it,
    // 2 units each shortened by the camera's downward pitch.
    EXPECT_EQ(t.at(0, "view_position_x"), 0.0);
    EXPECT_NEAR(t.at(0, "view_position_y"), 10 * cos(0.6 * 0.588), 1e-3);
    // PgDn steps to the right, across the line of sight.
    size_t right = 1;
    while (right < 20 && t.at(right, "view_position_x") == 0) right++;
    ASSERT_LT(right, 20u);
    EXPECT_GT(t.at(right, "view_position_x"), 3.0);
    EXPECT_LE(t.at(right, "view_position_x"), 6.0);
    EXPECT_EQ(t.at(right, "view_position_y"), t.at(0, "view_position_y"));
    // End steps away from the aircraft, at most 2 units a press.
    size_t away = right + 1;
    while (away < 30 && observer_distance(t, away) == observer_distance(t, right)) away++;
    ASSERT_LT(away, 30u);
    double gained = observer_distance(t, away) - observer_distance(t, right);
    EXPECT_GT(gained, 6.0);
    EXPECT_LE(gained, 10.0 + 1e-9);
    for (size_t k = 0; k < 14; k++) EXPECT_EQ(t.at(k, "view_position_z"), 0.0);

    // Chase view, first used in this run: 31 frames from the empty track,
    // then the aircraft's own track, never below eye height.
    size_t chase = first_row(t, "chase_mode", 1);
    ASSERT_LT(chase + 60, t.rows.size());
    for (size_t k = chase; k < chase + 31; k++) {
        EXPECT_EQ(t.at(k, "view_position_x"), 0.0) << k;
        EXPECT_EQ(t.at(k, "view_position_y"), 0.0) << k;
    }
    for (size_t k = chase + 31; k < chase + 60; k++) {
        EXPECT_EQ(t.at(k, "view_position_x"), t.at(k - 32, "position_x")) << k;
        EXPECT_EQ(t.at(k, "view_position_y"), t.at(k - 32, "position_y")) << k;
        EXPECT_EQ(t.at(k, "view_position_z"), 0.0) << k;
        EXPECT_GE(t.at(k, "speed"), 0.001);  // kept moving
    }
    // Chase off: the observer stays where the chase left him, also over a
    // reset, since he is on the ground.
    size_t off = first_row(t, "chase_mode", 0, chase);
    ASSERT_LT(off + 8, t.rows.size());
    double x = t.at(off, "view_position_x"), y = t.at(off, "view_position_y");
    size_t reset = off + 1;
    while (reset < t.rows.size() && t.at(reset, "position_y") != 15.0) reset++;
    ASSERT_LT(reset, t.rows.size());
    EXPECT_EQ(t.at(reset, "speed"), 0.0);
    EXPECT_EQ(t.at(reset, "view_position_x"), x);
    EXPECT_EQ(t.at(reset, "view_position_y"), y);
}

TEST_F(Session, QuittingInTheFirstFrameStillReportsAndReturnsToTheChooser) {
    // Without the chooser's Esc the script ends there, and the screenshot
    // shows where: the intro screen, with the cyan panel and yellow chooser.
    std::string shot = dir + "/end.png";
    RunResult r = run(own_data(), "1 q", "--screenshot '" + shot + "'");
    EXPECT_EQ(r.status, 0);
    for (const char* line : report_lines) EXPECT_NE(r.out.find(line), std::string::npos) << line;
    EXPECT_EQ(count(r.out, "kex bipe  bipe.dat  bipe.par"), 1u);
    test_pc::PICTURE end = test_pc::read_png(shot);
    ASSERT_EQ(end.w, 640);
    ASSERT_EQ(end.h, 480);
    int cyan = 0, yellow = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x <= 220; x++) {
            cyan += end.at(x, y) == 0x00AAAAu;
            yellow += end.at(x, y) == 0xFFFF55u;
        }
    EXPECT_GT(cyan, 221 * 480 * 9 / 10);
    EXPECT_GT(yellow, 0);
    Telemetry t = telemetry();
    EXPECT_FALSE(t.header.empty());
    EXPECT_TRUE(t.rows.empty());
}

// Every flight starts at the intro screen, and the key typed there picks
// what flies: the first flight bipe, the second the other aircraft.
TEST_F(Session, EachFlightFliesTheAircraftChosenForIt) {
    std::string d = own_data();
    fs::copy_file(d + "/bipe.par", d + "/zeta.par");
    fs::copy_file(d + "/bipe.dat", d + "/zeta.dat");
    RunResult r = run(d, "1 +30 q +400 2 +30 q Esc");
    EXPECT_EQ(r.status, 0) << r.out;
    size_t first = r.out.find("kex bipe  bipe.dat  bipe.par");
    size_t second = r.out.find("kex zeta  zeta.dat  zeta.par");
    ASSERT_NE(first, std::string::npos) << r.out;
    ASSERT_NE(second, std::string::npos) << r.out;
    EXPECT_LT(first, second);
    EXPECT_EQ(count(r.out, "Thank you for flying Kestrix."), 2u);
    Telemetry t = telemetry();
    ASSERT_FALSE(t.rows.empty());
    EXPECT_EQ(t.at(t.rows.size() - 1, "flight"), 2);
}

TEST_F(Session, TimingRunReportsAboutSixtyPicturesASecondAndEnds) {
    RunResult r = run(own_data(), "1", "-d");
    EXPECT_EQ(r.status, 0) << r.out;
    int pictures = 0;
    double rate = 0;
    size_t at = r.out.find("pictures in 3 sec.");
    ASSERT_NE(at, std::string::npos) << r.out;
    size_t line_start = r.out.rfind('\n', at) + 1;
    ASSERT_EQ(sscanf(r.out.c_str() + line_start, "%d pictures in 3 sec.  Frame rate is  %lf/sec",
                     &pictures, &rate),
              2);
    EXPECT_GE(pictures, 178);
    EXPECT_LE(pictures, 184);
    EXPECT_NEAR(rate, pictures / 3.0, 0.01);
    const char* report[] = {"speed is ", "viewangle is ", "Position is X ", "Plane XFORM\n",
                            "View XFORM\n"};
    for (const char* line : report) EXPECT_NE(r.out.find(line), std::string::npos) << line;
    EXPECT_EQ(r.out.find("Thank you for flying"), std::string::npos);  // no notice lines
    EXPECT_EQ(count(r.out, "kex bipe  bipe.dat  bipe.par"), 1u);       // and no second flight
}

TEST_F(Session, AModelThatDoesNotLoadEndsTheFlightWithItsName) {
    RunResult r = run(own_data(test_par, false), "1 +30 Esc");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Error in file bipe.dat\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Thank you for flying Kestrix."), std::string::npos);
    EXPECT_TRUE(telemetry().rows.empty());
}

TEST_F(Session, DamagedConfigurationFilesNeverBreakTheFlight) {
    const char* bad_par =
        "1e308\n1e308 drag\n-1e308\nnan\ninf\n-inf\n1e-320\n\n\nxyz\n0x\n9999999999999999999\n"
        "\xff\xfe\x01 junk\n1e999\n-0\n5e300\n-5e300\nzz 2c\n1e300\n-1e300\n99999999999\n";
    std::string d = own_data(bad_par);
    std::ofstream(d + "/radio.cfg") << "99 -5 0 70000\nnan inf 1e308 -1e308\n0 0 0 0\n";
    RunResult r = run(d, "1 9 +60 Down*30 +60 Right*64 +60 c +120 Up*64 +120 i +60 q Esc");
    EXPECT_EQ(r.status, 0) << r.out;
    Telemetry t = telemetry();
    ASSERT_FALSE(t.rows.empty());
    for (size_t k = 0; k < t.rows.size(); k++) {
        EXPECT_GE(t.at(k, "pix"), 0);
        EXPECT_LE(t.at(k, "pix"), 2559);
        EXPECT_GE(t.at(k, "backline"), -400);
        EXPECT_LE(t.at(k, "backline"), 400);
        EXPECT_GE(t.at(k, "row_offset"), 339);
        EXPECT_LE(t.at(k, "row_offset"), 480);
    }
}

}  // namespace

namespace {

// Every way a run ends says truthfully how it went, and none loops for ever.
TEST_F(Session, RunsEndWithATrueStatusAndNeverLoop) {
    struct Case {
        const char* what;
        bool par, model, other_model;
        const char* keys;
        int status;
        const char* said;   // in the output, or empty
        const char* options = "";
    } cases[] = {
        // Nothing to choose and the model does not load: end, status 1.
        {"empty directory", false, false, false, "+30", 1, "nothing can be flown"},
        {"a model of another name only", false, false, true, "+30", 1, "nothing can be flown"},
        // bipe.dat loads but no .par: the flight runs, and the wind-down
        // ends at the front end although the chooser reads no key.
        {"bipe.dat without .par", false, true, false, "9 +30", 0, "Joystick not found"},
        // With -d the timing run was asked for; without a model it fails.
        {"-d without a model", true, false, false, "1 +30", 1, "Error in file bipe.dat", "-d"},
        {"-d with its model", true, true, false, "1 +30", 0, "pictures in 3 sec.", "-d"},
        // The ordinary ending: the chooser's Esc.
        {"bipe.par without its model", true, false, false, "1 +30 Esc", 0, "Error in file bipe.dat"},
    };
    for (const Case& c : cases) {
        std::string d = own_data(test_par, c.model);
        if (!c.par) fs::remove(d + "/bipe.par");
        if (!c.par && !c.model) fs::remove(d + "/radio.cfg");
        if (c.other_model) fs::copy_file(data_dir + "/bipe.dat", d + "/other.dat");
        RunResult r = run(d, c.keys, c.options);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_LT(r.out.size(), 20000u) << c.what;   // one pass, not an endless stream
    }
}

// Large values that the reader accepts can still drive the state to
// infinity (drag grows with the square of speed): the step ends like a
// crash, and the flight restarts at its start, every row finite.
TEST_F(Session, AStepThatIsNoLongerFiniteEndsLikeACrash) {
    std::string par = test_par;
    par.replace(par.find("60.0     inertia"), 16, "900000   inertia");
    par.replace(par.find("0.6      drag\n"), 14, "900000   drag\n");
    RunResult r = run(own_data(par.c_str()), "1 9 +40 q Esc");
    ASSERT_EQ(r.status, 0) << r.out;
    Telemetry t = telemetry();
    ASSERT_FALSE(t.rows.empty());
    int crashes = 0;
    for (size_t k = 0; k < t.rows.size(); k++) {
        for (double v : t.rows[k]) ASSERT_TRUE(std::isfinite(v)) << "row " << k;
        if (t.at(k, "contact") == 2) {
            crashes++;
            EXPECT_EQ(t.at(k, "position_y"), 15.0);
            EXPECT_EQ(t.at(k, "speed"), 0.0);
        }
    }
    EXPECT_GE(crashes, 1);
}

TEST_F(Session, AScreenshotOrLogThatCannotBeWrittenFailsTheRun) {
    std::string d = own_data();
    RunResult shot = run(d, "1 9 +30", "--screenshot /nonexistent/dir/out.png");
    EXPECT_EQ(shot.status, 1) << shot.out;
    EXPECT_NE(shot.out.find("could not write the screenshot"), std::string::npos) << shot.out;
    log = "/nonexistent/dir/f.csv";
    RunResult logged = run(d, "1 9 +30");
    EXPECT_EQ(logged.status, 1) << logged.out;
    EXPECT_NE(logged.out.find("/nonexistent/dir/f.csv"), std::string::npos) << logged.out;
    log = "/dev/full";   // opens, but every write fails
    RunResult full = run(d, "1 9 +30");
    EXPECT_EQ(full.status, 1) << full.out;
    EXPECT_NE(full.out.find("could not write the log"), std::string::npos) << full.out;
}

}  // namespace

// Sticks: a scripted joystick on the game port, the simulated transmitter
// on LPT1, and recorded flights.
namespace {

double mean_retraces_per_frame(const Telemetry& t, size_t from, size_t to) {
    return (t.at(to, "retrace") - t.at(from, "retrace")) / double(to - from);
}

// First row at or after `from` where the column differs from 0.
size_t first_nonzero(const Telemetry& t, const char* name, size_t from = 0) {
    for (size_t r = from; r < t.rows.size(); r++)
        if (t.at(r, name) != 0) return r;
    return t.rows.size();
}

TEST_F(Session, AScriptedJoystickFliesTheAircraftThroughTheGamePort) {
    RunResult r = run(own_data(),
                      "1 joy:ax=0 +30 t joy:by=1 +60 joy:by=-1 +30 joy:by=0.3 +30 joy:by=1 +90 "
                      "joy:ay=0.1 +40 joy:ay=0 joy:ax=0.15 +60 joy:ax=-0.1 +30 q Esc");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Joystick  found"), std::string::npos) << r.out;
    Telemetry t = telemetry();
    ASSERT_GT(t.rows.size(), 330u);
    const double power = 0.09 / 60;
    // Calibrated at the centre, then: the throttle axis sets whole steps of
    // power (10 at one end, 0 at the other), the stick the deflections.
    for (size_t k = 0; k < t.rows.size(); k++) {
        EXPECT_EQ(t.at(k, "iiface"), 1);
        EXPECT_EQ(t.at(k, "contact"), 0) << k;
        double steps = t.at(k, "thrust") / power;
        EXPECT_NEAR(steps, std::round(steps), 1e-9) << k;
        EXPECT_EQ(t.at(k, "retrace"), t.at(0, "retrace") + (double)k);   // one frame a retrace
    }
    EXPECT_EQ(t.at(20, "thrust"), 0);            // '1', and no throttle axis yet
    EXPECT_NEAR(t.at(80, "thrust"), 10 * power, 1e-12);
    EXPECT_EQ(t.at(110, "thrust"), 0);
    double mid = t.at(140, "thrust") / power;
    EXPECT_GT(mid, 5);
    EXPECT_LT(mid, 10);
    EXPECT_EQ(t.at(140, "ajoy"), 0);
    EXPECT_EQ(t.at(140, "ejoy"), 0);
    // Back on the stick: it climbs.
    size_t pull = first_nonzero(t, "ejoy");
    ASSERT_LT(pull + 40, t.rows.size());
    int up = (int)t.at(pull, "ejoy");
    EXPECT_GT(up, 20);   // a tenth of the way, out of a centre of about 287
    EXPECT_LT(up, 40);
    EXPECT_GT(t.at(pull + 39, "position_z"), t.at(pull, "position_z") + 1);
    // Stick right banks it right (as the Right key does); then left.
    size_t right = first_nonzero(t, "ajoy");
    ASSERT_LT(right + 80, t.rows.size());
    int over = (int)t.at(right, "ajoy");
    EXPECT_NEAR(over, 1.5 * up, 2);
    EXPECT_LT(t.at(right + 40, "xform_20"), t.at(right, "xform_20") - 0.05);
    EXPECT_NEAR(t.at(right + 75, "ajoy"), -over / 1.5, 2);
}

TEST_F(Session, TheSimulatedTransmitterIsFoundOnLpt1AndFliesTheAircraft) {
    struct Case {
        const char* options;
        const char* invert;
        double frame_ms;
    } cases[] = {{"", " 0 ", 22.5}, {"--radio-invert --radio-frame 20", " 64 ", 20.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        RunResult r = run(own_data(),
                          "1 tx:3=-1 +30 tx:3=0.6 +150 tx:2=-0.1 +60 tx:2=0 tx:1=0.1 +90 tx:1=0 +30 q Esc",
                          std::string("--radio sim ") + c.options);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.find("Looking for radio on LPT2"), std::string::npos) << r.out;
        size_t at = r.out.find("kex bipe -t 888" + std::string(c.invert));
        ASSERT_NE(at, std::string::npos) << r.out;
        int centre = atoi(r.out.c_str() + at + strlen("kex bipe -t 888") + strlen(c.invert));
        // 1.5 ms pulses less the 0.3 ms separator, at one microsecond a pass.
        EXPECT_NEAR(centre, 1200, 2);
        EXPECT_NE(r.out.find("Radio interface  found"), std::string::npos);
        EXPECT_EQ(r.out.find("jitter"), std::string::npos);
        EXPECT_EQ(r.out.find("lost"), std::string::npos);

        Telemetry t = telemetry();
        ASSERT_GT(t.rows.size(), 200u);
        for (size_t k = 0; k < t.rows.size(); k++) EXPECT_EQ(t.at(k, "iiface"), 2) << k;
        // One picture per transmitter frame, not per retrace.
        EXPECT_NEAR(mean_retraces_per_frame(t, 10, t.rows.size() - 1), c.frame_ms * 60 / 1000, 0.02);
        const double power = 0.09 / 60;
        // Throttle closed at one end of the stick (below zero even); 0.6 of
        // the way up: ((1500 - 1200) / 1200 + 0.3333) x 15 steps.
        EXPECT_LT(t.at(4, "thrust"), 0);
        EXPECT_NEAR(t.at(50, "thrust") / power, (300.0 / centre + 0.3333) * 15, 0.05);
        // Sticks: a tenth of the way is 50 counts. Back on the stick, it
        // climbs; then right, and it banks right.
        size_t pull = first_row(t, "ejoy", 50);
        ASSERT_LT(pull + 30, t.rows.size());
        EXPECT_EQ(t.at(pull - 1, "ejoy"), 0);
        EXPECT_GT(t.at(pull + 30, "position_z"), t.at(pull, "position_z") + 1);
        size_t right = first_row(t, "ajoy", 50);
        ASSERT_LT(right + 40, t.rows.size());
        EXPECT_EQ(t.at(right, "ejoy"), 0);
        EXPECT_LT(t.at(right + 40, "xform_20"), t.at(right, "xform_20") - 0.05);
    }
}

TEST_F(Session, TheLongestFrameTheWaitBoundAllowsIsMeasuredWithEveryStickAtItsEnd) {
    // 57.9 ms less 8 channels at 1.0 ms leaves a 49.9 ms wait: every frame
    // is still measured, none lost; 58 ms is refused at the start.
    RunResult r = run(own_data(),
                      "1 tx:1=-1 tx:2=-1 tx:3=-1 tx:4=-1 tx:5=-1 tx:6=-1 tx:7=-1 tx:8=-1 +600 q Esc",
                      "--radio sim --radio-frame 57.9");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Radio interface  found"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("lost"), std::string::npos) << r.out;
    Telemetry t = telemetry();
    ASSERT_GT(t.rows.size(), 100u);
    for (size_t k = 0; k < t.rows.size(); k++) ASSERT_EQ(t.at(k, "iiface"), 2) << k;
    EXPECT_NEAR(mean_retraces_per_frame(t, 10, t.rows.size() - 1), 57.9 * 60 / 1000, 0.02);
}

TEST_F(Session, AGlitchingTransmitterIsReportedAsJittery) {
    RunResult r = run(own_data(), "1 tx:3=0.5 +300 q Esc", "--radio sim --radio-glitch 8");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("-t 888 0 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nRadio signal has jitter, did you shutdown to DOS ?"), std::string::npos)
        << r.out;
    Telemetry t = telemetry();
    ASSERT_GT(t.rows.size(), 100u);
    EXPECT_EQ(t.at(t.rows.size() - 1, "iiface"), 2);
}

TEST_F(Session, AParallelPortThatCannotBeOpenedOrClaimedEndsTheRunClearly) {
    std::string d = own_data();
    RunResult missing = run(d, "1 q Esc", "--radio /nonexistent/parport7");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("cannot open the parallel port /nonexistent/parport7"), std::string::npos)
        << missing.out;
    RunResult not_a_port = run(d, "1 q Esc", "--radio /dev/null");
    EXPECT_EQ(not_a_port.status, 1);
    EXPECT_NE(not_a_port.out.find("cannot claim the parallel port /dev/null"), std::string::npos)
        << not_a_port.out;
}

TEST_F(Session, ARecordedRunReplaysWithTheSameTelemetry) {
    struct Case {
        const char* what;
        const char* options;
        const char* keys;
    } cases[] = {
        // Keys in the chooser and in the crash pause, and the end of the script.
        {"keys", "", "1 9 +100 Down*5 +60 Up*25 +200 x +100 i +60 q +300 Esc +20 1 +60 5 +30"},
        {"joystick", "", "1 joy:ax=0.1 +20 t joy:by=0.8 +40 joy:ay=0.3 Right +40 q Esc"},
        // Transmitter frames that do not fall on retraces.
        {"transmitter", "--radio sim --radio-frame 21.3", "1 tx:3=0.7 +50 tx:2=-0.3 +50 tx:1=0.2 k +20 l +40 q Esc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string d = own_data();
        std::string record = dir + "/flight.keys";
        RunResult first = run(d, c.keys, std::string(c.options) + " --record '" + record + "'");
        EXPECT_EQ(first.status, 0) << first.out;
        std::string first_log = slurp(log);
        EXPECT_GT(first_log.size(), 5000u);
        std::string recorded = slurp(record);
        EXPECT_NE(recorded.find('@'), std::string::npos) << recorded;
        RunResult replay = run(d, "", std::string(c.options) + " --keys-file '" + record + "'");
        EXPECT_EQ(replay.status, 0) << replay.out;
        EXPECT_EQ(slurp(log), first_log);
        EXPECT_EQ(replay.out, first.out);
    }
}

}  // namespace
