// The stick monitor (kex --sticks) with SDL: the host joysticks read, the
// picture drawn with SDL's software renderer into a buffer (the same for
// the window and the tests), and the window's keys.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/run.h"
#include "host/window/display_sdl.h"
#include "commands/stick_monitor_window.h"
#include "host/format.h"
#include "host/picture/text.h"
#include "host/settings.h"
#include "host/shaping.h"
#include "pc/host.h"

namespace {

enum { MAX_JOYSTICKS = 16 };
// Filled without gaps from 0, because a joystick that fails to open is skipped. sticks_refresh
// keeps view->devices in this same order, so index i here and index i there are the same stick.
SDL_Joystick* opened[MAX_JOYSTICKS];
int opened_count = -1;   // -1: not yet opened
int joystick_on = 0;     // the joystick subsystem was started here
STICKS_VIEW* live;       // the view the radio's simulated sticks follow

// Does its work once: any count from 0 up makes later calls return at once, even after a failed
// start or with no joystick, and only close_all sets -1 again. The hints come before the subsystem
// starts so that they are in force from then on: axes report while the window has no focus, and
// SDL leaves SIGINT and SIGTERM to the program.
void open_all(void) {
    if (opened_count >= 0) return;
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    opened_count = 0;
    joystick_on = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    if (!joystick_on) return;
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n && opened_count < MAX_JOYSTICKS; i++)
        if (SDL_Joystick* j = SDL_JoystickOpen(i)) opened[opened_count++] = j;
}

// May be called twice: with opened_count at -1 the loop does not run, and the subsystem is left
// only if open_all started it. The joysticks are closed while their subsystem still runs.
void close_all(void) {
    for (int i = 0; i < opened_count; i++) SDL_JoystickClose(opened[i]);
    if (joystick_on) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    joystick_on = 0;
    opened_count = -1;
}

// The game port's axes from the chosen joystick as the view maps them, as
// the window host gives them: the simulated transmitter follows them.
int monitor_joystick(int axes[4]) {
    // chosen can point past the list for a moment, since the list is cleared and refilled when
    // joysticks come and go, so it is checked here on each call. 0 means no joystick and leaves
    // axes untouched.
    if (!live || live->chosen < 0 || live->chosen >= (int)live->devices.size()) return 0;
    const STICK_DEVICE& d = live->devices[live->chosen];
    // Without a shaping file or a calibrated axis the raw value passes through unchanged. One
    // calibrated axis is enough to send all four through shape_value.
    int any = shape_file_any() || live->calibrated[0] || live->calibrated[1] || live->calibrated[2] ||
              live->calibrated[3];
    for (int g = 0; g < 4; g++) {
        int a = live->map[g];
        // An axis the joystick does not have reads as 0, the middle. The plain reversal is -1 -
        // value because the range is uneven: 32767 becomes -32768 and back, where -value would
        // turn -32768 into 32768, out of range.
        int value = a < d.axes ? d.axis[a].value : 0;
        axes[g] = !any ? (live->reversed[g] ? -1 - value : value)
                       : shape_value(sticks_shape(*live, g), shape_set_now(), value, live->reversed[g]);
    }
    return 1;
}

// SDL counts milliseconds, so this clock moves in steps of 1,000,000 ns.
uint64_t monitor_wall_ns(void) { return SDL_GetTicks64() * 1000000ull; }
void monitor_idle(uint64_t) {}
void monitor_wait_input(void) {}
void monitor_close(void) {}
PC_HOST monitor_host = {"sticks", 1, monitor_idle, monitor_wait_input, monitor_wall_ns, monitor_joystick,
                        monitor_close, nullptr};

// --- Drawing -----------------------------------------------------------------

const int LINE = 12, AXIS_ROW = 12, TOP = 34;

// The draw colour is state of the renderer that stays until the next call, so fill and text set
// their own each time.
void colour(SDL_Renderer* r, uint32_t rgb) {
    SDL_SetRenderDrawColor(r, (Uint8)(rgb >> 16), (Uint8)(rgb >> 8), (Uint8)rgb, 255);
}

void fill(SDL_Renderer* r, int x, int y, int w, int h, uint32_t rgb) {
    if (w <= 0 || h <= 0) return;
    SDL_Rect box = {x, y, w, h};
    colour(r, rgb);
    SDL_RenderFillRect(r, &box);
}

void text(SDL_Renderer* r, int x, int y, const std::string& s, uint32_t rgb) {
    colour(r, rgb);
    text_draw(x, y, s.data(), s.size(), [&](int px, int py) { SDL_RenderDrawPoint(r, px, py); });
}

// Maps the 65536 values onto the bar's 320 columns, both ends included: -32768 gives 64, 0 gives
// 64 + 159 = 223, 32767 gives 64 + 319 = 383.
int bar_x(int value) { return STICKS_BAR_X + (int)((long)(value + 32768) * (STICKS_BAR_W - 1) / 65535); }

// A bar: the travel seen, the fill from the middle to the value, the marks
// of the middle and of the centre.
void draw_bar(SDL_Renderer* r, int y, const STICK_AXIS& a, uint32_t fill_colour) {
    fill(r, STICKS_BAR_X, y, STICKS_BAR_W, STICKS_BAR_H, 0x202428);
    // The + 1 includes the last column, so an axis that has not moved still shows one pixel of
    // travel. The later fills paint over the earlier ones, which makes the order matter: travel,
    // value, middle, centre.
    fill(r, bar_x(a.low), y, bar_x(a.high) - bar_x(a.low) + 1, STICKS_BAR_H, STICKS_TRAVEL);
    int middle = bar_x(0), at = bar_x(a.value);
    fill(r, at < middle ? at : middle, y + 2, (at < middle ? middle - at : at - middle) + 1, STICKS_BAR_H - 4,
         fill_colour);
    fill(r, middle, y, 1, STICKS_BAR_H, 0x808080);
    fill(r, bar_x(a.centre), y - 1, 1, STICKS_BAR_H + 2, STICKS_CENTRE);
}

// Lays the view out from the top; with r null it only finds where the bar
// of (device, axis) is.
int layout(SDL_Renderer* r, const STICKS_VIEW& view, int want_device, int want_axis) {
    const uint32_t WHITE = 0xFFFFFF, GREY = 0xA0A0A0, HEAD = 0x80C0FF;
    int y = TOP;
    if (r) {
        text(r, 8, 6, "Kestrix stick monitor", WHITE);
        text(r, 8, 18,
             "Move a stick to pick its axis (Up/Down too); 1-4 assign it, R reverses, Tab: next joystick,", GREY);
    }
    if (r) text(r, 8, y, "C: new centres, E: calibrate (Enter ends), D: dual rate set, S: save, Esc: end", GREY);
    y += LINE + 4;
    if (view.devices.empty() && r) text(r, 8, y, "No joystick found.", WHITE), y += LINE;
    for (int d = 0; d < (int)view.devices.size(); d++) {
        const STICK_DEVICE& dev = view.devices[d];
        if (r)
            text(r, 8, y,
                 format_string("Joystick %d: %.50s, %d axes, %d buttons%s", d, dev.name.c_str(), dev.axes, dev.buttons,
                         d == view.chosen ? ", feeds the game port" : ""),
                 d == view.chosen ? HEAD : GREY);
        y += LINE + 2;
        for (int a = 0; a < dev.axes; a++, y += AXIS_ROW) {
            if (d == want_device && a == want_axis) return y;
            // The bottom three lines are kept for the mapping and the message, so a row is drawn
            // only if it ends by 600 - 36 = 564. continue still runs the loop's y += AXIS_ROW, so
            // the positions stay right.
            if (!r || y + AXIS_ROW > STICKS_H - 3 * LINE) continue;
            const STICK_AXIS& x = dev.axis[a];
            int selected = d == view.chosen && a == view.selected;
            text(r, 8, y + 1, format_string("axis %d", a), selected ? STICKS_FILL_SELECTED : WHITE);
            draw_bar(r, y, x, selected ? STICKS_FILL_SELECTED : STICKS_FILL);
            text(r, STICKS_BAR_X + STICKS_BAR_W + 8, y + 1, format_string("%+6d", x.value), WHITE);
            int g = d == view.chosen ? sticks_drives(view, a) : -1;
            // The role's first word: the line ends at the window's edge.
            std::string role = g < 0 ? "" : sticks_game_axis_role[g];
            role = role.substr(0, role.find(' '));
            std::string drives = g < 0 ? "-" : format_string("game-port axis %d, %s%s", g, role.c_str(),
                                                      view.reversed[g] ? ", reversed" : "");
            text(r, STICKS_BAR_X + STICKS_BAR_W + 72, y + 1, drives, g < 0 ? GREY : HEAD);
        }
        if (dev.buttons > 0) {
            if (r) {
                text(r, 8, y + 1, "keys", WHITE);
                for (int b = 0; b < dev.buttons; b++)
                    fill(r, STICKS_BAR_X + 12 * b, y, 9, 9, dev.button[b] ? (uint32_t)STICKS_FILL_SELECTED : 0x303438u);
            }
            y += AXIS_ROW;
        }
        y += 4;
    }
    // A search that gets here found no such axis. Past the next line r is not null, so the rest
    // draws without testing it.
    if (want_device >= 0) return -1;
    if (!r) return y;
    const STICKS_RADIO& radio = view.radio;
    y += 4;
    if (radio.source.empty()) {
        text(r, 8, y, "Radio: none (--radio sim or --radio DEVICE puts a transmitter on LPT1)", GREY);
        y += LINE;
    } else if (!radio.found) {
        text(r, 8, y, format_string("Radio %.40s on LPT1: no pulse train", radio.source.c_str()), WHITE);
        y += LINE;
    } else {
        text(r, 8, y, format_string("Radio %.40s on LPT1: %d channels, frame %.2f ms", radio.source.c_str(),
                              radio.channels, radio.frame_ms), HEAD);
        y += LINE + 2;
        for (int c = 0; c < radio.channels && y + AXIS_ROW <= STICKS_H - 3 * LINE; c++, y += AXIS_ROW) {
            double ms = radio.pulse_ms[c];
            // Shows a pulse on the same scale as a stick: 1.5 ms is the middle (0), 1.0 ms gives
            // -32767 and 2.0 ms gives 32767. Anything further out is clamped, which keeps bar_x
            // inside the bar.
            long v = (long)((ms - 1.5) * 65535.0);
            int value = (int)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
            // A channel has no history here, so its travel is just the present value and its
            // centre mark lies on the middle.
            STICK_AXIS a = {value, 0, value, value};
            text(r, 8, y + 1, format_string("ch %d", c + 1), WHITE);
            draw_bar(r, y, a, STICKS_FILL);
            text(r, STICKS_BAR_X + STICKS_BAR_W + 8, y + 1, format_string("%.3f ms", ms), WHITE);
            text(r, STICKS_BAR_X + STICKS_BAR_W + 88, y + 1, c < 4 ? sticks_channel_role[c] : "-", GREY);
        }
    }
    // The chosen joystick's shaping: raw, calibrated, shaped, the curve;
    // then the warnings.
    if (view.chosen >= 0 && y + 6 * LINE <= STICKS_H - 3 * LINE) {
        const STICK_DEVICE& dev = view.devices[view.chosen];
        y += 4;
        text(r, 8, y, format_string("Shaping, dual rate set %d: raw  calibrated  shaped  curve 0 1/4 1/2 3/4 1",
                                    shape_set_now() + 1), HEAD);
        y += LINE;
        for (int g = 0; g < 4; g++, y += LINE) {
            int a = view.map[g];
            int raw = a >= 0 && a < dev.axes ? dev.axis[a].value : 0;
            // ends is a plain axis given only sh's low, centre and high, so the calibrated column
            // shows the effect of the ends alone, and the shaped column beside it the effect of
            // everything in sh.
            SHAPE_AXIS sh = sticks_shape(view, g), ends = shape_axis_plain();
            ends.low = sh.low, ends.centre = sh.centre, ends.high = sh.high;
            text(r, 8, y, format_string("%-8s %+6d  %+6.3f  %+6.3f  %s%s", shape_axis_names[g], raw,
                                        shape_unit(ends, 0, raw, view.reversed[g]),
                                        shape_unit(sh, shape_set_now(), raw, view.reversed[g]),
                                        sticks_curve(sh, shape_set_now()).c_str(),
                                        view.calibrated[g] ? "  calibrated" : ""),
                 WHITE);
        }
    }
    for (const std::string& w : sticks_warnings(view))
        if (y + LINE <= STICKS_H - 3 * LINE) text(r, 8, y, w.substr(0, 98), 0xFF8060), y += LINE;
    int bottom = y + LINE;
    // Keeps both last lines in the picture: the mapping starts at 572 at the lowest and the
    // message at 584.
    if (bottom > STICKS_H - 2 * LINE - 4) bottom = STICKS_H - 2 * LINE - 4;
    if (view.chosen >= 0)
        text(r, 8, bottom, format_string("Mapping to use: --joystick %d --joystick-axes %s", view.chosen,
                                   sticks_mapping(view).c_str()), WHITE);
    text(r, 8, bottom + LINE, view.message.substr(0, 98), STICKS_FILL_SELECTED);
    return y;
}

// The axis of the chosen joystick pushed furthest from its centre, when one
// is pushed well away from it.
void follow_moved_axis(STICKS_VIEW* view) {
    if (view->chosen < 0) return;
    const STICK_DEVICE& d = view->devices[view->chosen];
    int best = -1, furthest = 12000;
    for (int a = 0; a < d.axes; a++) {
        int off = d.axis[a].value - d.axis[a].centre;
        if (off < 0) off = -off;
        if (off > furthest) furthest = off, best = a;
    }
    if (best >= 0) view->selected = best;
}

// Writes in two steps, first the mapping, then the calibrated ends in the joystick's section. The
// second runs only if the first succeeded, so saved holds the first failure and the message tells
// of that one.
void save(STICKS_VIEW* view) {
    if (!run_options.settings) {
        view->message = "No configuration home (neither $XDG_CONFIG_HOME nor $HOME): nothing saved";
        return;
    }
    // Without a joystick the axes' mapping alone, for the one to come.
    std::string joystick = std::to_string(view->chosen), axes = sticks_mapping(*view);
    // The order matters: with no joystick chosen a count of 1 is passed, which drops the last
    // entry, "joystick", and its value of -1.
    const char* names[] = {"joystick-axes", "joystick"};
    const char* values[] = {axes.c_str(), joystick.c_str()};
    std::string path = run_options.settings;
    int saved = settings_set(path, names, values, view->chosen >= 0 ? 2 : 1);
    // The calibration's ends, in the joystick's own section.
    std::vector<std::string> end_names, end_values;
    for (int g = 0; g < 4 && view->chosen >= 0; g++)
        if (view->calibrated[g]) {
            end_names.push_back(std::string(shape_axis_names[g]) + "-ends");
            SHAPE_AXIS a = sticks_shape(*view, g);
            end_values.push_back(shape_ends_text(a));
        }
    if (saved == 0 && !end_names.empty()) {
        const STICK_DEVICE& d = view->devices[view->chosen];
        std::vector<const char*> n, v;
        // n and v point into the strings of end_names and end_values, so they are filled only once
        // those vectors have stopped growing; a later push_back could move the strings and leave
        // the pointers dangling.
        for (size_t k = 0; k < end_names.size(); k++) n.push_back(end_names[k].c_str()), v.push_back(end_values[k].c_str());
        saved = settings_set_in(path, shape_joystick_header(d.name, d.guid), n.data(), v.data(), (int)n.size());
    }
    if (saved == 0)
        view->message = "Saved to " + path;
    else if (saved == SETTINGS_NOT_REGULAR)
        view->message = "Not saved: " + path + " is not a regular file";
    else if (saved == SETTINGS_NOT_TEXT)
        view->message = "Not saved: " + path + " holds NUL bytes, so it is not a text file";
    else
        view->message = "Could not save to " + path + ": " + strerror(errno);
}

// The window's keys; 1 when the monitor is to end.
int key(STICKS_VIEW* view, SDL_Keycode sym) {
    // With no joystick this is 0, which makes the arrows and 1-4 do nothing and keeps Down from
    // dividing by zero.
    int axes = view->chosen >= 0 ? view->devices[view->chosen].axes : 0;
    switch (sym) {
    case SDLK_ESCAPE: case SDLK_q: return 1;
    // Both arrows wrap and both work from no selection (-1): Up then goes to the last axis, Down
    // to axis 0.
    case SDLK_UP: if (axes) view->selected = view->selected <= 0 ? axes - 1 : view->selected - 1; break;
    case SDLK_DOWN: if (axes) view->selected = (view->selected + 1) % axes; break;
    case SDLK_1: case SDLK_2: case SDLK_3: case SDLK_4:
        if (view->selected >= 0 && view->selected < axes) {
            // The digit keys' codes follow one another, so key 1 gives game-port axis 0 and key 4
            // gives axis 3.
            sticks_assign(view, (int)(sym - SDLK_1), view->selected);
            view->message.clear();
        }
        break;
    case SDLK_r: {
        int g = sticks_drives(*view, view->selected);
        if (g >= 0) view->reversed[g] ^= 1;
        break;
    }
    case SDLK_TAB:
        if (!view->devices.empty()) {
            // From -1 this goes to joystick 0, and from the last one back to it. The selection is
            // dropped because it is an index into the previous joystick's axes, and the next may
            // have fewer.
            view->chosen = (view->chosen + 1) % (int)view->devices.size();
            view->selected = -1;
        }
        break;
    case SDLK_c:
        // Covers every joystick, not just the chosen one. Each present value is noted as if it
        // were a first reading, so the sticks should be at rest when C is pressed.
        for (STICK_DEVICE& d : view->devices)
            for (int a = 0; a < d.axes; a++) sticks_note(&d.axis[a], d.axis[a].value, 1);
        break;
    case SDLK_s: save(view); break;
    case SDLK_e: sticks_calibration_start(view); break;
    case SDLK_RETURN: case SDLK_KP_ENTER:
        if (view->calibrating) sticks_calibration_end(view);
        break;
    // The set is a global outside the view, flipped between 0 and 1; S does not save it.
    case SDLK_d: shape_set_chosen ^= 1; break;
    default: break;
    }
    return 0;
}

// chosen stays -1 until the joysticks have been read, since only then can the number asked for be
// checked against the list. With two joysticks, no number given takes 0, and number 3 gives -1
// rather than some other stick.
void start_view(STICKS_VIEW* view) {
    *view = STICKS_VIEW{};
    for (int g = 0; g < 4; g++) view->map[g] = run_options.joy_axis[g], view->reversed[g] = run_options.joy_reversed[g];
    view->selected = -1;
    view->chosen = -1;
    view->radio.source = run_options.radio ? run_options.radio : "";
    sticks_drive_game_port(view);
    sticks_refresh(view);
    int n = (int)view->devices.size();
    if (n > 0) view->chosen = run_options.joystick >= 0 ? (run_options.joystick < n ? run_options.joystick : -1) : 0;
}

int run_window(STICKS_VIEW* view) {
    // No display, or one that cannot be reached: SDL would otherwise open
    // the window off screen and wait there for keys nobody can press.
    if (display_open() != 0) {
        fprintf(stderr, "kex: no display found for the stick monitor; kex --sticks --headless prints it\n");
        return 1;
    }
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int scale = run_options.scale > 0 ? run_options.scale : 1;
    window = SDL_CreateWindow("Kestrix sticks", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, STICKS_W * scale,
                              STICKS_H * scale, 0);
    if (window) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer && window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer)
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, STICKS_W,
                                    STICKS_H);
    int status = 0;
    // Each step above is tried only if the one before it worked, so a null texture stands for a
    // failure of any of them. The cleanup below tests each pointer for the same reason.
    if (!texture) {
        fprintf(stderr, "kex: the stick monitor's window cannot be opened: %s\n", SDL_GetError());
        status = 1;
    } else {
        // Drawing stays in 800 x 600 units whatever the window's scale, and SDL does the
        // enlarging.
        SDL_RenderSetLogicalSize(renderer, STICKS_W, STICKS_H);
        static uint32_t pixels[STICKS_W * STICKS_H];
        for (int done = 0; !done && !pc_stop_signal;) {
            SDL_Event e;
            // Waits at most 16 ms for a key or a movement, so the picture is renewed even when
            // nothing happens. The call already takes one event off the queue, hence the do loop:
            // handle that one first, then poll until the queue is empty.
            if (SDL_WaitEventTimeout(&e, 16)) {
                do {
                    if (e.type == SDL_QUIT) done = 1;
                    // The event names the joystick by SDL's instance ID, not by its place in the
                    // list, so the ID is looked up among the opened ones. The event's own time in
                    // ms is passed, not the time of handling, so a batch drained together still
                    // counts at the right rate.
                    if (e.type == SDL_JOYAXISMOTION)
                        for (int i = 0; i < opened_count; i++)
                            if (SDL_JoystickInstanceID(opened[i]) == e.jaxis.which && i < (int)view->devices.size())
                                sticks_report(&view->devices[i], e.jaxis.timestamp);
                    if (e.type == SDL_KEYDOWN && key(view, e.key.keysym.sym)) done = 1;
                    if (e.type == SDL_JOYDEVICEADDED || e.type == SDL_JOYDEVICEREMOVED) {
                        close_all();   // the list changed: read it afresh
                        int chosen = view->chosen;
                        // Clearing makes sticks_refresh treat every joystick as new. It compares
                        // only the number of joysticks, so without this a stick swapped for
                        // another would keep the old name, axis count and centres.
                        view->devices.clear();
                        sticks_refresh(view);
                        int n = (int)view->devices.size();
                        // The place in the list is kept if it still exists, otherwise joystick 0
                        // takes over: place 2 with two joysticks left becomes 0.
                        view->chosen = n == 0 ? -1 : chosen >= 0 && chosen < n ? chosen : 0;
                    }
                } while (SDL_PollEvent(&e));
            }
            sticks_refresh(view);
            follow_moved_axis(view);
            // At most 80 ms, against 2.5 s for the headless table, because keys and sticks wait
            // while the radio is read.
            sticks_read_radio(&view->radio, 80000000);
            sticks_render(*view, pixels);
            SDL_UpdateTexture(texture, nullptr, pixels, STICKS_W * 4);
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
        }
    }
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    return status;
}

}  // namespace

void sticks_refresh(STICKS_VIEW* view) {
    open_all();
    SDL_JoystickUpdate();
    // The list is rebuilt when its size differs from the number opened, as on the first call. Only
    // then are names, counts and centres taken; other calls renew values and buttons and widen the
    // travel.
    int first = view->devices.size() != (size_t)opened_count;
    if (first) view->devices.assign(opened_count, STICK_DEVICE{});
    for (int i = 0; i < opened_count; i++) {
        STICK_DEVICE& d = view->devices[i];
        SDL_Joystick* j = opened[i];
        if (first) {
            const char* name = SDL_JoystickName(j);
            // SDL may return null for the name, which a std::string must not be built from.
            d.name = name ? name : "(no name)";
            char guid[33] = "";
            SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(j), guid, sizeof guid);
            d.guid = guid;
            d.rate = -1;
            int axes = SDL_JoystickNumAxes(j), buttons = SDL_JoystickNumButtons(j);
            // SDL gives a negative count on failure, and a device may have more axes or buttons
            // than the arrays hold. The clamp keeps every later loop over axes and buttons within
            // them.
            d.axes = axes < 0 ? 0 : axes > STICKS_MAX_AXES ? STICKS_MAX_AXES : axes;
            d.buttons = buttons < 0 ? 0 : buttons > STICKS_MAX_BUTTONS ? STICKS_MAX_BUTTONS : buttons;
        }
        for (int a = 0; a < d.axes; a++) sticks_note(&d.axis[a], SDL_JoystickGetAxis(j, a), first);
        for (int b = 0; b < d.buttons; b++) d.button[b] = SDL_JoystickGetButton(j, b);
    }
}

void sticks_close(void) { close_all(); }

int sticks_bar_y(const STICKS_VIEW& view, int device, int axis) { return layout(nullptr, view, device, axis); }

// The surface uses the caller's buffer itself, so the drawing lands in rgb with no copy, and
// freeing the surface leaves the pixels there. rgb must hold 800 * 600 values. If SDL cannot make
// the surface or the renderer, the picture is black.
void sticks_render(const STICKS_VIEW& view, uint32_t* rgb) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(rgb, STICKS_W, STICKS_H, 32, STICKS_W * 4,
                                                              SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* r = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!r) {
        memset(rgb, 0, sizeof(uint32_t) * STICKS_W * STICKS_H);
        if (surface) SDL_FreeSurface(surface);
        return;
    }
    colour(r, 0x101418);
    SDL_RenderClear(r);
    layout(r, view, -1, -1);
    // SDL may hold drawing commands back; presenting carries them out before the buffer is used.
    // The renderer goes before the surface it draws on.
    SDL_RenderPresent(r);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}

// Keeps the pointer, not a copy, so the view must live until another call replaces it or
// sticks_monitor ends. With null the detached host takes over.
void sticks_drive_game_port(STICKS_VIEW* view) {
    live = view;
    pc_host = view ? &monitor_host : &pc_host_detached;
}

int sticks_monitor(int headless) {
    static STICKS_VIEW view;
    // Taken before start_view, which puts monitor_host in its place, and put back at the end along
    // with clearing live. The joysticks are closed before SDL_Quit ends SDL as a whole.
    PC_HOST* was = pc_host;
    start_view(&view);
    int status = 0;
    if (headless) {
        sticks_read_radio(&view.radio, STICKS_RADIO_READ_NS);
        fputs(sticks_table(view).c_str(), stdout);
    } else {
        status = run_window(&view);
    }
    close_all();
    pc_host = was;
    live = nullptr;
    SDL_Quit();
    return status;
}
