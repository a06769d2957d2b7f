// The --keys script language: tokens, presses, delivery at the retrace its
// +N marks name, and errors; and the host options that pc_boot takes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/boot.h"
#include "host/host_headless.h"
#include "host/options.h"
#include "host/script/script.h"
#include "host/script/tokens.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/pc.h"
#include "tests/support/temp_dir.h"

namespace {

class Script : public ::testing::Test {
protected:
    void SetUp() override {
        pc_host = &host_headless;
        pc_events_install();
        pc_closing = 0;
        pc_ns = 0;
        pc_due_ns = 0;
        key_clear();
        script_clear();
    }
    void TearDown() override {
        script_clear();
        key_clear();
        pc_closing = 0;
    }
    static int load(const std::string& text, std::string* bad = nullptr) {
        char message[64];
        int status = script_load(text.data(), text.size(), message, sizeof message);
        if (bad) *bad = message;
        return status;
    }
    // Runs emulated time up to ns through the clock, as the program would.
    static void run_to(uint64_t ns) { pc_spend(ns - pc_ns); }
    static std::vector<int> typed() {
        std::vector<int> bytes;
        for (int b; (b = key_pop_byte()) >= 0;) bytes.push_back(b);
        return bytes;
    }
};

int key_of(const char* token) { return script_key(token, strlen(token)); }
int ext(int scan) { return KEY_EXTENDED | scan; }

TEST_F(Script, TokensNameTheirKeys) {
    struct Case {
        const char* token;
        int key;
    } cases[] = {
        {"5", '5'}, {"q", 'q'}, {"Q", 'Q'}, {",", ','}, {"+", '+'}, {"*", '*'}, {"~", '~'},
        {"Esc", 27}, {"Enter", 13}, {"Space", 32}, {"Tab", 9}, {"Backspace", 8},
        {"esc", 27}, {"PGDN", ext(0x51)},
        {"F1", ext(0x3B)}, {"F2", ext(0x3C)}, {"F9", ext(0x43)}, {"F10", ext(0x44)},
        {"Up", ext(0x48)}, {"Down", ext(0x50)}, {"Left", ext(0x4B)}, {"Right", ext(0x4D)},
        {"Home", ext(0x47)}, {"End", ext(0x4F)}, {"PgUp", ext(0x49)}, {"PgDn", ext(0x51)},
        {"Ins", ext(0x52)}, {"Del", ext(0x53)},
        {"F11", -1}, {"F0", -1}, {"Escape", -1}, {"ab", -1}, {"Up*2", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(key_of(c.token), c.key) << c.token;
}

TEST_F(Script, GroupsArriveAtTheRetraceTheirMarksAddUpTo) {
    ASSERT_EQ(load("a  +2\tb Right*3\n+3 +0 d +1"), 0);
    run_to(COST_PORT_NS);
    EXPECT_EQ(typed(), (std::vector<int>{'a'}));
    run_to(pc_retrace_start(2) - 1);
    EXPECT_TRUE(typed().empty());
    run_to(pc_retrace_start(2));
    EXPECT_EQ(typed(), (std::vector<int>{'b', 0, 0x4D, 0, 0x4D, 0, 0x4D}));
    run_to(pc_retrace_start(5) - 1);
    EXPECT_TRUE(typed().empty());
    run_to(pc_retrace_start(5));
    EXPECT_EQ(typed(), (std::vector<int>{'d'}));
    // The trailing +1 keeps the script going until retrace 6.
    EXPECT_TRUE(script_pending());
    EXPECT_EQ(script_next_due_ns(), pc_retrace_start(6));
    run_to(pc_retrace_start(6));
    EXPECT_FALSE(script_pending());
    EXPECT_EQ(script_next_due_ns(), UINT64_MAX);
}

TEST_F(Script, PressesAtOnceRepeatTheKey) {
    ASSERT_EQ(load("**2 x*1 5*3"), 0);
    run_to(1);
    EXPECT_EQ(typed(), (std::vector<int>{'*', '*', 'x', '5', '5', '5'}));
}

TEST_F(Script, ALongJumpDeliversEveryGroupOnTheWay) {
    ASSERT_EQ(load("a +1 b +1 c +100"), 0);
    run_to(pc_retrace_start(50));
    EXPECT_EQ(typed(), (std::vector<int>{'a', 'b', 'c'}));
    EXPECT_TRUE(script_pending());
}

TEST_F(Script, BadTokensAreReportedAndKeepTheOldScript) {
    ASSERT_EQ(load("k +10"), 0);
    struct Case {
        std::string text, token;
    } cases[] = {
        {"1 F11 2", "F11"},
        {"Upp", "Upp"},
        {"+x", "+x"},
        {"+-1", "+-1"},
        {"++5", "++5"},
        {"+1000000001", "+1000000001"},
        {"+600000000 +600000000", "+600000000"},   // more than the clock can hold
        {"a*0", "a*0"},
        {"a*1000", "a*1000"},
        {"*3", "*3"},
        {"a*", "a*"},
        {"Up*x", "Up*x"},
        {"ab*2", "ab*2"},
        {"\xC3\xA9", "\\xC3\\xA9"},
        {std::string("a\0b", 3), "a\\x00b"},
        {std::string(1, '\x01'), "\\x01"},
    };
    for (const Case& c : cases) {
        std::string bad;
        EXPECT_EQ(load(c.text, &bad), -1) << c.text;
        EXPECT_EQ(bad, c.token) << c.text;
    }
    run_to(1);
    EXPECT_EQ(typed(), (std::vector<int>{'k'}));
    EXPECT_EQ(script_next_due_ns(), pc_retrace_start(10));
}

TEST_F(Script, TheTotalOfEventsAndWaitsIsBoundedAndTheOldScriptStays) {
    ASSERT_EQ(load("k +10"), 0);
    // Exactly the bound loads; one press more is refused with the token that
    // went over, before anything of it is expanded.
    const int per_token = 999, tokens = SCRIPT_MAX_TOTAL_PRESSES / per_token;
    std::string text;
    for (int t = 0; t < tokens; t++) text += "a*999 ";
    text += "b*" + std::to_string(SCRIPT_MAX_TOTAL_PRESSES - tokens * per_token);
    EXPECT_EQ(load(text), 0);
    std::string bad;
    EXPECT_EQ(load(text + " Up", &bad), -2);
    EXPECT_EQ(bad, "Up");
    ASSERT_EQ(load("k +10"), 0);
    // A 16 MiB file of a*999 would be billions of presses: refused at once.
    std::string huge;
    while (huge.size() < (16u << 20)) huge += "a*999\n";
    EXPECT_EQ(load(huge, &bad), -2);
    EXPECT_EQ(bad, "a*999");
    // Waits count as events: the bound of +0 and @T tokens alone, and one
    // more of either, or a key after them, goes over.
    std::string waits;
    waits.reserve(SCRIPT_MAX_TOTAL_PRESSES * 3u);
    for (int k = 0; k < SCRIPT_MAX_TOTAL_PRESSES / 2; k++) waits += "+0 ";
    for (int k = 0; k < SCRIPT_MAX_TOTAL_PRESSES / 2; k++) waits += "@9 ";
    EXPECT_EQ(load(waits), 0);
    for (const char* over : {"+0", "@9", "k"}) {
        EXPECT_EQ(load(waits + over, &bad), -2) << over;
        EXPECT_EQ(bad, over);
    }
    ASSERT_EQ(load("k +10"), 0);
    run_to(1);
    EXPECT_EQ(typed(), (std::vector<int>{'k'}));
}

TEST_F(Script, LongBadTokenIsShortenedSafely) {
    std::string huge(5000, 'Z');
    char small[12];
    ASSERT_EQ(script_load(huge.data(), huge.size(), small, sizeof small), -1);
    EXPECT_STREQ(small, "ZZZZZZZZ...");   // all 12 bytes used
    char tiny[1];
    ASSERT_EQ(script_load("\x7f", 1, tiny, sizeof tiny), -1);
    EXPECT_EQ(tiny[0], '\0');
}

TEST_F(Script, AnyBytesParseOrFailCleanly) {
    std::mt19937 rng(11);
    const char alphabet[] = "+*0123456789 \t\nUpDownF1Esc\x01\xff";
    for (int trial = 0; trial < 2000; trial++) {
        std::string text(rng() % 40, ' ');
        for (char& c : text) c = trial % 2 ? (char)rng() : alphabet[rng() % (sizeof alphabet - 1)];
        char bad[16];
        int status = script_load(text.data(), text.size(), bad, sizeof bad);
        ASSERT_TRUE(status == 0 || status == -1);
        ASSERT_LT(strlen(bad), sizeof bad);
    }
}

// pc_boot ends the process on errors and --help; each case runs in a child.
TEST_F(Script, SticksMoveWhenTheirGroupComesAndStayThere) {
    int axes[4];
    EXPECT_EQ(script_joystick(axes), 0);   // no joy: token, no scripted stick
    ASSERT_EQ(load("joy:ax=0.5 joy:by=-1 tx:3=1 +2 joy:ax=0 tx:8=-0.25 tx:3=0"), 0);
    // A script that moves the stick has it from the start, centred.
    ASSERT_EQ(script_joystick(axes), 1);
    for (int a : axes) EXPECT_EQ(a, 0);
    int axis;
    EXPECT_EQ(script_tx(3, &axis), 0);
    run_to(1);
    script_joystick(axes);
    EXPECT_EQ(axes[0], token_axis(0.5));
    EXPECT_EQ(axes[1], 0);
    EXPECT_EQ(axes[3], -32768);
    ASSERT_EQ(script_tx(3, &axis), 1);
    EXPECT_EQ(axis, 32767);
    run_to(pc_retrace_start(2) - 1);
    script_joystick(axes);
    EXPECT_EQ(axes[0], token_axis(0.5));   // still there
    run_to(pc_retrace_start(2));
    script_joystick(axes);
    EXPECT_EQ(axes[0], 0);
    EXPECT_EQ(axes[3], -32768);
    EXPECT_EQ(script_tx(8, &axis), 1);
    EXPECT_EQ(axis, token_axis(-0.25));
    EXPECT_EQ(script_tx(3, &axis), 1);
    EXPECT_EQ(axis, 0);
    EXPECT_EQ(script_tx(0, &axis), 0);
    EXPECT_EQ(script_tx(9, &axis), 0);
}

TEST_F(Script, AxisValuesAndTheirTextReadBackExactly) {
    EXPECT_EQ(token_axis(-1.0), -32768);
    EXPECT_EQ(token_axis(0.0), 0);
    EXPECT_EQ(token_axis(1.0), 32767);
    char text[40];
    for (int axis = -32768; axis <= 32767; axis++) {
        token_axis_text(axis, text, sizeof text);
        ASSERT_EQ(token_axis(strtod(text, nullptr)), axis) << text;
        ASSERT_LE(strlen(text), 8u) << text;
    }
    token_axis_text(0, text, sizeof text);
    EXPECT_STREQ(text, "0");
    token_axis_text(-32768, text, sizeof text);
    EXPECT_STREQ(text, "-1");
}

TEST_F(Script, TimeMarksGoToAnExactNanosecondAndPlusCountsOnFromThere) {
    ASSERT_EQ(load("a @1.000000001 b @1.5 c +1 d @2 +0 e"), 0);
    run_to(1000000000);
    EXPECT_EQ(typed(), std::vector<int>{'a'});
    run_to(1000000001);
    EXPECT_EQ(typed(), std::vector<int>{'b'});
    run_to(1500000000);
    EXPECT_EQ(typed(), std::vector<int>{'c'});
    // 1.5 s is within retrace 90 (which began at 1.5 s exactly): +1 is retrace 91.
    run_to(pc_retrace_start(91) - 1);
    EXPECT_TRUE(typed().empty());
    run_to(pc_retrace_start(91));
    EXPECT_EQ(typed(), std::vector<int>{'d'});
    // "+0" after @2 stays at 2 s, never before it.
    run_to(2000000000);
    EXPECT_EQ(typed(), std::vector<int>{'e'});
    EXPECT_EQ(script_pending(), 0);
}

TEST_F(Script, BadTimesAndSticksAreReported) {
    const char* bad[] = {
        "@x", "@1.", "@1.0000000001", "@-1", "@1e3", "+10 @0.1",   // back in time
        "@99999999999999", "joy:ax=1.5", "joy:ax=-1.01", "joy:az=0", "joy:ax=", "joy:ax=nan",
        "joy:ax=inf", "joy:ax=0x1", "joy:ax0.5", "tx:0=0", "tx:9=0", "tx:1=2", "tx:12=0",
        "tx:a=0", "joy:ax=0.5*3", "jo:ax=0",
    };
    for (const char* token : bad) {
        std::string message;
        EXPECT_EQ(load(std::string("1 ") + token, &message), -1) << token;
        EXPECT_FALSE(message.empty()) << token;
    }
    EXPECT_EQ(load("@0 @0 joy:ax=+1 joy:ay=-0 tx:1=1e-3 : = @ + @3.25"), 0);   // @ and + alone are keys
}

TEST_F(Script, AHeaderIsOnlyAFirstLineOfHashAndKexAndIsSkipped) {
    struct Case {
        const char* text;
        size_t header;   // its length, 0 for none
    } cases[] = {
        {"# kex --zoom 2\n@1 q", 15},   {"#\tkex\r\n@1 q", 7}, {"  # kex", 7},
        {"# kex", 5},                   {"# kexx\n@1 q", 0},    {"# Kex\n", 0},
        {"#kex\n", 0},                  {"#\nkex\n", 0},        {"@1 q\n# kex\n", 0},
        {"# # kex\n", 0},               {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(script_header(c.text, strlen(c.text)), c.header) << c.text;
    // The rest of a script with a header loads as it would alone; '#' is a
    // key everywhere else, so scripts that type it keep their meaning.
    ASSERT_EQ(load("# kex --zoom 2 'a b'\n# @0.5 q"), 0);
    EXPECT_EQ(script_next_due_ns(), 0u);
    run_to(600000000);
    EXPECT_EQ(typed(), (std::vector<int>{'#', 'q'}));
}

TEST_F(Script, HeaderWordsReadBackAsTheyWereQuoted) {
    const std::vector<std::string> words = {"--radio", "wav:/a b/it's.wav", "--zoom", "1.5", "", "\\x", "'"};
    std::string line = "# kex";
    for (const std::string& w : words) line += " " + script_header_quote(w);
    EXPECT_EQ(script_header_quote("wav:/data/ppm-flight.wav"), "wav:/data/ppm-flight.wav");
    std::vector<std::string> read;
    ASSERT_EQ(script_header_words(line.data(), line.size(), &read), 0) << line;
    EXPECT_EQ(read, words);
    // The words end at the line break; a quote or backslash left open there fails.
    std::string two = line + "\n@1 q";
    ASSERT_EQ(script_header_words(two.data(), two.size(), &read), 0);
    EXPECT_EQ(read, words);
    for (const char* bad : {"# kex 'open\n'", "# kex x\\", "# kex x\\\n"})
        EXPECT_EQ(script_header_words(bad, strlen(bad), &read), -1) << bad;
}

TEST_F(Script, StickMovesCountTowardTheBoundOnEvents) {
    std::string text;
    text.reserve(SCRIPT_MAX_TOTAL_PRESSES * 9u);
    for (int k = 0; k < SCRIPT_MAX_TOTAL_PRESSES; k++) text += "tx:1=0 ";
    EXPECT_EQ(load(text), 0);
    text += "joy:ax=1";
    std::string message;
    EXPECT_EQ(load(text, &message), -2);
    EXPECT_EQ(message, "joy:ax=1");
}

using HostOptions = Script;

int boot_and_check(std::vector<std::string> args, const std::vector<std::string>& want_left) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = (int)args.size();
    pc_boot(&argc, argv.data(), nullptr);
    if (argc != (int)want_left.size() || argv[argc] != nullptr) return 1;
    for (int i = 0; i < argc; i++)
        if (want_left[i] != argv[i]) return 1;
    return 0;
}

// What the options parser makes of a command line: 0 with args set and
// argv left with the program's own words, or the status and its message.
struct PARSED {
    int status;
    std::string message;
    std::vector<std::string> left;
};
PARSED parse(std::vector<std::string> words, OPTIONS_ARGS* args) {
    static std::vector<std::vector<std::string>> kept;   // the options point into the words
    kept.push_back(std::move(words));
    std::vector<char*> argv;
    for (std::string& w : kept.back()) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = (int)argv.size() - 1;
    char message[256];
    PARSED out;
    out.status = options_parse(&argc, argv.data(), args, message, sizeof message);
    out.message = message;
    EXPECT_EQ(argv[argc], nullptr);
    for (int i = 0; i < argc; i++) out.left.push_back(argv[i]);
    return out;
}

// Why power-on refuses a command line before it touches a file: the
// parser's message, or the refused combination's; "" when it is good.
std::string refusal(const std::vector<std::string>& words) {
    OPTIONS_ARGS args;
    PARSED p = parse(words, &args);
    if (p.status != 0) return p.status == PC_EXIT_USAGE ? p.message : "bad status " + std::to_string(p.status);
    std::string why;
    return options_refused(args, &why) ? why : "";
}

TEST_F(HostOptions, AreTakenOutAndTheProgramsArgumentsStayInOrder) {
    struct Case {
        std::vector<std::string> args, left;
        bool (*holds)(const OPTIONS_ARGS& a);   // what the options must have set
    } cases[] = {
        {{"kex", "-demo", "--headless", "--keys", "1 +2", "-d", "--scale=3", "--no-vsync", "--", "--headless"},
         {"kex", "-demo", "-d", "--headless"},
         [](const OPTIONS_ARGS& a) {
             return a.options.headless == 1 && a.options.scale == 3 && a.options.no_vsync == 1 &&
                    strcmp(a.options.keys, "1 +2") == 0;
         }},
        {{"kex", "--headless"}, {"kex"}, [](const OPTIONS_ARGS& a) { return a.options.headless == 1 && a.options.scale == 0; }},
        {{"kex", "--headless", "--joystick-axes=0,1,-3,2"}, {"kex"},
         [](const OPTIONS_ARGS& a) {
             const RUN_OPTIONS& o = a.options;
             return o.joy_axis[2] == 3 && o.joy_reversed[2] == 1 && o.joy_axis[3] == 2 && o.joy_reversed[0] == 0 &&
                    a.axes_given;
         }},
        {{"kex", "--headless"}, {"kex"},
         [](const OPTIONS_ARGS& a) {
             const RUN_OPTIONS& o = a.options;
             return o.joy_axis[0] == 0 && o.joy_axis[1] == 1 && o.joy_axis[2] == 2 && o.joy_axis[3] == 3 &&
                    o.joy_reversed[3] == 0 && o.joystick == -1 && !o.radio && !a.axes_given;
         }},
        {{"kex", "--joystick", "2", "--radio", "sim", "--radio-frame=20", "--radio-pulse", "0.9,2.1", "--radio-invert",
          "--radio-channels", "4", "--radio-glitch", "7"},
         {"kex"},
         [](const OPTIONS_ARGS& a) {
             return a.options.joystick == 2 && strcmp(a.options.radio, "sim") == 0 && a.sim_options &&
                    a.sim.frame_ns == 20000000 && a.sim.min_ns == 900000 && a.sim.max_ns == 2100000 &&
                    a.sim.inverted && a.sim.channels == 4 && a.sim.glitch == 7;
         }},
        // An empty script is a script without keys.
        {{"kex", "--keys", ""}, {"kex"}, [](const OPTIONS_ARGS& a) { return a.options.keys && !a.options.keys[0]; }},
        // --help shows the text, whatever follows.
        {{"kex", "--help", "--frobnicate"}, {"kex"}, [](const OPTIONS_ARGS& a) { return a.help == 1; }},
    };
    for (const Case& c : cases) {
        OPTIONS_ARGS args;
        PARSED p = parse(c.args, &args);
        EXPECT_EQ(p.status, 0) << c.args.back() << ": " << p.message;
        EXPECT_EQ(p.left, c.left) << c.args.back();
        EXPECT_TRUE(c.holds(args)) << c.args.back();
    }
}

TEST_F(HostOptions, PowerOnPutsTheTransmitterOnLptOneAndCreatesTheRecording) {
    // The simulated transmitter sits on LPT1 at 378h; LPT2 and LPT3 stay empty.
    EXPECT_EXIT(exit(boot_and_check({"kex", "--headless", "--radio", "sim", "--radio-channels", "4"}, {"kex"}) ||
                     bios_peekw(8) != 0x378 || bios_peekw(10) != 0 || bios_peekw(12) != 0),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(exit(boot_and_check({"kex", "--headless"}, {"kex"}) || run_options.radio || bios_peekw(8) != 0),
                ::testing::ExitedWithCode(0), "");
    // An empty script is allowed: it has no keys, so the run ends at the first key read.
    EXPECT_EXIT(exit(boot_and_check({"kex", "--headless", "--keys", ""}, {"kex"}) || script_pending() == 0),
                ::testing::ExitedWithCode(0), "");
    // The recording is named relative to where kex started, and created.
    TEMP_DIR scratch;
    std::string where = scratch.path + "/r.keys";
    EXPECT_EXIT(
        {
            if (scratch.enter() != 0) exit(3);
            exit(boot_and_check({"kex", "--headless", "--joystick", "2", "--record", "r.keys"},
                                {"kex"}) ||
                 run_options.joystick != 2 || !run_options.record || where != run_options.record);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(access(where.c_str(), F_OK), 0);
}

TEST_F(HostOptions, MistakesAreNamed) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"kex", "--headless", "--frobnicate"}, "unknown option --frobnicate"},
        {{"kex", "--headless", "--keys"}, "needs a value: --keys"},
        {{"kex", "--headless", "--screenshot="}, "needs a value: --screenshot"},
        {{"kex", "--headless", "--scale", "9"}, "9"},
        {{"kex", "--headless", "--scale=0"}, "0"},
        {{"kex", "--headless", "--scale", "2x"}, "2x"},
        {{"kex", "--headless=1"}, "takes no value: --headless"},
        {{"kex", "--headless", "--joystick-axes", "0,1,2"}, "0,1,2"},
        {{"kex", "--headless", "--joystick-axes", "0,1,2,3,4"}, "0,1,2,3,4"},
        {{"kex", "--headless", "--joystick-axes", "0,1,2,16"}, "0,1,2,16"},
        {{"kex", "--headless", "--joystick-axes", "0,1,-,2"}, "0,1,-,2"},
        {{"kex", "--headless", "--joystick-axes", "x,1,2,3"}, "x,1,2,3"},
        {{"kex", "--headless", "--joystick", "16"}, "16"},
        {{"kex", "--headless", "--joystick", "-1"}, "-1"},
        {{"kex", "--headless", "--radio-channels", "4"}, "give --radio sim"},
        {{"kex", "--headless", "--radio", "sim", "--radio-channels", "9"}, "9"},
        {{"kex", "--headless", "--radio", "sim", "--radio-channels", "0"}, "0"},
        {{"kex", "--headless", "--radio", "sim", "--radio-frame", "22,5"}, "22,5"},
        {{"kex", "--headless", "--radio", "sim", "--radio-frame", "0"}, "--radio-frame"},
        {{"kex", "--headless", "--radio", "sim", "--radio-frame", "10"}, "frame must be longer"},
        {{"kex", "--headless", "--radio", "sim", "--radio-separator", "1.0"}, "separator"},
        // The gap, 62.5 - 8 x 1.0 ms, would outlast the 50 ms wait for the line.
        {{"kex", "--headless", "--radio", "sim", "--radio-frame", "58"}, "under 50 ms"},
        {{"kex", "--headless", "--radio", "sim", "--radio-channels", "1", "--radio-frame", "60",
          "--radio-pulse", "1.0,55"}, "under 50 ms"},
        {{"kex", "--headless", "--radio", "sim", "--radio-pulse", "2.0,1.0"}, "longest pulse"},
        {{"kex", "--headless", "--radio", "sim", "--radio-pulse", "1.0"}, "1.0"},
        {{"kex", "--headless", "--radio", "sim", "--radio-pulse", "1.0,2.0,3.0"}, "1.0,2.0,3.0"},
        {{"kex", "--headless", "--radio", "sim", "--radio-glitch", "-3"}, "-3"},
        {{"kex", "--headless", "--radio", "sim", "--radio-invert=1"}, "--radio-invert"},
        {{"kex", "--radio", "wav:"}, "needs a file name"},
    };
    for (const Case& c : cases) {
        std::string why = refusal(c.args);
        EXPECT_NE(why.find(c.message), std::string::npos) << c.args.back() << ": \"" << why << "\"";
    }
    // The good neighbours of those refused are taken.
    for (const std::vector<std::string>& good : std::vector<std::vector<std::string>>{
             {"kex", "--scale", "8"}, {"kex", "--joystick-axes", "15,0,-1,2"}, {"kex", "--joystick", "0"},
             {"kex", "--radio", "sim", "--radio-channels", "1"}, {"kex", "--radio", "sim", "--radio-glitch", "0"}})
        EXPECT_EQ(refusal(good), "") << good.back();
}

// What power-on finds wrong once it reads files and the script: status 2,
// the fault named.
TEST_F(HostOptions, MistakesInFilesAndScriptsExitWithStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"kex", "--headless", "--frobnicate"}, "unknown option --frobnicate\nkex: try --help"},
        {{"kex", "--headless", "--radio-channels", "4"}, "give --radio sim"},
        {{"kex", "--headless", "--keys", "1 Bogus +3"}, "\"Bogus\""},
        {{"kex", "--headless", "--keys-file", "/nonexistent/keys.txt"}, "/nonexistent/keys.txt"},
        {{"kex", "--headless", "--data", "/nonexistent/data"}, "/nonexistent/data"},
        {{"kex", "--headless", "--keys-file", "/"}, "is a directory"},
        {{"kex", "--headless", "--keys", "1 joy:ax=2"}, "joy:ax=2"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(boot_and_check(c.args, {}), ::testing::ExitedWithCode(2), c.message)
            << c.args.back();
}

// A recording's header lies under the command line: what the command line
// gives stays as it gave it (a repeat by value included), the header's
// other options are added, and nothing else of the command line's changes.
TEST_F(HostOptions, ARecordingsHeaderIsAppliedUnderTheCommandLine) {
    struct Case {
        const char* header;
        std::vector<std::string> command;
        const char* refused;   // null: taken
        bool (*holds)(const OPTIONS_ARGS& a);
    } cases[] = {
        {"# kex --zoom 2 --wind 4/90\n1 q", {"kex", "--headless", "--zoom", "2.0", "--scale", "3"}, nullptr,
         [](const OPTIONS_ARGS& a) {
             return a.options.zoom == 2.0 && strcmp(a.given[options_find("zoom", 4) - options_table], "2.0") == 0 &&
                    a.options.air && a.options.wind_ms == 4 && a.options.wind_from == 90 && a.options.scale == 3 &&
                    a.options.headless;
         }},
        {"# kex --autozoom --flight real\n", {"kex", "--mute"}, nullptr,
         [](const OPTIONS_ARGS& a) { return a.options.autozoom && a.options.flight_real && a.options.mute; }},
        {"# kex --zoom 2\n", {"kex", "--zoom", "3"}, "flown with --zoom 2; the command line gives --zoom 3", nullptr},
        {"# kex --zoom 2\n", {"kex", "--autozoom"}, "flown without --autozoom; the command line gives --autozoom",
         nullptr},
        {"# kex --scale 2\n", {"kex"}, "does not change the flight: --scale", nullptr},
        {"# kex --zoom 'open\n", {"kex"}, "quote left open", nullptr},
        {"# kex --zoom 99\n", {"kex"}, "the recording's header: --zoom takes", nullptr},
        {"# kex -d\n", {"kex"}, "no option: -d", nullptr},
    };
    for (const Case& c : cases) {
        OPTIONS_ARGS args;
        PARSED p = parse(c.command, &args);
        ASSERT_EQ(p.status, 0) << p.message;
        std::vector<char*> command_line;   // as main was given it
        for (const std::string& w : c.command) command_line.push_back((char*)w.c_str());
        command_line.push_back(nullptr);
        const OPTIONS_ARGS command = args;
        std::vector<char*> over;
        std::string why;
        int status = options_apply_header(c.header, command, command_line, &args, &over, &why);
        if (c.refused) {
            EXPECT_EQ(status, PC_EXIT_USAGE) << c.header;
            EXPECT_NE(why.find(c.refused), std::string::npos) << c.header << ": " << why;
            continue;
        }
        ASSERT_EQ(status, 0) << c.header << ": " << why;
        EXPECT_TRUE(c.holds(args)) << c.header;
        // The same as parsing the header's words and then the command line's
        // over the defaults, which the settings file is laid under.
        OPTIONS_ARGS again;
        options_defaults(&again);
        std::vector<char*> words(over);   // ends in its null
        int count = (int)over.size() - 1;
        char message[256];
        ASSERT_EQ(options_parse_over(&count, words.data(), &again, message, sizeof message), 0) << message;
        EXPECT_EQ(memcmp(&again.options, &args.options, sizeof args.options), 0) << c.header;
    }
}

// What `kex --help` prints, read from a child's standard output.
std::string help_text() {
    int fd[2];
    if (pipe(fd) != 0) return "";
    pid_t child = fork();
    if (child == 0) {
        dup2(fd[1], 1);
        close(fd[0]);
        boot_and_check({"kex", "--help"}, {});
        _exit(9);   // --help exits by itself
    }
    close(fd[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd[0], buffer, sizeof buffer)) > 0;) text.append(buffer, (size_t)n);
    close(fd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return text;
}

TEST_F(HostOptions, HelpListsEveryOption) {
    std::string help = help_text();
    size_t count = 0;
    for (const char* name; (name = options_name(count)) != nullptr; count++) {
        // Each option at the start of its own line of the list, followed by its value or its words.
        std::string line = std::string("\n  --") + name;
        EXPECT_TRUE(help.find(line + " ") != std::string::npos || help.find(line + "\n") != std::string::npos)
            << "--" << name << " is missing from --help";
    }
    EXPECT_GE(count, 30u);
    for (const char* words : {"under 50 ms", "@T", "joy:AXIS=VALUE", "tx:CHANNEL=VALUE", "--check [DIR]",
                              "--plot LOG.csv OUT.png"})
        EXPECT_NE(help.find(words), std::string::npos) << words;
}

}  // namespace
