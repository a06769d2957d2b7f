// The stick that moves by itself (KEX_LATENCY_STICK).
#include "host/window/latency_stick.h"

#include <SDL.h>
#include <time.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>

namespace {

FILE* moves;
SDL_Joystick* stick;
SDL_Thread* mover;
std::atomic<int> stop{0};

uint64_t now_ns(void) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
}

// Sleeps ms milliseconds in short steps, so that a stop is not kept waiting.
int pause_ms(unsigned ms) {
    for (unsigned k = 0; k < ms && !stop.load(); k += 10) SDL_Delay(ms - k < 10 ? ms - k : 10);
    return !stop.load();
}

int move(void*) {
    uint32_t seed = (uint32_t)now_ns() | 1u;
    Sint16 value = 3000;   // a small roll to and fro: the flight goes on
    if (!pause_ms(6000)) return 0;   // the intro, the chooser, the flight's start
    for (;;) {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        if (!pause_ms(150 + seed % 251)) return 0;
        uint64_t at = now_ns();
        SDL_JoystickSetVirtualAxis(stick, 0, value);
        fprintf(moves, "%" PRIu64 " %d\n", at, value);
        fflush(moves);
        value = (Sint16)-value;
    }
}

}  // namespace

int latency_stick_start(void) {
    const char* path = SDL_getenv("KEX_LATENCY_STICK");
    if (!path || moves) return 0;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 4;
    desc.name = "Latency stick";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return 0;
    stick = SDL_JoystickOpen(index);   // its own handle: the window opens another
    moves = stick ? fopen(path, "w") : nullptr;
    if (!moves) {
        if (stick) SDL_JoystickClose(stick);
        stick = nullptr;
        return 0;
    }
    fprintf(moves, "move_ns value\n");
    stop = 0;
    mover = SDL_CreateThread(move, "latency stick", nullptr);
    return mover != nullptr;
}

void latency_stick_stop(void) {
    if (!moves) return;
    stop = 1;
    if (mover) SDL_WaitThread(mover, nullptr);
    mover = nullptr;
    SDL_JoystickClose(stick);
    stick = nullptr;
    fclose(moves);
    moves = nullptr;
}
