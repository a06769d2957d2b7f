// The window host: an SDL2 window showing the emulated screen, keyboard and
// joystick input, and pacing of emulated time to the wall clock. Its sound
// is in host/window/audio_sdl.cpp.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>
#include <time.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/window/audio_sdl.h"
#include "host/options.h"
#include "host/run.h"
#include "host/window/display_sdl.h"
#include "host/window/host_window.h"
#include "host/latency.h"
#include "host/window/instant.h"
#include "host/script/pace.h"
#include "host/script/replay.h"
#include "host/sound/sound.h"
#include "host/window/present.h"
#include "host/picture/objects.h"
#include "host/picture/strip.h"
#include "host/script/switches.h"
#include "host/script/tokens.h"
#include "host/states.h"
#include "host/shaping.h"
#include "host/window/latency_stick.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/lpt.h"
#include "pc/vga.h"

namespace {

const uint64_t MS = 1000000;
const uint64_t NONE = UINT64_MAX;
// A picture is shown only whole, as the program's own timing shows it (see
// sdl_picture): when the program shows no timing for this long (the intro
// painting, a long BIOS call), the screen as it is at the start of a
// retrace.
const uint64_t ANY_GAP_NS = 34 * MS;
const uint64_t NO_VSYNC_GAP_NS = 16 * MS;
const uint64_t INPUT_WAIT_MS = 16;
// A PC that fell further behind the wall clock than this (the host stalled)
// does not race to catch up; the rest of the lag is forgiven.
const uint64_t MAX_LAG_NS = 250 * MS;

SDL_Window* window;
SDL_Joystick* stick;
SDL_Surface* staging;          // XRGB8888 copy when the window's format differs
// The picture area the window shows. The adapter renders the rows its
// writes touched since the last present into `fresh`, the strip is drawn
// under them, and only the span of each row that differs from `area` is
// taken into it, expanded and sent.
uint32_t area[AREA_MAX_W * AREA_MAX_H];
uint32_t fresh[AREA_MAX_W * AREA_MAX_H];
uint8_t marked_rows[AREA_MAX_H];
SPAN spans[AREA_MAX_H];
enum { MAX_RECTS = 16 };
LAYOUT layout;
int layout_valid;             // 0: the window was resized or newly shown
uint64_t shown_retrace = NONE;
// The program's picture timing: the retrace it took whose picture it is
// completing (NONE: none), and when it last showed any timing.
uint64_t taken_retrace = NONE;
uint64_t timing_ns;
uint64_t start_ns;           // monotonic time when the window opened
int slow = PACE_REAL;         // the live flight's pace (--slow, o), in quarters
int player_leave;            // the replay's Esc; acted on after events
int instant_wanted;          // b, or a crash with --instant-replay
int seek_restores;           // the seek runs on from a kept state (host/states.h)
int crashes_seen;
uint64_t last_present_ns;    // wall time the last present began
int expose_pending;          // the window needs its picture again
int quit_pending;            // the window was closed; acted on after events
bool no_bus;                 // DBUS_SESSION_BUS_ADDRESS was unset before SDL started
int x_fd = -1;               // the X server connection, when the window is on X11
Display* x_display;
int (*x_events_queued)(Display*, int);   // Xlib's XEventsQueued, from the copy SDL loaded
unsigned wakes;              // sdl_idle calls, for the joystick's hot-plug look
uint64_t latency_keys_taken;  // key_taken at the last present (KEX_LATENCY_LOG)
int latency_axes[4], latency_sampled[4];   // the stick as last updated and as last sampled
uint64_t stick_fresh_retrace = UINT64_MAX;   // the retrace whose sample brought the stick up to date

// KEX_PRESENT_LOG=FILE (a developer's switch, HACKING.md): a line per
// present, written as it is made.
FILE* present_log;
uint64_t wake_late_ns;   // a sleep before the present woke this late
uint64_t behind_ns;      // or the PC came to the present this late, without sleeping
uint64_t woke_ns, woke_cpu_ns;   // when the last sleep ended: monotonic, and kex's CPU time

uint64_t cpu_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (uint64_t)t.tv_sec * 1000000000 + (uint64_t)t.tv_nsec;
}

uint64_t monotonic_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000 + (uint64_t)t.tv_nsec;
}

uint64_t sdl_wall_ns(void) { return monotonic_ns() - start_ns; }

// The clock emulated time is paced against (host/script/pace.h): the wall clock
// at the pace of --slow or the replay's speed, set back by holds and lags.
uint64_t pace_clock_ns(void) { return pace_now(sdl_wall_ns()); }

// The replay runs at full speed to a seek's time, without pictures.
int seeking(void) { return replay.on && replay.seek_ns != NONE; }

// The strip's note: the replay's time and speed, or the slow motion.
void update_note(void) {
    if (replay.on) replay_note(pc_ns, strip_note, sizeof strip_note);
    else if (slow != PACE_REAL) snprintf(strip_note, sizeof strip_note, "Slow x%s", pace_rate_text(slow));
    else strip_note[0] = '\0';
}

// The pace of emulated time now: the player's speed or the slow motion;
// the engine is heard only at real time.
void set_pace(void) {
    int rate = replay.on ? replay.speed : slow;
    if (rate != pace_rate()) pace_set_rate(rate, sdl_wall_ns());
    sound_hushed = rate != PACE_REAL || seeking();
}

// Faster than real time the window shows at most a picture a retrace of
// the wall clock.
int too_soon(void) { return pace_rate() > PACE_REAL && sdl_wall_ns() - last_present_ns < 16 * MS; }

// Brings the picture area up to date: the emulated screen with the status
// strip under it (while h has not hidden it), at the top left of `area`
// (stride AREA_MAX_W), the same picture as picture_render. Stores each
// row's changed span in spans and returns how many rows changed; the
// layout follows the size.
static_assert((int)PICTURE_H_MAX <= (int)AREA_MAX_H && (int)SCREEN_W == (int)AREA_MAX_W, "the strip fits the picture area");
uint8_t object_rows[SCREEN_H];   // the rows the objects covered in the last present

int render_area(int* w, int* h) {
    vga_render_changed(fresh, w, h, marked_rows);
    // The objects over the screen: the rows they cover now or covered last
    // are rendered afresh, then drawn over.
    uint8_t now[SCREEN_H] = {};
    if (*h == SCREEN_H && objects_rows(now, SCREEN_H) + std::count(object_rows, object_rows + SCREEN_H, 1) > 0) {
        uint8_t again[SCREEN_H];
        for (int r = 0; r < SCREEN_H; r++) {
            again[r] = (now[r] || object_rows[r]) && !marked_rows[r];
            if (again[r]) marked_rows[r] = 1;
        }
        vga_render_rows(fresh, again);
        objects_render(fresh, AREA_MAX_W, SCREEN_H);
    }
    memcpy(object_rows, now, sizeof object_rows);
    int n = present_take_rows(area, fresh, *w, *h, marked_rows, spans);
    int rows = strip_rows(run_options.window_strip);
    if (rows == 0) return n;
    uint32_t* strip = fresh + (size_t)*h * AREA_MAX_W;   // the stride is the strip's width
    strip_render(strip, *w);
    n += present_take_rows(area + (size_t)*h * AREA_MAX_W, strip, *w, rows, nullptr, spans + *h);
    *h += rows;
    return n;
}

// Puts the picture area in the window: only the changed spans of the rows
// that changed since the last present (or the whole picture in one update,
// where the spans' rectangles cover most of it), and the margins only when
// the layout changed (or the window lost its contents). `retrace`: the
// retrace whose picture this is; `why`, the moment that shows it (the
// present log's column).
enum {
    AT_FRAME_END = 1,     // the program's moment between pictures after its retrace
    AT_UNFINISHED = 2,    // the retrace before had no moment between pictures
    AT_RETRACE_START = 3, // a program showing no timing, or a still screen uncovered
    AT_MOMENT = 4,        // a moment between pictures without a retrace taken
    AT_NO_VSYNC = 5,      // --no-vsync: the newest picture
    AT_INPUT_WAIT = 6,    // the program waits for the user
    AT_OPEN = 7,          // the window's first picture
    AT_PLAYER = 8,        // the replay's player or the instant replay shows it
};
// Sends the picture area (w x h, `changed` rows with their spans in spans)
// to the window: the changed spans, or everything when the layout changed.
void send_area(SDL_Surface* surface, int w, int h, int changed) {
    int whole = !layout_valid || expose_pending || surface->w != layout.window_w ||
                surface->h != layout.window_h || w != layout.area_w || h != layout.area_h;
    SDL_Surface* target = surface;
    if (surface->format->format != SDL_PIXELFORMAT_RGB888 && surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        if (!staging || staging->w != surface->w || staging->h != surface->h) {
            SDL_FreeSurface(staging);
            staging = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
            if (!staging) {
                layout_valid = 0;
                return;
            }
        }
        target = staging;
    }
    SDL_Rect rects[4 + MAX_RECTS];
    int n = 0;
    if (whole) {
        layout = present_layout(surface->w, surface->h, w, h);
        layout_valid = 1;
        int margins[4][4];
        int m = present_margins(layout, margins);
        for (int i = 0; i < m; i++) {
            rects[i] = {margins[i][0], margins[i][1], margins[i][2], margins[i][3]};
            SDL_FillRect(target, &rects[i], SDL_MapRGB(target->format, 0, 0, 0));
        }
        n = m;
        for (int r = 0; r < h; r++) spans[r] = {0, w};
    } else if (changed == 0) {
        n = -1;   // nothing to show
    }
    if (n >= 0) {
        if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
        present_expand_spans(layout, area, spans, (uint8_t*)target->pixels, target->pitch);
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        int r[MAX_RECTS][4];
        long pixels;
        int k = present_span_rects(layout, spans, 8, r, MAX_RECTS, &pixels);
        // Most of the picture: one update of it all costs less than the pieces.
        if (pixels * 4 > (long)layout.shown_w * layout.shown_h * 3) {
            k = 1;
            r[0][0] = layout.x, r[0][1] = layout.y, r[0][2] = layout.shown_w, r[0][3] = layout.shown_h;
        }
        for (int i = 0; i < k; i++) rects[n++] = {r[i][0], r[i][1], r[i][2], r[i][3]};
    } else {
        n = 0;
    }
    if (target != surface) {
        for (int i = 0; i < n; i++) {
            SDL_Rect r = rects[i];
            SDL_BlitSurface(target, &r, surface, &r);
        }
    }
    if (whole) SDL_UpdateWindowSurface(window);
    else if (n > 0) SDL_UpdateWindowSurfaceRects(window, rects, n);
    expose_pending = 0;
}

void present(uint64_t retrace, int why) {
    uint64_t begin = monotonic_ns();
    last_present_ns = begin - start_ns;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    int w = SCREEN_W, h = SCREEN_H;
    update_note();
    int changed = render_area(&w, &h);
    vga_dirty = 0;
    // The instant replay's ring: a live flight's pictures as shown.
    if (!replay.on && (changed || instant_count() == 0)) instant_keep(area, w, h, spans, pc_ns);
    send_area(surface, w, h, changed);
    if (key_taken != latency_keys_taken) {   // the frame shown read a key
        latency_keys_taken = key_taken;
        latency_used(LATENCY_KEY, begin);
    }
    latency_present(monotonic_ns());
    if (present_log) {
        // The retrace's start on the monotonic clock, as the pacing maps
        // emulated time to it.
        uint64_t retrace_ns = start_ns + pace_wall_for(pc_retrace_start(retrace));
        // Since the last sleep ended, the time kex did not run (the machine
        // ran something else).
        uint64_t ran = cpu_ns() - woke_cpu_ns, since = begin - woke_ns;
        uint64_t stalled = since > ran ? since - ran : 0;
        fprintf(present_log, "%llu %llu %llu %llu %llu %llu %d %llu %llu %d\n", (unsigned long long)begin,
                (unsigned long long)monotonic_ns(), (unsigned long long)wake_late_ns,
                (unsigned long long)behind_ns, (unsigned long long)retrace, (unsigned long long)retrace_ns,
                strip_rows(run_options.window_strip), (unsigned long long)key_taken,
                (unsigned long long)stalled, why);
        fflush(present_log);
    }
    wake_late_ns = behind_ns = 0;
    shown_retrace = retrace;
}

void toggle_fullscreen(void) {
    Uint32 flags = SDL_GetWindowFlags(window);
    SDL_SetWindowFullscreen(window, (flags & SDL_WINDOW_FULLSCREEN) ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    expose_pending = 1;
}

constexpr int ext(int scan) { return key_extended(scan); }

// Keys that give no text: DOS codes, or KEY_EXTENDED with the scan code,
// as the key names' table (host/script/tokens.h) lists them.
int dos_key(SDL_Keycode sym) {
    switch (sym) {
    case SDLK_ESCAPE: return 27;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_F1: return ext(SCAN_F1);
    case SDLK_F2: return ext(SCAN_F2);
    case SDLK_F3: return ext(SCAN_F3);
    case SDLK_F4: return ext(SCAN_F4);
    case SDLK_F5: return ext(SCAN_F5);
    case SDLK_F6: return ext(SCAN_F6);
    case SDLK_F7: return ext(SCAN_F7);
    case SDLK_F8: return ext(SCAN_F8);
    case SDLK_F9: return ext(SCAN_F9);
    case SDLK_F10: return ext(SCAN_F10);
    case SDLK_UP: return ext(SCAN_UP);
    case SDLK_DOWN: return ext(SCAN_DOWN);
    case SDLK_LEFT: return ext(SCAN_LEFT);
    case SDLK_RIGHT: return ext(SCAN_RIGHT);
    case SDLK_HOME: return ext(SCAN_HOME);
    case SDLK_END: return ext(SCAN_END);
    case SDLK_PAGEUP: return ext(SCAN_PGUP);
    case SDLK_PAGEDOWN: return ext(SCAN_PGDN);
    case SDLK_INSERT: return ext(SCAN_INS);
    case SDLK_DELETE: return ext(SCAN_DEL);
    default: return 0;
    }
}

// The keypad's cursor keys, as DOS read them with Num Lock off.
int keypad_key(SDL_Keycode sym) {
    switch (sym) {
    case SDLK_KP_8: return ext(SCAN_UP);
    case SDLK_KP_2: return ext(SCAN_DOWN);
    case SDLK_KP_4: return ext(SCAN_LEFT);
    case SDLK_KP_6: return ext(SCAN_RIGHT);
    case SDLK_KP_7: return ext(SCAN_HOME);
    case SDLK_KP_1: return ext(SCAN_END);
    case SDLK_KP_9: return ext(SCAN_PGUP);
    case SDLK_KP_3: return ext(SCAN_PGDN);
    case SDLK_KP_0: return ext(SCAN_INS);
    case SDLK_KP_PERIOD: return ext(SCAN_DEL);
    default: return 0;
    }
}

enum { STICK_RAW_AXES = 16 };

// The shaping follows the joystick flown with (its section of the settings).
void note_stick(void) {
    char guid[33] = "";
    const char* name = stick ? SDL_JoystickName(stick) : nullptr;
    if (stick) SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(stick), guid, sizeof guid);
    shape_device = name ? name : "";
    shape_device_guid = guid;
}

// A switch's reading of the joystick: a button pressed (1) or not, an
// axis's raw value; -1 with no joystick or no such input.
int sdl_switch_read(int kind, int index) {
    if (!stick) return SWITCH_UNREAD;
    if (kind == SWITCH_BUTTON)
        return index < SDL_JoystickNumButtons(stick) ? SDL_JoystickGetButton(stick, index) : SWITCH_UNREAD;
    return index < SDL_JoystickNumAxes(stick) ? SDL_JoystickGetAxis(stick, index) : SWITCH_UNREAD;
}

// The joystick that --joystick names, or the first one found.
void open_joystick(void) {
    int wanted = run_options.joystick;
    if (wanted >= 0) {
        if (!stick && wanted < SDL_NumJoysticks()) stick = SDL_JoystickOpen(wanted);
        note_stick();
        return;
    }
    for (int i = 0; !stick && i < SDL_NumJoysticks(); i++) stick = SDL_JoystickOpen(i);
    note_stick();
}

// A key for the replay's player.
void player_key(int key) {
    uint64_t at = 0;
    REPLAY_ACTION action = replay_key(key, pc_ns, &at);
    if (action == REPLAY_LEAVE) player_leave = 1;
    if (action == REPLAY_RESTART) {
        // Back to the nearest kept state and on from there, else from power-on.
        if (!states_seek(at)) replay_restart(at);
        replay.seek_ns = at, replay.seek_began_ns = monotonic_ns(), replay.ended = 0;
        seek_restores = states_pending();
    } else if (replay.seek_ns != NONE) {
        states_seek(replay.seek_ns);   // forward: from a kept state nearer the target
        seek_restores = seek_restores || states_pending();
    }
    if (!replay_holds()) set_pace();
}

void handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        quit_pending = 1;
        break;
    case SDL_TEXTINPUT:
        // Printable characters, with shift already applied by the layout.
        if (SDL_GetModState() & (KMOD_CTRL | KMOD_LALT)) break;
        // m is also the window's mute; like every key it reaches the PC too,
        // whose program passes over keys it has no use for.
        for (const char* c = e.text.text; *c; c++) {
            if (*c == 'm' || *c == 'M') sound_toggle_mute();
            if (replay.on) {   // the player's keys; none reaches the flight
                if (*c == ' ' || *c == '.') player_key(*c);
                continue;
            }
            // o steps the slow motion: the window's own key, which the
            // flight (and its recording) never sees.
            if (*c == 'o') {
                if (!options_radio_real_time(run_options.radio)) slow = pace_slow_next(slow), set_pace();
                continue;
            }
            if (*c == 'b') {   // the instant replay, the window's own key too
                if (!options_radio_real_time(run_options.radio)) instant_wanted = 1;
                continue;
            }
            if (*c == 'd') shape_set_chosen ^= 1;   // the dual rate's other set
            if (*c >= 0x20 && *c < 0x7F) key_push((unsigned char)*c), latency_event(LATENCY_KEY, monotonic_ns());
        }
        break;
    case SDL_KEYDOWN: {
        SDL_Keycode sym = e.key.keysym.sym;
        Uint16 mod = e.key.keysym.mod;
        bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
        if ((mod & KMOD_ALT) && enter) {
            // The window's full screen, and an Enter for the PC.
            if (!e.key.repeat) toggle_fullscreen();
            if (!replay.on) key_push(dos_key(sym));
        } else if (!(mod & (KMOD_CTRL | KMOD_ALT))) {
            int key = dos_key(sym);
            if (!key && !(mod & KMOD_NUM)) key = keypad_key(sym);
            if (key && replay.on) player_key(key);
            else if (key) key_push(key), latency_event(LATENCY_KEY, monotonic_ns());
        }
        break;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) layout_valid = 0;
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_MAXIMIZED)
            expose_pending = 1;
        break;
    case SDL_JOYDEVICEADDED:
        open_joystick();
        break;
    case SDL_JOYDEVICEREMOVED:
        if (stick && SDL_JoystickInstanceID(stick) == e.jdevice.which) {
            SDL_JoystickClose(stick);
            stick = nullptr;
            open_joystick();
        }
        break;
    default:
        break;
    }
}

void take_events(void) {
    SDL_Event e;
    while (!quit_pending && SDL_PollEvent(&e)) handle(e);
}

// Whether there may be events to take now: on X11 only when Xlib or SDL
// holds some already, or twice a second (SDL's own upkeep), for the sleep
// that follows wakes as soon as the server sends something (a look at the
// events costs SDL some ten system calls); when `sleeps` is 0 (no sleep
// follows) also when the server has sent something.
int events_waiting(int sleeps) {
    if (x_fd < 0 || !x_events_queued || wakes % 30 == 0) return 1;
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || x_events_queued(x_display, 0 /* QueuedAlready */)) return 1;
    if (sleeps) return 0;
    struct pollfd p = {x_fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// A closed window (or the replay's Esc) ends the run; the window is gone
// when this returns.
void act_on_quit(void) {
    if (!quit_pending && !player_leave) return;
    quit_pending = player_leave = 0;
    pc_request_close();
}

// Sleeps, waking for events, until the pacing clock reaches until_ns;
// returns 0 when the window was closed meanwhile.
int sleep_until(uint64_t until_ns) {
    wake_late_ns = behind_ns = 0;
    for (int slept = 0;; slept = 1) {
        uint64_t now = pace_clock_ns();
        if (now >= until_ns) {
            if (slept) wake_late_ns = now - until_ns;
            else behind_ns = now - until_ns;
            if (present_log) woke_ns = monotonic_ns(), woke_cpu_ns = cpu_ns();
            return 1;
        }
        uint64_t wall = sdl_wall_ns(), at = pace_wall_for(until_ns);
        uint64_t left = at > wall ? at - wall : 1;   // on the wall clock
        if (x_fd >= 0) {
            // On X11: asleep until the due time to the nanosecond, or until
            // the X server sends something (then SDL takes it, once).
            struct pollfd p = {x_fd, POLLIN, 0};
            struct timespec t = {(time_t)(left / 1000000000), (long)(left % 1000000000)};
            if (ppoll(&p, 1, &t, nullptr) > 0) {
                take_events();
                if (quit_pending || player_leave) {
                    act_on_quit();
                    return 0;
                }
            }
            continue;
        }
        // Elsewhere whole milliseconds waiting for events, the rest asleep,
        // so that the wake-up is not rounded up by up to a millisecond.
        if (left < MS) {
            struct timespec t = {0, (long)left};
            nanosleep(&t, nullptr);
            continue;
        }
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, (int)(left / MS))) {
            handle(e);
            take_events();
            if (quit_pending || player_leave) {
                act_on_quit();
                return 0;
            }
        }
    }
}

// The instant replay: the ring's pictures again at half speed, the machine
// held meanwhile; then the window shows the picture it showed, and the
// pacing clock goes on from where emulated time stands. b again ends it.
uint32_t shown_area[AREA_MAX_W * AREA_MAX_H];
void wait_events(int ms);
void play_instant(void) {
    instant_wanted = 0;
    size_t count = instant_count();
    if (count < 2 || !window) return;
    sound_hushed = 1;
    memcpy(shown_area, area, sizeof area);
    int w, h;
    uint64_t first_ns, at_ns;
    instant_first(area, &w, &h, &first_ns);
    fprintf(stderr, "kex: instant replay of the last %.1f s at half speed (%zu pictures, %.1f MB)\n",
            (pc_ns - first_ns) / 1e9, count, instant_bytes() / 1e6);
    uint64_t begin = sdl_wall_ns();
    for (size_t k = 0; k < count && window && !quit_pending && !instant_wanted; k++) {
        int changed = h;
        if (k == 0) {
            for (int r = 0; r < h; r++) spans[r] = {0, w};
        } else {
            instant_apply(k, area, &w, &h, spans, &at_ns);
            uint64_t due = begin + 2 * (at_ns - first_ns);   // half speed
            for (uint64_t now; (now = sdl_wall_ns()) < due && !quit_pending && !instant_wanted;)
                wait_events((int)((due - now) / MS) + 1);
        }
        if (SDL_Surface* surface = SDL_GetWindowSurface(window)) send_area(surface, w, h, changed);
    }
    instant_wanted = 0;
    fprintf(stderr, "kex: instant replay over\n");
    if (window) {
        memcpy(area, shown_area, sizeof area);
        layout_valid = 0;   // the whole picture again, as it was
        present(shown_retrace, AT_PLAYER);
    }
    act_on_quit();
    if (!window) return;
    pace_rebase(sdl_wall_ns(), pc_ns);
    set_pace();
}

// Waits up to ms for the window's events and takes them.
void wait_events(int ms) {
    if (x_fd >= 0) {
        struct pollfd p = {x_fd, POLLIN, 0};
        struct timespec t = {0, (long)ms * 1000000};
        if (ppoll(&p, 1, &t, nullptr) > 0 || events_waiting(0)) take_events();
        return;
    }
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, ms)) {
        handle(e);
        take_events();
    }
}

// The machine stands (the replay paused or at its end): the window takes
// its events and shows its strip until the player runs again, and the
// pacing clock then goes on from where emulated time stands, so that the
// machine does not race to catch up. The program sees nothing of it.
void hold(void) {
    sound_hushed = 1;
    while (replay_holds() && window && !pc_closing) {
        present(shown_retrace, AT_PLAYER);   // the strip's note, when it changed
        wait_events(50);
        if (quit_pending || player_leave) {
            act_on_quit();
            break;
        }
    }
    if (!window) return;
    pace_rebase(sdl_wall_ns(), pc_ns);
    set_pace();
}

// The replay is used up once nothing is left to type and the program has
// taken every key (a headless run ends there): the player holds there.
void check_end(void) {
    if (replay.on && !pc_events_pending() && !key_pending()) replay.ended = 1;
}

// The stick's axes as just brought up to date: a change is an input event
// for the latency's stamps.
void stick_moves_seen(void) {
    for (int a = 0; stick && a < 4; a++) {
        int v = SDL_JoystickGetAxis(stick, a);
        if (v != latency_axes[a]) latency_axes[a] = v, latency_event(LATENCY_JOYSTICK, monotonic_ns());
    }
}

// The PC offers this at the start of every retrace (and once a retrace
// while the retraces are off): the window takes its events and sleeps until
// its clock reaches emulated time, so it wakes once a retrace. Pictures are
// shown at the program's own moments (sdl_picture); here only when it shows
// none.
void sdl_idle(uint64_t until_ns) {
    audio_pump();
    if (seeking()) {   // no sleep, no picture; the keys now and then
        if (wakes++ % 64 == 0) take_events();
        act_on_quit();
        return;
    }
    // The joysticks are brought up to date here, once a retrace while one is
    // open, and twice a second else (one plugged in is found then), rather
    // than at every look at the events.
    if (stick || wakes % 30 == 0) SDL_JoystickUpdate();
    stick_moves_seen();
    if (events_waiting(until_ns > pace_clock_ns())) take_events();
    wakes++;
    if (quit_pending) {
        act_on_quit();
        return;
    }
    if (pc_no_vsync) {
        // No retrace to keep to: the newest picture, at most this often.
        if ((vga_dirty || expose_pending) && sdl_wall_ns() - last_present_ns >= NO_VSYNC_GAP_NS)
            present(pc_retrace_index(pc_ns), AT_NO_VSYNC);
        return;
    }
    uint64_t retrace = pc_retrace_index(pc_ns);
    // The program is completing the picture of the retrace it took: it runs
    // on without sleeping to its next moment between pictures, where the
    // picture is shown, still at the retrace's start on the wall clock.
    if (taken_retrace == retrace) return;
    int due = expose_pending;
    if (taken_retrace != NONE) {
        // A whole retrace passed with no moment between pictures (a loop
        // that only draws and waits): the picture as the retrace begins.
        taken_retrace = NONE;
        due |= vga_dirty;
    }
    // A program showing no timing of its own (the intro painting): the
    // screen as it is, once a retrace.
    if (vga_dirty && pc_ns - timing_ns >= ANY_GAP_NS) due = 1;
    if (!sleep_until(until_ns)) return;
    uint64_t now = pace_clock_ns();
    if (now > until_ns + MAX_LAG_NS) pace_rebase(sdl_wall_ns(), until_ns + MAX_LAG_NS);
    if (due && retrace != shown_retrace && !too_soon()) present(retrace, AT_RETRACE_START);
    else if (expose_pending) present(retrace, AT_RETRACE_START);
}

// The program's picture timing (PC_HOST.picture). It waits for the retrace,
// then completes the picture (a flight copies the aircraft after the wait)
// and comes to a moment between pictures (it hands the status record over,
// reads the keyboard): the picture is whole there, and shown at once, at
// the retrace's start on the wall clock, for the sleep at that start has
// been made and the rest of the frame runs without one. What the program
// sees does not change: its time, its input and its picture are the same;
// only the wall clock at which emulated time is caught up moves within the
// frame. A program that does not wait for the retrace (the transmitter
// paces the flight, the crash pause) has its pictures shown at its moments
// between them, once a retrace, when the wall clock has reached them.
void sdl_picture(int moment) {
    if (pc_no_vsync || !window) return;
    timing_ns = pc_ns;
    uint64_t retrace = pc_retrace_index(pc_ns);
    if (seeking()) {
        // At full speed to the seek's time; there the picture, whole, and the
        // player holds or plays on from it.
        if (moment != PC_BETWEEN_PICTURES || pc_ns < replay.seek_ns || states_pending()) return;
        replay.seek_ns = NONE;
        taken_retrace = NONE;
        check_end();
        fprintf(stderr, "kex: replay at %s%s (the seek took %.0f ms%s)\n", replay_clock(pc_ns, 1).c_str(),
                replay.paused ? ", paused" : "", (monotonic_ns() - replay.seek_began_ns) / 1e6,
                seek_restores ? ", from a kept state" : "");
        seek_restores = 0;
        present(retrace, AT_PLAYER);
        if (replay_holds()) hold();
        pace_rebase(sdl_wall_ns(), pc_ns);
        set_pace();
        return;
    }
    if (moment == PC_RETRACE_TAKEN) {
        if (taken_retrace != NONE && taken_retrace != retrace && (vga_dirty || expose_pending))
            present(taken_retrace, AT_UNFINISHED);   // the last one had no moment between pictures
        taken_retrace = retrace;
        return;
    }
    int dirty = vga_dirty || expose_pending;
    check_end();
    if (taken_retrace != NONE) {
        uint64_t taken = taken_retrace;
        taken_retrace = NONE;
        if (dirty && !too_soon()) present(taken, AT_FRAME_END);
    } else if (dirty && retrace != shown_retrace && !too_soon()) {
        // (A real port's reads keep emulated time with the wall clock
        // already, and the window never sleeps inside a measurement.)
        if (!pc_measuring && !sleep_until(pc_ns)) return;
        present(retrace, AT_MOMENT);
    }
    // The replay paused, or at its end: the machine stands at this whole
    // picture.
    if (replay_holds()) hold();
    // b, or a crash told with --instant-replay: the last seconds again.
    if (run_options.instant_replay && pc_status.crashes != crashes_seen) {
        crashes_seen = pc_status.crashes;
        if (crashes_seen) instant_wanted = 1;
    }
    if (instant_wanted && !replay.on) play_instant();
}

// The PC waited for the user: its time catches up with the wall clock.
void catch_up(void) {
    uint64_t now = pace_clock_ns();
    if (now > pc_ns) pc_ns = now;
}

// A replay waits for its recording's next keys as a headless run does:
// emulated time goes to their time, at the player's pace.
void replay_wait_input(void) {
    check_end();
    if (replay_holds()) {
        if (vga_dirty || expose_pending) present(pc_retrace_index(pc_ns), AT_PLAYER);
        hold();
    }
    uint64_t due = pc_events_next_due_ns();
    if (pc_closing || due == NONE) return;
    if (!seeking() && !sleep_until(due)) return;
    if (replay_holds()) return;   // paused meanwhile: held at the next look
    if (due > pc_ns) pc_ns = due;
}

void sdl_wait_input(void) {
    if (replay.on) {
        replay_wait_input();
        act_on_quit();
        return;
    }
    // Time catches up before input is taken, so that each key arrives at
    // the emulated time at which the program then reads it (a recording
    // replays exactly).
    catch_up();
    take_events();
    if (!quit_pending && !key_pending()) {
        if (vga_dirty || expose_pending) present(pc_retrace_index(pc_ns), AT_INPUT_WAIT);
        SDL_Event e;
        int got = SDL_WaitEventTimeout(&e, (int)INPUT_WAIT_MS);
        catch_up();
        if (got) {
            handle(e);
            take_events();
        }
    }
    act_on_quit();
}

// The game port's four axes, from the host axes that --joystick-axes names
// (or the joystick's section of the settings), shaped; an axis the stick
// does not have rests at its centre.
int sdl_joystick(int axes[4]) {
    if (!stick || replay.on) return 0;   // a replay's sticks are its recording's
    // The machine runs a frame's work in one burst after the retrace's start,
    // ahead of the wall clock, so the stick as last brought up to date (at
    // the retrace before) would be a frame or two older than the moment the
    // program samples it. Once a retrace the wall clock is brought up to the
    // sample's emulated time first, and the stick up to date then; what the
    // program sees is the stick at its own sampling moment.
    uint64_t retrace = pc_retrace_index(pc_ns);
    if (retrace != stick_fresh_retrace && !pc_no_vsync && !pc_measuring && !seeking()) {
        stick_fresh_retrace = retrace;
        if (sleep_until(pc_ns)) SDL_JoystickUpdate(), stick_moves_seen();
    }
    int raw[STICK_RAW_AXES];
    int n = SDL_JoystickNumAxes(stick);
    n = n < 0 ? 0 : n > STICK_RAW_AXES ? STICK_RAW_AXES : n;
    for (int a = 0; a < n; a++) raw[a] = SDL_JoystickGetAxis(stick, a);
    shape_game_axes(raw, n, run_options.joy_axis, run_options.joy_reversed, axes);
    for (int g = 0; g < 4; g++)
        if (axes[g] != latency_sampled[g]) latency_sampled[g] = axes[g], latency_used(LATENCY_JOYSTICK, monotonic_ns());
    return 1;
}

// Opens the present log (KEX_PRESENT_LOG), one line per present: its start
// and end (monotonic ns), how late the sleep before it woke (the machine
// did not run kex on time) or, when it did not sleep, how late the PC came
// to it, the retrace whose picture it is and that retrace's start on the
// monotonic clock, the strip's rows shown, the keys the program had taken
// by then, how long since the sleep kex did not run (the machine ran
// something else), and the moment that showed it (`why`: AT_FRAME_END and
// the rest).
void open_present_log(void) {
    const char* path = SDL_getenv("KEX_PRESENT_LOG");
    present_log = path ? fopen(path, "w") : nullptr;
    if (present_log)
        fprintf(present_log, "begin_ns end_ns wake_late_ns behind_ns retrace retrace_ns strip keys stall_ns why\n");
}

void sdl_close(void) {
    if (!window) return;
    if (present_log) fclose(present_log);
    present_log = nullptr;
    latency_close();
    if (stick) SDL_JoystickClose(stick);
    latency_stick_stop();
    SDL_FreeSurface(staging);
    SDL_DestroyWindow(window);
    x_fd = -1;
    stick = nullptr;
    staging = nullptr;
    window = nullptr;
    SDL_Quit();
}

PC_HOST host_window = {
    "window", 0, sdl_idle, sdl_wait_input, sdl_wall_ns, sdl_joystick, sdl_close, sdl_picture,
};

// Unsets the bus address set for SDL's start (when it was not set before).
void restore_bus(void) {
    if (no_bus) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    no_bus = false;
}

}  // namespace

PC_HOST* host_window_open(int scale, int fullscreen) {
    if (window) return &host_window;
    // SDL connects to the session bus as it starts (for the screen saver's
    // inhibition and input methods). With no bus in the environment libdbus
    // would spawn dbus-launch to start one for the display, a process and a
    // bus nobody else talks to; an address it cannot use makes SDL go
    // without, and the screen saver is still held off through the X server.
    // (The address is taken away again before the sound starts its thread.)
    no_bus = SDL_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr;
    if (no_bus) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // A window needs a display; SDL would otherwise fall back to drawing
    // off screen, where nobody sees it.
    if (display_open() != 0) {
        SDL_Quit();
        restore_bus();
        return nullptr;
    }

    if (scale <= 0) {
        // The largest whole factor that fits about 90% of the usable desktop.
        scale = 1;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            int fit_w = usable.w * 9 / 10 / SCREEN_W, fit_h = usable.h * 9 / 10 / PICTURE_H_MAX;
            int fit = fit_w < fit_h ? fit_w : fit_h;
            if (fit > scale) scale = fit;
        }
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // The window's own surface, filled by our expansion: on X11 straight to
    // the server (shared memory), with no renderer and no OpenGL probe,
    // which cost more than the whole present under a virtual X server.
    // SDL_FRAMEBUFFER_ACCELERATION=1 in the environment puts SDL's
    // accelerated renderer behind the same surface instead.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    window = SDL_CreateWindow("Kestrix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              SCREEN_W * scale, PICTURE_H_MAX * scale, flags);
    if (!window || !SDL_GetWindowSurface(window)) {
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        SDL_Quit();
        restore_bus();
        return nullptr;
    }
    open_present_log();
    latency_open();
    latency_keys_taken = key_taken;
    SDL_StartTextInput();
    start_ns = monotonic_ns() - pc_ns;
    pace_start(pc_ns, pc_ns);
    layout_valid = 0;
    shown_retrace = taken_retrace = NONE;
    timing_ns = pc_ns;
    // The first picture before the joystick and the sound are opened; the
    // pacing clock starts after them.
    present(pc_retrace_index(pc_ns), AT_OPEN);
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
        latency_stick_start();
        open_joystick();
    }
    switches_joystick = sdl_switch_read;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    x_fd = -1;
    x_events_queued = nullptr;
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        x_display = info.info.x11.display;
        x_fd = ConnectionNumber(x_display);
        if (void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
            x_events_queued = (int (*)(Display*, int))dlsym(xlib, "XEventsQueued");
    }
    restore_bus();
    audio_open();
    start_ns = monotonic_ns() - pc_ns;
    pace_start(pc_ns, pc_ns);
    slow = run_options.slow ? run_options.slow : PACE_REAL;
    set_pace();
    last_present_ns = 0;
    if (replay.on) states_start(nullptr);
    return &host_window;
}
