// Radio sources for the parallel port LPT1 (378h): the simulated
// transmitter (host/radio/radio_sim.cpp) and a real parallel port
// (host/radio/radio_ppdev.cpp); a pulse train read from sound samples, a
// WAV file or the sound card's capture, is in host/radio/radio_pcm.h.
// Without one the BIOS table lists no port.
#pragma once
#include <cstddef>
#include <cstdint>

// The simulated transmitter's pulse train, as the radio interface shows it
// on status bit 6. Each frame: for every channel a separator pulse and then
// the channel's period (the two together as long as the channel's pulse,
// min_ns..max_ns by its stick), then one last separator and the frame gap
// for the rest of the frame. Periods and gap read high, separators low;
// inverted, the other way round.
struct RADIO_SIM {
    int channels;             // 1..8
    uint64_t frame_ns;        // frame length
    uint64_t separator_ns;
    uint64_t min_ns, max_ns;  // channel pulse at either end of the stick's travel
    int inverted;
    int glitch;               // about one frame in `glitch` has a glitch; 0: none
};

enum { RADIO_MAX_CHANNELS = 8 };
// The program waits at most this long for each change of the line.
enum : uint64_t { RADIO_WAIT_BOUND_NS = 50000000 };
// The usual transmitter: 8 channels, 22.5 ms frames, 0.3 ms separators,
// 1.0..2.0 ms channel pulses.
RADIO_SIM radio_sim_defaults(void);
// Why a set-up cannot work (a message), or null when it can.
const char* radio_sim_check(const RADIO_SIM& sim);
// Puts the simulated transmitter on LPT1. Channels 1..4 follow the game
// port's stick (stick sideways, fore and aft, throttle, rudder: axes 0, 1,
// 3, 2), a channel that the key script moves (tx:) follows the script, the
// others rest at their centre.
void radio_sim_attach(const RADIO_SIM& sim);

// The level of the simulated line at emulated time ns (1 high, 0 low).
int radio_sim_line(uint64_t ns);
// The pulse of channel 1..channels for a stick position -32768..32767.
uint64_t radio_sim_pulse_ns(const RADIO_SIM& sim, int axis);

// Puts a real parallel port, a Linux ppdev device such as /dev/parport0, on
// LPT1. Returns 0, or -1 with a message in error when the device cannot be
// opened or claimed.
int radio_ppdev_attach(const char* path, char* error, size_t size);
