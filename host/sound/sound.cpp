// The speaker's samples, from pc_events.sound to the player and the WAV file.
#include "host/sound/sound.h"

#include "host/fail.h"
#include "host/sound/vario.h"
#include "host/sound/wav.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/speaker.h"

// Passes the speaker's samples, with the variometer's tone mixed in when it is wanted, to a WAV
// file, a player or both. connect hooks hear into pc_events.sound only while one of the two is
// there, so each change of either must be followed by it. Muting and hushing affect the player
// alone.
int sound_muted = 0;
int sound_hushed = 0;

namespace {

int wav_on = 0;
const char* wav_path = nullptr;
void (*player)(const int16_t*, int) = nullptr;

void hear_mixed(const int16_t* samples, int count) {
    // wav_on is cleared at the first failure, so later samples skip the file and the error is
    // reported once.
    if (wav_on && wav_write(samples, count) != 0) {
        wav_on = 0;
        wav_close();
        fail_at_exit("could not write the sound", wav_path);
    }
    if (!player) return;
    if (!sound_muted && !sound_hushed) {
        player(samples, count);
        return;
    }
    static const int16_t silence[256] = {};
    // Silence of the same length is played in place of the samples: 600 go out as 256, 256 and 88.
    for (int k = 0; k < count; k += 256) player(silence, count - k < 256 ? count - k : 256);
}

void hear(const int16_t* speaker, int count) {
    // The variometer's tone over the speaker's, when the status asks for it.
    static int16_t mixed[4096];
    const int16_t* samples = speaker;
    if (pc_status.vario && pc_status.air_shown) {
        // Mixed in a buffer of our own, since the speaker's samples are const; longer runs go in
        // blocks of 4096.
        for (int k = 0; k < count; k += 4096) {
            int n = count - k < 4096 ? count - k : 4096;
            for (int i = 0; i < n; i++) mixed[i] = speaker[k + i];
            vario_mix(mixed, n);
            hear_mixed(mixed, n);
        }
        return;
    }
    hear_mixed(samples, count);
}

void connect(void) { pc_events.sound = wav_on || player ? hear : nullptr; }

}  // namespace

int sound_open_wav(const char* path) {
    if (wav_open(path, SPEAKER_RATE) != 0) return -1;
    wav_on = 1;
    // The pointer is kept, not the text, so path must last until the file is closed.
    wav_path = path;
    connect();
    return 0;
}

void sound_set_player(void (*play)(const int16_t*, int)) {
    speaker_flush(pc_ns);   // what came before goes where it went before
    player = play;
    connect();
}

void sound_toggle_mute(void) { sound_muted ^= 1; }

void sound_flush(void) {
    if (pc_events.sound) speaker_flush(pc_ns);
}

void sound_discard(void) {
    if (wav_on) wav_discard();
    wav_on = 0;
    connect();
}

void sound_close(void) {
    // Flushed first, while the file is still open to take the last samples. A write failure here
    // clears wav_on, and the file is not closed twice.
    sound_flush();
    if (wav_on && wav_close() != 0) fail_at_exit("could not write the sound", wav_path);
    wav_on = 0;
    connect();
}
