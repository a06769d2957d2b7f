// Audio output for the window host. The speaker renders samples as
// emulated time passes and the window paces emulated time to the wall
// clock, so samples arrive at the device's rate; a short queue absorbs the
// unevenness. The queue is held near QUEUE_TARGET: when the PC falls
// behind (the host stalled) or the device's clock drifts from the host's,
// a sample is left out or repeated here and there, never a block, so there
// is no click and no growing delay.
#include "host/audio_sdl.h"

#include <SDL.h>

#include <cstdio>

#include "host/sound.h"
#include "pc/speaker.h"

namespace {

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
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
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

void audio_pump(void) { sound_flush(); }

void audio_close(void) {
    if (!device) return;
    sound_set_player(nullptr);
    SDL_CloseAudioDevice(device);
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
