// The game port's stick as the PC sees it: a key script that moves it takes
// the place of the host's joystick; what the host's gave is recorded.
#include "pc/host.h"
#include "pc/lpt.h"
#include "pc/record.h"
#include "pc/script.h"

int pc_joystick(int axes[4]) {
    if (script_joystick(axes)) return 1;
    if (!pc_host->joystick(axes)) return 0;
    record_host_joystick(axes);
    return 1;
}
