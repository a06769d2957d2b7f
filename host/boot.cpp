// Power-on: the host options, the data directory, the key script and the
// host; and the end of a run, when the window closes or the script is used up.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/boot.h"

#include "host/png.h"
#include "host/radio.h"
#include "host/record.h"
#include "host/script.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/lpt.h"
#include "pc/vga.h"

PC_OPTIONS pc_options;

namespace {

const char usage[] =
    "Usage: kex [host options] [-d]\n"
    "\n"
    "  -d                  time the frame rate, fly a demonstration, report and end\n"
    "\n"
    "Host options:\n"
    "  --headless          no window: the PC's own time only, deterministic\n"
    "  --keys SCRIPT       type keys, e.g. \"1 9 +220 Down*3 +60 q Esc\"\n"
    "  --keys-file FILE    the same, read from FILE\n"
    "  --screenshot FILE   write a PNG of the screen when the run ends\n"
    "  --log FILE          per-frame telemetry as CSV\n"
    "  --scale N           window scale factor 1..8 (default: fit the desktop)\n"
    "  --fullscreen        start in full screen (Alt+Enter toggles)\n"
    "  --no-vsync          the retrace is always now and the timer follows the\n"
    "                      real clock, so -d measures raw throughput (headless\n"
    "                      too; such a run is not deterministic)\n"
    "  --data DIR          run in DIR (aircraft, scenery, radio and intro files)\n"
    "  --joystick N        which host joystick feeds the game port, 0 for the\n"
    "                      first (default: the first found)\n"
    "  --joystick-axes A,B,C,D\n"
    "                      host joystick axes for game-port axes 0..3, a minus\n"
    "                      sign reverses one (default 0,1,2,3)\n"
    "  --radio SOURCE      a transmitter on LPT1 (378h): sim for a simulated one,\n"
    "                      or a parallel port such as /dev/parport0\n"
    "  --radio-channels N  simulated channels, 1..8 (default 8)\n"
    "  --radio-frame MS    simulated frame length (default 22.5)\n"
    "  --radio-separator MS\n"
    "                      simulated separator pulse (default 0.3)\n"
    "  --radio-pulse MIN,MAX\n"
    "                      simulated channel pulse in ms across the stick's\n"
    "                      travel, separator included (default 1.0,2.0)\n"
    "  --radio-invert      simulated line of the other polarity\n"
    "  --radio-glitch N    about one simulated frame in N has a pulse dropped or\n"
    "                      stretched (default 0: none)\n"
    "  --record FILE       write a key script of the whole run, keys and sticks\n"
    "                      with their times; replayed headless it flies the same\n"
    "  --vga-general       every video byte through the adapter's general path\n"
    "                      (for tests that compare it with the bulk paths)\n"
    "  --video-bytes       print the video bytes written to standard error at\n"
    "                      the end\n"
    "  --help              show this text\n"
    "\n"
    "Key scripts: a printable key as itself (5 q ,), Esc Enter Space Tab Backspace\n"
    "F1..F10 Up Down Left Right Home End PgUp PgDn Ins Del, KEY*N for N presses at\n"
    "once, +N to let N video frames (1/60 s) pass, @T to go to T seconds since\n"
    "power-on (e.g. @2.5); joy:AXIS=VALUE moves the game port's stick (AXIS ax ay\n"
    "bx by, VALUE -1..1), tx:CHANNEL=VALUE the simulated transmitter's (1..8).\n"
    "Every flight starts at the intro screen, so a script's first key chooses the\n"
    "aircraft (1 for the first).\n";

// Absolute copies of the file options, which must not follow --data.
std::string keys_text, screenshot_path, log_path, record_path;
int screenshot_written = 0;
int run_failed = 0;

[[noreturn]] void fail(int status, const char* what, const char* detail) {
    fprintf(stderr, "kex: %s%s%s\n", what, detail ? " " : "", detail ? detail : "");
    if (status == 2) fprintf(stderr, "kex: try --help\n");
    exit(status);
}

std::string absolute(const char* path) {
    if (path[0] == '/') return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

int read_file(const char* path, std::string* text) {
    FILE* f = fopen(path, "rb");
    if (!f) return -1;
    const size_t limit = 16u << 20;   // far beyond any script
    char buffer[65536];
    size_t n;
    text->clear();
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) {
        if (text->size() + n > limit) {
            fclose(f);
            errno = EFBIG;
            return -1;
        }
        text->append(buffer, n);
    }
    int error = ferror(f);
    fclose(f);
    if (error) errno = EIO;
    return error ? -1 : 0;
}

void save_screenshot(void) {
    if (!pc_options.screenshot || screenshot_written) return;
    screenshot_written = 1;
    if (vga_write_png(pc_options.screenshot) != 0)
        pc_fail_at_exit("could not write the screenshot", pc_options.screenshot);
}

// The run begins to wind down: the recording ends and the picture is saved
// while the window still shows it.
void closing(void) {
    record_end();
    save_screenshot();
}

// However the program ends (return from main, exit from the chooser), a
// failed screenshot or log turns its status into a failure.
void at_exit(void) {
    save_screenshot();
    if (pc_options.video_bytes)
        fprintf(stderr, "kex: video bytes written: %llu\n", (unsigned long long)vga_bytes_written);
    record_close();
    PC_HOST* host = pc_host;
    pc_host = &host_headless;
    host->close();
    if (run_failed) {
        fflush(nullptr);
        _exit(PC_EXIT_FAILED);
    }
}

enum OPTION_KIND { FLAG, VALUE };
struct OPTION {
    const char* name;
    OPTION_KIND kind;
};
const OPTION options[] = {
    {"headless", FLAG},  {"keys", VALUE}, {"keys-file", VALUE}, {"screenshot", VALUE},
    {"log", VALUE},      {"scale", VALUE}, {"fullscreen", FLAG}, {"no-vsync", FLAG},
    {"data", VALUE},     {"joystick-axes", VALUE}, {"help", FLAG},
    {"joystick", VALUE}, {"record", VALUE}, {"radio", VALUE}, {"radio-channels", VALUE},
    {"radio-frame", VALUE}, {"radio-separator", VALUE}, {"radio-pulse", VALUE},
    {"radio-invert", FLAG}, {"radio-glitch", VALUE}, {"vga-general", FLAG}, {"video-bytes", FLAG},
};

// Milliseconds with up to six decimals, more than 0 and at most 1000, as
// nanoseconds; the text after them in *end.
int parse_ms(const char* text, uint64_t* ns, const char** end) {
    const char* p = text;
    uint64_t whole = 0, fraction = 0;
    int digits = 0, decimals = 0;
    while (*p >= '0' && *p <= '9' && digits < 5) whole = 10 * whole + (uint64_t)(*p++ - '0'), digits++;
    if (digits == 0) return -1;
    if (*p == '.') {
        p++;
        while (*p >= '0' && *p <= '9' && decimals < 6) fraction = 10 * fraction + (uint64_t)(*p++ - '0'), decimals++;
        if (decimals == 0) return -1;
    }
    for (int k = decimals; k < 6; k++) fraction *= 10;
    *ns = whole * 1000000 + fraction;
    *end = p;
    return *ns > 0 && *ns <= 1000000000 ? 0 : -1;
}

// A whole number min..max, the whole text.
int parse_int(const char* text, int min, int max, int* value) {
    int n = 0, digits = 0;
    for (const char* p = text; *p; p++, digits++) {
        if (*p < '0' || *p > '9' || digits >= 7) return -1;
        n = 10 * n + (*p - '0');
    }
    if (digits == 0 || n < min || n > max) return -1;
    *value = n;
    return 0;
}

// No window can be shown: why, and how to run headless instead.
[[noreturn]] void no_window(const char* why) {
    fprintf(stderr, "kex: %s, e.g.\n  kex --headless --keys \"1 9 +220 q Esc\" --screenshot out.png\n",
            why);
    exit(1);
}

// "A,B,C,D": four host axis numbers 0..15, each with an optional minus.
int parse_axes(const char* text, int axis[4], int reversed[4]) {
    const char* p = text;
    for (int k = 0; k < 4; k++) {
        reversed[k] = *p == '-';
        if (reversed[k]) p++;
        if (*p < '0' || *p > '9') return -1;
        int n = 0;
        while (*p >= '0' && *p <= '9' && n < 100) n = 10 * n + (*p++ - '0');
        if (n > 15) return -1;
        axis[k] = n;
        if (*p != (k < 3 ? ',' : '\0')) return -1;
        if (k < 3) p++;
    }
    return 0;
}

}  // namespace

void pc_boot(int* argc, char** argv, PC_WINDOW_OPENER open_window) {
    pc_options = PC_OPTIONS{};
    vga_bulk = 1;
    host_events_install();
    for (int k = 0; k < 4; k++) pc_options.joy_axis[k] = k;
    pc_options.joystick = -1;
    RADIO_SIM sim = radio_sim_defaults();
    int sim_options = 0;   // radio-* options seen
    lpt_detach_all();
    const char* keys_file = nullptr;
    int kept = 1;
    for (int i = 1; i < *argc; i++) {
        const char* arg = argv[i];
        if (strncmp(arg, "--", 2) != 0) {   // the program's own argument
            argv[kept++] = argv[i];
            continue;
        }
        if (arg[2] == '\0') {   // "--": the rest is the program's
            while (++i < *argc) argv[kept++] = argv[i];
            break;
        }
        const char* name = arg + 2;
        const char* equals = strchr(name, '=');
        size_t name_length = equals ? (size_t)(equals - name) : strlen(name);
        const OPTION* option = nullptr;
        for (const OPTION& o : options)
            if (strlen(o.name) == name_length && strncmp(o.name, name, name_length) == 0) option = &o;
        if (!option) fail(2, "unknown option", arg);
        std::string opt = std::string("--") + option->name;
        const char* value = nullptr;
        if (option->kind == FLAG) {
            if (equals) fail(2, "takes no value:", opt.c_str());
        } else if (equals) {
            value = equals + 1;
        } else if (i + 1 < *argc) {
            value = argv[++i];
        } else {
            fail(2, "needs a value:", opt.c_str());
        }
        // An empty script is a script without keys; other values cannot be empty.
        if (option->kind == VALUE && value[0] == '\0' && opt != "--keys")
            fail(2, "needs a value:", opt.c_str());

        if (opt == "--headless") {
            pc_options.headless = 1;
        } else if (opt == "--keys") {
            pc_options.keys = value;
        } else if (opt == "--keys-file") {
            keys_file = value;
        } else if (opt == "--screenshot") {
            pc_options.screenshot = value;
        } else if (opt == "--log") {
            pc_options.log = value;
        } else if (opt == "--scale") {
            if (value[0] < '1' || value[0] > '8' || value[1] != '\0')
                fail(2, "--scale takes a whole number from 1 to 8, not", value);
            pc_options.scale = value[0] - '0';
        } else if (opt == "--fullscreen") {
            pc_options.fullscreen = 1;
        } else if (opt == "--no-vsync") {
            pc_options.no_vsync = 1;
        } else if (opt == "--data") {
            pc_options.data_dir = value;
        } else if (opt == "--joystick-axes") {
            if (parse_axes(value, pc_options.joy_axis, pc_options.joy_reversed) != 0)
                fail(2, "--joystick-axes takes four axis numbers like 0,1,-3,2, not", value);
        } else if (opt == "--joystick") {
            if (parse_int(value, 0, 15, &pc_options.joystick) != 0)
                fail(2, "--joystick takes a joystick number from 0 to 15, not", value);
        } else if (opt == "--record") {
            pc_options.record = value;
        } else if (opt == "--radio") {
            pc_options.radio = value;
        } else if (opt == "--radio-channels") {
            sim_options = 1;
            if (parse_int(value, 1, RADIO_MAX_CHANNELS, &sim.channels) != 0)
                fail(2, "--radio-channels takes a number from 1 to 8, not", value);
        } else if (opt == "--radio-frame" || opt == "--radio-separator") {
            sim_options = 1;
            const char* end;
            uint64_t* ns = opt == "--radio-frame" ? &sim.frame_ns : &sim.separator_ns;
            if (parse_ms(value, ns, &end) != 0 || *end)
                fail(2, (opt + " takes milliseconds like 22.5 (at most 1000), not").c_str(), value);
        } else if (opt == "--radio-pulse") {
            sim_options = 1;
            const char* end;
            if (parse_ms(value, &sim.min_ns, &end) != 0 || *end != ',' ||
                parse_ms(end + 1, &sim.max_ns, &end) != 0 || *end)
                fail(2, "--radio-pulse takes two lengths in ms like 1.0,2.0, not", value);
        } else if (opt == "--radio-invert") {
            sim_options = 1;
            sim.inverted = 1;
        } else if (opt == "--radio-glitch") {
            sim_options = 1;
            if (parse_int(value, 0, 1000000, &sim.glitch) != 0)
                fail(2, "--radio-glitch takes a number of frames from 0 to 1000000, not", value);
        } else if (opt == "--vga-general") {
            vga_bulk = 0;
        } else if (opt == "--video-bytes") {
            pc_options.video_bytes = 1;
        } else if (opt == "--help") {
            fputs(usage, stdout);
            exit(0);
        }
    }
    argv[kept] = nullptr;
    *argc = kept;

    // Files named on the command line are relative to where kex was started.
    if (keys_file) {
        if (pc_options.keys) fail(2, "give --keys or --keys-file, not both", nullptr);
        if (read_file(keys_file, &keys_text) != 0) {
            std::string why = std::string(keys_file) + ": " + strerror(errno);
            fail(2, "cannot read the key script", why.c_str());
        }
    } else if (pc_options.keys) {
        keys_text = pc_options.keys;
    }
    if (keys_file || pc_options.keys) {
        char bad[64];
        int loaded = script_load(keys_text.data(), keys_text.size(), bad, sizeof bad);
        if (loaded == -2) {
            std::string why = std::to_string((int)SCRIPT_MAX_TOTAL_PRESSES) +
                              " key presses, at \"" + bad + "\"";
            fail(2, "the key script holds more than", why.c_str());
        }
        if (loaded != 0) {
            std::string why = std::string("\"") + bad + "\"";
            fail(2, "bad token in the key script:", why.c_str());
        }
        pc_options.keys = keys_text.c_str();
    } else {
        script_clear();
    }
    if (pc_options.screenshot) {
        screenshot_path = absolute(pc_options.screenshot);
        pc_options.screenshot = screenshot_path.c_str();
    }
    if (pc_options.log) {
        log_path = absolute(pc_options.log);
        pc_options.log = log_path.c_str();
    }
    if (pc_options.record) {
        record_path = absolute(pc_options.record);
        pc_options.record = record_path.c_str();
    }
    // The transmitter on LPT1.
    const char* radio = pc_options.radio;
    int simulated = radio && strcmp(radio, "sim") == 0;
    if (sim_options && !simulated) fail(2, "the --radio-* options shape a simulated transmitter: give --radio sim", nullptr);
    if (simulated) {
        if (const char* why = radio_sim_check(sim)) fail(2, "--radio sim:", why);
        radio_sim_attach(sim);
    } else if (radio) {
        char why[512];
        if (radio_ppdev_attach(radio, why, sizeof why) != 0) fail(PC_EXIT_FAILED, why, nullptr);
    }
    if (pc_options.record && record_open(pc_options.record) != 0) {
        std::string why = std::string(pc_options.record) + ": " + strerror(errno);
        fail(PC_EXIT_FAILED, "cannot write the recording", why.c_str());
    }
    if (pc_options.data_dir && chdir(pc_options.data_dir) != 0) {
        std::string why = std::string(pc_options.data_dir) + ": " + strerror(errno);
        fail(2, "cannot change to the data directory", why.c_str());
    }

    pc_no_vsync = pc_options.no_vsync;
    vga_reset(3);
    if (pc_options.headless) {
        pc_host = &host_headless;
    } else if (!open_window) {
        no_window("this build has no window. Run it with --headless");
    } else {
        pc_host = open_window(pc_options.scale, pc_options.fullscreen);
        if (!pc_host) {
            pc_host = &host_headless;
            no_window("no display found. To run without a window, use --headless");
        }
    }
    atexit(at_exit);
    pc_due_ns = 0;
}

void pc_fail_at_exit(const char* what, const char* path) {
    fprintf(stderr, "kex: %s %s\n", what, path ? path : "");
    run_failed = 1;
}

void host_events_install(void) {
    pc_events.pending = script_pending;
    pc_events.next_due_ns = script_next_due_ns;
    pc_events.deliver = script_deliver;
    pc_events.joystick = script_joystick;
    pc_events.key_entered = record_key;
    pc_events.host_joystick = record_host_joystick;
    pc_events.closing = closing;
}
