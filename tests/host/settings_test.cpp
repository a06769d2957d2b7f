// The settings file: the command line over it, a damaged file refused whole
// with its line named, the monitor's mapping saved and read back, and a
// failed save leaving the old file as it was; headless runs read it only
// when it is named.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "host/boot.h"
#include "host/settings.h"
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
    // The settings text, then the command line over it.
    int resolve(const std::string& text, std::vector<std::string> words, BOOT_ARGS* args) {
        boot_defaults(args);
        char message[256];
        int line = boot_parse_settings(text.data(), text.size(), args, message, sizeof message);
        if (line != 0) return line;
        // The options point into the words: they stay for the test.
        std::vector<char*> argv = {(char*)"kex"};
        for (std::string& w : words) argv.push_back(kept.emplace_back(w).data());
        argv.push_back(nullptr);
        int argc = (int)argv.size() - 1;
        EXPECT_EQ(boot_parse_over(&argc, argv.data(), args, message, sizeof message), 0) << message;
        return 0;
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
    BOOT_ARGS args;
    ASSERT_EQ(resolve(text, {}, &args), 0);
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

    ASSERT_EQ(resolve(text, {"--scale", "2", "--joystick-axes=3,2,1,0", "--radio", "/dev/parport0", "-d"}, &args), 0);
    EXPECT_EQ(args.options.scale, 2);
    EXPECT_EQ(args.options.joystick, 2);   // not on the command line: the file's
    EXPECT_STREQ(args.options.radio, "/dev/parport0");
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(args.options.joy_axis[k], 3 - k);
        EXPECT_EQ(args.options.joy_reversed[k], 0);
    }

    // A flag the file turns off stays off; "no" is as good as leaving it out.
    ASSERT_EQ(resolve("mute = no\nfullscreen = no\n", {}, &args), 0);
    EXPECT_EQ(args.options.mute, 0);
    EXPECT_EQ(args.options.fullscreen, 0);
}

TEST_F(Settings, ADamagedFileIsRefusedWholeWithItsLine) {
    struct {
        const char* text;
        int line;
        const char* why;
    } cases[] = {
        {"scale = 3\nscale = 9\n", 2, "--scale takes a whole number from 1 to 8, not 9"},
        {"scale = 3\n\n# fine\nvolume = 11\n", 4, "unknown setting \"volume\""},
        {"log = /tmp/x.csv\n", 1, "\"log\" is given on the command line only"},
        {"headless = yes\n", 1, "\"headless\" is given on the command line only"},
        {"scale 3\n", 1, "expected NAME = VALUE"},
        {"mute = maybe\n", 1, "\"mute\" takes yes or no, not \"maybe\""},
        {"scale = 2\njoystick =\n", 2, "\"joystick\" needs a value"},
        {"joystick-axes = 0,1,2\n", 1, "--joystick-axes takes four axis numbers"},
        {"scale = 2\nsca\x01le = 3\n", 2, "control character"},
        {"radio-pulse = 1.0,0.5x\n", 1, "--radio-pulse takes two lengths"},
    };
    for (const auto& c : cases) {
        BOOT_ARGS args;
        boot_defaults(&args);
        BOOT_ARGS before = args;
        char message[256];
        EXPECT_EQ(boot_parse_settings(c.text, strlen(c.text), &args, message, sizeof message), c.line) << c.text;
        EXPECT_NE(strstr(message, c.why), nullptr) << c.text << " -> " << message;
        // Nothing of it applied, not even the good lines before the bad one.
        EXPECT_EQ(memcmp(&args.options, &before.options, sizeof args.options), 0) << c.text;
    }
    // A long line is damage too, and a NUL inside one.
    std::string text = "scale = 2\n" + std::string(2000, '#') + "\n";
    BOOT_ARGS args;
    boot_defaults(&args);
    char message[256];
    EXPECT_EQ(boot_parse_settings(text.data(), text.size(), &args, message, sizeof message), 2);
    text = std::string("scale = 2\nmute\0 = yes\n", 22);
    EXPECT_EQ(boot_parse_settings(text.data(), text.size(), &args, message, sizeof message), 2);
    EXPECT_EQ(args.options.scale, 0);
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
    BOOT_ARGS args;
    ASSERT_EQ(resolve(text, {}, &args), 0);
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
    EXPECT_NE(r.out.find(conf + ":2: --radio-channels takes a number from 1 to 8, not 12; the settings file is ignored"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(not_found), std::string::npos) << r.out;   // not even line 1
}

}  // namespace
