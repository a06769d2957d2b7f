// libFuzzer target: any bytes as a key script (keys, joy: and tx: sticks,
// +N and @T times), loaded and then delivered up to its last group; what
// the scripted sticks hold stays within the axis range. Built with
// -DKEX_FUZZ=ON and clang.
#include <cstdint>
#include <cstdlib>

#include "host/boot.h"
#include "host/host_headless.h"
#include "host/script/script.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pc_host = &host_headless;
    pc_events_install();
    char bad[64];
    if (script_load((const char*)data, size, bad, sizeof bad) != 0) return 0;
    // Deliver every group in turn, as the clock would.
    for (int groups = 0; script_pending() && groups < 100000; groups++) {
        script_deliver(script_next_due_ns());
        key_clear();
        int axes[4], axis;
        if (script_joystick(axes))
            for (int a : axes)
                if (a < -32768 || a > 32767) abort();
        for (int ch = 1; ch <= SCRIPT_TX_CHANNELS; ch++)
            if (script_tx(ch, &axis) && (axis < -32768 || axis > 32767)) abort();
    }
    script_clear();
    return 0;
}
