// The window host: an SDL2 window showing the emulated screen, keyboard and
// joystick input, and pacing of emulated time to the wall clock. Its sound
// is in host/audio_sdl.cpp.
#include <SDL.h>
#include <SDL_opengl.h>
#include <time.h>

#include <cstring>

#include "host/audio_sdl.h"
#include "host/boot.h"
#include "host/host_window.h"
#include "host/sound.h"
#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/vga.h"

namespace {

const uint64_t MS = 1000000;
// Pictures are shown at most this often: at a retrace (the program has
// finished a frame) after RETRACE_GAP, otherwise after ANY_GAP.
const uint64_t RETRACE_GAP_NS = 8 * MS;
const uint64_t ANY_GAP_NS = 34 * MS;
const uint64_t INPUT_WAIT_MS = 16;
// A PC that fell further behind the wall clock than this (the host stalled)
// does not race to catch up; the rest of the lag is forgiven.
const uint64_t MAX_LAG_NS = 250 * MS;

SDL_Window* window;
SDL_Renderer* renderer;
SDL_Texture* texture;
SDL_Joystick* stick;
uint32_t pixels[SCREEN_W * SCREEN_H];
int shown_w, shown_h;        // size of the picture in the texture
uint64_t start_ns;           // monotonic time when the window opened
uint64_t forgiven_ns;        // lag taken off the pacing clock
uint64_t last_show_ns;
int expose_pending;          // the window needs its picture again
int quit_pending;            // the window was closed; acted on after events

uint64_t monotonic_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000 + (uint64_t)t.tv_nsec;
}

uint64_t sdl_wall_ns(void) { return monotonic_ns() - start_ns; }

// The clock emulated time is paced against.
uint64_t pace_clock_ns(void) { return sdl_wall_ns() - forgiven_ns; }

void show(void) {
    SDL_Rect source = {0, 0, shown_w, shown_h};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, &source, nullptr);
    SDL_RenderPresent(renderer);
    last_show_ns = sdl_wall_ns();
    expose_pending = 0;
}

void render_and_show(void) {
    int w = SCREEN_W, h = SCREEN_H;
    vga_render(pixels, &w, &h);
    vga_dirty = 0;
    if (w < 1 || w > SCREEN_W || h < 1 || h > SCREEN_H) return;
    if (w != shown_w || h != shown_h) {
        // Graphics 640 x 480 or text 640 x 400, each scaled by a whole
        // factor and centred, so the picture keeps its shape.
        SDL_RenderSetLogicalSize(renderer, w, h);
        shown_w = w;
        shown_h = h;
    }
    SDL_Rect area = {0, 0, w, h};
    SDL_UpdateTexture(texture, &area, pixels, SCREEN_W * (int)sizeof pixels[0]);
    show();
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
        for (const char* c = e.text.text; *c; c++) {
            if (*c == 'm' || *c == 'M') {   // the window's mute, not a key of the PC's
                sound_toggle_mute();
                continue;
            }
            if (*c >= 0x20 && *c < 0x7F) key_push((unsigned char)*c);
        }
        break;
    case SDL_KEYDOWN: {
        SDL_Keycode sym = e.key.keysym.sym;
        Uint16 mod = e.key.keysym.mod;
        bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
        if ((mod & KMOD_ALT) && enter) {
            if (!e.key.repeat) toggle_fullscreen();
        } else if (!(mod & (KMOD_CTRL | KMOD_ALT))) {
            int key = dos_key(sym);
            if (!key && !(mod & KMOD_NUM)) key = keypad_key(sym);
            if (key) key_push(key);
        }
        break;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESTORED)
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

void sdl_idle(uint64_t until_ns) {
    audio_pump();
    take_events();
    if (quit_pending) {
        act_on_quit();
        return;
    }
    uint64_t since = sdl_wall_ns() - last_show_ns;
    if (vga_dirty && ((pc_in_retrace() && since >= RETRACE_GAP_NS) || since >= ANY_GAP_NS)) {
        render_and_show();
    } else if (expose_pending) {
        show();
    }
    if (until_ns == 0) return;
    // Sleep, waking for events, until the wall clock reaches the PC.
    for (;;) {
        uint64_t now = pace_clock_ns();
        if (now >= until_ns) break;
        int ms = (int)((until_ns - now + MS - 1) / MS);
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, ms)) {
            handle(e);
            take_events();
            if (quit_pending) {
                act_on_quit();
                return;
            }
        }
    }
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
        if (vga_dirty) render_and_show();
        else if (expose_pending) show();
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

void sdl_close(void) {
    if (!window) return;
    audio_close();
    if (stick) SDL_JoystickClose(stick);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    stick = nullptr;
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    SDL_Quit();
}

// A GL renderer that the CPU draws itself (no GPU driver, a virtual X
// server) costs several times what SDL's own software renderer does.
bool gl_drawn_by_cpu(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || strncmp(info.name, "opengl", 6) != 0) return false;
    typedef const GLubyte*(APIENTRY * GET_STRING)(GLenum);
    GET_STRING get_string = (GET_STRING)SDL_GL_GetProcAddress("glGetString");
    const char* name = get_string ? (const char*)get_string(GL_RENDERER) : nullptr;
    return name && (strstr(name, "llvmpipe") || strstr(name, "softpipe") || strstr(name, "Software Rasterizer"));
}

PC_HOST host_window = {
    "window", 0, sdl_idle, sdl_wait_input, sdl_wall_ns, sdl_joystick, sdl_close,
};

}  // namespace

PC_HOST* host_window_open(int scale, int fullscreen) {
    if (window) return &host_window;
    // A window needs a display; SDL would otherwise fall back to drawing
    // off screen, where nobody sees it.
    bool chosen = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
    if (!chosen) {
        bool x11 = SDL_getenv("DISPLAY") != nullptr, wayland = SDL_getenv("WAYLAND_DISPLAY") != nullptr;
        if (!x11 && !wayland) return nullptr;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
    }
    // SIGINT and SIGTERM stay the program's (they end the run as a cut,
    // not as a closed window).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!chosen && (!driver || strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)) {
        SDL_Quit();
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) open_joystick();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");

    if (scale <= 0) {
        // The largest whole factor that fits about 90% of the usable desktop.
        scale = 1;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            int fit_w = usable.w * 9 / 10 / SCREEN_W, fit_h = usable.h * 9 / 10 / SCREEN_H;
            int fit = fit_w < fit_h ? fit_w : fit_h;
            if (fit > scale) scale = fit;
        }
    }
    Uint32 flags = fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    window = SDL_CreateWindow("Kestrix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              SCREEN_W * scale, SCREEN_H * scale, flags);
    // No vsync: the PC paces itself against the wall clock.
    if (window) renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer && !SDL_getenv("SDL_RENDER_DRIVER") && gl_drawn_by_cpu(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (window && !renderer) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");   // straight to the X server
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer)
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    SCREEN_W, SCREEN_H);
    if (!texture) {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        renderer = nullptr;
        window = nullptr;
        if (stick) SDL_JoystickClose(stick);
        stick = nullptr;
        SDL_Quit();
        return nullptr;
    }
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    SDL_StartTextInput();
    audio_open();
    start_ns = monotonic_ns() - pc_ns;
    forgiven_ns = 0;
    shown_w = shown_h = 0;
    render_and_show();
    return &host_window;
}
