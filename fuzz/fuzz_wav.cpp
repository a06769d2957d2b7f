// The WAV reader and the radio line read from its samples: any file is
// read or refused, and the line answers at any time.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "host/radio/radio_pcm.h"
#include "host/sound/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_file("fuzz.wav", data, size);
    WAV_SAMPLES w;
    char why[256];
    if (wav_read("fuzz.wav", &w, why, sizeof why) != 0) return 0;
    radio_pcm_reset(w.rate, 0);
    radio_pcm_push(w.samples.data(), w.samples.size());
    uint64_t end = radio_pcm_covered_ns();
    for (uint64_t t = 0; t <= end + 1000000; t += 997) radio_pcm_level(t);
    radio_pcm_forget(end / 2);
    radio_pcm_shift(-(int64_t)(end / 3));
    radio_pcm_level(end);
    return 0;
}
