// Audio output for the window host. The speaker renders samples as
// emulated time passes and the window paces emulated time to the wall
// clock, so samples arrive at the device's rate; a short queue absorbs the
// unevenness. The queue is held near QUEUE_TARGET: when the PC falls
// behind (the host stalled) or the device's clock drifts from the host's,
// a sample is left out or repeated here and there, never a block, so there
// is no click and no growing delay.
#include "host/window/audio_sdl.h"

#include <SDL.h>
#if KEX_ALSA
#include <alsa/asoundlib.h>
#endif

#include <cstdio>
#include <string>

#include "host/radio/radio.h"
#include "host/radio/radio_pcm.h"
#include "host/script/switches.h"
#include "host/sound/sound.h"
#include "pc/clock.h"
#include "pc/lpt.h"
#include "pc/speaker.h"

namespace {

#if KEX_ALSA
// ALSA's library prints its own lines to standard error for every step of
// a failed open (eight without a sound card); the program reports the
// failure once, with SDL's reason.
void alsa_quiet(const char*, int, const char*, int, const char*, ...) {}
#endif

// SDL's audio, its library's messages silenced: 0, or -1 (SDL_GetError says why).
int audio_start(void) {
#if KEX_ALSA
    snd_lib_error_set_handler(alsa_quiet);
#endif
    return SDL_InitSubSystem(SDL_INIT_AUDIO);
}

SDL_AudioDeviceID device = 0;
const int DEVICE_BUFFER = 256;                  // samples the device takes at once (5.8 ms)
const Uint32 QUEUE_TARGET = SPEAKER_RATE / 40;  // 25 ms
const Uint32 QUEUE_SLACK = SPEAKER_RATE / 200;  // 5 ms either way before correcting
const Uint32 QUEUE_LIMIT = SPEAKER_RATE / 10;   // beyond 100 ms: start again at the target
int16_t last_sample = 0;
// The queue's length smoothed over some 60 ms: the device takes whole
// buffers, so the length itself saws up and down by one buffer.
double smoothed = QUEUE_TARGET;
const double SMOOTHING = 1.0 / 64;

Uint32 queued(void) { return SDL_GetQueuedAudioSize(device) / sizeof(int16_t); }

void play(const int16_t* samples, int count) {
    if (!device || count <= 0) return;
    Uint32 q = queued();
    if (q == 0 || q + (Uint32)count > QUEUE_LIMIT) {
        // Starting (or after an underrun, or a long stall): the queue is
        // set to the target with the level last played, then the new samples.
        if (q > 0) SDL_ClearQueuedAudio(device);
        int16_t fill[256];
        for (int16_t& s : fill) s = last_sample;
        for (Uint32 left = QUEUE_TARGET; left > 0;) {
            Uint32 n = left < 256 ? left : 256;
            SDL_QueueAudio(device, fill, n * sizeof(int16_t));
            left -= n;
        }
        if (count > (int)QUEUE_TARGET) {   // the newest part only
            samples += count - (int)QUEUE_TARGET;
            count = (int)QUEUE_TARGET;
        }
        q = QUEUE_TARGET;
        smoothed = QUEUE_TARGET;
    }
    smoothed += ((double)q + DEVICE_BUFFER / 2.0 - smoothed) * SMOOTHING;
    int from = 0, to = count;
    int16_t extra[1];
    int repeat = 0;
    if (smoothed > QUEUE_TARGET + QUEUE_SLACK && count > 1) from = 1;   // one sample left out
    else if (smoothed < QUEUE_TARGET - QUEUE_SLACK) repeat = 1;         // one repeated
    SDL_QueueAudio(device, samples + from, (Uint32)(to - from) * sizeof(int16_t));
    last_sample = samples[count - 1];
    if (repeat) {
        extra[0] = last_sample;
        SDL_QueueAudio(device, extra, sizeof extra);
    }
}

}  // namespace

void audio_open(void) {
    if (device) return;
    if (audio_start() != 0) {
        fprintf(stderr, "kex: no audio device (%s): the engine is silent\n", SDL_GetError());
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = SPEAKER_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = DEVICE_BUFFER;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        fprintf(stderr, "kex: no audio device (%s): the engine is silent\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    sound_set_player(play);
    SDL_PauseAudioDevice(device, 0);
}

void audio_pump(void) {
    sound_flush();
    audio_capture_pump();
}

// --- The sound card's capture as the radio line ------------------------------
//
// A real-time source, as a parallel port is: a read of the line at emulated
// time t waits until the capture holds the samples up to t. The capture's
// sample 0 lies at the emulated time it was opened; the mapping moves only
// when the two drift apart: the reader falls more than TRAIL_LIMIT behind the
// capture (the program did not read the line for a while, or the sound
// card's clock runs fast), or the reader runs more than AHEAD_LIMIT ahead
// of all that was captured (the capture lost time). Either costs one frame.

namespace {

SDL_AudioDeviceID capture = 0;
int capture_quiet = 0;      // gave nothing for PATIENCE_MS: reads stop waiting
uint64_t drained_ns = 0;    // emulated time of the last look at the capture
const Uint64 PATIENCE_MS = 500;
const uint64_t DRAIN_EVERY_NS = 1000000;
const uint64_t TRAIL_LIMIT_NS = 40000000, TRAIL_KEEP_NS = 10000000;
const uint64_t AHEAD_LIMIT_NS = 100000000;

int take_captured(void) {
    float buffer[2048];
    Uint32 got = SDL_DequeueAudio(capture, buffer, sizeof buffer);
    if (got < sizeof buffer[0]) return 0;
    radio_pcm_push(buffer, got / sizeof buffer[0]);
    if (capture_quiet) fprintf(stderr, "kex: the sound card's capture gives samples again\n");
    capture_quiet = 0;
    return 1;
}

// Takes what the capture holds and keeps the reader near it (wait: until
// the capture holds the samples up to ns).
void drain(uint64_t ns, int wait) {
    drained_ns = ns;
    while (take_captured()) {
    }
    uint64_t covered = radio_pcm_covered_ns();
    if (covered + AHEAD_LIMIT_NS < ns) {
        radio_pcm_shift((int64_t)(ns - covered));
        covered = ns;
    }
    if (wait && covered < ns && !capture_quiet) {
        Uint64 since = SDL_GetTicks64();
        while (radio_pcm_covered_ns() < ns) {
            if (take_captured()) continue;
            if (SDL_GetTicks64() - since > PATIENCE_MS) {
                capture_quiet = 1;
                fprintf(stderr, "kex: the sound card's capture gives no samples: the radio line holds\n");
                break;
            }
            SDL_Delay(1);
        }
        covered = radio_pcm_covered_ns();
    }
    if (covered > ns + TRAIL_LIMIT_NS) radio_pcm_shift(-(int64_t)(covered - ns - TRAIL_KEEP_NS));
    radio_pcm_forget(ns);
}

int capture_line(uint64_t ns) {
    if (ns > radio_pcm_covered_ns() || ns - drained_ns >= DRAIN_EVERY_NS || ns < drained_ns) drain(ns, 1);
    return radio_pcm_level(ns);
}

// Why the capture could not be opened, and which capture devices there are.
void no_capture(const char* name, char* why, size_t size) {
    std::string device = name ? std::string("\"") + name + "\"" : "(the default)";
    std::string text = "cannot open the sound card's capture " + device +
                       ": " + SDL_GetError() + "; capture devices:";
    int count = SDL_GetNumAudioDevices(1);
    for (int k = 0; k < count; k++) {
        const char* device = SDL_GetAudioDeviceName(k, 1);
        text += std::string(k ? ", \"" : " \"") + (device ? device : "?") + "\"";
    }
    if (count <= 0) text += " none";
    snprintf(why, size, "%s", text.c_str());
}

}  // namespace

int audio_capture_attach(const char* name, char* why, size_t size) {
    if (audio_start() != 0) {
        snprintf(why, size, "cannot capture sound for the radio: %s", SDL_GetError());
        return -1;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 256;
    capture = SDL_OpenAudioDevice(name, 1, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!capture) {
        no_capture(name, why, size);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return -1;
    }
    fprintf(stderr, "kex: the radio from the sound card's capture %s%s%s, %d samples a second\n",
            name ? "\"" : "", name ? name : "(the default)", name ? "\"" : "", have.freq);
    radio_pcm_reset(have.freq, pc_ns);
    drained_ns = pc_ns;
    capture_quiet = 0;
    SDL_PauseAudioDevice(capture, 0);
    LPT_SOURCE source{};
    source.ack_line = capture_line;
    lpt_attach(0, LPT_BASE_1, source);
    switches_channel = radio_pcm_channel;
    return 0;
}

void audio_capture_pump(void) {
    if (capture) drain(pc_ns, 0);
}
