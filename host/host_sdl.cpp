// The window host: an SDL2 window showing the emulated screen, keyboard and
// joystick input, and pacing of emulated time to the wall clock. Its sound
// is in host/audio_sdl.cpp.
#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/audio_sdl.h"
#include "host/boot.h"
#include "host/display_sdl.h"
#include "host/host_window.h"
#include "host/sound.h"
#include "host/present.h"
#include "host/strip.h"
#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/vga.h"

namespace {

const uint64_t MS = 1000000;
// A picture is shown once per retrace, at its start, when it changed; when
// the program does not reach the start of a retrace (a long BIOS call), at
// the latest this long after the previous present began.
const uint64_t RETRACE_MOMENT_NS = 20000;
const uint64_t ANY_GAP_NS = 34 * MS;
const uint64_t NO_VSYNC_GAP_NS = 16 * MS;
const uint64_t INPUT_WAIT_MS = 16;
// A PC that fell further behind the wall clock than this (the host stalled)
// does not race to catch up; the rest of the lag is forgiven.
const uint64_t MAX_LAG_NS = 250 * MS;

SDL_Window* window;
SDL_Joystick* stick;
SDL_Surface* staging;          // XRGB8888 copy when the window's format differs
// The picture area the window shows: the adapter renders into it only the
// rows its writes touched since the last present; the strip's rows are
// replaced where they differ.
uint32_t area[AREA_MAX_W * AREA_MAX_H];
uint32_t strip_now[SCREEN_W * STRIP_ROWS];
uint8_t changed_rows[AREA_MAX_H];
enum { MAX_RECTS = 16 };
LAYOUT layout;
int layout_valid;             // 0: the window was resized or newly shown
uint64_t shown_retrace = UINT64_MAX;
uint64_t start_ns;           // monotonic time when the window opened
uint64_t forgiven_ns;        // lag taken off the pacing clock
uint64_t last_present_ns;    // wall time the last present began
int expose_pending;          // the window needs its picture again
int quit_pending;            // the window was closed; acted on after events
bool no_bus;                 // DBUS_SESSION_BUS_ADDRESS was unset before SDL started

// KEX_PRESENT_LOG=FILE: each present's start and end (monotonic ns), how
// late the sleep before it woke (the machine did not run kex on time) or,
// when it did not sleep, how late the PC came to it, and the retrace it
// shows; written when the window closes.
struct PRESENT_SAMPLE {
    uint64_t begin, end, wake_late, behind, retrace;
};
PRESENT_SAMPLE* samples;
size_t sample_count;
const size_t SAMPLE_MAX = 1 << 16;
uint64_t wake_late_ns;   // a sleep before the present woke this late
uint64_t behind_ns;      // or the PC came to the present this late, without sleeping

uint64_t monotonic_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000 + (uint64_t)t.tv_nsec;
}

uint64_t sdl_wall_ns(void) { return monotonic_ns() - start_ns; }

// The clock emulated time is paced against.
uint64_t pace_clock_ns(void) { return sdl_wall_ns() - forgiven_ns; }

// Brings the picture area up to date: the emulated screen with the status
// strip under it (while h has not hidden it), at the top left of `area`
// (stride AREA_MAX_W), the same picture as picture_render. Marks the rows
// that changed in changed_rows and returns how many; the layout follows
// the size.
static_assert((int)PICTURE_H_MAX <= (int)AREA_MAX_H && (int)SCREEN_W == (int)AREA_MAX_W, "the strip fits the picture area");
int render_area(int* w, int* h) {
    int n = vga_render_changed(area, w, h, changed_rows);
    int rows = strip_rows(pc_options.window_strip);
    if (rows == 0) return n;
    strip_render(strip_now, *w);
    for (int r = 0; r < rows; r++) {
        uint32_t* kept = area + (size_t)(*h + r) * AREA_MAX_W;
        const uint32_t* now = strip_now + (size_t)r * *w;
        int differs = memcmp(kept, now, (size_t)*w * sizeof *now) != 0;
        if (differs) memcpy(kept, now, (size_t)*w * sizeof *now);
        changed_rows[*h + r] = (uint8_t)differs;
        n += differs;
    }
    *h += rows;
    return n;
}

// Puts the picture area in the window: only the rows that changed since the
// last present, and the margins only when the layout changed (or the window
// lost its contents).
void present(void) {
    uint64_t begin = monotonic_ns();
    last_present_ns = begin - start_ns;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    int w = SCREEN_W, h = SCREEN_H;
    int changed = render_area(&w, &h);
    vga_dirty = 0;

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
        memset(changed_rows, 1, (size_t)h);
    } else if (changed == 0) {
        n = -1;   // nothing to show
    }
    if (n >= 0) {
        if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
        present_expand(layout, area, changed_rows, (uint8_t*)target->pixels, target->pitch);
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        int r[MAX_RECTS][4];
        int k = present_row_rects(layout, changed_rows, 8, r, MAX_RECTS);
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
    if (samples && sample_count < SAMPLE_MAX) samples[sample_count++] = {begin, monotonic_ns(), wake_late_ns, behind_ns, pc_retrace_index(pc_ns)};
    wake_late_ns = behind_ns = 0;
}

void toggle_fullscreen(void) {
    Uint32 flags = SDL_GetWindowFlags(window);
    SDL_SetWindowFullscreen(window, (flags & SDL_WINDOW_FULLSCREEN) ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    expose_pending = 1;
}

// An extended key: DOS reports 0, then the scan code.
constexpr int ext(int scan) { return KEY_EXTENDED | scan; }

// Keys that give no text: DOS codes, or KEY_EXTENDED with the scan code.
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

// The joystick that --joystick names, or the first one found.
void open_joystick(void) {
    int wanted = pc_options.joystick;
    if (wanted >= 0) {
        if (!stick && wanted < SDL_NumJoysticks()) stick = SDL_JoystickOpen(wanted);
        return;
    }
    for (int i = 0; !stick && i < SDL_NumJoysticks(); i++) stick = SDL_JoystickOpen(i);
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
            if (*c >= 0x20 && *c < 0x7F) key_push((unsigned char)*c);
        }
        break;
    case SDL_KEYDOWN: {
        SDL_Keycode sym = e.key.keysym.sym;
        Uint16 mod = e.key.keysym.mod;
        bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
        if ((mod & KMOD_ALT) && enter) {
            // The window's full screen, and an Enter for the PC.
            if (!e.key.repeat) toggle_fullscreen();
            key_push(dos_key(sym));
        } else if (!(mod & (KMOD_CTRL | KMOD_ALT))) {
            int key = dos_key(sym);
            if (!key && !(mod & KMOD_NUM)) key = keypad_key(sym);
            if (key) key_push(key);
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

// A closed window ends the run; the window is gone when this returns.
void act_on_quit(void) {
    if (!quit_pending) return;
    quit_pending = 0;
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
            return 1;
        }
        // Whole milliseconds waiting for events, the rest asleep, so that
        // the wake-up is not rounded up by up to a millisecond.
        uint64_t left = until_ns - now;
        if (left < MS) {
            struct timespec t = {0, (long)left};
            nanosleep(&t, nullptr);
            continue;
        }
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, (int)(left / MS))) {
            handle(e);
            take_events();
            if (quit_pending) {
                act_on_quit();
                return 0;
            }
        }
    }
}

void sdl_idle(uint64_t until_ns) {
    audio_pump();
    take_events();
    if (quit_pending) {
        act_on_quit();
        return;
    }
    // The newest picture, once per retrace, shown when the wall clock
    // reaches the retrace (however long the previous present took).
    uint64_t since = sdl_wall_ns() - last_present_ns;
    int due;
    uint64_t retrace = pc_retrace_index(pc_ns);
    if (pc_no_vsync) {
        due = vga_dirty && since >= NO_VSYNC_GAP_NS;
    } else {
        int at_start = retrace != shown_retrace && pc_ns - pc_retrace_start(retrace) < RETRACE_MOMENT_NS;
        due = vga_dirty && (at_start || since >= ANY_GAP_NS);
    }
    if (due || expose_pending) {
        if (until_ns && !sleep_until(until_ns)) return;
        present();
        shown_retrace = retrace;
    }
    if (until_ns == 0) return;
    if (!sleep_until(until_ns)) return;
    uint64_t now = pace_clock_ns();
    if (now > until_ns + MAX_LAG_NS) forgiven_ns += now - (until_ns + MAX_LAG_NS);
}

// The PC waited for the user: its time catches up with the wall clock.
void catch_up(void) {
    uint64_t now = pace_clock_ns();
    if (now > pc_ns) pc_ns = now;
}

void sdl_wait_input(void) {
    // Time catches up before input is taken, so that each key arrives at
    // the emulated time at which the program then reads it (a recording
    // replays exactly).
    catch_up();
    take_events();
    if (!quit_pending && !key_pending()) {
        if (vga_dirty || expose_pending) present();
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

// The game port's four axes, from the host axes that --joystick-axes names;
// an axis the stick does not have rests at its centre.
int sdl_joystick(int axes[4]) {
    if (!stick) return 0;
    int n = SDL_JoystickNumAxes(stick);
    for (int i = 0; i < 4; i++) {
        int source = pc_options.joy_axis[i];
        int value = source < n ? SDL_JoystickGetAxis(stick, source) : 0;
        axes[i] = pc_options.joy_reversed[i] ? -1 - value : value;
    }
    return 1;
}

// Writes the present log (KEX_PRESENT_LOG): one line per present, its
// start and end in monotonic nanoseconds and how late the sleep before it
// woke.
void write_present_log(void) {
    const char* path = SDL_getenv("KEX_PRESENT_LOG");
    if (!samples || !path) return;
    FILE* f = fopen(path, "w");
    if (f) {
        fprintf(f, "begin_ns end_ns wake_late_ns behind_ns retrace\n");
        for (size_t i = 0; i < sample_count; i++)
            fprintf(f, "%llu %llu %llu %llu %llu\n", (unsigned long long)samples[i].begin,
                    (unsigned long long)samples[i].end, (unsigned long long)samples[i].wake_late,
                    (unsigned long long)samples[i].behind, (unsigned long long)samples[i].retrace);
        fclose(f);
    }
    free(samples);
    samples = nullptr;
}

void sdl_close(void) {
    if (!window) return;
    write_present_log();
    if (stick) SDL_JoystickClose(stick);
    SDL_FreeSurface(staging);
    SDL_DestroyWindow(window);
    stick = nullptr;
    staging = nullptr;
    window = nullptr;
    SDL_Quit();
}

PC_HOST host_window = {
    "window", 0, sdl_idle, sdl_wait_input, sdl_wall_ns, sdl_joystick, sdl_close,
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
    if (SDL_getenv("KEX_PRESENT_LOG")) samples = (PRESENT_SAMPLE*)calloc(SAMPLE_MAX, sizeof *samples);
    sample_count = 0;
    SDL_StartTextInput();
    start_ns = monotonic_ns() - pc_ns;
    forgiven_ns = 0;
    layout_valid = 0;
    shown_retrace = UINT64_MAX;
    // The first picture before the joystick and the sound are opened; the
    // pacing clock starts after them.
    present();
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) open_joystick();
    restore_bus();
    audio_open();
    start_ns = monotonic_ns() - pc_ns;
    last_present_ns = 0;
    return &host_window;
}
