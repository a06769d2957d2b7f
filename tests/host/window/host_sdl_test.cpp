// The window host under the dummy video driver: after any mix of the
// adapter's writes, palette changes, mode sets, the text screen, strip
// changes, the strip hidden and shown and the window resized, what the
// window's surface holds is the whole picture area (picture_render)
// expanded to the layout, with black margins, although each present sends
// only the rows that changed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/run.h"
#include "host/window/host_window.h"
#include "host/window/present.h"
#include "host/sound/sound.h"
#include "host/picture/strip.h"
#include "host/picture/picture.h"
#include "host/script/tokens.h"
#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/pc.h"
#include "pc/vga.h"

namespace {

SDL_Window* find_window(void) {
    for (Uint32 id = 1; id < 64; id++)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
}

// The window against a full render; returns the first wrong pixel's
// description, or "" when every pixel is right.
std::string window_differs(SDL_Window* window) {
    static uint32_t whole[AREA_MAX_W * AREA_MAX_H];
    int w, h;
    picture_render(whole, &w, &h, run_options.window_strip);
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s) return "no surface";
    if (s->format->BytesPerPixel != 4) return "surface not 32-bit";
    LAYOUT l = present_layout(s->w, s->h, w, h);
    for (int y = 0; y < s->h; y++) {
        const uint32_t* row = (const uint32_t*)((const uint8_t*)s->pixels + (size_t)y * s->pitch);
        for (int x = 0; x < s->w; x++) {
            int ax = x - l.x, ay = y - l.y;
            bool inside = ax >= 0 && ay >= 0 && ax < l.shown_w && ay < l.shown_h;
            uint32_t want = inside ? whole[(size_t)(ay / l.scale) * AREA_MAX_W + ax / l.scale] & 0xFFFFFF : 0;
            if ((row[x] & 0xFFFFFF) != want) {
                char text[128];
                snprintf(text, sizeof text, "pixel %d,%d is %06X, not %06X (scale %d)", x, y,
                         row[x] & 0xFFFFFF, want, l.scale);
                return text;
            }
        }
    }
    return "";
}

TEST(WindowPresent, ShownPictureEqualsAFullRender) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    OPTIONS_ARGS args;
    options_defaults(&args);
    run_options = args.options;
    vga_reset(0x12);
    PC_STATUS status = {};
    status.in_flight = 1;
    pc_status_set(&status);
    PC_HOST* host = host_window_open(2, 0);
    ASSERT_NE(host, nullptr) << SDL_GetError();
    SDL_Window* window = find_window();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window_differs(window), "");

    std::mt19937 rng(1616);
    for (int round = 0; round < 120; round++) {
        int ops = 1 + (int)(rng() % 5);
        for (int k = 0; k < ops; k++) {
            vga.gc[5] = rng() % 3 ? 3 : (uint8_t)(rng() % 4);
            vga.gc[3] = rng() % 3 ? 0 : (uint8_t)(rng() & 0x1F);
            vga.gc[8] = rng() % 3 ? 0xFF : (uint8_t)rng();
            vga.gc[0] = (uint8_t)(rng() & 15);
            vga.seq[2] = (uint8_t)(rng() & 15);
            unsigned a = rng() % 38400, b = rng() % 38400;
            switch (rng() % 13) {
            case 0: vmem_write(a, (uint8_t)rng()); break;
            case 1: case 2: vmem_fill(a, rng() % 400, rng() % 2 ? 0xFF : (uint8_t)rng()); break;
            case 3: vmem_copy_clear(40000 + rng() % 20000, b, rng() % 100); break;
            case 4: bios_int10(0x1000, (rng() & 63) << 8 | (rng() & 15)); break;
            case 5: if (rng() % 6 == 0) vga_reset(rng() % 3 ? 0x12 : 3); break;
            case 6: if (vga.mode == 3) console_write("text\n", 5); break;
            case 7: case 10: status.speed = rng() % 50; pc_status_set(&status); break;
            case 8: if (rng() % 30 == 0) status.strip_flip ^= 1, pc_status_set(&status); break;
            case 11: {   // objects come, move, hide behind the aircraft and go
                status.objects.count = (int)(rng() % 3);
                status.objects.aircraft_distance = (float)(rng() % 100);
                for (int i = 0; i < status.objects.count; i++) {
                    PC_OBJECT_POLY& p = status.objects.poly[i];
                    p.colour = rng() & 0xFFFFFF, p.distance = (float)(rng() % 100), p.count = 3 + (int)(rng() % 3);
                    for (int v = 0; v < p.count; v++)
                        p.col[v] = (float)(rng() % 800) - 80, p.row[v] = (float)(rng() % 600) - 60;
                }
                pc_status_set(&status);
                break;
            }
            case 9: if (rng() % 10 == 0) SDL_SetWindowSize(window, 600 + (int)(rng() % 1400), 400 + (int)(rng() % 1100)); break;
            default: vmem_read_write(a, (uint8_t)rng()); break;
            }
        }
        host->wait_input();
        SCOPED_TRACE(::testing::Message() << "round " << round);
        ASSERT_EQ(window_differs(window), "");
    }
    host->close();
    vga_reset(3);   // the console cleared for the tests that follow
    vga_reset(0x12);
}

// The window host at the default options, under SDL's dummy drivers.
PC_HOST* open_window(void) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    OPTIONS_ARGS args;
    options_defaults(&args);
    run_options = args.options;
    return host_window_open(1, 0);
}

// The window's own keys act and reach the PC as well: m mutes and is an m,
// Alt+Enter toggles full screen and is an Enter.
TEST(WindowKeys, TheWindowsOwnKeysActAndReachTheProgram) {
    PC_HOST* host = open_window();
    ASSERT_NE(host, nullptr) << SDL_GetError();
    key_clear();
    int muted = sound_muted;

    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    snprintf(text.text.text, sizeof text.text.text, "m");
    ASSERT_EQ(SDL_PushEvent(&text), 1) << SDL_GetError();
    SDL_Event enter = {};
    enter.type = SDL_KEYDOWN;
    enter.key.state = SDL_PRESSED;
    enter.key.keysym.sym = SDLK_RETURN;
    enter.key.keysym.scancode = SDL_SCANCODE_RETURN;
    enter.key.keysym.mod = KMOD_LALT;
    ASSERT_EQ(SDL_PushEvent(&enter), 1) << SDL_GetError();
    host->wait_input();

    EXPECT_NE(sound_muted, muted) << "m mutes";
    ASSERT_EQ(key_pending(), 2);
    EXPECT_EQ(getch(), 'm');
    EXPECT_EQ(getch(), 13);
    sound_muted = muted;
    host->close();
    vga_reset(3);
    vga_reset(0x12);
}

// Every named key of the key table that the browser names too (the rest
// come as text) reaches the PC from the window as the table's code: the
// window's SDL switch and the table agree. SDL's name for a key is the
// browser's without "Arrow", and Return for Enter.
TEST(WindowKeys, EachNamedKeyReachesTheProgramAsTheTableSays) {
    PC_HOST* host = open_window();
    ASSERT_NE(host, nullptr) << SDL_GetError();
    for (size_t i = 0; i < token_keys_count; i++) {
        const KEY_NAME& k = token_keys[i];
        if (!k.browser) continue;
        std::string name = k.browser;
        if (name.rfind("Arrow", 0) == 0) name = name.substr(5);
        if (name == "Enter") name = "Return";
        SCOPED_TRACE(name);
        SDL_Keycode sym = SDL_GetKeyFromName(name.c_str());
        ASSERT_NE(sym, SDLK_UNKNOWN);
        key_clear();
        SDL_Event down = {};
        down.type = SDL_KEYDOWN;
        down.key.state = SDL_PRESSED;
        down.key.keysym.sym = sym;
        down.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        ASSERT_EQ(SDL_PushEvent(&down), 1) << SDL_GetError();
        host->wait_input();
        ASSERT_EQ(key_pending(), (k.key & KEY_EXTENDED) ? 2 : 1);
        int got = getch();
        if (got == 0) got = KEY_EXTENDED | getch();   // DOS: 0, then the scan code
        EXPECT_EQ(got, k.key);
    }
    host->close();
    vga_reset(3);
    vga_reset(0x12);
}

}  // namespace
