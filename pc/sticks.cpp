// The game port's stick as the PC sees it: a key script that moves it takes
// the place of the host's joystick; what the host's gave is recorded.
#include "pc/host.h"
#include "pc/lpt.h"

int pc_joystick(int axes[4]) {
    if (pc_events.joystick && pc_events.joystick(axes)) return 1;
    if (!pc_host->joystick(axes)) return 0;
    if (pc_events.host_joystick) pc_events.host_joystick(axes);
    return 1;
}
