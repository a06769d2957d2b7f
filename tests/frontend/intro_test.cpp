// The intro screen and the chooser, run in-process against a user who looks
// at the screen each time the program waits for a key, then types the next
// key of a plan. What the user saw is compared with the oracle's screen.
#include "frontend/intro1.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/radio.h"
#include "pc/bgi.h"
#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/pc.h"
#include "program/driver.h"
#include "state/kex.h"
#include "tests/frontend/intro_oracle.h"
#include "tests/support/png_picture.h"
#include "tests/support/test_pc.h"

namespace {

using intro_oracle::SCREEN;

// The user: at each wait for a key, what the screen shows is kept and the
// plan's next key typed. A wait the plan did not foresee fails the test and
// types '1', which every chooser page and every other wait accepts.
namespace user {
std::vector<int> plan;
size_t next = 0;
std::vector<SCREEN> seen;
int seen_mode[64];

void wait_input(void) {
    if (seen.size() < 64) seen_mode[seen.size()] = vga.mode;
    seen.push_back(intro_oracle::from_planes());
    if (next < plan.size()) {
        key_push(plan[next++]);
    } else {
        ADD_FAILURE() << "the program waited for a key the plan does not hold";
        key_push('1');
    }
}
PC_HOST host = {"user", 0, test_pc::idle, wait_input, test_pc::wall_ns, test_pc::joystick, test_pc::close, nullptr};
}  // namespace user

int ext(int scan) { return (int)KEY_EXTENDED | scan; }

class Intro : public test_pc::ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        pc_host = &user::host;
        user::plan.clear();
        user::next = 0;
        user::seen.clear();
    }
    void TearDown() override {
        closegraph();
        ScratchDir::TearDown();
    }
    static void plan(std::vector<int> keys) { user::plan = std::move(keys); }
    static void pars(const std::vector<std::string>& names) {
        for (const std::string& n : names) write_file((n + ".par").c_str(), "");
    }
    // The chooser alone on a fresh graphics screen, as intro starts it.
    static std::string choose(const char* start = "none") {
        int driver = BGI_VGA, mode = BGI_VGAHI;
        initgraph(&driver, &mode, "");
        EXPECT_EQ(graphresult(), BGI_OK);
        setcolor(intro_oracle::YELLOW);   // as intro leaves it
        char choice[INTRO_PLANE_SIZE];
        snprintf(choice, sizeof choice, "%s", start);
        whatplane(choice, intro_oracle::CHOOSER_ROW);
        return choice;
    }
    // The oracle's chooser area for one page, alone or in the whole panel.
    static SCREEN page(const std::vector<std::string>& names, bool more, bool in_panel = false) {
        SCREEN s;
        if (in_panel) intro_oracle::panel(s);
        intro_oracle::chooser(s, names, more);
        return s;
    }
    static std::string chooser_area_differs(const SCREEN& got, const SCREEN& want) {
        return intro_oracle::differ(got, want, 15, 230, 219, 330);
    }
};

std::vector<std::string> numbered(const char* prefix, int n) {
    std::vector<std::string> v;
    char name[32];
    for (int i = 0; i < n; i++) {
        snprintf(name, sizeof name, "%s%02d", prefix, i);
        v.push_back(name);
    }
    return v;
}

std::vector<std::string> slice(const std::vector<std::string>& v, size_t from, size_t n) {
    return std::vector<std::string>(v.begin() + (long)from, v.begin() + (long)std::min(v.size(), from + n));
}

TEST_F(Intro, EightNamesFitOnePageWithoutMoreAndNineRedrawsIt) {
    std::vector<std::string> names = numbered("a", 8);
    pars(names);
    plan({'9', '8'});
    EXPECT_EQ(choose(), "a07");
    ASSERT_EQ(user::seen.size(), 2u);
    EXPECT_EQ(chooser_area_differs(user::seen[0], page(names, false)), "");
    EXPECT_EQ(chooser_area_differs(user::seen[1], page(names, false)), "");
}

TEST_F(Intro, NineNamesMakeTwoPagesAndTheSecondTakesOnlyItsOwnNumber) {
    std::vector<std::string> names = numbered("n", 9);
    pars(names);
    plan({'9', '2', '3', '4', '5', '6', '7', '8', '1'});
    EXPECT_EQ(choose(), "n08");
    ASSERT_EQ(user::seen.size(), 9u);
    EXPECT_EQ(chooser_area_differs(user::seen[0], page(slice(names, 0, 8), true)), "");
    for (size_t k = 1; k < 9; k++)   // page 2, the same however many keys it ignored
        EXPECT_EQ(chooser_area_differs(user::seen[k], page({"n08"}, true)), "") << k;
}

TEST_F(Intro, SixtyFilesOfferFortyNineNamesOnSevenPagesAndNineWrapsAround) {
    std::vector<std::string> names = numbered("p", 60);
    pars(names);
    EXPECT_EQ(count_planes(), 49);
    plan({'9', '9', '9', '9', '9', '9', '2', '9', '1'});
    EXPECT_EQ(choose(), "p00");
    ASSERT_EQ(user::seen.size(), 9u);
    for (size_t p = 0; p < 6; p++)
        EXPECT_EQ(chooser_area_differs(user::seen[p], page(slice(names, 8 * p, 8), true)), "") << p;
    EXPECT_EQ(chooser_area_differs(user::seen[6], page({"p48"}, true)), "");
    EXPECT_EQ(chooser_area_differs(user::seen[7], page({"p48"}, true)), "");  // '2' ignored
    EXPECT_EQ(chooser_area_differs(user::seen[8], page(slice(names, 0, 8), true)), "");
}

TEST_F(Intro, KeysThatChooseNothingAreIgnoredWhole) {
    pars({"one", "two"});
    // 'C' and '0', a digit past the page, and function or cursor keys whose
    // scan codes read as '1' (Alt+N), 'Q' (PgDn), 'q' (Alt+F10) or Esc.
    plan({'C', '0', '3', '9', ext(0x31), ext(SCAN_PGDN), ext(0x71), ext(0x1B), ext(SCAN_F1), '2'});
    EXPECT_EQ(choose(), "two");
    EXPECT_EQ(user::seen.size(), 10u);
}

TEST_F(Intro, NamesThatCouldNotBeLaunchedAreSkippedBeforeTheLimit) {
    // Sorted first: a 20-character name, names with blanks and one whose
    // stem holds a '.'; then 49 that fit, the last of them 19 characters long.
    std::vector<std::string> good = numbered("m", 48);
    good.push_back("mzzzzzzzzzzzzzzzzzz");
    pars(good);
    pars({"aaaaaaaaaaaaaaaaaaaa", "a b", "a\tb", "a.plane"});
    EXPECT_EQ(count_planes(), 49);
    plan({'9', '9', '9', '9', '9', '9', '1'});
    EXPECT_EQ(choose(), "mzzzzzzzzzzzzzzzzzz");
    EXPECT_EQ(chooser_area_differs(user::seen[0], page(slice(good, 0, 8), true)), "");
    EXPECT_EQ(chooser_area_differs(user::seen[6], page({"mzzzzzzzzzzzzzzzzzz"}, true)), "");
}

TEST(IntroNames, WhyAParFileIsNotOffered) {
    const struct {
        const char* file;
        const char* why;   // null: offered
    } cases[] = {
        {"bipe.par", nullptr},
        {"BIPE.PAR", nullptr},
        {"mzzzzzzzzzzzzzzzzzz.par", nullptr},
        {"my.plane.par", "its name holds a '.' before .par"},
        {"aaaaaaaaaaaaaaaaaaaa.par", "its name is longer than 19 characters"},
        {"a b.par", "its name holds a blank"},
        {"back\\slash.par", "its name holds a '\\'"},   // the files would never open
    };
    for (const auto& c : cases) {
        const char* why = plane_not_offered(c.file);
        EXPECT_STREQ(why, c.why) << c.file;
    }
}

TEST_F(Intro, NothingToOfferLeavesTheChoiceAndTheScreenAlone) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
    } cases[] = {
        {"no .par file", {}},
        {"every name skipped", {"with blank", "twenty_characters_xy"}},
    };
    for (const Case& c : cases) {
        for (const std::string& f : c.files) write_file((f + ".par").c_str(), "");
        write_file("other.dat", "");
        EXPECT_EQ(count_planes(), 0) << c.what;
        EXPECT_EQ(choose("keep"), "keep") << c.what;
        EXPECT_TRUE(user::seen.empty()) << c.what;   // no key was asked for
        EXPECT_EQ(intro_oracle::differ(intro_oracle::from_planes(), SCREEN()), "") << c.what;
        EXPECT_STREQ(intro(1), "kex bipe") << c.what;
        EXPECT_TRUE(user::seen.empty()) << c.what;
        for (const std::string& f : c.files) remove((f + ".par").c_str());
    }
}

TEST_F(Intro, AFileInCapitalsIsOfferedAndLaunchedByItsOwnName) {
    write_file("BIPE.PAR", "");
    plan({'1'});
    EXPECT_STREQ(intro(1), "kex BIPE");
    ASSERT_EQ(user::seen.size(), 1u);
    EXPECT_EQ(chooser_area_differs(user::seen[0], page({"BIPE"}, false, true)), "");
    EXPECT_EQ(vga.mode, 3);   // closed: back on the text screen
}

// The whole screen as the user sees it while the chooser waits, for each
// kind of intro.raw.
TEST_F(Intro, TheScreenShowsPanelTextsChooserAndPicture) {
    const std::string full = intro_oracle::pattern_raw();
    const std::string longer = full + std::string(500, '\x11');
    const std::string shorter = full.substr(0, 1000);
    const std::string empty;
    struct Case {
        const char* what;
        const std::string* file;   // nullptr: no intro.raw
        const std::string* shown;
    } cases[] = {
        {"missing", nullptr, nullptr},
        {"whole", &full, &full},
        {"longer than a picture", &longer, &full},
        {"short: the rest is colour 15", &shorter, &shorter},
        {"empty: all colour 15", &empty, &empty},
    };
    pars({"bipe"});
    for (const Case& c : cases) {
        remove("intro.raw");
        if (c.file) std::ofstream("intro.raw", std::ios::binary) << *c.file;
        user::seen.clear();
        user::next = 0;
        plan({'1'});
        EXPECT_STREQ(intro(1), "kex bipe") << c.what;
        ASSERT_EQ(user::seen.size(), 1u) << c.what;
        EXPECT_EQ(user::seen_mode[0], 0x12) << c.what;
        SCREEN want;
        intro_oracle::panel(want);
        intro_oracle::chooser(want, {"bipe"}, false);
        intro_oracle::picture(want, c.shown);
        EXPECT_EQ(intro_oracle::differ(user::seen[0], want), "") << c.what;
    }
}

TEST_F(Intro, TheOwnTextsStayInsideThePanel) {
    EXPECT_LE(20 + 8 * (int)strlen(intro_title_line), intro_oracle::PANEL_RIGHT + 1);
    for (const char* line : intro_credits) EXPECT_LE(10 + 8 * (int)strlen(line), intro_oracle::PANEL_RIGHT + 1) << line;
}

std::string console_text(void) {
    std::string s;
    for (auto& row : con_text) s.append(row, CON_COLS).push_back('\n');
    return s;
}

TEST_F(Intro, DebugFlagTwoShowsTheCommandAndWaitsForAKey) {
    write_file("BIPE.PAR", "");
    plan({'1', ext(SCAN_PGDN)});
    EXPECT_STREQ(intro(2), "kex BIPE");
    EXPECT_EQ(user::seen.size(), 2u);
    EXPECT_NE(console_text().find("kex BIPE   -- Hit a key"), std::string::npos) << console_text();
    EXPECT_EQ(key_pending(), 0);   // the key was read whole, its scan code too

    // The driver's value: nothing shown, no key awaited.
    user::seen.clear();
    user::next = 0;
    plan({'1'});
    EXPECT_STREQ(intro(1), "kex BIPE");
    EXPECT_EQ(user::seen.size(), 1u);
    EXPECT_EQ(console_text().find("Hit a key"), std::string::npos);
}

// The launch command in both forms, read back by the driver as it was meant.
TEST_F(Intro, LaunchCommandsReadBackToTheDetectedSettings) {
    const int saved[3] = {intro1::port, intro1::invert, intro1::delay_val};
    struct Case {
        const char* plane;
        int found, port, invert, centre;
        const char* command;
    } cases[] = {
        {"BIPE", 0, 888, 64, 150, "kex BIPE"},
        {"BIPE", 1, 888, 64, 150, "kex BIPE -t 888 64 150"},
        {"bipe", 1, 0x278, 0, 1, "kex bipe -t 632 0 1"},
        {"abcdefghijklmnopqrs", 1, 32766, 64, -32768, "kex abcdefghijklmnopqrs -t 32766 64 -32768"},
    };
    for (const Case& c : cases) {
        intro1::port = c.port;
        intro1::invert = c.invert;
        intro1::delay_val = c.centre;
        char command[INTRO_COMMAND_SIZE];
        launch_command(command, sizeof command, c.plane, c.found);
        EXPECT_STREQ(command, c.command);
        char name[AIRCRAFT_NAME_SIZE];
        parse_command(command, name);
        EXPECT_STREQ(name, c.plane);
        EXPECT_EQ(rcsticks, c.found ? 2 : 0) << c.command;
        if (c.found) {
            EXPECT_EQ(status, c.port + 1) << c.command;
            EXPECT_EQ(control, c.port + 2) << c.command;
            EXPECT_EQ(invert, c.invert) << c.command;
            EXPECT_EQ(nominal, c.centre) << c.command;
        }
    }
    intro1::port = saved[0];
    intro1::invert = saved[1];
    intro1::delay_val = saved[2];
}

using IntroDeathTest = Intro;

TEST_F(IntroDeathTest, EscAndQuitEndTheProgramWithStatusZero) {
    pars({"bipe"});
    for (int key : {27, (int)'q', (int)'Q'}) {
        user::next = 0;
        plan({'C', key});
        EXPECT_EXIT(choose(), ::testing::ExitedWithCode(0), "") << key;
    }
}

// A headless run of the program itself: the screenshot of the chooser
// waiting is the oracle's screen in the standard colours.
TEST_F(Intro, AHeadlessPictureOfTheIntroScreenShowsEverythingInItsPlace) {
    const std::string raw = intro_oracle::pattern_raw();
    std::ofstream("intro.raw", std::ios::binary) << raw;
    pars({"bipe", "Spad"});
    std::string shot = dir + "/intro.png";
    std::string command = std::string("'") + KEX_BINARY + "' --headless --data '" + dir +
                          "' --screenshot '" + shot + "' >/dev/null 2>&1";
    int status = system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);   // the chooser's Esc at the script's end

    test_pc::PICTURE png = test_pc::read_png(shot);
    ASSERT_EQ(png.w, 640);
    ASSERT_EQ(png.h, 480);
    SCREEN want;
    intro_oracle::panel(want);
    intro_oracle::chooser(want, {"bipe", "Spad"}, false);
    intro_oracle::picture(want, &raw);
    const uint32_t standard[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    int wrong = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            if (png.at(x, y) != standard[want.at(x, y)] && wrong++ < 5)
                ADD_FAILURE() << "(" << x << ", " << y << ") shows " << std::hex << png.at(x, y)
                              << " instead of " << standard[want.at(x, y)];
    EXPECT_EQ(wrong, 0);
}

}  // namespace
