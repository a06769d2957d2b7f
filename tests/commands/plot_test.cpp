// The plot of a telemetry log: from a known log, the axes hold every value
// and put each where the trace is drawn, and the events (new flights, a
// crash, a landing, a restart) are found and marked where they happened;
// a log it cannot read is refused with its line and destroys nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "commands/plot.h"
#include "tests/support/kex_run.h"
#include "tests/support/png_picture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const char* const header =
    "frame,flight,retrace,contact,position_x,position_y,position_z,speed,thrust,"
    "xform_00,xform_01,xform_02,xform_10,xform_11,xform_12,xform_20,xform_21,xform_22,"
    "view_position_x,view_position_y,view_position_z,pix,backline,viewangle,row_offset,"
    "ajoy,ejoy,rudder,atrim,etrim,rtrim,iiface,chase_mode";

struct ROW {
    int flight, retrace, contact;
    double y, height, speed, thrust, bank_degrees;
};

std::string row_text(int frame, const ROW& r) {
    double b = r.bank_degrees * M_PI / 180;
    char s[1024];
    // Right wing down: the lateral axis's height is negative.
    snprintf(s, sizeof s, "%d,%d,%d,%d,0,%.17g,%.17g,%.17g,%.17g,1,0,0,0,1,0,%.17g,0,%.17g,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
             frame, r.flight, r.retrace, r.contact, r.y, r.height - 10, r.speed, r.thrust, -sin(b), cos(b));
    return s;
}

class Plot : public TempDirTest {
protected:
    std::string write(const std::string& name, const std::string& text) {
        std::string path = dir + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        return path;
    }
};

// Flight 1: 2 s on the ground, a climb to 50 at 30 a second in a 30 degree
// bank, a crash, 4 s of pause, standing again; then a restart (put back at
// the start), a landing; flight 2 begins.
std::string known_log(std::vector<ROW>* rows) {
    int retrace = 100;
    double y = 15;
    for (int k = 0; k < 120; k++) rows->push_back({1, retrace++, 0, y += 0.1, 0, 0.1, 0.012, 0});
    for (int k = 0; k <= 300; k++) rows->push_back({1, retrace++, 0, y += 0.5, 50.0 * k / 300, 0.5, 0.012, 30});
    retrace += 240;   // the crash's pause
    rows->push_back({1, retrace++, 2, 15, 0, 0, 0.012, 0});
    for (int k = 0; k < 60; k++) rows->push_back({1, retrace++, 0, y = 15 + 0.2 * k, 0, 0.2, 0.006, 0});
    rows->push_back({1, retrace++, 0, 15, 0, 0, 0.006, 0});   // i: back at the start
    for (int k = 0; k < 60; k++) rows->push_back({1, retrace++, 0, 15 + 0.2 * k, 3.0 * sin(M_PI * k / 60), 0.2, 0.006, -10});
    for (int k = 0; k < 30; k++) rows->push_back({1, retrace++, 1, 27 + 0.1 * k, 0, 0.1, 0, 0});
    retrace += 400;   // the report and the chooser
    for (int k = 0; k < 60; k++) rows->push_back({2, retrace++, 0, 15 + 0.01 * k, 0, 0.01, 0.03, 0});
    std::string text = std::string(header) + "\n";
    for (size_t k = 0; k < rows->size(); k++) text += row_text((int)k, (*rows)[k]) + "\n";
    return text;
}

// With the air's columns the restarts come from the log's count: a gust
// that carries the aircraft further than its speed in a frame is none,
// and a restart is one even where it puts the aircraft back beside where
// it was.
TEST_F(Plot, WithTheAirsColumnsRestartsComeFromTheirCount) {
    std::string text = std::string(header) + ",air_x,air_y,air_z,airspeed,restarts\n";
    struct {
        double y;
        int restarts;
    } rows[] = {{15, 0}, {15.1, 0}, {19, 0} /* a gust's jump */, {19.1, 0}, {19.2, 1} /* i, near the start */,
                {19.3, 1}, {15, 1}, {15.1, 2}};
    int frame = 0;
    for (const auto& r : rows) {
        ROW row = {1, 100 + frame, 0, r.y, 0, 0.1, 0.01, 0};
        text += row_text(frame++, row) + ",0,0,0,0.1," + std::to_string(r.restarts) + "\n";
    }
    std::string path = write("air.csv", text);
    PLOT_LOG log;
    char why[512] = "";
    ASSERT_EQ(plot_read(path.c_str(), &log, why, sizeof why), 0) << why;
    std::vector<size_t> restarts;
    for (const PLOT_EVENT& e : log.events)
        if (e.kind == PLOT_RESTART) restarts.push_back(e.row);
    EXPECT_EQ(restarts, (std::vector<size_t>{4, 7}));

    std::string bad = write("bad.csv", std::string(header) + ",restarts\n" + row_text(0, ROW{1, 1, 0, 15, 0, 0, 0, 0}) + ",x\n");
    EXPECT_NE(plot_read(bad.c_str(), &log, why, sizeof why), 0);
    EXPECT_NE(std::string(why).find("restarts"), std::string::npos) << why;
}

// With the air's columns the plot gains the climb rate and the air's
// vertical speed in m/s, under the height: a climb at a known rate through
// rising air reads back through both panels' axes where the traces are
// drawn; a restart does not show as a plunge of the climb rate.
TEST_F(Plot, WithTheAirsColumnsItShowsTheClimbAndTheAirsVerticalSpeed) {
    std::string text = std::string(header) + ",air_x,air_y,air_z,airspeed,restarts\n";
    int frame = 0;
    // 4 s climbing 1 unit a frame (9 m/s) in air rising 0.1 units a step
    // (0.9 m/s), then a restart puts it back on the ground.
    for (int k = 0; k < 240; k++) {
        ROW row = {1, 100 + frame, 0, 15 + 0.5 * k, 1.0 * k, 0.5, 0.01, 0};
        text += row_text(frame++, row) + ",0,0,0.1,0.5,0\n";
    }
    for (int k = 0; k < 60; k++) {
        ROW row = {1, 100 + frame, 0, 15, 0, 0, 0.01, 0};
        text += row_text(frame++, row) + ",0,0,0,0,1\n";
    }
    std::string path = write("thermal.csv", text);
    PLOT_LOG log;
    char why[512] = "";
    ASSERT_EQ(plot_read(path.c_str(), &log, why, sizeof why), 0) << why;
    ASSERT_TRUE(log.air);
    EXPECT_NEAR(log.rows[120].value[PLOT_CLIMB], 9.0, 1e-9);
    EXPECT_NEAR(log.rows[120].value[PLOT_AIR_UP], 0.9, 1e-9);
    EXPECT_NEAR(log.rows[240].value[PLOT_CLIMB], 9.0, 1e-9);   // the restart's row
    EXPECT_NEAR(log.rows[260].value[PLOT_CLIMB], 0.0, 1e-9);
    PLOT plot;
    plot_draw(log, "thermal", &plot);
    // Height, climb rate, the air's vertical speed, then the others.
    const int order[PLOT_AIR_PANELS] = {0, PLOT_CLIMB, PLOT_AIR_UP, 1, 2, 3};
    for (int at = 1; at < PLOT_AIR_PANELS; at++)
        EXPECT_GT(plot.axis[order[at]].top, plot.axis[order[at - 1]].bottom) << at;
    EXPECT_LT(plot.axis[3].bottom, PLOT_H);
    double t = log.rows[120].t;
    for (int p : {PLOT_CLIMB, PLOT_AIR_UP}) {
        EXPECT_LT(plot.axis[p].low, log.rows[120].value[p]);
        EXPECT_GT(plot.axis[p].high, log.rows[120].value[p]);
        int y = plot_y(plot, p, log.rows[120].value[p]);
        EXPECT_EQ(plot.rgb[(size_t)y * PLOT_W + plot_x(plot, t)], plot_trace_colour) << p;
    }
    // A log without them keeps its four panels.
    std::vector<ROW> rows;
    std::string plain = write("plain.csv", known_log(&rows));
    ASSERT_EQ(plot_read(plain.c_str(), &log, why, sizeof why), 0) << why;
    EXPECT_FALSE(log.air);
}

TEST_F(Plot, TheAxesHoldEveryValueAndPutItWhereTheTraceIs) {
    std::vector<ROW> rows;
    std::string path = write("known.csv", known_log(&rows));
    PLOT_LOG log;
    char why[512] = "";
    ASSERT_EQ(plot_read(path.c_str(), &log, why, sizeof why), 0) << why;
    ASSERT_EQ(log.rows.size(), rows.size());

    // The events, each at its row.
    struct {
        PLOT_EVENT_KIND kind;
        size_t row;
    } expect[] = {{PLOT_FLIGHT, 0}, {PLOT_CRASH, 421}, {PLOT_RESTART, 482}, {PLOT_LANDING, 543}, {PLOT_FLIGHT, 573}};
    ASSERT_EQ(log.events.size(), std::size(expect));
    for (size_t k = 0; k < std::size(expect); k++) {
        EXPECT_EQ(log.events[k].kind, expect[k].kind) << k;
        EXPECT_EQ(log.events[k].row, expect[k].row) << k;
    }

    PLOT plot;
    plot_draw(log, "known", &plot);
    ASSERT_EQ(plot.rgb.size(), (size_t)PLOT_W * PLOT_H);
    // Time: every row inside, the ends on the frame.
    EXPECT_LE(plot.t0, log.rows.front().t);
    EXPECT_GE(plot.t1, log.rows.back().t);
    EXPECT_EQ(plot_x(plot, plot.t0), plot.left);
    EXPECT_EQ(plot_x(plot, plot.t1), plot.right);
    // Each panel: its values inside, off the frame, in whole ticks; panels
    // in order down the picture.
    for (int p = 0; p < PLOT_PANELS; p++) {
        const PLOT_AXIS& a = plot.axis[p];
        double low = 1e300, high = -1e300;
        for (const PLOT_ROW& r : log.rows) low = fmin(low, r.value[p]), high = fmax(high, r.value[p]);
        EXPECT_LT(a.low, low) << p;
        EXPECT_GT(a.high, high) << p;
        double ticks = (a.high - a.low) / a.step;
        EXPECT_NEAR(ticks, round(ticks), 1e-9) << p;
        EXPECT_GE(ticks, 2) << p;
        EXPECT_LE(ticks, 10) << p;
        EXPECT_EQ(plot_y(plot, p, a.low), a.bottom);
        EXPECT_EQ(plot_y(plot, p, a.high), a.top);
        if (p > 0) {
            EXPECT_GT(a.top, plot.axis[p - 1].bottom);
        }
    }
    // What the log holds, read back through the axes: height, speed a
    // second, throttle, bank.
    const ROW& climbing = rows[270];
    double t = climbing.retrace / 60.0;
    double values[PLOT_PANELS] = {climbing.height, climbing.speed * 60, climbing.thrust, climbing.bank_degrees};
    for (int p = 0; p < PLOT_PANELS; p++) {
        EXPECT_NEAR(log.rows[270].value[p], values[p], 1e-9) << p;
        EXPECT_EQ(plot.rgb[(size_t)plot_y(plot, p, values[p]) * PLOT_W + plot_x(plot, t)], plot_trace_colour) << p;
    }
    // Each event's mark down every panel, in its colour; the crash's where
    // the flight stopped, before the pause.
    for (const PLOT_EVENT& e : log.events) {
        int x = plot_x(plot, plot_event_time(log, e));
        for (int p = 0; p < PLOT_PANELS; p++) {
            int marked = 0;
            for (int y = plot.axis[p].top + 1; y < plot.axis[p].bottom; y++)
                marked += plot.rgb[(size_t)y * PLOT_W + x] == plot_event_colour[e.kind];
            EXPECT_GT(marked, (plot.axis[p].bottom - plot.axis[p].top) / 3) << e.kind << " panel " << p;
        }
    }
    EXPECT_NEAR(plot_event_time(log, log.events[1]), (rows[420].retrace + 1) / 60.0, 1e-9);
}

TEST_F(Plot, ALogItCannotReadIsRefusedWithItsLine) {
    std::string good = std::string(header) + "\n" + row_text(0, {1, 100, 0, 15, 0, 0, 0, 0}) + "\n";
    std::string long_line(5000, '1');
    struct {
        std::string text;
        const char* why;
    } cases[] = {
        {"", ":1: empty"},
        {"frame,flight,retrace\n1,1,1\n", ":1: not a telemetry log: no column \"contact\""},
        {std::string(header) + "\n", "holds no rows"},
        {good + "1,1,101,0\n", ":3: not as many cells"},
        {good + row_text(1, {1, 101, 0, 15, 0, 0, 0, 0}).replace(4, 3, "x01") + "\n", ":3: \"retrace\" is not a number"},
        {good + row_text(1, {1, 101, 0, 15, NAN, 0, 0, 0}) + "\n", ":3: \"position_z\" is not a number"},
        {good + long_line + "\n", ":3: the line is too long"},
        {good + row_text(1, {1, 101, 0, 15, 0, 1e300, 0, 0}) + "\n", ":3: \"speed\" is not a number"},
    };
    for (const auto& c : cases) {
        std::string path = write("bad.csv", c.text);
        PLOT_LOG log;
        char why[512] = "";
        EXPECT_EQ(plot_read(path.c_str(), &log, why, sizeof why), -1) << c.text.substr(0, 80);
        EXPECT_NE(strstr(why, c.why), nullptr) << why;
    }
    // The command: a bad log leaves the picture that was there.
    std::string out = write("out.png", "an old picture");
    std::string bad = write("bad.csv", good + "1,2\n");
    kex_run::RUN r = kex_run::run("--plot '" + bad + "' '" + out + "'");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("bad.csv:3: not as many cells"), std::string::npos) << r.out;
    EXPECT_EQ(kex_run::slurp(out), "an old picture");
    r = kex_run::run("--plot '" + bad + "'");
    EXPECT_EQ(r.status, 2) << r.out;
    r = kex_run::run("--plot '" + bad + "' '" + dir + "/./bad.csv'");   // over its own log
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(kex_run::slurp(bad), good + "1,2\n");
    r = kex_run::run("--plot '" + dir + "/none.csv' '" + out + "'");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(kex_run::slurp(out), "an old picture");
}

TEST_F(Plot, AFlightsLogBecomesAPicture) {
    std::string csv = dir + "/crash.csv", png = dir + "/crash.png";
    std::string baseline = std::string(KEX_SOURCE_DIR) + "/tests/baseline/data";
    kex_run::RUN r = kex_run::run("--headless --data '" + baseline +
                                  "' --keys '1 9 +220 Down*3 +60 Up*12 +400 q' --log '" + csv + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    r = kex_run::run("--plot '" + csv + "' '" + png + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    test_pc::PICTURE picture = test_pc::read_png(png);
    ASSERT_EQ(picture.w, PLOT_W);
    ASSERT_EQ(picture.h, PLOT_H);
    PLOT_LOG log;
    char why[256];
    ASSERT_EQ(plot_read(csv.c_str(), &log, why, sizeof why), 0) << why;
    int crashes = 0;
    for (const PLOT_EVENT& e : log.events) crashes += e.kind == PLOT_CRASH;
    EXPECT_EQ(crashes, 1);
    PLOT plot;
    plot_draw(log, "crash.csv: 1 flight, 1 crash, 0 landings, 0 restarts", &plot);
    EXPECT_EQ(picture.rgb, plot.rgb);   // the command draws what plot_draw does
}

// The plot counts the landings the report's summary counts: a touch-down,
// then a nudge of the nose while rolling (the contact comes and goes on the
// ground) is one landing in both; so are a crash and the flights.
TEST_F(Plot, ItCountsLandingsAndCrashesAsTheSummaryDoes) {
    std::string csv = dir + "/landing.csv";
    std::string data = std::string(KEX_SOURCE_DIR) + "/tests/baseline/data";
    kex_run::RUN r = kex_run::run("--headless --data '" + data +
                                  "' --keys '1 9 +60 Down*3 +200 Up*3 3 +200 Up*3 +900 Up*3 +120 q +400 "
                                  "1 9 +100 Down*5 +60 Up*25 +700 q Esc' --log '" + csv + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    size_t at = r.out.rfind("Session");
    ASSERT_NE(at, std::string::npos) << r.out;
    int minutes = 0, landings = -1, crashes = -1;
    double seconds = 0;
    ASSERT_EQ(sscanf(r.out.c_str() + at, "Session %d:%lf %d %d", &minutes, &seconds, &landings, &crashes), 4);
    PLOT_LOG log;
    char why[256];
    ASSERT_EQ(plot_read(csv.c_str(), &log, why, sizeof why), 0) << why;
    int counted[4] = {0, 0, 0, 0};
    for (const PLOT_EVENT& e : log.events) counted[e.kind]++;
    EXPECT_EQ(landings, 1);
    EXPECT_EQ(counted[PLOT_LANDING], landings);
    EXPECT_EQ(counted[PLOT_CRASH], crashes);
    EXPECT_EQ(counted[PLOT_FLIGHT], 2);
    // The nudge on the ground did touch: the contact came back after the landing.
    int touches = 0;
    for (size_t k = 1; k < log.rows.size(); k++)
        touches += log.rows[k].flight == 1 && log.rows[k].contact == 1 && log.rows[k - 1].contact != 1;
    EXPECT_GE(touches, 2);
}

}  // namespace

namespace {

// A row whose stick columns are given: ajoy, ejoy, rudder, atrim, etrim,
// rtrim, iiface, and the thrust.
std::string stick_row(int frame, const int s[7], double thrust) {
    char t[1024];
    snprintf(t, sizeof t,
             "%d,1,%d,0,0,15,0,0.1,%.17g,1,0,0,0,1,0,0,0,1,0,0,0,0,0,0,0,%d,%d,%d,%d,%d,%d,%d,0", frame,
             100 + frame, thrust, s[0], s[1], s[2], s[3], s[4], s[5], s[6]);
    return t;
}

}  // namespace

// The sticks under the figures: the keyboard's trims against 16 nudges,
// a joystick's and a transmitter's deflections against the largest of
// that device and stick in the log, the throttle from closed to the
// largest thrust; each where the panel's axis puts it. A log without the
// stick columns still plots (no sticks); a stick cell that is no number is
// refused with its name.
TEST_F(Plot, TheSticksPanelShowsEachStickAgainstItsTravel) {
    struct CASE {
        int s[7];
        double thrust;
        double stick[4];
    } cases[] = {
        {{0, 0, 0, 8, -4, 40, 0}, 0.0, {0.5, -0.25, 1, -1}},      // keyboard: trims, past 16 held
        {{50, -20, 0, 9, 9, 9, 1}, 0.012, {0.5, -1, 0, 1}},       // joystick: against its largest
        {{-100, 10, 30, 0, 0, 0, 1}, 0.006, {-1, 0.5, 1, 0}},
        {{7, 0, -60, 0, 0, 0, 2}, 0.003, {1, 0, -1, -0.5}},       // the transmitter's own largest
    };
    std::string text = std::string(header) + "\n";
    int frame = 0;
    for (const CASE& c : cases) text += stick_row(frame++, c.s, c.thrust) + "\n";
    std::string path = write("sticks.csv", text);
    PLOT_LOG log;
    char why[512] = "";
    ASSERT_EQ(plot_read(path.c_str(), &log, why, sizeof why), 0) << why;
    ASSERT_TRUE(log.sticks);
    ASSERT_EQ(log.rows.size(), std::size(cases));
    PLOT plot;
    plot_draw(log, "sticks", &plot);
    for (size_t k = 0; k < std::size(cases); k++)
        for (int s = 0; s < 4; s++) {
            EXPECT_NEAR(log.rows[k].stick[s], cases[k].stick[s], 1e-12) << "row " << k << " " << plot_stick_name[s];
            int x = plot_x(plot, log.rows[k].t), y = plot_y(plot, PLOT_STICKS, cases[k].stick[s]);
            // Some stick's trace passes there (they may cover each other).
            uint32_t px = plot.rgb[(size_t)y * PLOT_W + x];
            EXPECT_TRUE(std::find(std::begin(plot_stick_colour), std::end(plot_stick_colour), px) !=
                        std::end(plot_stick_colour))
                << "row " << k << " " << plot_stick_name[s];
        }
    EXPECT_GT(plot.axis[PLOT_STICKS].top, plot.axis[PLOT_PANELS - 1].bottom) << "under the figures";
    EXPECT_LE(plot.axis[PLOT_STICKS].bottom, PLOT_H - 36);

    // Without the columns: plotted, no sticks.
    std::string bare = "frame,flight,retrace,contact,position_x,position_y,position_z,speed,thrust,xform_20,xform_22\n"
                       "0,1,100,0,0,15,0,0.1,0.01,0,1\n1,1,101,0,0,15.1,0,0.1,0.01,0,1\n";
    path = write("bare.csv", bare);
    ASSERT_EQ(plot_read(path.c_str(), &log, why, sizeof why), 0) << why;
    EXPECT_FALSE(log.sticks);
    plot_draw(log, "bare", &plot);

    std::string bad = text + stick_row(9, cases[0].s, 0) + "\n";
    bad.replace(bad.rfind(",0,"), 3, ",x,");   // iiface
    path = write("bad.csv", bad);
    EXPECT_NE(plot_read(path.c_str(), &log, why, sizeof why), 0);
    EXPECT_NE(std::string(why).find("iiface"), std::string::npos) << why;
}
