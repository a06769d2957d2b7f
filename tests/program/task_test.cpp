// Tasks: the reader on the shipped files and on hostile ones, and each
// kind's detection on made-up tracks fed to the judge frame by frame.
#include "program/task.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program/driver.h"
#include "program/judge.h"
#include "state/kex.h"

namespace {

const double PI = 3.14159265358979323846;

std::vector<std::pair<int, std::string>> heard;
void hear(const char*, int line, const char* message) { heard.push_back({line, message}); }

// Reads text with the reports on; returns the refusal status.
int read_heard(const std::string& text, TASK* t, const char* file = "t.task") {
    heard.clear();
    reader_report = hear;
    char why[256];
    int status = task_read(text.data(), text.size(), file, t, why, sizeof why);
    reader_report = nullptr;
    return status;
}

TEST(TaskReader, EveryShippedTaskReadsWithoutAFault) {
    std::string dir = std::string(KEX_SOURCE_DIR) + "/data/tasks/";
    DIR* d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr);
    int files = 0;
    while (const struct dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() < 6 || name.substr(name.size() - 5) != ".task") continue;
        std::ifstream in(dir + name);
        std::stringstream s;
        s << in.rdbuf();
        TASK t;
        EXPECT_EQ(read_heard(s.str(), &t, name.c_str()), 0) << name << ": " << (heard.empty() ? "" : heard[0].second);
        EXPECT_TRUE(heard.empty()) << name;
        EXPECT_EQ(std::string(t.name), name.substr(0, name.size() - 5));
        files++;
    }
    closedir(d);
    EXPECT_EQ(files, 6);
}

TEST(TaskReader, ValuesInMetresBecomeWorldUnitsAndTheHashFollowsTheText) {
    const std::string text = "kind spot  c\naircraft cadet\nspot 1.5 7.5 x\ncircle 1.5 7.5 1 25 ring\n";
    TASK t;
    ASSERT_EQ(read_heard(text, &t), 0);
    EXPECT_EQ(t.kind, TASK_SPOT);
    EXPECT_STREQ(t.aircraft, "cadet");
    ASSERT_EQ(t.count, 2);
    EXPECT_DOUBLE_EQ(t.objects[0].x, 10.0);
    EXPECT_DOUBLE_EQ(t.objects[0].y, 50.0);
    EXPECT_NEAR(t.objects[1].r, 1.0 / UNIT_M, 1e-9);
    EXPECT_EQ(t.objects[1].points, 25);
    TASK edited;
    ASSERT_EQ(read_heard(text + "\n", &edited), 0);
    EXPECT_NE(edited.hash, t.hash);   // another text, another table of scores
}

// Hostile files: each fault at its line, and the task refused.
TEST(TaskReader, HostileFilesAreRefusedAtTheirLine) {
    const struct {
        const char* text;
        int line;
        const char* says;
    } cases[] = {
        {"kind limbo\ntime 60\ngate 0 20 0 2 0\n", 3, "width"},                 // a gate of zero width
        {"kind limbo\ntime 60\ngate 900 20 5 2 0\n", 3, "not -300 to 300"},     // off the field
        {"kind spot\nspot 0 -50\ncircle 0 7 1 2\n", 2, "behind the pilot"},
        {"kind spot\ntime nan\n", 2, "not a decimal"},
        {"kind spot\ntime 0x10\n", 2, "not a decimal"},
        {"kind spot\ntime 1e400\n", 2, "not a decimal"},
        {"kind spot\ntime 12s\n", 2, "touches"},
        {"kind spot\ntime 5000\n", 2, "not 1 to 3600"},
        {"kind spot\nseed 99999999999999999999\n", 2, "seed"},
        {"kind flying\n", 1, "not spot"},
        {"kind spot\nkind limbo\n", 2, "twice"},
        {"kind spot\nbanana 3\n", 2, "no word"},
        {"kind spot\naircraft ../../etc\n", 2, "plain aircraft"},
        {"kind spot\ncircle 0 7\n", 2, "radius"},
        {"time 60\n", 1, "no kind"},
        {"kind circuit\nheight 10\nradius 5\nstep 2\npylon 0 10 2\n", 5, "four pylons"},
        {"kind pattern\ndegrees 15\n", 2, "manoeuvre"},
        {"", 1, "no kind"},
        {"kind spot\n\0\n", 2, "NUL"},
    };
    for (const auto& c : cases) {
        std::string text(c.text, strlen(c.text) + (strstr(c.text, "spot\n") && c.text[10] == 0 ? 2 : 0));
        TASK t;
        EXPECT_EQ(read_heard(text, &t), 1) << c.text;
        ASSERT_FALSE(heard.empty()) << c.text;
        bool found = false;
        for (const auto& [line, message] : heard) found |= line == c.line && message.find(c.says) != std::string::npos;
        EXPECT_TRUE(found) << c.text << " first heard " << heard[0].first << ": " << heard[0].second;
    }
}

TEST(TaskReader, TenThousandObjectsAreRefusedOnceAtTheFirstTooMany) {
    std::string text = "kind touch-and-go\ntime 60\n";
    for (int k = 0; k < 10000; k++) text += "circle 0 7 1 2\n";
    TASK t;
    EXPECT_EQ(read_heard(text, &t), 1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, 2 + TASK_MAX_OBJECTS + 1);
    EXPECT_EQ(t.count, TASK_MAX_OBJECTS);
}

// ---------------------------------------------------------------- the judge

class Judge : public ::testing::Test {
protected:
    void load(const std::string& text) {
        char why[256];
        ASSERT_EQ(task_load(text.data(), text.size(), "t.task", why, sizeof why), 0) << why;
        judge_new_flight("cadet");
        ASSERT_TRUE(judge.active);
    }
    void TearDown() override { task_on = 0; }
    // A level frame at (x, y, z) heading along +y.
    static JUDGE_FRAME level(double x, double y, double z, int contact = NO_CONTACT) {
        JUDGE_FRAME f = {};
        f.x = x, f.y = y, f.z = z;
        f.wing[0] = 1, f.nose[1] = 1, f.up[2] = 1;
        f.throttle = throttle;
        f.contact = contact;
        f.seconds = 1.0 / 60;
        return f;
    }
    // Flies up, touches down at (x, y), rolls `roll` units and then stops
    // or lifts off again.
    void touch(double x, double y, double roll, bool go_again) {
        for (int k = 0; k < 10; k++) judge_frame(&(f = level(x, y - 20 + k, -5)));
        judge_frame(&(f = level(x, y, -10, LANDED)));
        for (double d = 0.5; d <= roll; d += 0.5) judge_frame(&(f = level(x, y + d, -10)));
        if (go_again) judge_frame(&(f = level(x, y + roll, -9.5)));
        else
            for (int k = 0; k < 3; k++) judge_frame(&(f = level(x, y + roll, -10)));
    }
    JUDGE_FRAME f;
    static inline double throttle = 5;   // of the frames level() makes
};

TEST_F(Judge, SpotLandingScoresByTheRingItStopsInAndNothingForABounce) {
    const std::string spot = "kind spot\nspot 0 7.5\ncircle 0 7.5 1 25\ncircle 0 7.5 2 10\ncircle 0 7.5 4 5\n";
    const struct {
        double off;   // units from the spot where it stops
        double score;
    } cases[] = {{1, 25}, {10, 10}, {20, 5}, {30, 0}};
    for (const auto& c : cases) {
        load(spot);
        touch(c.off, 50 - 4, 4, false);
        EXPECT_TRUE(judge.over) << c.off;
        EXPECT_EQ(judge.score, c.score) << c.off;
    }
    load(spot);
    touch(1, 46, 1, true);   // a bounce
    EXPECT_TRUE(judge.over);
    EXPECT_EQ(judge.score, 0);
}

TEST_F(Judge, TouchAndGosScoreTheirCirclesPointsAndACrashEndsTheTask) {
    load("kind touch-and-go\ntime 120\ncircle 0 7.5 1 2\ncircle 0 7.5 1.5 1\n");
    for (int k = 0; k < 3; k++) touch(1, 50, 2, true);   // in the 1 m circle
    EXPECT_EQ(judge.score, 3 * 2);
    touch(8, 50, 2, true);   // 1.2 m off: the 1.5 m circle
    EXPECT_EQ(judge.score, 7);
    EXPECT_STREQ(judge.event, "Touch-and-go 4 in the 1.5 m circle: +1");
    touch(1, 50, 2, false);   // a full stop is no touch-and-go
    EXPECT_EQ(judge.score, 7);
    judge_frame(&(f = level(0, 50, -12, CRASHED)));
    EXPECT_TRUE(judge.over);
}

TEST_F(Judge, LimboCountsPassesUnderTheRibbonIntoTheWindAndACrashCosts30s) {
    load("kind limbo\ntime 120\npoints 1\npenalty 30\ngate 0 15 6 2 0\n");
    const double y = 15 / UNIT_M;
    auto pass = [&](double x, double height_m, double dir) {
        for (int k = -3; k <= 3; k++) judge_frame(&(f = level(x, y + dir * k, -10 + height_m / UNIT_M)));
    };
    pass(0, 1, 1);     // under
    pass(5, 1.5, 1);   // under, 0.75 m from the middle
    pass(0, 3, 1);     // over the ribbon
    pass(30, 1, 1);    // beside the poles
    pass(0, 1, -1);    // the wrong way
    EXPECT_EQ(judge.score, 2);
    double before = judge_time_left();
    judge_frame(&(f = level(0, y, -12, CRASHED)));
    EXPECT_NEAR(before - judge_time_left(), 30 + 1.0 / 60, 1e-9);
    EXPECT_FALSE(judge.over);
}

TEST_F(Judge, TimeUpEndsTheTask) {
    load("kind touch-and-go\ntime 1\ncircle 0 7.5 1 2\n");
    for (int k = 0; k < 59; k++) judge_frame(&(f = level(0, 10, -10)));
    EXPECT_FALSE(judge.over);
    judge_frame(&(f = level(0, 10, -10)));
    EXPECT_TRUE(judge.over);
}

TEST_F(Judge, DurationScoresTheGlideAgainstItsTargetAndTheCircle) {
    load("kind duration\nceiling 10\ntarget 20\npoints 100\ncircle 0 7.5 3 20\n");
    double top = -10 + 11 / UNIT_M;
    for (int k = 0; k < 60; k++) judge_frame(&(f = level(0, 50, -10 + k * 2)));   // the climb
    throttle = 1;
    JUDGE_FRAME g = level(0, 50, top);
    for (int k = 0; k < 25 * 60; k++) judge_frame(&g);   // 25 s at throttle 1
    touch(0, 50, 1, false);
    throttle = 5;
    EXPECT_TRUE(judge.over);
    // 25 s of glide, its touchdown and the approach's frames: about 5 s off.
    EXPECT_GE(judge.score, 100 - 6 + 20);
    EXPECT_LE(judge.score, 100 - 5 + 20);
}

TEST_F(Judge, CircuitGradesEachLegOnHeightAndLine) {
    load("kind circuit\nheight 10\nradius 5\nstep 2\nlanding 10\n"
         "pylon 30 20 3\npylon 30 80 3\npylon -30 80 3\npylon -30 20 3\n");
    auto fly = [&](double x0, double y0, double x1, double y1, double height_m) {
        for (int k = 0; k <= 100; k++) {
            double t = k / 100.0;
            judge_frame(&(f = level((x0 + t * (x1 - x0)) / UNIT_M, (y0 + t * (y1 - y0)) / UNIT_M,
                                    -10 + height_m / UNIT_M)));
        }
    };
    fly(0, 20, 30, 20, 10);
    fly(30, 20, 30, 80, 10);    // on height and line: 10
    fly(30, 80, -30, 80, 14);   // 4 m high: 8
    fly(-30, 80, -30, 20, 10);
    fly(-30, 20, 30, 20, 10);
    EXPECT_EQ(judge.legs, 4);
    EXPECT_EQ(judge.score, 38);
    touch(0, 50, 1, false);
    EXPECT_EQ(judge.score, 48);
    EXPECT_TRUE(judge.over);
}

// Pattern: the attitude of a track whose nose is tangent to it.
class Pattern : public Judge {
protected:
    void SetUp() override { load("kind pattern\ndegrees 15\nloop 1\nroll 1\nstall-turn 1\ninverted 1\n"); }
    void level_for(int frames) {
        for (int k = 0; k < frames; k++) {
            judge_frame(&(f = level(0, y, z)));
            y += 1;
        }
    }
    // A loop in the y-z plane, `tall` times as high as long.
    void loop(double tall) {
        const double r = 60;
        double y0 = y, z0 = z;
        for (int k = 1; k <= 240; k++) {
            double a = 2 * PI * k / 240;
            JUDGE_FRAME g = level(0, y0 + r * sin(a), z0 + tall * r * (1 - cos(a)));
            double ny = cos(a), nz = tall * sin(a), n = hypot(ny, nz);
            g.nose[1] = ny / n, g.nose[2] = nz / n;
            g.up[1] = -g.nose[2], g.up[2] = g.nose[1];
            judge_frame(&(f = g));
        }
        y = y0;
    }
    // A roll whose heading turns by `turn` degrees on the way.
    void roll(double turn) {
        for (int k = 1; k <= 121; k++) {
            double a = 2 * PI * k / 120, h = turn * PI / 180 * (k < 110 ? k / 110.0 : 1.0);
            JUDGE_FRAME g = level(0, y, z);
            double nose[3] = {sin(h), cos(h), 0}, wing[3] = {cos(h), -sin(h), 0}, up[3] = {0, 0, 1};
            for (int c = 0; c < 3; c++) {
                g.nose[c] = nose[c];
                g.wing[c] = cos(a) * wing[c] - sin(a) * up[c];
                g.up[c] = sin(a) * wing[c] + cos(a) * up[c];
            }
            judge_frame(&(f = g));
            y += 1;
        }
    }
    double y = 0, z = 40;
};

TEST_F(Pattern, ARoundLoopGradesHigherThanAnEgg) {
    level_for(60);
    loop(1.0);
    ASSERT_TRUE(judge.graded[MANOEUVRE_LOOP]);
    double round = judge.score;
    EXPECT_EQ(round, 10);
    SetUp();
    level_for(60);
    loop(2.0);
    ASSERT_TRUE(judge.graded[MANOEUVRE_LOOP]);
    EXPECT_LT(judge.score, round);
    EXPECT_EQ(judge.score, 8);   // 37 degrees off round
    EXPECT_NE(std::string(judge.event).find("not round"), std::string::npos) << judge.event;
}

TEST_F(Pattern, ARollThatTurns45DegreesLosesThreePoints) {
    level_for(60);
    roll(0);
    ASSERT_TRUE(judge.graded[MANOEUVRE_ROLL]);
    EXPECT_EQ(judge.score, 10);
    SetUp();
    level_for(60);
    roll(45);
    ASSERT_TRUE(judge.graded[MANOEUVRE_ROLL]);
    EXPECT_EQ(judge.score, 7) << judge.event;
    EXPECT_FALSE(judge.graded[MANOEUVRE_LOOP]);
    EXPECT_FALSE(judge.graded[MANOEUVRE_INVERTED]);   // a roll is inverted only briefly
}

TEST_F(Pattern, AnInvertedPassOfThreeSecondsIsGraded) {
    level_for(60);
    JUDGE_FRAME g = level(0, y, z);
    g.wing[0] = -1, g.up[2] = -1;
    for (int k = 0; k < 180; k++) judge_frame(&(f = g));
    level_for(2);
    ASSERT_TRUE(judge.graded[MANOEUVRE_INVERTED]);
    EXPECT_EQ(judge.score, 10);
}

// A stall turn: pulled up to a vertical line, the nose turned over by the
// rudder (about the up axis, through the horizon, sideways) to a vertical
// line down, pulled out the other way. The same climb pushed over about
// the wings instead, through the horizon ahead, is no stall turn.
TEST_F(Pattern, AStallTurnIsTurnedOverByTheRudderNotPushedOver) {
    auto pose = [&](const double nose[3], const double up[3]) {
        JUDGE_FRAME g = level(0, y, z);
        for (int c = 0; c < 3; c++) g.nose[c] = nose[c], g.up[c] = up[c];
        g.wing[0] = nose[1] * up[2] - nose[2] * up[1];
        g.wing[1] = nose[2] * up[0] - nose[0] * up[2];
        g.wing[2] = nose[0] * up[1] - nose[1] * up[0];
        judge_frame(&(f = g));
        y += nose[1], z += nose[2];
    };
    auto climb = [&]() {   // level to straight up, then a vertical line
        for (int k = 1; k <= 30; k++) {
            double b = PI / 2 * k / 30, nose[3] = {0, cos(b), sin(b)}, up[3] = {0, -sin(b), cos(b)};
            pose(nose, up);
        }
        const double nose[3] = {0, 0, 1}, up[3] = {0, -1, 0};
        for (int k = 0; k < 20; k++) pose(nose, up);
    };
    auto dive_and_pull_out = [&](double heading_y) {   // a vertical line down, out along heading_y
        const double nose[3] = {0, 0, -1}, up[3] = {0, heading_y, 0};
        for (int k = 0; k < 20; k++) pose(nose, up);
        for (int k = 1; k <= 30; k++) {
            double b = PI / 2 * k / 30, n[3] = {0, heading_y * sin(b), -cos(b)}, u[3] = {0, heading_y * cos(b), sin(b)};
            pose(n, u);
        }
        level_for(30);
    };
    level_for(60);
    climb();
    for (int k = 1; k <= 20; k++) {   // the rudder: 9 degrees a frame about the up axis
        double a = PI * k / 20, nose[3] = {sin(a), 0, cos(a)}, up[3] = {0, -1, 0};
        pose(nose, up);
    }
    dive_and_pull_out(-1);
    ASSERT_TRUE(judge.graded[MANOEUVRE_STALL_TURN]) << judge.event;
    EXPECT_EQ(judge.score, 10) << judge.event;
    EXPECT_FALSE(judge.graded[MANOEUVRE_LOOP]);

    SetUp();
    level_for(60);
    climb();
    for (int k = 1; k <= 30; k++) {   // pushed over about the wings
        double c = PI * k / 30, nose[3] = {0, sin(c), cos(c)}, up[3] = {0, -cos(c), sin(c)};
        pose(nose, up);
    }
    dive_and_pull_out(1);
    EXPECT_FALSE(judge.graded[MANOEUVRE_STALL_TURN]) << judge.event;
}

TEST(TaskPieces, GradeLosesAPointForEach15Degrees) {
    EXPECT_EQ(grade(0, 15), 10);
    EXPECT_EQ(grade(14.9, 15), 10);
    EXPECT_EQ(grade(45, 15), 7);
    EXPECT_EQ(grade(500, 15), 0);
    EXPECT_EQ(grade(NAN, 15), 0);
}

}  // namespace
