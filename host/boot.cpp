// Power-on: the host options, the data directory, the key script and the
// host; and the end of a run, when the window closes or the script is used up.
#include <dirent.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "host/boot.h"

#include "host/ghost.h"
#include "host/link.h"
#include "host/output.h"
#include "host/pace.h"
#include "host/replay.h"
#include "host/png.h"
#include "host/radio.h"
#include "host/radio_pcm.h"
#include "host/record.h"
#include "host/scores.h"
#include "host/script.h"
#include "host/settings.h"
#include "host/shaping.h"
#include "host/sound.h"
#include "host/states.h"
#include "host/strip.h"
#include "host/switches.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/lpt.h"
#include "pc/vga.h"

PC_OPTIONS pc_options;
OUTPUT host_log = {};
int (*boot_sticks_monitor)(int headless) = nullptr;
uint64_t (*boot_task_hash)(const char* text, size_t length) = nullptr;
int (*boot_task_reader)(const char* text, size_t length, const char* file, char* keys, size_t keys_size, char* why,
                        size_t why_size) = nullptr;

namespace {

const char usage[] =
    "Usage: kex [host options] [-d]\n"
    "       kex --check [DIR]\n"
    "       kex --plot LOG.csv OUT.png\n"
    "       kex --link FILE [PAGE-URL]\n"
    "\n"
    "       kex --tasks\n"
    "\n"
    "  --tasks             list the tasks of the data directory with the best scores\n"
    "  --check [DIR]       check the data files of DIR (default: the data directory)\n"
    "                      and report each fault as FILE:LINE: message; status 0\n"
    "                      when all is well, 1 when anything is wrong\n"
    "  --plot LOG.csv OUT.png\n"
    "                      draw a telemetry log (--log): height, speed, throttle\n"
    "                      and bank over time, flights, crashes, landings marked\n"
    "  --link FILE [PAGE-URL]\n"
    "                      print a recording as a link to the web page (default\n"
    "                      index.html) that replays it; at most 65,536 characters\n"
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
    "  --stick-mode N      game-port axes from a two-stick pad (left X, left Y,\n"
    "                      right X, right Y) as transmitter mode N, 1 to 4\n"
    "  --channel-order ORDER\n"
    "                      game-port axes from a dongle's channels in ORDER, the\n"
    "                      letters A E T R in any order, like AETR or TAER\n"
    "  --radio SOURCE      a transmitter on LPT1 (378h): sim for a simulated one,\n"
    "                      a parallel port such as /dev/parport0, audio or\n"
    "                      audio:DEVICE for a trainer cable into the sound card's\n"
    "                      input, or wav:FILE for a pulse train recorded in a WAV file\n"
    "  --radio-channels N  simulated channels, 1..8 (default 8)\n"
    "  --radio-frame MS    simulated frame length (default 22.5)\n"
    "  --radio-separator MS\n"
    "                      simulated separator pulse (default 0.3)\n"
    "  --radio-pulse MIN,MAX\n"
    "                      simulated channel pulse in ms across the stick's\n"
    "                      travel, separator included (default 1.0,2.0)\n"
    "                      (the frame less every channel at its shortest pulse,\n"
    "                      and the longest pulse, must be under 50 ms: the\n"
    "                      longest the program waits for the line)\n"
    "  --radio-invert      simulated line of the other polarity\n"
    "  --radio-glitch N    about one simulated frame in N has a pulse dropped or\n"
    "                      stretched (default 0: none)\n"
    "  --record FILE       write a key script of the whole run, keys and sticks\n"
    "                      with their times, after a line of the options that\n"
    "                      change the flight; replayed headless it flies the same\n"
    "  --mute              no engine sound in the window (m toggles it)\n"
    "  --wav FILE          write the PC speaker's sound as a WAV file (16-bit mono\n"
    "                      PCM, 44,100 Hz), headless too\n"
    "  --sticks            show every joystick's axes and buttons and the radio's\n"
    "                      channels, and which game-port axis each drives; with\n"
    "                      --headless print them once\n"
    "  --config FILE       read the settings from FILE (headless runs read none\n"
    "                      otherwise; a window reads ~/.config/kestrix/kex.conf)\n"
    "  --no-config         read no settings file\n"
    "  --zoom K            start each flight at zoom K, 1 to 16 (z steps it)\n"
    "  --autozoom          start each flight with autozoom on (a switches it)\n"
    "  --flight MODEL      classic (the default) or real: a rigid body flown by the\n"
    "                      aircraft's NAME.fdm description, physics at 240 Hz\n"
    "  --strip             screenshots show the status strip under the picture\n"
    "  --wind SPEED[/FROM] a steady wind of SPEED m/s (0 to 30) above the ground's\n"
    "                      9 m layer, from FROM degrees: 0 ahead of the pilot\n"
    "                      (default), 90 from the right; 0 is calm with the air on\n"
    "  --gusts LEVEL       turbulence: none, light, moderate or severe\n"
    "  --thermals N        N thermals a square kilometre (0 to 64)\n"
    "  --air-seed N        the seed of the gusts and thermals (default 1)\n"
    "  --vario MODE        the variometer on, off or auto (on with thermals)\n"
    "  --task NAME|FILE    fly a task: NAME from the data's tasks/ folder, or a\n"
    "                      FILE (a name holding a / or ending in .task); a task\n"
    "                      that fixes its aircraft chooses it, and its air wins\n"
    "                      over the air options\n"
    "  --scores DIR        keep the tasks' best scores in DIR (a window keeps them\n"
    "                      in ~/.local/share/kestrix; headless runs keep none)\n"
    "  --score RECORDING   replay a task flight's recording headless and print\n"
    "                      its score (the task from --task, or from the scores\n"
    "                      kept beside the recording)\n"
    "  --vga-general       every video byte through the adapter's general path\n"
    "                      (for tests that compare it with the bulk paths)\n"
    "  --slow K            the window's emulated time at K of real time: 1/4, 1/2\n"
    "                      or 1 (o steps it); the flight is the same, the engine\n"
    "                      silent while slowed; not with a real-time radio\n"
    "  --replay FILE       play a recording (or a link of --link) in the window: Space pauses, . one\n"
    "                      frame while paused, Up and Down the speed (1/4 to 8),\n"
    "                      Left and Right 5 s back and on, Home the start, Esc\n"
    "                      leaves; no key reaches the flight\n"
    "  --ghost FILE        fly a recording headless first and draw its aircraft\n"
    "                      beside the live one, each flight from its start;\n"
    "                      best: the best flight kept of the --task\n"
    "  --instant-replay    after each crash the window shows its last 10 s again\n"
    "                      at half speed (b does at any time), then flies on\n"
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
std::string keys_text, screenshot_path, log_path, record_path, wav_path;
std::string data_path;   // the built-in data directory, when flown
std::string radio_wav_path;   // --radio wav:FILE
// The files the run reads, absolute, which no output may name.
std::string keys_file_path, settings_read_path;
// The task: its file and text; the scores store.
std::string task_path, task_text, scores_path, score_path, score_task;
double score_kept = -1;   // --score: the score kept for the recording
int screenshot_written = 0;
std::string link_data;   // the data hash a --replay link holds
std::string link_script;   // and its recording, the run's key script
int run_failed = 0;

[[noreturn]] void fail(int status, const char* what, const char* detail) {
    fprintf(stderr, "kex: %s%s%s\n", what, detail ? " " : "", detail ? detail : "");
    if (status == 2) fprintf(stderr, "kex: try --help\n");
    exit(status);
}

// path made absolute from the current directory; -1 when that cannot be
// found (it was removed).
int absolute(const char* path, std::string* result) {
    if (path[0] == '/') return *result = path, 0;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return -1;
    *result = std::string(cwd) + "/" + path;
    return 0;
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
    // A run stopped by a signal did not get to its end: an old picture stays.
    if (!pc_options.screenshot || screenshot_written || pc_stop_signal) return;
    screenshot_written = 1;
    // A signal that ends the wait for a FIFO's reader cuts the run; it does
    // not fail it.
    if (picture_write_png(pc_options.screenshot, pc_options.strip) != 0 && !pc_stop_signal)
        pc_fail_at_exit("could not write the screenshot", pc_options.screenshot);
}

// The run begins to wind down: the recording ends and the picture is saved
// while the window still shows it.
void closing(void) {
    record_end();
    save_screenshot();
}

// However the program ends (return from main, exit from the chooser, a
// cut wind-down, a signal), the log and the recording are completed and put
// in place, and a failed screenshot or log turns its status into a failure.
void at_exit(void) {
    save_screenshot();
    if (pc_options.video_bytes)
        fprintf(stderr, "kex: video bytes written: %llu\n", (unsigned long long)vga_bytes_written);
    record_close();
    if (pc_options.task && !run_failed && !pc_stop_signal) {
        if (scores_save(record_kept()) != 0) run_failed = 1;
        if (pc_options.score) {
            double best = scores_run_best();
            if (best < 0) {
                fprintf(stderr, "kex: --score: the recording flies no judged flight of the task\n");
                run_failed = 1;
            } else {
                fflush(nullptr);
                dprintf(output_stdout_fd(), "%g\n", best);
                if (score_kept >= 0 && score_kept != best) {
                    fprintf(stderr, "kex: --score: the recording scores %g, but %g is kept for it\n", best, score_kept);
                    run_failed = 1;
                }
            }
        }
    }
    sound_close();
    if (output_close(&host_log) != 0) pc_fail_at_exit("could not write the log", host_log.path.c_str());
    PC_HOST* host = pc_host;
    pc_host = &host_headless;
    host->close();
    if (run_failed || pc_stop_signal) {
        fflush(nullptr);
        // A signal that came while the end waited for an output's reader
        // cut the run too.
        _exit(run_failed ? PC_EXIT_FAILED : PC_EXIT_CUT);
    }
}

// A decimal number 0..max, up to three digits and three decimals, the text up to
// `stop` (or its end); the rest in *end.
int parse_decimal(const char* text, double max, char stop, double* value, const char** end) {
    const char* p = text;
    int whole = 0, digits = 0, decimals = 0;
    double fraction = 0, unit = 0.1;
    while (*p >= '0' && *p <= '9' && digits < 3) whole = 10 * whole + (*p++ - '0'), digits++;
    if (digits == 0) return -1;
    if (*p == '.') {
        p++;
        while (*p >= '0' && *p <= '9' && decimals < 3) fraction += unit * (*p++ - '0'), unit /= 10, decimals++;
        if (decimals == 0) return -1;
    }
    if (*p && *p != stop) return -1;
    double v = whole + fraction;
    if (v > max) return -1;
    *value = v;
    *end = p;
    return 0;
}

// A zoom factor 1..16 with up to three decimals.
int parse_zoom(const char* text, double* zoom) {
    double k;
    const char* end;
    if (parse_decimal(text, 16.0, '\0', &k, &end) != 0 || k < 1.0) return -1;
    *zoom = k;
    return 0;
}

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
    record_discard();
    output_discard(&host_log);
    sound_discard();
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

// --wind SPEED[/FROM].
int parse_wind(const char* text, double* speed, double* from) {
    const char* end;
    if (parse_decimal(text, 30.0, '/', speed, &end) != 0) return -1;
    *from = 0;
    if (*end == '/' && (parse_decimal(end + 1, 360.0, '\0', from, &end) != 0 || *end)) return -1;
    return 0;
}

// The host options. Each sets its part of BOOT_ARGS from its value (null
// for a flag) and returns null, or the start of the message for a bad
// value, which the value then ends. RECORDED marks an option that changes
// the telemetry or the emulated pictures: --record writes it into the
// recording's header, a replay applies it, and a command line that
// contradicts it is refused.
enum OPTION_KIND { FLAG, VALUE };
enum { RECORDED = 1 };
struct OPTION {
    const char* name;
    OPTION_KIND kind;
    const char* (*set)(BOOT_ARGS* a, const char* value);
    int recorded = 0;
};

int set_ms(const char* value, uint64_t* ns) {
    const char* end;
    return parse_ms(value, ns, &end) != 0 || *end ? -1 : 0;
}

const OPTION options[] = {
    {"headless", FLAG, [](BOOT_ARGS* a, const char*) -> const char* { return a->options.headless = 1, nullptr; }},
    {"keys", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* { return a->options.keys = v, nullptr; }},
    {"keys-file", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* { return a->keys_file = v, nullptr; }},
    {"screenshot", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* { return a->options.screenshot = v, nullptr; }},
    {"log", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* { return a->options.log = v, nullptr; }},
    {"scale", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* {
         if (v[0] < '1' || v[0] > '8' || v[1] != '\0') return "--scale takes a whole number from 1 to 8, not";
         return a->options.scale = v[0] - '0', nullptr;
     }},
    {"fullscreen", FLAG, [](BOOT_ARGS* a, const char*) -> const char* { return a->options.fullscreen = 1, nullptr; }},
    {"no-vsync", FLAG, [](BOOT_ARGS* a, const char*) -> const char* { return a->options.no_vsync = 1, nullptr; }},
    {"data", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* { return a->options.data_dir = v, nullptr; }},
    {"joystick-axes", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* {
         if (parse_axes(v, a->options.joy_axis, a->options.joy_reversed) != 0)
             return "--joystick-axes takes four axis numbers like 0,1,-3,2, not";
         return a->axes_given = 1, nullptr;
     }},
    {"stick-mode", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* {
         int mode;
         if (parse_int(v, 1, 4, &mode) != 0) return "--stick-mode takes a mode from 1 to 4, not";
         shape_mode_preset(mode, a->options.joy_axis);
         for (int& r : a->options.joy_reversed) r = 0;
         return a->axes_given = 1, nullptr;
     }},
    {"channel-order", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* {
         if (shape_order_preset(v, a->options.joy_axis) != 0)
             return "--channel-order takes the letters A, E, T and R in the dongle's order, like AETR or TAER, not";
         for (int& r : a->options.joy_reversed) r = 0;
         return a->axes_given = 1, nullptr;
     }},
    {"help", FLAG, [](BOOT_ARGS* a, const char*) -> const char* { return a->help = 1, nullptr; }},
    {"joystick", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* {
         if (parse_int(v, 0, 15, &a->options.joystick) != 0)
             return "--joystick takes a joystick number from 0 to 15, not";
         return nullptr;
     }},
    {"record", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* { return a->options.record = v, nullptr; }},
    {"radio", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* { return a->options.radio = v, nullptr; }, RECORDED},
    {"radio-channels", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* {
         a->sim_options = 1;
         if (parse_int(v, 1, RADIO_MAX_CHANNELS, &a->sim.channels) != 0)
             return "--radio-channels takes a number from 1 to 8, not";
         return nullptr;
     }, RECORDED},
    {"radio-frame", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* {
         a->sim_options = 1;
         if (set_ms(v, &a->sim.frame_ns)) return "--radio-frame takes milliseconds like 22.5 (at most 1000), not";
         return nullptr;
     }, RECORDED},
    {"radio-separator", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* {
         a->sim_options = 1;
         if (set_ms(v, &a->sim.separator_ns))
             return "--radio-separator takes milliseconds like 22.5 (at most 1000), not";
         return nullptr;
     }, RECORDED},
    {"radio-pulse", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* {
         a->sim_options = 1;
         const char* end;
         if (parse_ms(v, &a->sim.min_ns, &end) != 0 || *end != ',' ||
             parse_ms(end + 1, &a->sim.max_ns, &end) != 0 || *end)
             return "--radio-pulse takes two lengths in ms like 1.0,2.0, not";
         return nullptr;
     }, RECORDED},
    {"radio-invert", FLAG, [](BOOT_ARGS* a, const char*) -> const char* {
         a->sim_options = 1;
         return a->sim.inverted = 1, nullptr;
     }, RECORDED},
    {"radio-glitch", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* {
         a->sim_options = 1;
         if (parse_int(v, 0, 1000000, &a->sim.glitch) != 0)
             return "--radio-glitch takes a number of frames from 0 to 1000000, not";
         return nullptr;
     }, RECORDED},
    {"wav", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* { return a->options.wav = v, nullptr; }},
    {"mute", FLAG, [](BOOT_ARGS* a, const char*) -> const char* { return a->options.mute = 1, nullptr; }},
    {"sticks", FLAG, [](BOOT_ARGS* a, const char*) -> const char* { return a->options.sticks = 1, nullptr; }},
    {"config", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* { return a->config = v, nullptr; }},
    {"no-config", FLAG, [](BOOT_ARGS* a, const char*) -> const char* { return a->no_config = 1, nullptr; }},
    {"zoom", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* {
         if (parse_zoom(v, &a->options.zoom) != 0) return "--zoom takes a factor from 1 to 16 like 2 or 1.5, not";
         return nullptr;
     }, RECORDED},
    {"autozoom", FLAG, [](BOOT_ARGS* a, const char*) -> const char* { return a->options.autozoom = 1, nullptr; }, RECORDED},
    {"flight", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* {
         if (strcmp(v, "real") == 0) return a->options.flight_real = 1, nullptr;
         if (strcmp(v, "classic") == 0) return a->options.flight_real = 0, nullptr;
         return "--flight takes classic or real, not";
     }, RECORDED},
    {"strip", FLAG, [](BOOT_ARGS* a, const char*) -> const char* { return a->options.strip = 1, nullptr; }},
    {"vga-general", FLAG, [](BOOT_ARGS* a, const char*) -> const char* { return a->options.vga_general = 1, nullptr; }},
    {"wind", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* {
         a->options.air = 1;
         if (parse_wind(v, &a->options.wind_ms, &a->options.wind_from) != 0)
             return "--wind takes m/s from 0 to 30 and, after a /, the degrees it blows from (0 to 360), like 4/90, not";
         return nullptr;
     }, RECORDED},
    {"gusts", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* {
         static const char* const levels[] = {"none", "light", "moderate", "severe"};
         a->options.air = 1;
         for (int k = 0; k < 4; k++)
             if (strcmp(v, levels[k]) == 0) return a->options.gusts = k, nullptr;
         return "--gusts takes none, light, moderate or severe, not";
     }, RECORDED},
    {"thermals", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* {
         const char* end;
         a->options.air = 1;
         if (parse_decimal(v, 64.0, '\0', &a->options.thermals, &end) != 0)
             return "--thermals takes a number of thermals a square kilometre from 0 to 64, not";
         return nullptr;
     }, RECORDED},
    {"air-seed", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* {
         int seed;
         a->options.air = 1;
         if (parse_int(v, 0, 9999999, &seed) != 0) return "--air-seed takes a whole number from 0 to 9999999, not";
         return a->options.air_seed = (unsigned)seed, nullptr;
     }, RECORDED},
    {"vario", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* {
         static const char* const modes[] = {"off", "on", "auto"};
         for (int k = 0; k < 3; k++)
             if (strcmp(v, modes[k]) == 0) return a->options.vario = k, nullptr;
         return "--vario takes on, off or auto, not";
     }},
    {"task", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* { return a->options.task = v, nullptr; }, RECORDED},
    {"scores", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* { return a->options.scores = v, nullptr; }},
    {"score", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* { return a->options.score = v, nullptr; }},
    {"video-bytes", FLAG, [](BOOT_ARGS* a, const char*) -> const char* { return a->options.video_bytes = 1, nullptr; }},
    {"slow", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* {
         if ((a->options.slow = pace_parse_slow(v)) < 0) return "--slow takes 1/4, 1/2 or 1, not";
         return nullptr;
     }},
    {"replay", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* { return a->options.replay = v, nullptr; }},
    {"ghost", VALUE, [](BOOT_ARGS* a, const char* v) -> const char* { return a->options.ghost = v, nullptr; }},
    {"instant-replay", FLAG, [](BOOT_ARGS* a, const char*) -> const char* { return a->options.instant_replay = 1, nullptr; }},
};

// What a settings file may set: how the window looks and sounds, the
// sticks and radio it flies with, the zoom, the flight model and the air.
// Files, scripts and runs are the command line's.
const char* const settable[] = {
    "scale", "fullscreen", "joystick", "joystick-axes", "stick-mode", "channel-order", "radio", "radio-channels",
    "radio-frame", "radio-separator", "radio-pulse", "radio-invert", "radio-glitch", "mute", "strip", "zoom",
    "autozoom", "flight", "wind", "gusts", "thermals", "air-seed", "vario", "instant-replay",
};
static_assert(std::size(options) <= BOOT_MAX_OPTIONS, "BOOT_ARGS.given holds a text for every option");

// While set, a settings file's lines for the flight's options are left out
// (a replay takes those from its recording's header).
int settings_skip_recorded = 0;

const OPTION* find_option(const char* name, size_t length) {
    for (const OPTION& o : options)
        if (strlen(o.name) == length && strncmp(o.name, name, length) == 0) return &o;
    return nullptr;
}

int usage_error(char* message, size_t size, const char* what, const char* detail) {
    snprintf(message, size, "%s%s%s", what, detail ? " " : "", detail ? detail : "");
    return PC_EXIT_USAGE;
}

// The file outputs, by option name, for the checks before any is opened.
struct NAMED_OUTPUT {
    const char* option;
    const char** path;
};

}  // namespace

int program_reads(const char* name) {
    size_t n = strlen(name);
    if (n > 4 && (strcasecmp(name + n - 4, ".dat") == 0 || strcasecmp(name + n - 4, ".par") == 0))
        return 1;
    return strcasecmp(name, "radio.cfg") == 0 || strcasecmp(name, "intro.raw") == 0;
}

namespace {

// 1 when path names a file the program reads from its data directory (the
// current one by now): by its name there, matched without case as the
// program opens names, or through a link to one.
int output_reads_data(const char* path) {
    char here[PATH_MAX], dir[PATH_MAX];
    if (!realpath(".", here)) return 0;
    std::string parent, name;
    output_split(path, &parent, &name);
    if (realpath(parent.c_str(), dir) && strcmp(dir, here) == 0 && program_reads(name.c_str())) return 1;
    // A link to a name not there yet: the name it would make.
    std::string made = output_canonical(path);
    output_split(made, &parent, &name);
    if (!made.empty() && parent == here && program_reads(name.c_str())) return 1;
    struct stat target;
    if (stat(path, &target) != 0) return 0;
    DIR* d = opendir(".");
    if (!d) return 0;
    int found = 0;
    while (dirent* e = readdir(d)) {
        struct stat st;
        if (program_reads(e->d_name) && stat(e->d_name, &st) == 0 && st.st_dev == target.st_dev &&
            st.st_ino == target.st_ino) {
            found = 1;
            break;
        }
    }
    closedir(d);
    return found;
}

// 1 when the directory holds a .par or .dat file (any case).
int has_aircraft(const char* dir) {
    DIR* d = opendir(dir);
    if (!d) return 0;
    int found = 0;
    while (dirent* e = readdir(d)) {
        size_t n = strlen(e->d_name);
        if (n > 4 && (strcasecmp(e->d_name + n - 4, ".dat") == 0 ||
                      strcasecmp(e->d_name + n - 4, ".par") == 0)) {
            found = 1;
            break;
        }
    }
    closedir(d);
    return found;
}

// The data the program was built with: beside the executable in the source
// tree (build/DIR/kex -> data/), an installation's share/kestrix/data, or
// the source tree's path fixed at build time. Empty when none holds any.
std::string built_in_data(void) {
    std::vector<std::string> candidates;
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        std::string dir(exe);
        dir.erase(dir.rfind('/'));
        candidates.push_back(dir + "/../../data");
        candidates.push_back(dir + "/../share/kestrix/data");
    }
#ifdef KEX_DATA_DIR
    candidates.push_back(KEX_DATA_DIR);
#endif
    for (const std::string& c : candidates) {
        char resolved[PATH_MAX];
        if (realpath(c.c_str(), resolved) && has_aircraft(resolved)) return resolved;
    }
    return "";
}

// Signals that end the run: only noted here; the slow path acts on it.
void on_signal(int signal_number) { pc_stop_signal = signal_number; }

// SIGHUP (the terminal closed) stops the run as SIGTERM does, unless it was
// ignored at the start (nohup). A reader that closes a pipe early fails that
// output's writes (EPIPE), not the program.
void install_signals(void) {
    struct sigaction action {}, hangup {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    if (sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

// A signal ended the wait for a FIFO's reader while the outputs were being
// opened: the run never began, so nothing it opened is kept.
[[noreturn]] void stopped_opening(const char* path) {
    record_discard();
    output_discard(&host_log);
    sound_discard();
    fprintf(stderr, "kex: stopped by a signal while waiting for a reader of %s\n", path);
    exit(PC_EXIT_CUT);
}

}  // namespace

const char* boot_option_name(size_t k) { return k < std::size(options) ? options[k].name : nullptr; }

std::string boot_data_fallback(void) { return has_aircraft(".") ? std::string() : built_in_data(); }

void boot_defaults(BOOT_ARGS* args) {
    *args = BOOT_ARGS{};
    for (int k = 0; k < 4; k++) args->options.joy_axis[k] = k;
    args->options.joystick = -1;
    args->options.window_strip = 1;
    args->options.air_seed = 1;
    args->options.vario = 2;
    args->sim = radio_sim_defaults();
}

int boot_parse_options(int* argc, char** argv, BOOT_ARGS* args, char* message, size_t size) {
    boot_defaults(args);
    return boot_parse_over(argc, argv, args, message, size);
}

int boot_radio_real_time(const char* radio) {
    return radio && strcmp(radio, "sim") != 0 && strncmp(radio, "wav:", 4) != 0;
}

int boot_refused(const BOOT_ARGS& args, std::string* why) {
    const PC_OPTIONS& o = args.options;
    const char* radio = o.radio;
    if (o.slow && o.slow != PACE_REAL && boot_radio_real_time(radio))
        return *why = std::string("--slow cannot slow a radio that runs in real time: --radio ") + radio, 1;
    if (o.replay && boot_radio_real_time(radio))
        return *why = std::string("--replay cannot replay a radio that runs in real time: --radio ") + radio, 1;
    int simulated = radio && strcmp(radio, "sim") == 0;
    if (args.sim_options && !simulated)
        return *why = "the --radio-* options shape a simulated transmitter: give --radio sim", 1;
    if (simulated)
        if (const char* bad = radio_sim_check(args.sim)) return *why = std::string("--radio sim: ") + bad, 1;
    if (radio && (strcmp(radio, "audio") == 0 || strncmp(radio, "audio:", 6) == 0) && !radio_audio_attach)
        return *why = "--radio audio needs the window host's sound, which this build leaves out "
                      "(it was built with -DKEX_WINDOW=OFF)",
               1;
    if (radio && strncmp(radio, "wav:", 4) == 0) {
        if (!radio[4]) return *why = "--radio wav:FILE needs a file name", 1;
        const struct {
            const char* option;
            const char* path;
        } outputs[] = {{"--screenshot", o.screenshot}, {"--log", o.log}, {"--record", o.record}, {"--wav", o.wav}};
        for (const auto& out : outputs)
            if (out.path && output_same_file(out.path, radio + 4))
                return *why = std::string("the radio plays this file, so it cannot be written: ") + out.option +
                              " " + out.path,
                       1;
    }
    return 0;
}

namespace {

// Applies one line of a settings file (its number given) to args: "" when
// it is good, and *set when it set something (not a blank line or a
// comment); else why it is refused.
std::string apply_setting(std::string line, int number, BOOT_ARGS* args, int* set) {
    // The values stay for the run: the options point into them.
    static std::deque<std::string> kept;   // never moved as it grows
    *set = 0;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    int section = first != std::string::npos && line[first] == '[';
    std::string why;
    // A line that begins with [ opens a section whatever follows, as the
    // save reads it: a bad one (its lines skipped with it) when the line is.
    const char* bad = line.size() > 1000 ? "the line is too long" : nullptr;
    for (char c : line)
        if (!bad && (unsigned char)c < 0x20 && c != '\t') bad = "the line holds a control character";
    if (bad) {
        if (section) shape_section("[", &why);
        return bad;
    }
    if (section) return shape_section(line, &why) == 0 ? "" : why;
    SETTINGS_LINE split;
    settings_split(line, &split);
    const std::string& name = split.name;
    const std::string& value = split.value;
    if (name.empty()) return "";
    if (!split.has_equals) return "expected NAME = VALUE, not \"" + line + "\"";
    // Shaping and switches (host/shaping.cpp), before and in sections; a
    // section's own mapping; nothing else in a section.
    if (shape_setting(name, value, &why)) return why;
    const OPTION* option = find_option(name.c_str(), name.size());
    if (shape_in_section()) {
        if (name != "joystick-axes" && name != "stick-mode" && name != "channel-order")
            return "\"" + name + "\" belongs before the first section";
        BOOT_ARGS scratch;
        boot_defaults(&scratch);
        if (value.empty()) return "\"" + name + "\" needs a value";
        if (const char* refusal = option->set(&scratch, value.c_str())) return std::string(refusal) + " " + value;
        if (shape_section_mapping(scratch.options.joy_axis, scratch.options.joy_reversed) != 0)
            return "the section it is in was skipped";
        return "";
    }
    int allowed = 0;
    for (const char* s : settable) allowed |= name == s;
    if (!option) return "unknown setting \"" + name + "\"";
    if (!allowed) return "\"" + name + "\" is given on the command line only";
    BOOT_ARGS result = *args;
    const char** given = &result.given[option - options];
    if (option->kind == FLAG) {
        if (value != "yes" && value != "no") return "\"" + name + "\" takes yes or no, not \"" + value + "\"";
        if (value == "yes") option->set(&result, nullptr);
        if (value == "no" && name == "mute") result.options.mute = 0;
        if (value == "no" && name == "fullscreen") result.options.fullscreen = 0;
        if (value == "no" && name == "radio-invert") result.sim.inverted = 0;
        if (value == "no" && name == "autozoom") result.options.autozoom = 0;
        if (name == "strip") result.options.window_strip = result.options.strip = value == "yes";
        *given = value == "yes" ? "" : nullptr;
    } else {
        if (value.empty()) return "\"" + name + "\" needs a value";
        kept.push_back(value);
        if (const char* refusal = option->set(&result, kept.back().c_str())) return std::string(refusal) + " " + value;
        if (name == "radio") result.radio_line = number;
        *given = kept.back().c_str();
    }
    // A replay's flight options are its recording's: the line is good, and
    // left out.
    if (settings_skip_recorded && option->recorded) return "";
    *args = result;
    *set = 1;
    return "";
}

}  // namespace

int boot_apply_settings(const char* text, size_t length, int argc, char* const* argv, BOOT_ARGS* args,
                        std::vector<BOOT_SKIPPED>* skipped, char* message, size_t size) {
    if (size) message[0] = '\0';
    // What the settings so far make with the command line on top; a shape
    // for a simulated transmitter not flown is no fault of the file's.
    auto with_command_line = [&](BOOT_ARGS settings, BOOT_ARGS* result) {
        settings.sim_options = 0;
        std::vector<char*> words(argv, argv + argc);
        words.push_back(nullptr);
        int count = argc;
        *result = settings;
        return boot_parse_over(&count, words.data(), result, message, size);
    };
    // Whether the command line's shape has its simulated transmitter is
    // told after the whole file, which may give it.
    auto refused = [&](const BOOT_ARGS& settings, std::string* why) {
        BOOT_ARGS result;
        if (with_command_line(settings, &result) != 0) return 0;
        result.sim_options = 0;
        return boot_refused(result, why);
    };
    shape_file_clear();
    std::vector<int> given;   // the lines skipped before this reading
    for (const BOOT_SKIPPED& s : *skipped) given.push_back(s.line);
    BOOT_ARGS accepted = *args;
    std::string why;
    int accepted_refused = refused(accepted, &why);
    size_t start = settings_bom(text, length);
    for (int number = 1; start < length; number++) {
        size_t end = start;
        while (end < length && text[end] != '\n') end++;
        std::string line(text + start, end - start);
        start = end + 1;
        if (std::find(given.begin(), given.end(), number) != given.end()) continue;
        BOOT_ARGS candidate = accepted;
        int set = 0;
        std::string reason = apply_setting(line, number, &candidate, &set);
        if (!reason.empty()) {
            skipped->push_back({number, reason});
            continue;
        }
        if (!set) continue;
        // The line that makes the options refused, where they were not
        // before it, is the one skipped.
        int now_refused = refused(candidate, &why);
        if (now_refused && !accepted_refused) {
            skipped->push_back({number, why});
            continue;
        }
        accepted = candidate;
        accepted_refused = now_refused;
    }
    BOOT_ARGS result;
    int status = with_command_line(accepted, &result);
    if (status != 0) return status;
    if (result.options.radio != accepted.options.radio) result.radio_line = 0;   // the command line's
    *args = result;
    return 0;
}

int boot_parse_over(int* argc, char** argv, BOOT_ARGS* args, char* message, size_t size) {
    if (size) message[0] = '\0';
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
        const OPTION* option = find_option(name, name_length);
        if (!option) return usage_error(message, size, "unknown option", arg);
        std::string opt = std::string("--") + option->name;
        const char* value = nullptr;
        if (option->kind == FLAG) {
            if (equals) return usage_error(message, size, "takes no value:", opt.c_str());
        } else if (equals) {
            value = equals + 1;
        } else if (i + 1 < *argc) {
            value = argv[++i];
        } else {
            return usage_error(message, size, "needs a value:", opt.c_str());
        }
        // An empty script is a script without keys; other values cannot be empty.
        if (option->kind == VALUE && value[0] == '\0' && opt != "--keys")
            return usage_error(message, size, "needs a value:", opt.c_str());
        if (const char* bad = option->set(args, value)) return usage_error(message, size, bad, value);
        args->given[option - options] = value ? value : "";
        if (args->help) break;   // --help shows the text, whatever follows
    }
    argv[kept] = nullptr;
    *argc = kept;
    return 0;
}

namespace {

// An option's text as a recording holds it: a pulse train's file made
// absolute, so that the replay finds it from anywhere.
std::string flight_text(const OPTION* option, const char* text) {
    std::string path;
    if (strcmp(option->name, "radio") == 0 && strncmp(text, "wav:", 4) == 0 && text[4] &&
        absolute(text + 4, &path) == 0)
        return "wav:" + path;
    return text;
}

// 1 when the command line's text of an option (now) flies as the header
// does (flown, where the option's text is was, null when not there): the
// same text, or a value that changes nothing over the header's (--zoom 2.0
// over --zoom 2; --air-seed 1 over a header whose air has the seed 1).
int same_flight(const OPTION* option, const BOOT_ARGS& flown, const char* was, const char* now) {
    std::string text = flight_text(option, now);
    if (was && flight_text(option, was) == text) return 1;
    BOOT_ARGS over;
    memcpy(&over, &flown, sizeof over);
    if (option->set(&over, option->kind == FLAG ? nullptr : text.c_str())) return 0;
    over.sim_options = flown.sim_options;   // which shape options were given is no difference
    return memcmp(&over, &flown, sizeof over) == 0;
}

// "--NAME VALUE" as a header holds it, or "--NAME" for a flag; text is
// the value as flown (flight_text).
std::string header_text(const OPTION* option, const std::string& text) {
    std::string t = std::string("--") + option->name;
    return option->kind == FLAG ? t : t + " " + script_header_quote(text);
}

std::string option_text(const OPTION* option, const char* text) {
    return header_text(option, flight_text(option, text));
}

// The header of a recording of a run flown with args: every flight option
// given, in the table's order (a simulated transmitter's shape only when it
// is flown; a pulse train's file as radio_wav_path holds it, absolute from
// where kex was started). Empty at the defaults, so such recordings stay as
// they were.
std::string recording_header(const BOOT_ARGS& args, int simulated) {
    std::string header;
    for (const OPTION& o : options) {
        const char* text = args.given[&o - options];
        if (!o.recorded || !text || (!simulated && strncmp(o.name, "radio-", 6) == 0)) continue;
        for (const char* c = text; *c; c++)
            if ((unsigned char)*c < 0x20 || *c == 0x7F)
                fail(2, "a recording's header cannot hold a control character: give another value for",
                     (std::string("--") + o.name).c_str());
        std::string flown = text;
        if (strcmp(o.name, "radio") == 0 && strncmp(text, "wav:", 4) == 0) flown = "wav:" + radio_wav_path;
        header += " " + header_text(&o, flown);
    }
    return header;
}

// A key script with a header (a recording): the options in it are the
// flight's. The command line may repeat them but not contradict them (status
// 2); they override the settings file, whose lines for the flight's options
// are left out from now on (settings_skip_recorded), so the options they
// leave out are at their defaults. *over becomes the words to lay over the
// settings file, as a command line: the header's, then the command line's.
void apply_recording_header(const std::string& script, const BOOT_ARGS& command,
                            const std::vector<char*>& command_line, std::vector<char*>* over) {
    static std::vector<std::string> words;   // the texts the options point into
    size_t length = script_header(script.data(), script.size());
    if (script_header_words(script.data(), length, &words) != 0)
        fail(2, "the recording's header has a quote left open:", script.substr(0, length).c_str());
    std::vector<char*> line{(char*)"kex"};
    for (std::string& w : words) line.push_back(&w[0]);
    line.push_back(nullptr);
    std::vector<char*> header(line);   // boot_parse_options reorders what it is given
    int count = (int)line.size() - 1;
    char message[1024];
    BOOT_ARGS flown;
    if (boot_parse_options(&count, line.data(), &flown, message, sizeof message) != 0)
        fail(2, "the recording's header:", message);
    if (count > 1) fail(2, "the recording's header holds what is no option:", line[1]);
    for (const OPTION& o : options)
        if (flown.given[&o - options] && !o.recorded)
            fail(2, "the recording's header holds an option that does not change the flight:",
                 (std::string("--") + o.name).c_str());

    for (const OPTION& o : options) {
        const char *was = flown.given[&o - options], *now = command.given[&o - options];
        if (o.recorded && now && !same_flight(&o, flown, was, now)) {
            std::string why = (was ? "flown with " + option_text(&o, was) : std::string("flown without --") + o.name) +
                              "; the command line gives " + option_text(&o, now);
            fail(2, "the recording was", why.c_str());
        }
    }
    settings_skip_recorded = 1;
    over->assign(header.begin(), header.end() - 1);
    over->insert(over->end(), command_line.begin() + 1, command_line.end());
}

}  // namespace

void pc_boot(int* argc, char** argv, PC_WINDOW_OPENER open_window) {
    host_events_install();
    lpt_detach_all();
    BOOT_ARGS args;
    char message[1024];
    std::vector<char*> command_line(argv, argv + *argc + 1);
    if (boot_parse_options(argc, argv, &args, message, sizeof message) != 0)
        fail(PC_EXIT_USAGE, message, nullptr);
    shape_command_line_mapping = args.axes_given;
    if (args.help) {
        fputs(usage, stdout);
        exit(0);
    }
    // --score replays a recording headless, as a pilot's settings never
    // change a flight's score; its task is the one kept beside it (made
    // again over a recording's header, which starts the options afresh).
    auto score_setup = [&](int first) {
        if (!args.options.score) return;
        if (first && (args.keys_file || args.options.keys))
            fail(2, "--score replays its recording: give no --keys or --keys-file", nullptr);
        args.options.headless = 1;
        args.no_config = !args.config;
        args.keys_file = args.options.score;
        if (!args.options.task) {
            std::string dir, name;
            output_split(args.options.score, &dir, &name);
            if (first)
                for (const SCORE_ENTRY& e : scores_read(dir))
                    if (e.recording == name) score_task = e.argument, score_kept = e.score;
            if (score_task.empty())
                fail(2, "--score: no task is kept for this recording beside it; name it with --task:",
                     args.options.score);
            args.options.task = score_task.c_str();
        }
    };
    score_setup(1);
    // A replay's recording is its key script (made again over a
    // recording's header, as --score's).
    auto replay_keys = [&](int first) {
        if (!args.options.replay) return;
        if (first && (args.keys_file || args.options.keys))
            fail(2, "--replay plays its recording: give no --keys or --keys-file", nullptr);
        if (args.options.record) fail(2, "--replay plays a recording: it writes none (no --record)", nullptr);
        if (args.options.no_vsync) fail(2, "--replay keeps the retrace's pace: give no --no-vsync", nullptr);
#ifndef KEX_WEB
        if (link_is_link(args.options.replay)) {
            std::string why;
            if (first && link_read(args.options.replay, &link_script, &link_data, &why) != 0)
                fail(2, "--replay:", why.c_str());
            args.options.keys = link_script.c_str();
        } else
#endif
            args.keys_file = args.options.replay;
    };
    replay_keys(1);
    const BOOT_ARGS command = args;   // the command line's alone
    const char* keys_file = args.keys_file;

    // The key script first (the command line's alone): a recording's header
    // decides how the settings file applies. Files named on the command line
    // are relative to where kex was started.
    if (keys_file) {
        if (args.options.keys) fail(2, "give --keys or --keys-file, not both", nullptr);
        struct stat st;
        if (stat(keys_file, &st) == 0 && S_ISDIR(st.st_mode))
            fail(2, "the key script is a directory, not a file:", keys_file);
        if (read_file(keys_file, &keys_text) != 0) {
            std::string why = std::string(keys_file) + ": " + strerror(errno);
            fail(2, "cannot read the key script", why.c_str());
        }
        absolute(keys_file, &keys_file_path);
    } else if (args.options.keys) {
        keys_text = args.options.keys;
    }
    // A recording flies with the options it was flown with: its header lies
    // over the settings file and under the command line.
    std::vector<char*> over(command_line);
    settings_skip_recorded = 0;
    if (script_header(keys_text.data(), keys_text.size()) > 0) {
        apply_recording_header(keys_text, command, command_line, &over);
        BOOT_ARGS flown;
        boot_defaults(&flown);
        std::vector<char*> words(over);
        int count = (int)words.size() - 1;
        if (boot_parse_over(&count, words.data(), &flown, message, sizeof message) != 0)
            fail(PC_EXIT_USAGE, message, nullptr);
        args = flown;
        score_setup(0);
        replay_keys(0);
    }

    // The settings file, under the command line. Headless runs read one
    // only when it is named, so that scripts and replays fly alike anywhere.
    // Only a regular file: a FIFO would block the start.
    static std::string settings, settings_saved;
    settings = settings_path(args.config);
    std::string settings_text;
    std::vector<BOOT_SKIPPED> skipped;
    auto report_skipped = [&](size_t from) {
        for (size_t k = from; k < skipped.size(); k++)
            fprintf(stderr, "kex: %s:%d: %s; the line is skipped\n", settings.c_str(), skipped[k].line,
                    skipped[k].why.c_str());
    };
    if (!args.no_config && !settings.empty() && (args.config || !args.options.headless)) {
        int got = settings_read(settings, &settings_text);
        if (got == SETTINGS_NOT_REGULAR) {
            if (args.config) fail(2, "the settings file is not a regular file:", settings.c_str());
            fprintf(stderr, "kex: the settings file %s is not a regular file, so it is ignored\n", settings.c_str());
        } else if (got != 0) {
            if (args.config || errno != ENOENT) {
                std::string why = settings + ": " + strerror(errno);
                if (args.config) fail(2, "cannot read the settings file", why.c_str());
                fprintf(stderr, "kex: cannot read the settings file %s, so it is ignored\n", why.c_str());
            }
        } else {
            absolute(settings.c_str(), &settings_read_path);
            BOOT_ARGS base;
            boot_defaults(&base);
            int count = (int)over.size() - 1;
            if (boot_apply_settings(settings_text.data(), settings_text.size(), count, over.data(), &base, &skipped,
                                    message, sizeof message) != 0)
                fail(PC_EXIT_USAGE, message, nullptr);
            report_skipped(0);
            args = base;
        }
    }
    // Saved where the program started, whatever --data changes to.
    settings_saved = settings;
    if (!settings.empty() && absolute(settings.c_str(), &settings_saved) != 0)
        fail(2, "the current directory cannot be found, so give an absolute path for --config", settings.c_str());
    pc_options = args.options;
    if (!link_script.empty()) pc_options.keys = link_script.c_str();
    pc_options.settings = settings_saved.empty() ? nullptr : settings_saved.c_str();
    vga_bulk = !pc_options.vga_general;
    if (keys_file || pc_options.keys) {
        char bad[64];
        int loaded = script_load(keys_text.data(), keys_text.size(), bad, sizeof bad);
        if (loaded == -2) {
            std::string why = std::to_string((int)SCRIPT_MAX_TOTAL_PRESSES) +
                              " events (keys, stick moves and waits), at \"" + bad + "\"";
            fail(2, "the key script holds more than", why.c_str());
        }
        if (loaded != 0) {
            std::string why = std::string("\"") + bad + "\"";
            fail(2, "bad token in the key script:", why.c_str());
        }
        pc_options.keys = keys_text.c_str();
        replay_setup(pc_options.replay && !pc_options.headless, command_line);
    } else {
        script_clear();
    }
    NAMED_OUTPUT outputs[] = {
        {"--screenshot", &pc_options.screenshot},
        {"--log", &pc_options.log},
        {"--record", &pc_options.record},
        {"--wav", &pc_options.wav},
    };
    std::string* absolute_paths[] = {&screenshot_path, &log_path, &record_path, &wav_path};
    for (size_t k = 0; k < std::size(outputs); k++) {
        const char* path = *outputs[k].path;
        if (!path) continue;
        if (absolute(path, absolute_paths[k]) != 0) {
            std::string why = std::string(outputs[k].option) + " " + path;
            fail(2, "the current directory cannot be found, so give an absolute path for", why.c_str());
        }
        *outputs[k].path = absolute_paths[k]->c_str();
    }
    // The transmitter on LPT1.
    const char* radio = pc_options.radio;
    int simulated = radio && strcmp(radio, "sim") == 0;
    std::string refusal;
    if (boot_refused(args, &refusal)) fail(2, refusal.c_str(), nullptr);
    // A recorded pulse train is a file named from where kex was started.
    if (radio && strncmp(radio, "wav:", 4) == 0) {
        if (absolute(radio + 4, &radio_wav_path) != 0)
            fail(2, "the current directory cannot be found, so give an absolute path for --radio wav:", radio + 4);
    }
    std::string started_in;
    absolute(".", &started_in);
    std::string ghost_path;   // named from where kex was started
    if (pc_options.ghost && strcmp(pc_options.ghost, "best") == 0) {
        if (!pc_options.task) fail(2, "--ghost best flies against the best flight of a task: give --task too", nullptr);
    } else if (pc_options.ghost && absolute(pc_options.ghost, &ghost_path) != 0)
        fail(2, "the current directory cannot be found, so give an absolute path for --ghost", pc_options.ghost);

    // The data directory: the one given, else this one, unless it holds no
    // aircraft at all; then the data the program was built with.
    if (pc_options.data_dir && chdir(pc_options.data_dir) != 0) {
        std::string why = std::string(pc_options.data_dir) + ": " + strerror(errno);
        fail(2, "cannot change to the data directory", why.c_str());
    }
    if (!pc_options.data_dir && !pc_options.sticks) {
        data_path = boot_data_fallback();
        if (!data_path.empty() && chdir(data_path.c_str()) == 0) {
            fprintf(stderr, "kex: no .par or .dat file here, so flying the data in %s\n",
                    data_path.c_str());
            pc_options.data_dir = data_path.c_str();
        }
    }

    // The task: a file named from where kex was started, or a name in the
    // data's tasks/ folder (or the built-in data's); its text is checked by
    // the program's reader, and the chooser's keys for its aircraft go
    // before the script's, unless the script begins with them (a
    // recording of a task flight does).
    if (const char* t = pc_options.task) {
        size_t n = strlen(t);
        int is_file = strchr(t, '/') || (n > 5 && strcmp(t + n - 5, ".task") == 0);
        if (is_file) {
            task_path = t[0] == '/' ? std::string(t) : started_in + "/" + t;
        } else {
            for (const char* p = t; *p; p++)
                if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '-' ||
                      *p == '_'))
                    fail(2, "--task takes a task's name (letters, digits, - and _) or a file, not", t);
            std::string built_in = built_in_data();
            task_path = std::string("tasks/") + t + ".task";
            struct stat st;
            if (stat(task_path.c_str(), &st) != 0 && !built_in.empty()) task_path = built_in + "/" + task_path;
        }
        int got = settings_read(task_path, &task_text);
        if (got != 0) {
            std::string why = task_path + ": " +
                              (got == SETTINGS_NOT_REGULAR ? std::string("not a regular file") : strerror(errno));
            fail(2, is_file ? "--task: cannot read the task file" : "--task: no such task:", why.c_str());
        }
        if (!boot_task_reader) fail(2, "this build flies no tasks", nullptr);
        char keys[64], why[512];
        if (boot_task_reader(task_text.data(), task_text.size(), task_path.c_str(), keys, sizeof keys, why,
                             sizeof why) != 0) {
            std::string where = task_path + ":" + why + "; the task is refused";
            fail(2, "--task", where.c_str());
        }
        pc_options.task_file = task_path.c_str();
        pc_options.task_text = task_text.data();
        pc_options.task_length = task_text.size();
        if (keys[0] && !script_begins_with(keys)) {
            std::string typed = std::string(keys) + " " + keys_text;
            char bad[64];
            if (script_load(typed.data(), typed.size(), bad, sizeof bad) != 0)
                fail(2, "the key script with the task's chooser keys cannot be loaded at", bad);
            keys_text = typed;
            pc_options.keys = keys_text.c_str();
        }
        // The store: a window's own, or the one named.
        // --score keeps nothing: it checks.
        scores_path = pc_options.score ? std::string() : scores_dir(pc_options.scores, pc_options.headless);
        if (!scores_path.empty() && scores_path[0] != '/') scores_path = started_in + "/" + scores_path;
        scores_open(scores_path, is_file ? task_path.c_str() : t);
        if (!scores_path.empty()) record_keep();
        // --ghost best: the best flight kept of this task's text, of any aircraft.
        if (pc_options.ghost && strcmp(pc_options.ghost, "best") == 0) {
            uint64_t hash = boot_task_hash ? boot_task_hash(task_text.data(), task_text.size()) : 0;
            const char* argument = is_file ? task_path.c_str() : t;
            double best = -1;
            for (const SCORE_ENTRY& e : scores_read(scores_path))
                if (e.hash == hash && e.argument == argument && e.score > best)
                    best = e.score, ghost_path = scores_path + "/" + e.recording;
            if (best < 0) fail(2, "--ghost best: no best flight of this task is kept yet in", scores_path.empty() ? "(no scores directory: give --scores)" : scores_path.c_str());
        }
    } else if (pc_options.scores) {
        fail(2, "--scores keeps the tasks' scores: give --task too", nullptr);
    }
#ifndef KEX_WEB
    // A link's flight was flown on data of the hash it holds.
    if (!link_data.empty() && link_data_hash(".") != link_data)
        fail(2, "--replay: the link was flown on other data than", pc_options.data_dir ? pc_options.data_dir : "this directory's");
#endif

    // No two outputs may be one file, nor any be a file the program reads.
    for (size_t a = 0; a < std::size(outputs); a++) {
        const char* path = *outputs[a].path;
        if (!path) continue;
        for (size_t b = a + 1; b < std::size(outputs); b++)
            if (*outputs[b].path && output_same_file(path, *outputs[b].path)) {
                std::string why = std::string(outputs[a].option) + " and " + outputs[b].option;
                fail(2, "one file cannot be written twice: name another for", why.c_str());
            }
        if (output_reads_data(path)) {
            std::string why = std::string(outputs[a].option) + " " + path;
            fail(2, "the program reads this file from its data directory, so it cannot be written:",
                 why.c_str());
        }
        // The files the run reads besides the data (the radio's recording is
        // refused with the settings, see boot_refused).
        const std::pair<const std::string*, const char*> inputs[] = {
            {&keys_file_path, "the key script is read from this file, so it cannot be written:"},
            {&settings_read_path, "the settings are read from this file, so it cannot be written:"},
        };
        for (const auto& [input, what] : inputs)
            if (!input->empty() && output_same_file(path, input->c_str())) {
                std::string why = std::string(outputs[a].option) + " " + path;
                fail(2, what, why.c_str());
            }
        std::string reason;
        if (output_check(path, &reason) != 0) {
            std::string where = std::string(outputs[a].option) + " " + path + ":";
            fail(2, where.c_str(), reason.c_str());
        }
    }

    // A source the settings file names that cannot be opened: its line is
    // skipped, the file applied again without it, and the source that then
    // results tried (none at last).
    for (;;) {
        char why[1024] = "";
        int attached = 1;
        if (simulated) {
            radio_sim_attach(args.sim);
        } else if (radio && strncmp(radio, "wav:", 4) == 0) {
            attached = radio_wav_attach(radio_wav_path.c_str(), why, sizeof why) == 0;
        } else if (radio && (strcmp(radio, "audio") == 0 || strncmp(radio, "audio:", 6) == 0)) {
            const char* device = radio[5] == ':' && radio[6] ? radio + 6 : nullptr;
            attached = radio_audio_attach(device, why, sizeof why) == 0;
        } else if (radio) {
            attached = radio_ppdev_attach(radio, why, sizeof why) == 0;
        }
        if (attached) break;
        if (!args.radio_line) fail(PC_EXIT_FAILED, why, nullptr);
        skipped.push_back({args.radio_line, why});
        size_t reported = skipped.size() - 1;
        BOOT_ARGS again;
        boot_defaults(&again);
        int count = (int)over.size() - 1;
        boot_apply_settings(settings_text.data(), settings_text.size(), count, over.data(), &again, &skipped,
                            message, sizeof message);
        report_skipped(reported);
        args.options.radio = pc_options.radio = radio = again.options.radio;
        args.sim = again.sim;
        args.radio_line = again.radio_line;
        for (const OPTION& o : options)   // what the recording's header then holds
            if (strncmp(o.name, "radio", 5) == 0) args.given[&o - options] = again.given[&o - options];
        simulated = radio && strcmp(radio, "sim") == 0;
        // The file's names are from where kex was started.
        if (radio && strncmp(radio, "wav:", 4) == 0)
            radio_wav_path = radio[4] == '/' ? std::string(radio + 4) : started_in + "/" + (radio + 4);
    }
    std::string header = pc_options.record || !scores_path.empty() ? recording_header(args, simulated) : "";
    // The monitor shows the sticks and the radio, and flies nothing.
    if (pc_options.sticks) {
        if (!boot_sticks_monitor) fail(PC_EXIT_FAILED, "this build has no joystick support (it has no window host)", nullptr);
        fflush(nullptr);
        exit(boot_sticks_monitor(pc_options.headless));
    }

    // Every option is checked: the outputs are opened (temporary files until
    // the run completes them), then the host.
    // An output on standard output holds only its own lines: the program's
    // text goes to standard error.
    for (const NAMED_OUTPUT& o : outputs)
        if (*o.path && output_is_stdout(*o.path)) output_move_screen_text();
    if (pc_options.score) output_move_screen_text();   // standard output holds the score alone
    install_signals();
    if (pc_options.record && record_open(pc_options.record, header.c_str()) != 0) {
        if (pc_stop_signal) stopped_opening(pc_options.record);
        std::string why = std::string(pc_options.record) + ": " + strerror(errno);
        fail(PC_EXIT_FAILED, "cannot write the recording", why.c_str());
    }
    if (!pc_options.record) record_kept_header(header.c_str());   // a best flight's recording carries it too
    if (pc_options.log && output_open(&host_log, pc_options.log) != 0) {
        if (pc_stop_signal) stopped_opening(pc_options.log);
        std::string why = std::string(pc_options.log) + ": " + strerror(errno);
        record_discard();
        fail(PC_EXIT_FAILED, "cannot write the log", why.c_str());
    }
    sound_muted = pc_options.mute;
    if (pc_options.wav && sound_open_wav(pc_options.wav) != 0) {
        if (pc_stop_signal) stopped_opening(pc_options.wav);
        std::string why = std::string(pc_options.wav) + ": " + strerror(errno);
        record_discard();
        output_discard(&host_log);
        fail(PC_EXIT_FAILED, "cannot write the sound", why.c_str());
    }

    switches_start();
    states_test_setup();
    if (pc_options.ghost) {
        std::string why;
        if (ghost_fly(ghost_path.c_str(), &why) != 0) {
            record_discard();
            output_discard(&host_log);
            fail(PC_EXIT_FAILED, "--ghost:", why.c_str());
        }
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
