// The settings file: the command line over it, a bad line or one that
// completes a refused combination skipped with its line named and the rest
// applied, the monitor's mapping saved and read back with every other byte
// kept, only regular files read or written, and a failed save leaving the
// old file as it was; headless runs read it only when it is named.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "host/boot.h"
#include "host/options.h"
#include "host/settings.h"
#include "host/shaping.h"
#include "tests/support/kex_run.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class Settings : public TempDirTest {
protected:
    void write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    // The settings text with the command line over it; the lines skipped.
    std::vector<SETTINGS_SKIPPED> resolve(const std::string& text, std::vector<std::string> words, OPTIONS_ARGS* args) {
        options_defaults(args);
        // The options point into the words: they stay for the test.
        std::vector<char*> argv = {(char*)"kex"};
        for (std::string& w : words) argv.push_back(kept.emplace_back(w).data());
        argv.push_back(nullptr);
        std::vector<char*> given = argv;
        std::vector<SETTINGS_SKIPPED> skipped;
        char message[256];
        EXPECT_EQ(settings_apply(text.data(), text.size(), (int)argv.size() - 1, argv.data(), args, &skipped,
                                      message, sizeof message),
                  0)
            << message;
        EXPECT_EQ(argv, given);   // the command line is left for pc_boot
        return skipped;
    }
    std::deque<std::string> kept;
};

TEST_F(Settings, TheCommandLineOverridesTheFile) {
    const char* text =
        "# my transmitter\n"
        "scale = 3\n"
        "  joystick-axes=1,0,-3,2  \n"
        "joystick = 2\r\n"
        "\n"
        "mute = yes\n"
        "radio = sim\n"
        "radio-frame = 20\n"
        "radio-invert = yes\n";
    OPTIONS_ARGS args;
    ASSERT_TRUE(resolve(text, {}, &args).empty());
    EXPECT_EQ(args.options.scale, 3);
    EXPECT_EQ(args.options.joystick, 2);
    EXPECT_STREQ(args.options.radio, "sim");
    EXPECT_EQ(args.sim.frame_ns, 20000000u);
    EXPECT_EQ(args.sim.inverted, 1);
    EXPECT_EQ(args.options.mute, 1);
    int axes[4] = {1, 0, 3, 2}, reversed[4] = {0, 0, 1, 0};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(args.options.joy_axis[k], axes[k]);
        EXPECT_EQ(args.options.joy_reversed[k], reversed[k]);
    }

    ASSERT_TRUE(resolve(text, {"--scale", "2", "--joystick-axes=3,2,1,0", "--radio", "/dev/parport0", "-d"}, &args).empty());
    EXPECT_EQ(args.options.scale, 2);
    EXPECT_EQ(args.options.joystick, 2);   // not on the command line: the file's
    EXPECT_STREQ(args.options.radio, "/dev/parport0");
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(args.options.joy_axis[k], 3 - k);
        EXPECT_EQ(args.options.joy_reversed[k], 0);
    }

    EXPECT_EQ(args.radio_line, 0);   // the command line's radio, not line 7's
    ASSERT_TRUE(resolve(text, {"--mute"}, &args).empty());
    EXPECT_EQ(args.radio_line, 7);

    // A flag the file turns off stays off; "no" is as good as leaving it out.
    ASSERT_TRUE(resolve("mute = no\nfullscreen = no\n", {}, &args).empty());
    EXPECT_EQ(args.options.mute, 0);
    EXPECT_EQ(args.options.fullscreen, 0);
    // A later line wins, for the screenshots' strip as for the window's;
    // the command line's --strip over both.
    ASSERT_TRUE(resolve("strip = yes\nstrip = no\n", {}, &args).empty());
    EXPECT_EQ(args.options.strip, 0);
    EXPECT_EQ(args.options.window_strip, 0);
    ASSERT_TRUE(resolve("strip = no\nstrip = yes\n", {}, &args).empty());
    EXPECT_EQ(args.options.strip, 1);
    EXPECT_EQ(args.options.window_strip, 1);
    ASSERT_TRUE(resolve("strip = no\n", {"--strip"}, &args).empty());
    EXPECT_EQ(args.options.strip, 1);
    // A leading byte-order mark is no part of the first name; one further
    // on is a bad name.
    EXPECT_TRUE(resolve("\xEF\xBB\xBFscale = 2\r\nmute = yes\r\n", {}, &args).empty());
    EXPECT_EQ(args.options.scale, 2);
    EXPECT_EQ(args.options.mute, 1);
    std::vector<SETTINGS_SKIPPED> skipped = resolve("scale = 2\n\xEF\xBB\xBFmute = yes\n", {}, &args);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].line, 2);
}

// Each bad line sits between two good ones: it alone is skipped, named
// with why, and the lines around it apply.
TEST_F(Settings, ABadLineIsSkippedAndTheRestApplies) {
    struct {
        std::string line;
        const char* why;
    } cases[] = {
        {"scale = 9", "--scale takes a whole number from 1 to 8, not 9"},
        {"volume = 11", "unknown setting \"volume\""},
        {"log = /tmp/x.csv", "\"log\" is given on the command line only"},
        {"headless = yes", "\"headless\" is given on the command line only"},
        {"scale 3", "expected NAME = VALUE"},
        {"fullscreen = maybe", "\"fullscreen\" takes yes or no, not \"maybe\""},
        {"joystick =", "\"joystick\" needs a value"},
        {"joystick-axes = 0,1,2", "--joystick-axes takes four axis numbers"},
        {"sca\x01le = 3", "control character"},
        {std::string("mute\0 = yes", 11), "control character"},
        {"radio-pulse = 1.0,0.5x", "--radio-pulse takes two lengths"},
        {"# " + std::string(2000, 'x'), "the line is too long"},
    };
    for (const auto& c : cases) {
        std::string text = "scale = 3\n" + c.line + "\njoystick = 2\n";
        OPTIONS_ARGS args;
        std::vector<SETTINGS_SKIPPED> skipped = resolve(text, {}, &args);
        ASSERT_EQ(skipped.size(), 1u) << c.line;
        EXPECT_EQ(skipped[0].line, 2) << c.line;
        EXPECT_NE(skipped[0].why.find(c.why), std::string::npos) << c.line << " -> " << skipped[0].why;
        EXPECT_EQ(args.options.scale, 3) << c.line;   // the earlier value stays
        EXPECT_EQ(args.options.joystick, 2) << c.line;
        EXPECT_EQ(args.options.fullscreen, 0) << c.line;
        EXPECT_EQ(args.options.mute, 0) << c.line;
    }
    // Every bad line is named, in order.
    OPTIONS_ARGS args;
    std::vector<SETTINGS_SKIPPED> skipped = resolve("volume = 1\nscale = 2\nscale = 0\n\nmute = yes\npitch = 3", {}, &args);
    ASSERT_EQ(skipped.size(), 3u);
    EXPECT_EQ(skipped[0].line, 1);
    EXPECT_EQ(skipped[1].line, 3);
    EXPECT_EQ(skipped[2].line, 6);
    EXPECT_EQ(args.options.scale, 2);
    EXPECT_EQ(args.options.mute, 1);
    // A bad section header, whatever its fault, still opens a section whose
    // lines are skipped, as the save (which puts its lines before the first
    // section) expects.
    for (const std::string header : {"[scale = 2", "[aircraft x\x0b]", "[joystick \"x\" 12]"}) {
        OPTIONS_ARGS under;
        std::vector<SETTINGS_SKIPPED> out = resolve("joystick = 3\n" + header + "\njoystick = 0\n", {}, &under);
        EXPECT_EQ(under.options.joystick, 3) << header;
        ASSERT_EQ(out.size(), 2u) << header;
        EXPECT_EQ(out[0].line, 2) << header;
        EXPECT_EQ(out[1].line, 3) << header;
    }
}

// Options that are each good but refused together: the line that completes
// the refused combination is skipped, with the command line on top, so the
// command line's half wins.
TEST_F(Settings, TheLineThatCompletesARefusedCombinationIsSkipped) {
    std::string played = dir + "/played.wav";
    struct {
        std::string text;
        std::vector<std::string> command_line;
        int line;               // 0: none skipped
        const char* why;
        const char* radio;      // the source that results
        uint64_t frame_ns;
    } cases[] = {
        {"radio = sim\nradio-frame = 1000\n", {}, 2, "--radio sim: the frame less", "sim", 22500000},
        {"radio-frame = 1000\nradio = sim\nscale = 2\n", {}, 2, "--radio sim: the frame less", nullptr, 1000000000},
        {"radio = sim\nradio-channels = 8\nradio-pulse = 1.0,6.0\n", {}, 3, "--radio sim: the frame must be longer",
         "sim", 22500000},
        {"radio = wav:\n", {}, 1, "--radio wav:FILE needs a file name", nullptr, 22500000},
        {"radio = sim\nradio = wav:" + played + "\n", {"--wav", played}, 2, "the radio plays this file", "sim",
         22500000},
        // Half from the command line: the file's line is the one skipped.
        {"radio-frame = 1000\nradio-channels = 4\n", {"--radio", "sim"}, 1, "--radio sim: the frame less", "sim",
         22500000},
        {"radio = sim\nradio-frame = 15\n", {"--radio-pulse", "1.0,2.5"}, 2, "--radio sim: the frame must be longer",
         "sim", 22500000},
        // A shape for a source other than sim is no fault.
        {"radio = sim\nradio-frame = 1000\n", {"--radio", "/dev/parport0"}, 0, "", "/dev/parport0", 1000000000},
        // The command line refused on its own blames no line of the file.
        {"radio-channels = 4\n", {"--radio", "sim", "--radio-frame", "1000"}, 0, "", "sim", 1000000000},
    };
    for (const auto& c : cases) {
        OPTIONS_ARGS args;
        std::vector<SETTINGS_SKIPPED> skipped = resolve(c.text, c.command_line, &args);
        if (c.line == 0) {
            EXPECT_TRUE(skipped.empty()) << c.text << " -> " << skipped[0].why;
        } else {
            ASSERT_EQ(skipped.size(), 1u) << c.text;
            EXPECT_EQ(skipped[0].line, c.line) << c.text;
            EXPECT_NE(skipped[0].why.find(c.why), std::string::npos) << c.text << " -> " << skipped[0].why;
        }
        EXPECT_STREQ(args.options.radio, c.radio) << c.text;
        EXPECT_EQ(args.sim.frame_ns, c.frame_ns) << c.text;
        std::string why;
        EXPECT_EQ(options_refused(args, &why), c.line == 0 && c.command_line.size() == 4) << c.text << " -> " << why;
    }
    // A line already skipped (a source that could not be opened) is left
    // out when the file is read again: the earlier line of its name applies.
    OPTIONS_ARGS args;
    options_defaults(&args);
    std::vector<SETTINGS_SKIPPED> skipped = {{2, "cannot open"}};
    std::string text = "radio = sim\nradio = /dev/kex-none\n";
    char* argv[] = {(char*)"kex", nullptr};
    char message[64];
    ASSERT_EQ(settings_apply(text.data(), text.size(), 1, argv, &args, &skipped, message, sizeof message), 0);
    EXPECT_STREQ(args.options.radio, "sim");
    EXPECT_EQ(args.radio_line, 1);
    EXPECT_EQ(skipped.size(), 1u);
}

TEST_F(Settings, TheSavedMappingReadsBackAndTheRestStays) {
    std::string path = dir + "/home/kestrix/kex.conf";   // the directories are made
    const char* names[] = {"joystick", "joystick-axes"};
    const char* values[] = {"1", "2,-0,3,1"};
    ASSERT_EQ(settings_set(path, names, values, 2), 0);
    // Again over a file of the user's own: comments and other settings kept,
    // each name once.
    write(path, "# mine\nscale = 2\njoystick-axes = 0,1,2,3\nmute = yes\njoystick-axes = 3,2,1,0\n");
    ASSERT_EQ(settings_set(path, names, values, 2), 0);
    std::string text = kex_run::slurp(path);
    EXPECT_EQ(text, "# mine\nscale = 2\njoystick-axes = 2,-0,3,1\nmute = yes\njoystick = 1\n");
    OPTIONS_ARGS args;
    ASSERT_TRUE(resolve(text, {}, &args).empty());
    int axes[4] = {2, 0, 3, 1}, reversed[4] = {0, 1, 0, 0};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(args.options.joy_axis[k], axes[k]);
        EXPECT_EQ(args.options.joy_reversed[k], reversed[k]);
    }
    EXPECT_EQ(args.options.joystick, 1);
    EXPECT_EQ(args.options.scale, 2);
    EXPECT_EQ(args.options.mute, 1);
    // Whatever else the file holds stays byte for byte, a long line too.
    std::string odd = "# " + std::string(5000, 'x') + "\nvolume = 11\n";
    write(path, odd);
    ASSERT_EQ(settings_set(path, names, values, 2), 0);
    EXPECT_EQ(kex_run::slurp(path), odd + "joystick = 1\njoystick-axes = 2,-0,3,1\n");
}

// A save rewrites the lines of its names and keeps every other byte: line
// endings, a last line without one, a byte-order mark, bytes that are no
// setting. Saved again with the same values, the file is not written.
TEST_F(Settings, TheSaveRewritesOnlyItsLines) {
    const char* names[] = {"joystick", "joystick-axes"};
    const char* values[] = {"1", "2,-0,3,1"};
    const std::string bom = "\xEF\xBB\xBF", set = "joystick-axes = 2,-0,3,1";
    struct {
        std::string before, after;
    } cases[] = {
        {"", "joystick = 1\n" + set + "\n"},
        {"# mine\r\njoystick = 0\r\nscale = 2\r\n", "# mine\r\njoystick = 1\r\nscale = 2\r\n" + set + "\r\n"},
        {"scale = 2", "scale = 2\njoystick = 1\n" + set + "\n"},
        // A last line that is a lone CR takes only the LF (CR LF, a blank
        // line, as it read before), not a second CR.
        {"# mine\r\nscale = 2\r\n\r", "# mine\r\nscale = 2\r\n\r\njoystick = 1\r\n" + set + "\r\n"},
        {"scale = 2\njoystick = 0", "scale = 2\njoystick = 1\n" + set + "\n"},
        {"scale = 2\n" + set + "\njoystick = 0", "scale = 2\n" + set + "\njoystick = 1"},
        {bom + "joystick = 0\n", bom + "joystick = 1\n" + set + "\n"},
        {bom, bom + "joystick = 1\n" + set + "\n"},
        {"# caf\xE9 \x01\x7F\n\tscale\t=\t2  \nvolume = 11\n\n",
         "# caf\xE9 \x01\x7F\n\tscale\t=\t2  \nvolume = 11\n\njoystick = 1\n" + set + "\n"},
    };
    std::string path = dir + "/kex.conf";
    for (const auto& c : cases) {
        write(path, c.before);
        ASSERT_EQ(settings_set(path, names, values, 2), 0) << c.before;
        EXPECT_EQ(kex_run::slurp(path), c.after) << c.before;
        struct stat first, second;
        ASSERT_EQ(stat(path.c_str(), &first), 0);
        ASSERT_EQ(settings_set(path, names, values, 2), 0) << c.before;
        ASSERT_EQ(stat(path.c_str(), &second), 0);
        EXPECT_EQ(first.st_ino, second.st_ino) << c.before;   // not renamed over: not written
        EXPECT_EQ(kex_run::slurp(path), c.after) << c.before;
    }
}

// What a save leaves alone, and says so: a file that is not text (UTF-16
// holds NUL bytes), and anything but a regular file (a FIFO would block, a
// directory is none). Nothing is created beside them.
TEST_F(Settings, TheSaveLeavesAloneWhatItCannotReadAsText) {
    const char* names[] = {"joystick-axes"};
    const char* values[] = {"1,0,2,3"};
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("# mine\nscale = 2\njoystick-axes = 0,1,2,3\n")) utf16 += c, utf16 += '\0';
    std::string text_path = dir + "/utf16.conf";
    write(text_path, utf16);
    EXPECT_EQ(settings_set(text_path, names, values, 1), SETTINGS_NOT_TEXT);
    EXPECT_EQ(kex_run::slurp(text_path), utf16);

    std::string fifo = dir + "/fifo.conf", folder = dir + "/folder.conf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(folder);
    for (const std::string& path : {fifo, folder}) {
        EXPECT_EQ(settings_set(path, names, values, 1), SETTINGS_NOT_REGULAR) << path;
        std::string text;
        EXPECT_EQ(settings_read(path, &text), SETTINGS_NOT_REGULAR) << path;
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_empty(folder));
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files++, (void)e;
    EXPECT_EQ(files, 3);
}

// A relative --config is read and saved where the program started, not in
// the --data directory it then works in.
TEST_F(Settings, ARelativeConfigIsSavedWhereTheProgramStarted) {
    fs::create_directories(dir + "/mydata");
    write(dir + "/radio.cfg", "# mine\nscale = 2\n");
    auto monitor = pc_sticks_monitor;
    pc_sticks_monitor = [](int) -> int {
        const char* names[] = {"joystick-axes"};
        const char* values[] = {"1,0,2,3"};
        return run_options.scale == 2 && settings_set(run_options.settings, names, values, 1) == 0 ? 0 : 1;
    };
    std::string was = fs::current_path();
    fs::current_path(dir);
    std::vector<std::string> words = {"kex", "--sticks", "--headless", "--config", "radio.cfg", "--data", "mydata"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = (int)words.size();
    EXPECT_EXIT(pc_boot(&argc, argv.data(), nullptr), ::testing::ExitedWithCode(0), "");
    fs::current_path(was);
    pc_sticks_monitor = monitor;
    EXPECT_EQ(kex_run::slurp(dir + "/radio.cfg"), "# mine\nscale = 2\njoystick-axes = 1,0,2,3\n");
    EXPECT_FALSE(fs::exists(dir + "/mydata/radio.cfg"));
}

TEST_F(Settings, AFailedSaveLeavesTheOldFileWhole) {
    std::string path = dir + "/kex.conf";
    std::string old = "# a file of some length, longer than the limit below\nscale = 4\n";
    write(path, old);
    // Writes beyond 16 bytes fail.
    struct rlimit was;
    getrlimit(RLIMIT_FSIZE, &was);
    struct rlimit small = was;
    small.rlim_cur = 16;
    auto handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const char* names[] = {"joystick-axes"};
    const char* values[] = {"1,0,2,3"};
    int result = settings_set(path, names, values, 1);
    setrlimit(RLIMIT_FSIZE, &was);
    signal(SIGXFSZ, handler);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(kex_run::slurp(path), old);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files++, (void)e;
    EXPECT_EQ(files, 1);   // no temporary file left
}

TEST_F(Settings, TheHomeIsFoundByTheBaseDirectoryRule) {
    std::string saved_xdg = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    std::string saved_home = getenv("HOME") ? getenv("HOME") : "";
    setenv("XDG_CONFIG_HOME", "/x/conf", 1);
    setenv("HOME", "/h", 1);
    EXPECT_EQ(settings_path(nullptr), "/x/conf/kestrix/kex.conf");
    EXPECT_EQ(settings_path("mine.conf"), "mine.conf");
    setenv("XDG_CONFIG_HOME", "relative", 1);   // not absolute: ignored
    EXPECT_EQ(settings_path(nullptr), "/h/.config/kestrix/kex.conf");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settings_path(nullptr), "/h/.config/kestrix/kex.conf");
    unsetenv("HOME");
    EXPECT_EQ(settings_path(nullptr), "");
    if (!saved_xdg.empty()) setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
    if (!saved_home.empty()) setenv("HOME", saved_home.c_str(), 1);
}

// The program: a headless run reads the home's file only when named; a
// damaged one is reported with its line and flown without. Whether the
// settings' transmitter was there the report after the flight says.
TEST_F(Settings, HeadlessRunsReadOnlyTheNamedFile) {
    std::string home = dir + "/conf", conf = home + "/kestrix/kex.conf";
    write(conf, "radio = sim\nradio-invert = yes\n");
    std::string kex = "cd '" + dir + "' && XDG_CONFIG_HOME='" + home + "' timeout 120 '" + KEX_BINARY +
                      "' --headless --data '" + KEX_SOURCE_DIR + "/tests/baseline/data' --keys '1 +30 q' ";
    const char *found = "Radio interface  found", *not_found = "Radio interface not found";
    struct {
        std::string options;
        int status;
        const char* shows;
    } cases[] = {
        {"", 0, not_found},
        {"--config '" + conf + "'", 0, found},
        {"--config '" + conf + "' --no-config", 0, not_found},
        // The command line's source over the file's, and the shape of the
        // file's simulated transmitter on it.
        {"--config '" + conf + "' --radio /dev/kex-no-such-port", 1, "/dev/kex-no-such-port"},
        {"--config '" + conf + "' --radio sim --radio-channels 3", 0, found},
        {"--config '" + dir + "/none.conf'", 2, "cannot read the settings file"},
    };
    for (const auto& c : cases) {
        kex_run::RUN r = kex_run::shell(kex + c.options);
        EXPECT_EQ(r.status, c.status) << c.options << "\n" << r.out;
        EXPECT_NE(r.out.find(c.shows), std::string::npos) << c.options << "\n" << r.out;
    }
    write(conf, "radio = sim\nradio-channels = 12\n");
    kex_run::RUN r = kex_run::shell(kex + "--config '" + conf + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(conf + ":2: --radio-channels takes a number from 1 to 8, not 12; the line is skipped"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(found), std::string::npos) << r.out;   // line 1 applies
}

// What used to end the start or hang it: a settings file that is not a
// regular file, a radio it names that is refused or cannot be opened. The
// file's line is named and skipped, the run goes on; only --config naming
// something other than a regular file is the command line's fault.
TEST_F(Settings, TheProgramGoesOnWithoutWhatTheFileCannotGive) {
    std::string fifo = dir + "/fifo.conf", folder = dir + "/folder.conf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(folder);
    std::string shot = dir + "/shot.png";
    const char *found = "Radio interface  found", *not_found = "Radio interface not found";
    struct {
        std::string settings;   // the file's text; empty: the config below as it is
        std::string config;
        int status;
        std::vector<std::string> shows;
    } cases[] = {
        {"", fifo, 2, {"kex: the settings file is not a regular file: " + fifo}},
        {"", folder, 2, {"kex: the settings file is not a regular file: " + folder}},
        {"radio = sim\nradio-frame = 1000\n", "", 0,
         {":2: --radio sim: the frame less every channel", "; the line is skipped", found}},
        {"radio = wav:\n", "", 0, {":1: --radio wav:FILE needs a file name; the line is skipped", not_found}},
        {"radio = /nonexistent\nscale = 2\n", "", 0,
         {":1: cannot open the parallel port /nonexistent: No such file or directory; the line is skipped", not_found}},
        // The line skipped, the earlier source of the file is flown.
        {"radio = sim\nradio = wav:" + dir + "/none.wav\n", "", 0, {":2: cannot read", found}},
        {"radio = sim\nradio = wav:" + shot + "\n", "", 0, {":2: the radio plays this file", found}},
    };
    std::string conf = dir + "/kex.conf";
    for (const auto& c : cases) {
        if (c.config.empty()) write(conf, c.settings);
        std::string config = c.config.empty() ? conf : c.config;
        kex_run::RUN r = kex_run::run("--headless --data '" + std::string(KEX_SOURCE_DIR) +
                                      "/tests/baseline/data' --keys '1 +30 q' --screenshot '" + shot +
                                      "' --config '" + config + "'");
        EXPECT_EQ(r.status, c.status) << c.settings << config << "\n" << r.out;
        for (const std::string& s : c.shows)
            EXPECT_NE(r.out.find(s), std::string::npos) << c.settings << config << "\n" << r.out;
    }
    // The configuration home's own file, not a regular one: told, and the
    // run goes on (to find no window here, or none in the build).
    std::string home = dir + "/home";
    fs::create_directories(home + "/kestrix");
    ASSERT_EQ(mkfifo((home + "/kestrix/kex.conf").c_str(), 0600), 0);
    kex_run::RUN r = kex_run::shell("env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME='" + home +
                                    "' timeout 120 '" + KEX_BINARY + "' --keys q");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("kex: the settings file " + home + "/kestrix/kex.conf is not a regular file, so it is ignored"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("--headless, e.g."), std::string::npos) << r.out;   // no display, or no window host
}

}  // namespace

namespace {

// Sections: the lines before the first are read as ever; a section holds
// shaping, switches and its own mapping, nothing else; a section that
// cannot be read is skipped with its lines.
TEST_F(Settings, SectionsHoldADevicesAndAnAircraftsShaping) {
    const char* text =
        "scale = 3\n"                                     // 1
        "aileron-expo = 0.25\n"                           // 2
        "\n"                                              // 3
        "[joystick \"Taranis\" 030000001209000090b1000000000000]\n"   // 4
        "channel-order = TAER\n"                          // 5
        "elevator-rate = 1,0.6\n"                         // 6
        "switch-restart = channel 5\n"                    // 7
        "scale = 2\n"                                     // 8: not in a section
        "[aircraft glider]\n"                             // 9
        "aileron-expo = 0.5\n"                            // 10
        "[glider]\n"                                      // 11: no such section
        "aileron-expo = 0.9\n";                           // 12: skipped with it
    OPTIONS_ARGS args;
    std::vector<SETTINGS_SKIPPED> skipped = resolve(text, {}, &args);
    ASSERT_EQ(skipped.size(), 3u);
    EXPECT_EQ(skipped[0].line, 8);
    EXPECT_NE(skipped[0].why.find("before the first section"), std::string::npos) << skipped[0].why;
    EXPECT_EQ(skipped[1].line, 11);
    EXPECT_EQ(skipped[2].line, 12);
    EXPECT_EQ(args.options.scale, 3);
    for (int k = 0; k < 4; k++) EXPECT_EQ(args.options.joy_axis[k], k);   // the section's mapping is its own

    SHAPE_STATE s;
    shape_resolve("Taranis", "030000001209000090B1000000000000", "GLIDER", &s);
    EXPECT_DOUBLE_EQ(s.axis[0].expo[0], 0.5);
    EXPECT_DOUBLE_EQ(s.axis[1].rate[1], 0.6);
    EXPECT_EQ(s.mapped, 1);
    int taer[4] = {1, 2, 3, 0};
    for (int k = 0; k < 4; k++) EXPECT_EQ(s.map[k], taer[k]);
    EXPECT_EQ(s.sw[SWITCH_RESTART].kind, SWITCH_CHANNEL);
    EXPECT_EQ(s.sw[SWITCH_RESTART].index, 5);
    shape_resolve("Pad", nullptr, "cadet", &s);
    EXPECT_DOUBLE_EQ(s.axis[0].expo[0], 0.25);
    EXPECT_EQ(s.mapped, 0);
    EXPECT_EQ(s.sw[SWITCH_RESTART].kind, SWITCH_NONE);
    shape_file_clear();
}

// Saved into sections and read back: the same shaping, the lines before
// the first section and the other sections byte for byte, a save of the
// top lines never touching a section's line of the same name.
TEST_F(Settings, ASectionSavedReadsBackTheSame) {
    std::string path = dir + "/kex.conf";
    std::string mine = "# mine\nscale = 2\n\n[aircraft cadet]\naileron-expo = 0.1\n";
    write(path, mine);
    const std::string pad = "[joystick \"Pad\"]", glider = "[aircraft glider]";
    const char* names[] = {"aileron-ends", "aileron-expo", "elevator-rate", "switch-dual-rate"};
    const char* values[] = {"-31000,200,30000", "0.35", "1,0.5", "button 4"};
    ASSERT_EQ(settings_set_in(path, pad, names, values, 4), 0);
    const char* g_names[] = {"rudder-dead-band"};
    const char* g_values[] = {"0.05"};
    ASSERT_EQ(settings_set_in(path, glider, g_names, g_values, 1), 0);
    const char* top[] = {"aileron-expo"};
    const char* top_value[] = {"0.2"};
    ASSERT_EQ(settings_set(path, top, top_value, 1), 0);
    // Saved again with other values: each line rewritten in its place.
    values[1] = "0.4";
    ASSERT_EQ(settings_set_in(path, pad, names, values, 4), 0);
    std::string text = kex_run::slurp(path);
    EXPECT_EQ(text,
              "# mine\nscale = 2\n\naileron-expo = 0.2\n[aircraft cadet]\naileron-expo = 0.1\n\n"
              "[joystick \"Pad\"]\naileron-ends = -31000,200,30000\naileron-expo = 0.4\nelevator-rate = 1,0.5\n"
              "switch-dual-rate = button 4\n\n[aircraft glider]\nrudder-dead-band = 0.05\n");
    OPTIONS_ARGS args;
    ASSERT_TRUE(resolve(text, {}, &args).empty());
    EXPECT_EQ(args.options.scale, 2);
    SHAPE_STATE s;
    shape_resolve("Pad", nullptr, "glider", &s);
    EXPECT_EQ(s.axis[0].low, -31000);
    EXPECT_EQ(s.axis[0].centre, 200);
    EXPECT_EQ(s.axis[0].high, 30000);
    EXPECT_DOUBLE_EQ(s.axis[0].expo[0], 0.4);
    EXPECT_DOUBLE_EQ(s.axis[1].rate[0], 1);
    EXPECT_DOUBLE_EQ(s.axis[1].rate[1], 0.5);
    EXPECT_DOUBLE_EQ(s.axis[2].dead, 0.05);
    EXPECT_EQ(s.sw[SWITCH_DUAL_RATE].kind, SWITCH_BUTTON);
    EXPECT_EQ(s.sw[SWITCH_DUAL_RATE].index, 4);
    // The values as the monitor writes them read back as they were.
    EXPECT_EQ(shape_ends_text(s.axis[0]), values[0]);
    EXPECT_EQ(shape_pair_text(s.axis[1].rate), values[2]);
    EXPECT_EQ(switch_source_text(s.sw[SWITCH_DUAL_RATE]), values[3]);
    shape_resolve("Pad", nullptr, "cadet", &s);
    EXPECT_DOUBLE_EQ(s.axis[0].expo[0], 0.1);
    shape_resolve(nullptr, nullptr, nullptr, &s);
    EXPECT_DOUBLE_EQ(s.axis[0].expo[0], 0.2);
    shape_file_clear();
}

}  // namespace
