// The headless host: no window and no sleeping; emulated time is the only
// time, so a run depends on nothing but its data, options and script
// (except under --no-vsync, whose ticks follow the real clock).
#include <time.h>

#include "pc/clock.h"
#include "pc/host.h"

namespace {

void headless_idle(uint64_t) {}
void headless_wait_input(void) {}
// The real clock since the host started: it drives the BIOS ticks only
// under --no-vsync, where the timing run is to measure real throughput.
uint64_t headless_wall_ns(void) {
    static timespec start;
    static int started = 0;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!started) start = now, started = 1;
    return (uint64_t)(now.tv_sec - start.tv_sec) * 1000000000u + (uint64_t)now.tv_nsec -
           (uint64_t)start.tv_nsec;
}
int headless_joystick(int axes[4]) {
    for (int i = 0; i < 4; i++) axes[i] = 0;
    return 0;
}
void headless_close(void) {}

}  // namespace

PC_HOST host_headless = {
    "headless", 1, headless_idle, headless_wait_input, headless_wall_ns, headless_joystick,
    headless_close,
};
