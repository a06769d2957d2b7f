// The stick monitor with SDL's virtual joystick: the table shows its axes,
// centres, travel and what each drives; the simulated transmitter follows
// the sticks as mapped; the window's bars stand where the values are; under
// the dummy video driver the window opens, its keys map the axes and save
// the mapping, and it ends when closed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/options.h"
#include "host/run.h"
#include "host/picture/png.h"
#include "host/radio/radio.h"
#include "commands/stick_monitor_window.h"
#include "pc/lpt.h"
#include "tests/support/temp_dir.h"

namespace {

class Sticks : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = 5;
        desc.nbuttons = 3;
        desc.name = "Test transmitter";
        int index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        stick = SDL_JoystickOpen(index);
        ASSERT_NE(stick, nullptr);
        options_defaults(&args);
        run_options = args.options;
        lpt_detach_all();
    }
    void TearDown() override {
        sticks_close();
        if (stick) SDL_JoystickClose(stick);
        SDL_Quit();
        lpt_detach_all();
    }
    void set(int axis, int value) { ASSERT_EQ(SDL_JoystickSetVirtualAxis(stick, axis, (Sint16)value), 0); }
    // kex --sticks --headless: its table.
    std::string table(void) {
        testing::internal::CaptureStdout();
        int status = sticks_monitor(1);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0);
        return out;
    }
    SDL_Joystick* stick = nullptr;
    OPTIONS_ARGS args;
};

std::string line_of(const std::string& text, const std::string& start) {
    size_t at = text.find(start);
    if (at == std::string::npos) return "";
    return text.substr(at, text.find('\n', at) - at);
}

TEST_F(Sticks, TheTableShowsEveryAxisItsCentreTravelAndWhatItDrives) {
    set(0, 0);
    set(1, -20000);
    set(2, 32767);
    set(3, 1000);
    set(4, -32768);
    ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, 1, SDL_PRESSED), 0);
    // Host axis 2 steers sideways, 1 fore and aft, 4 reversed the rudder,
    // 3 the throttle.
    int map[4] = {2, 1, 4, 3}, reversed[4] = {0, 0, 1, 0};
    for (int g = 0; g < 4; g++) run_options.joy_axis[g] = map[g], run_options.joy_reversed[g] = reversed[g];
    std::string out = table();
    EXPECT_NE(out.find("Joystick 0: Test transmitter (5 axes, 3 buttons), feeds the game port"), std::string::npos)
        << out;
    // Each axis's row: its number, value, centre, travel and what it drives.
    struct {
        int value;
        const char* drives;
    } rows[] = {
        {0, "-"},
        {-20000, "game-port axis 1, elevator (stick fore and aft)"},
        {32767, "game-port axis 0, aileron (stick sideways)"},
        {1000, "game-port axis 3, throttle"},
        {-32768, "game-port axis 2, rudder, reversed"},
    };
    int seen = 0;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        std::string line = out.substr(at, end - at);
        at = end + 1;
        int axis, value, centre, low, high;
        char bar[64], drives[128] = "";
        if (sscanf(line.c_str(), " %d %d %63s %d %d..%d %127[^\n]", &axis, &value, bar, &centre, &low, &high,
                   drives) != 7)
            continue;
        ASSERT_GE(axis, 0);
        ASSERT_LT(axis, 5);
        seen++;
        EXPECT_EQ(value, rows[axis].value) << line;
        // One reading: the centre is the value, the travel that value alone.
        EXPECT_EQ(centre, value) << line;
        EXPECT_EQ(low, value) << line;
        EXPECT_EQ(high, value) << line;
        EXPECT_STREQ(drives, rows[axis].drives) << line;
    }
    EXPECT_EQ(seen, 5) << out;
    EXPECT_NE(out.find("buttons pressed: 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Mapping to use: --joystick 0 --joystick-axes 2,1,-4,3"), std::string::npos) << out;
    EXPECT_NE(out.find("Radio: none"), std::string::npos) << out;
}

TEST_F(Sticks, TheCentreIsTheFirstReadingAndTheTravelGrowsWithTheStick) {
    STICKS_VIEW view{};
    set(0, 3000);
    sticks_refresh(&view);
    ASSERT_EQ(view.devices.size(), 1u);
    EXPECT_EQ(view.devices[0].axes, 5);
    for (int v : {-25000, 31000, 100}) {
        set(0, v);
        sticks_refresh(&view);
    }
    const STICK_AXIS& a = view.devices[0].axis[0];
    EXPECT_EQ(a.value, 100);
    EXPECT_EQ(a.centre, 3000);
    EXPECT_EQ(a.low, -25000);
    EXPECT_EQ(a.high, 31000);
}

TEST_F(Sticks, TheSimulatedTransmitterFollowsTheSticksAsMapped) {
    // Host axis 3 full right is the aileron (channel 1), host axis 0 full
    // back the elevator (channel 2), axis 2 reversed at the bottom the
    // rudder (channel 4, full up), axis 1 the throttle at its centre.
    set(3, 32767);
    set(0, -32768);
    set(2, -32768);
    set(1, 0);
    int map[4] = {3, 0, 2, 1}, reversed[4] = {0, 0, 1, 0};
    for (int g = 0; g < 4; g++) run_options.joy_axis[g] = map[g], run_options.joy_reversed[g] = reversed[g];
    run_options.radio = "sim";
    radio_sim_attach(radio_sim_defaults());
    std::string out = table();
    EXPECT_NE(out.find("Radio sim on LPT1: 8 channels, frame 22.50 ms"), std::string::npos) << out;
    // The pulse as the transmitter makes it, to the microsecond the PC's
    // reads resolve.
    struct {
        int channel, axis;
    } expect[] = {{1, 32767}, {2, -32768}, {3, 0}, {4, 32767}, {5, 0}};
    for (const auto& e : expect) {
        char start[32], pulse[32];
        snprintf(start, sizeof start, "  channel %d ", e.channel);
        std::string line = line_of(out, start);
        ASSERT_FALSE(line.empty()) << out;
        double ms = radio_sim_pulse_ns(radio_sim_defaults(), e.axis) / 1e6;
        double shown = 0;
        ASSERT_EQ(sscanf(line.c_str() + strlen(start), "%lf", &shown), 1) << line;
        EXPECT_NEAR(shown, ms, 0.0015) << line;
        (void)pulse;
    }
}

TEST_F(Sticks, EachBarIsFilledFromTheMiddleToTheValueWithTheCentreMarked) {
    STICKS_VIEW view{};
    view.chosen = 0;
    view.selected = -1;
    for (int g = 0; g < 4; g++) view.map[g] = g;
    set(1, -8000);   // the centre of axis 1
    sticks_refresh(&view);
    set(1, 20000);   // travel beyond the value
    sticks_refresh(&view);
    int values[5] = {0, -16384, 32767, -32768, 16384};
    for (int a = 0; a < 5; a++) set(a, values[a]);
    sticks_refresh(&view);
    view.selected = 4;
    // The simulated transmitter beside it, following the sticks.
    run_options.radio = "sim";
    view.radio.source = "sim";
    radio_sim_attach(radio_sim_defaults());
    sticks_drive_game_port(&view);
    sticks_read_radio(&view.radio, STICKS_RADIO_READ_NS);
    sticks_drive_game_port(nullptr);
    EXPECT_EQ(view.radio.channels, 8);
    static uint32_t rgb[STICKS_W * STICKS_H];
    sticks_render(view, rgb);
    // The picture for docs/controls.md, when asked for.
    if (const char* picture = getenv("KEX_STICKS_PICTURE")) {
        EXPECT_EQ(png_write_rgb(picture, rgb, STICKS_W, STICKS_H), 0);
    }
    auto x_of = [](int v) { return STICKS_BAR_X + (int)((long)(v + 32768) * (STICKS_BAR_W - 1) / 65535); };
    for (int a = 0; a < 5; a++) {
        int y = sticks_bar_y(view, 0, a);
        ASSERT_GT(y, 0);
        ASSERT_LT(y + STICKS_BAR_H, STICKS_H);
        const uint32_t* row = rgb + (y + STICKS_BAR_H / 2) * STICKS_W;
        int first = -1, last = -1;
        for (int x = STICKS_BAR_X; x < STICKS_BAR_X + STICKS_BAR_W; x++)
            if ((row[x] & 0xFFFFFF) == (a == view.selected ? STICKS_FILL_SELECTED : STICKS_FILL)) {
                if (first < 0) first = x;
                last = x;
            }
        int from = x_of(0), to = x_of(values[a]);
        if (values[a] == 0) {   // all under the middle's mark
            EXPECT_EQ(first, -1);
            continue;
        }
        if (from > to) std::swap(from, to);
        // The marks of the middle and the centre cover a pixel of it.
        EXPECT_LE(std::abs(first - from), 1) << "axis " << a;
        EXPECT_LE(std::abs(last - to), 1) << "axis " << a;
    }
    int y1 = sticks_bar_y(view, 0, 1);
    EXPECT_EQ(rgb[(y1 + STICKS_BAR_H / 2) * STICKS_W + x_of(-8000)] & 0xFFFFFF, (uint32_t)STICKS_CENTRE);
    EXPECT_EQ(sticks_bar_y(view, 0, 5), -1);
}

TEST_F(Sticks, TheWindowOpensShowsAndEndsWhenClosed) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
    EXPECT_EQ(sticks_monitor(0), 0);
    unsetenv("SDL_VIDEODRIVER");
}

void push_key(SDL_Keycode sym) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

TEST_F(Sticks, TheWindowsKeysMapTheAxesAndSaveTheMapping) {
    TEMP_DIR scratch;
    ASSERT_FALSE(scratch.path.empty());
    std::string conf = scratch.path + "/kestrix/kex.conf";
    run_options.settings = conf.c_str();
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    // Axis 1 picked (Down twice from none), made the aileron (axis 0 takes
    // its old place, the elevator), reversed; axis 3 picked and made the
    // rudder (axis 2 the throttle); saved.
    for (SDL_Keycode k : {SDLK_DOWN, SDLK_DOWN, SDLK_1, SDLK_r, SDLK_UP, SDLK_UP, SDLK_UP, SDLK_3, SDLK_s, SDLK_ESCAPE})
        push_key(k);
    EXPECT_EQ(sticks_monitor(0), 0);
    unsetenv("SDL_VIDEODRIVER");
    FILE* f = fopen(conf.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char text[256] = "";
    size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[n] = '\0';
    EXPECT_STREQ(text, "joystick-axes = -1,0,3,2\njoystick = 0\n");
}

}  // namespace

namespace {

// The calibration: each axis's ends are the travel it was moved through
// after its start and its centre where it rests at Enter; the shaped value
// of the transmitter follows them; the warnings name an axis with too
// little travel, one moving in one half only, and a joystick reporting
// under 50 times a second while moving.
TEST_F(Sticks, TheCalibrationSetsTheEndsAndTheWarningsNameTheFaults) {
    STICKS_VIEW view{};
    for (int g = 0; g < 4; g++) view.map[g] = g;
    sticks_refresh(&view);
    view.chosen = 0;
    sticks_calibration_start(&view);
    // Axis 0: -30000..+29000 at rest 500; axis 1 only -10000..+9000 (29%);
    // axis 2 only 0..+32767 (a split axis's half); axis 3 not moved.
    const int moves[][3] = {{-30000, -10000, 0}, {29000, 10000, 32767}, {500, 0, 0}};
    for (const auto& m : moves) {
        for (int a = 0; a < 3; a++) set(a, m[a]);
        sticks_refresh(&view);
    }
    sticks_calibration_end(&view);
    EXPECT_EQ(view.calibrated[0], 1);
    EXPECT_EQ(view.ends[0][0], -30000);
    EXPECT_EQ(view.ends[0][1], 500);
    EXPECT_EQ(view.ends[0][2], 29000);
    EXPECT_EQ(view.calibrated[2], 0);   // never below its rest
    EXPECT_EQ(view.calibrated[3], 0);
    EXPECT_NE(view.message.find("rudder"), std::string::npos) << view.message;
    SHAPE_AXIS a = sticks_shape(view, 0);
    EXPECT_EQ(shape_value(a, 0, 29000, 0), 32767);
    EXPECT_EQ(shape_value(a, 0, 500, 0), 0);
    EXPECT_EQ(shape_value(a, 0, -30000, 0), -32768);
    // Reports 30 a second for over a second of movement.
    for (uint64_t ms = 1000; ms <= 2300; ms += 33) sticks_report(&view.devices[0], ms);
    std::vector<std::string> warnings = sticks_warnings(view);
    std::string all;
    for (const std::string& w : warnings) all += w + "\n";
    EXPECT_NE(all.find("axis 1 travels 30% of its range"), std::string::npos) << all;
    EXPECT_NE(all.find("axis 2 moves in one half only"), std::string::npos) << all;
    EXPECT_EQ(all.find("axis 0"), std::string::npos) << all;
    EXPECT_EQ(all.find("axis 3"), std::string::npos) << all;
    EXPECT_NE(all.find("reports 30 times a second"), std::string::npos) << all;
    // 100 a second, with several axes in one report: no warning.
    view.devices[0].counted = 0;
    for (uint64_t ms = 5000; ms <= 6500; ms += 10)
        for (int axes = 0; axes < 3; axes++) sticks_report(&view.devices[0], ms);
    EXPECT_EQ(view.devices[0].rate, 100);
}

}  // namespace
