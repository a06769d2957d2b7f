// A real display for SDL's video (see host/window/display_sdl.h).
#include "host/window/display_sdl.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

int display_open(void) {
    bool chosen = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
    if (!chosen) {
        bool x11 = SDL_getenv("DISPLAY") != nullptr, wayland = SDL_getenv("WAYLAND_DISPLAY") != nullptr;
        if (!x11 && !wayland) return -1;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "kex: the display cannot be opened: %s\n", SDL_GetError());
        return -1;
    }
    // Unless asked for by name, a driver that shows nothing is no display.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!chosen && (!driver || strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return -1;
    }
    return 0;
}
