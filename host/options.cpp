// The host options: their table, the values they take and the usage text.
#include "host/options.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host/output.h"
#include "host/script/pace.h"
#include "host/radio/radio_pcm.h"
#include "host/script/script.h"
#include "host/shaping.h"
#include "pc/host.h"

// Turns command lines into an OPTIONS_ARGS, and turns its flight options into a recording's header
// and back. One table drives all of it: options_parse sets the defaults, then options_parse_over
// finds each "--" argument in the table, runs that entry's set function and keeps the text in
// given at the entry's index. options_refused then judges combinations, which no single setter can
// see because options come in any order. options_header writes the recorded entries from given,
// and options_apply_header parses such a header and merges it with a command line. Text values are
// kept as pointers, so the strings parsed must outlive the options.
const char options_usage[] =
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
    "                      its score (the task from --task, the scores kept\n"
    "                      beside the recording, or the recording's header)\n"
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

namespace {

// A decimal number 0..max, up to three digits and three decimals, the text up to
// `stop` (or its end); the rest in *end.
int parse_decimal(const char* text, double max, char stop, double* value, const char** end) {
    // A fourth digit or decimal is not consumed; it is left at p and fails the check of the next
    // character, so "1000" and "1.2345" are refused rather than cut short. *value and *end are
    // written only on success.
    const char* p = text;
    int whole = 0, digits = 0, decimals = 0;
    double fraction = 0, unit = 0.1;
    while (*p >= '0' && *p <= '9' && digits < 3) whole = 10 * whole + (*p++ - '0'), digits++;
    if (digits == 0) return -1;
    if (*p == '.') {
        p++;
        while (*p >= '0' && *p <= '9' && decimals < 3) fraction += unit * (*p++ - '0'), unit /= 10, decimals++;
        // A point needs digits on both sides: "2." fails here, and ".5" has already failed for
        // want of a whole part.
        if (decimals == 0) return -1;
    }
    // The end of the text is accepted as well as `stop`, so a caller that passes a separator has
    // to look at *end to learn which of the two it met.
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
    // parse_decimal holds the upper bound and refuses trailing text; the lower bound is tested
    // here, so "0.5" fails although it is a good decimal. *zoom is left alone on failure.
    if (parse_decimal(text, 16.0, '\0', &k, &end) != 0 || k < 1.0) return -1;
    *zoom = k;
    return 0;
}

// Milliseconds with up to six decimals, more than 0 and at most 1000, as
// nanoseconds; the text after them in *end.
int parse_ms(const char* text, uint64_t* ns, const char** end) {
    // Works in whole numbers so that the nanoseconds are exact. At most five digits are read,
    // which keeps the product with 1000000 far inside 64 bits; a sixth digit or a seventh decimal
    // stays in *end for the caller to refuse.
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
    // Pads the decimals to six places, so that the fraction counts nanoseconds: "22.5" reads 5
    // with one decimal, five more steps make it 500000, and the sum is 22000000 + 500000 =
    // 22500000 ns.
    for (int k = decimals; k < 6; k++) fraction *= 10;
    *ns = whole * 1000000 + fraction;
    *end = p;
    // The range is tested on the finished sum, so "0.000000" fails, "1000" just passes and
    // "1000.000001" fails. *ns and *end are already written by then, so only the return value
    // tells whether they count.
    return *ns > 0 && *ns <= 1000000000 ? 0 : -1;
}

// A whole number min..max, the whole text.
int parse_int(const char* text, int min, int max, int* value) {
    // No sign is accepted, so a negative number cannot be typed; --joystick relies on this to keep
    // -1 for "the first found".
    int n = 0, digits = 0;
    for (const char* p = text; *p; p++, digits++) {
        // An eighth digit is refused before it is added, leading zeros counted, so n stays at or
        // below 9999999 and cannot overflow an int. This also caps the largest max a caller can
        // usefully pass.
        if (*p < '0' || *p > '9' || digits >= 7) return -1;
        n = 10 * n + (*p - '0');
    }
    if (digits == 0 || n < min || n > max) return -1;
    *value = n;
    return 0;
}

// "A,B,C,D": four host axis numbers 0..15, each with an optional minus.
int parse_axes(const char* text, int axis[4], int reversed[4]) {
    // "0,1,-3,2" gives the axes 0, 1, 3, 2 with only the third reversed. The sign has an array of
    // its own because "-0" must reverse axis 0, which a negative number could not express. The
    // arrays are filled as the text is read, so a failure can leave the first entries changed.
    const char* p = text;
    for (int k = 0; k < 4; k++) {
        reversed[k] = *p == '-';
        if (reversed[k]) p++;
        if (*p < '0' || *p > '9') return -1;
        // The loop stops once n reaches 100, which bounds n at 999 however many digits follow; any
        // such number then fails the test against 15.
        int n = 0;
        while (*p >= '0' && *p <= '9' && n < 100) n = 10 * n + (*p++ - '0');
        if (n > 15) return -1;
        axis[k] = n;
        // The first three numbers must be followed by a comma and the fourth by the end of the
        // text, so both "0,1,2" and "0,1,2,3,4" are refused.
        if (*p != (k < 3 ? ',' : '\0')) return -1;
        if (k < 3) p++;
    }
    return 0;
}

// --wind SPEED[/FROM].
int parse_wind(const char* text, double* speed, double* from) {
    const char* end;
    // The speed is read up to a slash or the end. The direction then starts again from 0, so a
    // later "--wind 4" drops the 90 of an earlier "--wind 4/90".
    if (parse_decimal(text, 30.0, '/', speed, &end) != 0) return -1;
    *from = 0;
    // After a slash a direction is required: "4/" fails because the second number has no digits.
    // For "4/90" the first call stops at the slash and the second reads 90 from the character
    // after it.
    if (*end == '/' && (parse_decimal(end + 1, 360.0, '\0', from, &end) != 0 || *end)) return -1;
    return 0;
}

// For options whose whole value is one length: anything after the number, as in "22.5ms", is
// refused. --radio-pulse calls parse_ms itself because a comma follows its first length.
int set_ms(const char* value, uint64_t* ns) {
    const char* end;
    return parse_ms(value, ns, &end) != 0 || *end ? -1 : 0;
}

}  // namespace

// A set function returns null when it took the value, or else the start of an error message;
// options_parse_over appends the value, which is why the messages end in "not". An entry's
// position is also its index in given and its place in a header's order. OPTION_RECORDED marks
// what changes the flight: such options go into recordings and must agree with the header on
// replay.
const OPTION options_table[] = {
    {"headless", OPTION_FLAG, [](OPTIONS_ARGS* a, const char*) -> const char* { return a->options.headless = 1, nullptr; }},
    {"keys", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* { return a->options.keys = v, nullptr; }},
    {"keys-file", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* { return a->keys_file = v, nullptr; }},
    {"screenshot", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* { return a->options.screenshot = v, nullptr; }},
    {"log", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* { return a->options.log = v, nullptr; }},
    {"scale", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* {
         // The second character is read only when the first is a digit from 1 to 8, so an empty
         // text is refused without reading past its end, and "10" fails on its second character.
         if (v[0] < '1' || v[0] > '8' || v[1] != '\0') return "--scale takes a whole number from 1 to 8, not";
         return a->options.scale = v[0] - '0', nullptr;
     }},
    {"fullscreen", OPTION_FLAG, [](OPTIONS_ARGS* a, const char*) -> const char* { return a->options.fullscreen = 1, nullptr; }},
    {"no-vsync", OPTION_FLAG, [](OPTIONS_ARGS* a, const char*) -> const char* { return a->options.no_vsync = 1, nullptr; }},
    {"data", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* { return a->options.data_dir = v, nullptr; }},
    {"joystick-axes", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* {
         // --joystick-axes, --stick-mode and --channel-order all fill the same joy_axis, so the
         // last one given decides.
         if (parse_axes(v, a->options.joy_axis, a->options.joy_reversed) != 0)
             return "--joystick-axes takes four axis numbers like 0,1,-3,2, not";
         return a->axes_given = 1, nullptr;
     }},
    {"stick-mode", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* {
         int mode;
         if (parse_int(v, 1, 4, &mode) != 0) return "--stick-mode takes a mode from 1 to 4, not";
         shape_mode_preset(mode, a->options.joy_axis);
         // The preset is handed only the axis numbers, so the reversals are cleared here;
         // otherwise a minus from an earlier --joystick-axes would still turn round an axis of the
         // new order.
         for (int& r : a->options.joy_reversed) r = 0;
         return a->axes_given = 1, nullptr;
     }},
    {"channel-order", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* {
         if (shape_order_preset(v, a->options.joy_axis) != 0)
             return "--channel-order takes the letters A, E, T and R in the dongle's order, like AETR or TAER, not";
         for (int& r : a->options.joy_reversed) r = 0;
         return a->axes_given = 1, nullptr;
     }},
    {"help", OPTION_FLAG, [](OPTIONS_ARGS* a, const char*) -> const char* { return a->help = 1, nullptr; }},
    {"joystick", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* {
         if (parse_int(v, 0, 15, &a->options.joystick) != 0)
             return "--joystick takes a joystick number from 0 to 15, not";
         return nullptr;
     }},
    {"record", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* { return a->options.record = v, nullptr; }},
    {"radio", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* { return a->options.radio = v, nullptr; }, OPTION_RECORDED},
    {"radio-channels", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* {
         // Noted before the value is read. options_refused uses it to turn away --radio-* options
         // without --radio sim, and since it looks only at the end result, --radio may stand
         // before or after them.
         a->sim_options = 1;
         if (parse_int(v, 1, RADIO_MAX_CHANNELS, &a->sim.channels) != 0)
             return "--radio-channels takes a number from 1 to 8, not";
         return nullptr;
     }, OPTION_RECORDED},
    {"radio-frame", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* {
         a->sim_options = 1;
         if (set_ms(v, &a->sim.frame_ns)) return "--radio-frame takes milliseconds like 22.5 (at most 1000), not";
         return nullptr;
     }, OPTION_RECORDED},
    {"radio-separator", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* {
         a->sim_options = 1;
         if (set_ms(v, &a->sim.separator_ns))
             return "--radio-separator takes milliseconds like 22.5 (at most 1000), not";
         return nullptr;
     }, OPTION_RECORDED},
    {"radio-pulse", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* {
         a->sim_options = 1;
         const char* end;
         // The tests run left to right: the second length is read only once a comma has been seen
         // at the end of the first, and the text must end after it. "1.0,2.0" gives min_ns 1000000
         // and max_ns 2000000. The two are not compared here; the whole simulator setup goes to
         // radio_sim_check in options_refused.
         if (parse_ms(v, &a->sim.min_ns, &end) != 0 || *end != ',' ||
             parse_ms(end + 1, &a->sim.max_ns, &end) != 0 || *end)
             return "--radio-pulse takes two lengths in ms like 1.0,2.0, not";
         return nullptr;
     }, OPTION_RECORDED},
    {"radio-invert", OPTION_FLAG, [](OPTIONS_ARGS* a, const char*) -> const char* {
         a->sim_options = 1;
         return a->sim.inverted = 1, nullptr;
     }, OPTION_RECORDED},
    {"radio-glitch", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* {
         a->sim_options = 1;
         if (parse_int(v, 0, 1000000, &a->sim.glitch) != 0)
             return "--radio-glitch takes a number of frames from 0 to 1000000, not";
         return nullptr;
     }, OPTION_RECORDED},
    {"wav", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* { return a->options.wav = v, nullptr; }},
    {"mute", OPTION_FLAG, [](OPTIONS_ARGS* a, const char*) -> const char* { return a->options.mute = 1, nullptr; }},
    {"sticks", OPTION_FLAG, [](OPTIONS_ARGS* a, const char*) -> const char* { return a->options.sticks = 1, nullptr; }},
    {"config", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* { return a->config = v, nullptr; }},
    {"no-config", OPTION_FLAG, [](OPTIONS_ARGS* a, const char*) -> const char* { return a->no_config = 1, nullptr; }},
    {"zoom", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* {
         if (parse_zoom(v, &a->options.zoom) != 0) return "--zoom takes a factor from 1 to 16 like 2 or 1.5, not";
         return nullptr;
     }, OPTION_RECORDED},
    {"autozoom", OPTION_FLAG, [](OPTIONS_ARGS* a, const char*) -> const char* { return a->options.autozoom = 1, nullptr; }, OPTION_RECORDED},
    {"flight", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* {
         // Both names store a value, so that a later "--flight classic" undoes an earlier
         // "--flight real", for instance one from a settings file.
         if (strcmp(v, "real") == 0) return a->options.flight_real = 1, nullptr;
         if (strcmp(v, "classic") == 0) return a->options.flight_real = 0, nullptr;
         return "--flight takes classic or real, not";
     }, OPTION_RECORDED},
    {"strip", OPTION_FLAG, [](OPTIONS_ARGS* a, const char*) -> const char* { return a->options.strip = 1, nullptr; }},
    {"vga-general", OPTION_FLAG, [](OPTIONS_ARGS* a, const char*) -> const char* { return a->options.vga_general = 1, nullptr; }},
    {"wind", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* {
         // --wind, --gusts, --thermals and --air-seed each switch the air on, whatever their
         // value: "--wind 0" is calm, but with the air model running. That makes it a different
         // flight from one without any of these options.
         a->options.air = 1;
         if (parse_wind(v, &a->options.wind_ms, &a->options.wind_from) != 0)
             return "--wind takes m/s from 0 to 30 and, after a /, the degrees it blows from (0 to 360), like 4/90, not";
         return nullptr;
     }, OPTION_RECORDED},
    {"gusts", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* {
         static const char* const levels[] = {"none", "light", "moderate", "severe"};
         a->options.air = 1;
         // The position in the list is the stored level, none 0 to severe 3, so reordering the
         // names would change what the options and older recordings mean.
         for (int k = 0; k < 4; k++)
             if (strcmp(v, levels[k]) == 0) return a->options.gusts = k, nullptr;
         return "--gusts takes none, light, moderate or severe, not";
     }, OPTION_RECORDED},
    {"thermals", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* {
         const char* end;
         a->options.air = 1;
         if (parse_decimal(v, 64.0, '\0', &a->options.thermals, &end) != 0)
             return "--thermals takes a number of thermals a square kilometre from 0 to 64, not";
         return nullptr;
     }, OPTION_RECORDED},
    {"air-seed", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* {
         int seed;
         a->options.air = 1;
         if (parse_int(v, 0, 9999999, &seed) != 0) return "--air-seed takes a whole number from 0 to 9999999, not";
         return a->options.air_seed = (unsigned)seed, nullptr;
     }, OPTION_RECORDED},
    {"vario", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* {
         // The position is the stored mode: off 0, on 1, auto 2. options_defaults sets 2 by
         // number, so a change of order here has to be made there too.
         static const char* const modes[] = {"off", "on", "auto"};
         for (int k = 0; k < 3; k++)
             if (strcmp(v, modes[k]) == 0) return a->options.vario = k, nullptr;
         return "--vario takes on, off or auto, not";
     }},
    {"task", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* { return a->options.task = v, nullptr; }, OPTION_RECORDED},
    {"scores", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* { return a->options.scores = v, nullptr; }},
    {"score", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* { return a->options.score = v, nullptr; }},
    {"video-bytes", OPTION_FLAG, [](OPTIONS_ARGS* a, const char*) -> const char* { return a->options.video_bytes = 1, nullptr; }},
    {"slow", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* {
         if ((a->options.slow = pace_parse_slow(v)) < 0) return "--slow takes 1/4, 1/2 or 1, not";
         return nullptr;
     }},
    {"replay", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* { return a->options.replay = v, nullptr; }},
    {"ghost", OPTION_VALUE, [](OPTIONS_ARGS* a, const char* v) -> const char* { return a->options.ghost = v, nullptr; }},
    {"instant-replay", OPTION_FLAG, [](OPTIONS_ARGS* a, const char*) -> const char* { return a->options.instant_replay = 1, nullptr; }},
};

namespace {

// What a settings file may set: how the window looks and sounds, the
// sticks and radio it flies with, the zoom, the flight model and the air.
// Files, scripts and runs are the command line's.
const char* const settable[] = {
    "scale", "fullscreen", "joystick", "joystick-axes", "stick-mode", "channel-order", "radio", "radio-channels",
    "radio-frame", "radio-separator", "radio-pulse", "radio-invert", "radio-glitch", "mute", "strip", "zoom",
    "autozoom", "flight", "wind", "gusts", "thermals", "air-seed", "vario", "instant-replay",
};
// Entries are written to given by their table index, so a table longer than the array would write
// past its end; growing the table beyond OPTIONS_MAX stops the build instead.
static_assert(std::size(options_table) <= OPTIONS_MAX, "OPTIONS_ARGS.given holds a text for every option");

// Joins the two texts with a space, as in "unknown option --foo", and leaves the space out when
// there is no detail, as for a flag. snprintf cuts a long text to the buffer. The status is
// returned so that callers can report and leave in one statement.
int usage_error(char* message, size_t size, const char* what, const char* detail) {
    snprintf(message, size, "%s%s%s", what, detail ? " " : "", detail ? detail : "");
    return PC_EXIT_USAGE;
}

}  // namespace

const size_t options_count = std::size(options_table);

// The name comes with a length because it may be followed by "=value" in the same argument.
// Comparing the length first keeps "radio" and "radio-frame" apart. The result points into
// options_table, and callers subtract the table's start from it to get the index for given.
const OPTION* options_find(const char* name, size_t length) {
    for (const OPTION& o : options_table)
        if (strlen(o.name) == length && strncmp(o.name, name, length) == 0) return &o;
    return nullptr;
}

// The match is by name against the settable list, so an option renamed in the table but not there
// would quietly stop being settable.
int options_settable(const OPTION* option) {
    for (const char* s : settable)
        if (strcmp(option->name, s) == 0) return 1;
    return 0;
}

// An index past the table gives null, so a caller can also walk the names until null.
const char* options_name(size_t k) { return k < std::size(options_table) ? options_table[k].name : nullptr; }

void options_defaults(OPTIONS_ARGS* args) {
    *args = OPTIONS_ARGS{};
    // Each game-port axis starts on the host axis of the same number, the 0,1,2,3 of the usage
    // text.
    for (int k = 0; k < 4; k++) args->options.joy_axis[k] = k;
    // -1 means that no joystick was named: the window then opens the first one that works, and a
    // number from 0 up opens only that one.
    args->options.joystick = -1;
    args->options.window_strip = 1;
    args->options.air_seed = 1;
    args->options.vario = 2;
    args->sim = radio_sim_defaults();
}

// Starts from the defaults, so whatever args held is lost. To lay a command line over settings
// already read, call options_parse_over directly.
int options_parse(int* argc, char** argv, OPTIONS_ARGS* args, char* message, size_t size) {
    options_defaults(args);
    return options_parse_over(argc, argv, args, message, size);
}

// Whatever is neither "sim" nor "wav:..." counts as real time, so a parallel port's path and audio
// are covered without being listed. No radio at all (null) is not real time.
int options_radio_real_time(const char* radio) {
    return radio && strcmp(radio, "sim") != 0 && strncmp(radio, "wav:", 4) != 0;
}

// Returns 1 with the reason in *why, or 0 and *why untouched. The returns use the comma operator:
// the text is assigned first, and the 1 after the comma is what is returned. The first conflict
// found is the one reported.
int options_refused(const OPTIONS_ARGS& args, std::string* why) {
    const RUN_OPTIONS& o = args.options;
    const char* radio = o.radio;
    // A slow setting of 0 or PACE_REAL leaves the emulated time at the clock's pace, so it may go
    // with a real-time radio.
    if (o.slow && o.slow != PACE_REAL && options_radio_real_time(radio))
        return *why = std::string("--slow cannot slow a radio that runs in real time: --radio ") + radio, 1;
    if (o.replay && options_radio_real_time(radio))
        return *why = std::string("--replay cannot replay a radio that runs in real time: --radio ") + radio, 1;
    int simulated = radio && strcmp(radio, "sim") == 0;
    if (args.sim_options && !simulated)
        return *why = "the --radio-* options shape a simulated transmitter: give --radio sim", 1;
    if (simulated)
        if (const char* bad = radio_sim_check(args.sim)) return *why = std::string("--radio sim: ") + bad, 1;
    // Both "audio" and "audio:DEVICE" are meant, hence the two comparisons. radio_audio_attach is
    // null in a build without the window host, which is how the lack of sound input is recognised
    // at run time.
    if (radio && (strcmp(radio, "audio") == 0 || strncmp(radio, "audio:", 6) == 0) && !radio_audio_attach)
        return *why = "--radio audio needs the window host's sound, which this build leaves out "
                      "(it was built with -DKEX_WINDOW=OFF)",
               1;
    if (radio && strncmp(radio, "wav:", 4) == 0) {
        if (!radio[4]) return *why = "--radio wav:FILE needs a file name", 1;
        // The options that write a file. Opening one of them for writing would destroy the pulse
        // train the radio is reading, so each given path is compared with the text after "wav:". A
        // new option that writes a file needs a row here.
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

// Lays the arguments over what args already holds and takes the options out of argv: "kex --scale
// 3 -d" leaves "kex -d" and *argc 2. On an error *argc keeps its old value, while argv may already
// be partly moved and args partly set, so neither should be used after a failure.
int options_parse_over(int* argc, char** argv, OPTIONS_ARGS* args, char* message, size_t size) {
    if (size) message[0] = '\0';
    // The next free place for an argument that stays. It starts after the program's name and never
    // passes i, so moving arguments down overwrites only ones already read.
    int kept = 1;
    for (int i = 1; i < *argc; i++) {
        const char* arg = argv[i];
        if (strncmp(arg, "--", 2) != 0) {   // the program's own argument
            argv[kept++] = argv[i];
            continue;
        }
        // Everything after a bare "--" is kept without being looked at, even texts that begin with
        // "--"; the "--" itself is dropped.
        if (arg[2] == '\0') {   // "--": the rest is the program's
            while (++i < *argc) argv[kept++] = argv[i];
            break;
        }
        const char* name = arg + 2;
        const char* equals = strchr(name, '=');
        size_t name_length = equals ? (size_t)(equals - name) : strlen(name);
        const OPTION* option = options_find(name, name_length);
        if (!option) return usage_error(message, size, "unknown option", arg);
        std::string opt = std::string("--") + option->name;
        const char* value = nullptr;
        if (option->kind == OPTION_FLAG) {
            if (equals) return usage_error(message, size, "takes no value:", opt.c_str());
        } else if (equals) {
            value = equals + 1;
        } else if (i + 1 < *argc) {
            // The next argument is the value whatever it looks like: "--keys --headless" takes
            // "--headless" as the script and does not switch the window off.
            value = argv[++i];
        } else {
            return usage_error(message, size, "needs a value:", opt.c_str());
        }
        // An empty script is a script without keys; other values cannot be empty.
        if (option->kind == OPTION_VALUE && value[0] == '\0' && opt != "--keys")
            return usage_error(message, size, "needs a value:", opt.c_str());
        if (const char* bad = option->set(args, value)) return usage_error(message, size, bad, value);
        // A flag stores an empty text, so null in given means "not given" for both kinds of
        // option. When an option is repeated, its last text stays, matching the value the setter
        // left.
        args->given[option - options_table] = value ? value : "";
        if (args->help) break;   // --help shows the text, whatever follows
    }
    // Keeps the list null-terminated after it shrank. When nothing was taken out this writes to
    // argv[*argc], so the array needs that extra place, as main's argv has.
    argv[kept] = nullptr;
    *argc = kept;
    return 0;
}

namespace {

// An option's text as a recording holds it: a pulse train's file made
// absolute, so that the replay finds it from anywhere.
std::string flight_text(const OPTION* option, const char* text) {
    std::string path;
    // If no absolute path can be made, the text is used as it was given; "wav:" without a file
    // name is left alone too.
    if (strcmp(option->name, "radio") == 0 && strncmp(text, "wav:", 4) == 0 && text[4] &&
        output_absolute(text + 4, &path) == 0)
        return "wav:" + path;
    return text;
}

// 1 when the command line's text of an option (now) flies as the header
// does (flown, where the option's text is was, null when not there): the
// same text, or a value that changes nothing over the header's (--zoom 2.0
// over --zoom 2; --air-seed 1 over a header whose air has the seed 1).
int same_flight(const OPTION* option, const OPTIONS_ARGS& flown, const char* was, const char* now) {
    std::string text = flight_text(option, now);
    // Both texts are made absolute first, so a relative and an absolute path to one pulse train
    // agree. For options that keep a pointer, such as --radio and --task, this is the only way to
    // match, since the comparison below would see two different addresses.
    if (was && flight_text(option, was) == text) return 1;
    OPTIONS_ARGS over;
    // Tries the value on a copy of the header's options. memcpy also copies the padding bytes,
    // which the memcmp at the end compares; a plain assignment need not keep them equal. The
    // setters do not write given, so the texts cannot make a difference there.
    memcpy(&over, &flown, sizeof over);
    // A value its own setter refuses counts as different. The setter gets null for a flag, as in
    // the ordinary parse.
    if (option->set(&over, option->kind == OPTION_FLAG ? nullptr : text.c_str())) return 0;
    over.sim_options = flown.sim_options;   // which shape options were given is no difference
    return memcmp(&over, &flown, sizeof over) == 0;
}

// "--NAME VALUE" as a header holds it, or "--NAME" for a flag; text is
// the value as flown (flight_text).
std::string header_text(const OPTION* option, const std::string& text) {
    // The value goes through script_header_quote, the counterpart of script_header_words, which
    // takes the header apart on replay. A flag has no value to write.
    std::string t = std::string("--") + option->name;
    return option->kind == OPTION_FLAG ? t : t + " " + script_header_quote(text);
}

// For messages: the option as a header would hold it, with the pulse train's path made absolute,
// so that both sides of a conflict are shown in the same form.
std::string option_text(const OPTION* option, const char* text) {
    return header_text(option, flight_text(option, text));
}

}  // namespace

int options_header(const OPTIONS_ARGS& args, int simulated, const std::string& radio_wav_path, std::string* header,
                   std::string* why) {
    // Options come out in table order, not in the order typed, each with a space before it, and a
    // repeated option only once with its last value. On an error the header may already hold some
    // of them.
    header->clear();
    for (const OPTION& o : options_table) {
        const char* text = args.given[&o - options_table];
        // Without a simulated transmitter the radio-* shape options are left out; the hyphen in
        // the compared prefix keeps --radio itself in.
        if (!o.recorded || !text || (!simulated && strncmp(o.name, "radio-", 6) == 0)) continue;
        // The header is a line of text, which a newline in a value would break. The cast matters:
        // bytes from 0x80 up, as in UTF-8 file names, would be negative where char is signed and
        // would be refused as control characters.
        for (const char* c = text; *c; c++)
            if ((unsigned char)*c < 0x20 || *c == 0x7F)
                return *why = std::string("a recording's header cannot hold a control character: give another "
                                          "value for --") + o.name,
                       PC_EXIT_USAGE;
        std::string flown = text;
        // The caller's path for the pulse train replaces the typed one, so the header names the
        // file the caller settled on.
        if (strcmp(o.name, "radio") == 0 && strncmp(text, "wav:", 4) == 0) flown = "wav:" + radio_wav_path;
        *header += " " + header_text(&o, flown);
    }
    return 0;
}

int options_apply_header(const std::string& script, const OPTIONS_ARGS& command,
                         const std::vector<char*>& command_line, OPTIONS_ARGS* args, std::vector<char*>* over,
                         std::string* why) {
    // Static because args and over keep pointers into these strings after the return. A second
    // call fills the same vector again, so options from an earlier call must no longer be in use
    // by then.
    static std::vector<std::string> words;   // the texts the options point into
    size_t length = script_header(script.data(), script.size());
    if (script_header_words(script.data(), length, &words) != 0)
        return *why = "the recording's header has a quote left open: " + script.substr(0, length), PC_EXIT_USAGE;
    // Builds an argument list like main's for options_parse: a program name in place 0, which the
    // parse skips, then the words and a null that count leaves out. The pointers go into words,
    // which must not change from here on.
    std::vector<char*> line{(char*)"kex"};
    for (std::string& w : words) line.push_back(&w[0]);
    line.push_back(nullptr);
    std::vector<char*> header(line);   // options_parse reorders what it is given
    int count = (int)line.size() - 1;
    char message[1024];
    OPTIONS_ARGS flown;
    if (options_parse(&count, line.data(), &flown, message, sizeof message) != 0)
        return *why = std::string("the recording's header: ") + message, PC_EXIT_USAGE;
    // The parse leaves only what it did not take as an option, so any count above the program's
    // name means a stray word; line[1] is the first of them.
    if (count > 1) return *why = std::string("the recording's header holds what is no option: ") + line[1], PC_EXIT_USAGE;
    for (const OPTION& o : options_table)
        if (flown.given[&o - options_table] && !o.recorded)
            return *why = std::string("the recording's header holds an option that does not change the flight: --") +
                          o.name,
                   PC_EXIT_USAGE;

    // Every recorded option on the command line must leave the flight as the header has it, or the
    // replay would fly differently from the recording. Options that are not recorded, such as
    // --headless or --screenshot, are not compared. This runs before args is touched, so a refusal
    // leaves it as it was.
    for (const OPTION& o : options_table) {
        const char *was = flown.given[&o - options_table], *now = command.given[&o - options_table];
        if (o.recorded && now && !same_flight(&o, flown, was, now))
            return *why = "the recording was " +
                          (was ? "flown with " + option_text(&o, was) : std::string("flown without --") + o.name) +
                          "; the command line gives " + option_text(&o, now),
                   PC_EXIT_USAGE;
    }
    // The header's options under the command line's: each one the command
    // line repeats stays as the command line gives it.
    for (const OPTION& o : options_table) {
        const char* text = flown.given[&o - options_table];
        if (!text || command.given[&o - options_table]) continue;
        // Sets the header's value over whatever args held for it, such as one from a settings
        // file. The setter's result can be ignored, because the same text passed it in the parse
        // above.
        o.set(args, o.kind == OPTION_FLAG ? nullptr : text);   // good: the header was read with it
        args->given[&o - options_table] = text;
    }
    // The header's words come first, without their closing null, then the command line without its
    // program name. Parsed in this order, an option in both places ends with the command line's
    // text. command_line must hold at least the program's name.
    over->assign(header.begin(), header.end() - 1);
    over->insert(over->end(), command_line.begin() + 1, command_line.end());
    return 0;
}
