// The headless host: no window and no sleeping; emulated time is the only
// time, so a run depends on nothing but its data, options and script.
#include "pc/clock.h"
#include "pc/host.h"

namespace {

void headless_idle(uint64_t) {}
void headless_wait_input(void) {}
uint64_t headless_wall_ns(void) { return pc_ns; }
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
