// The variometer's tone: a sine gated into beeps, its phases kept across
// calls, so the tone runs on unbroken from one batch of samples to the next.
#include "host/sound/vario.h"

#include <cmath>

#include "pc/host.h"
#include "pc/speaker.h"

namespace {

const double PI = 3.14159265358979323846;
const double LIFT_MS = 0.2, SINK_MS = -1.5;     // beeps above, the low tone below, silence between
const double AMPLITUDE = 5000, SINK_AMPLITUDE = 2500;
double tone_phase = 0, beep_phase = 0;          // turns, 0..1

}  // namespace

void vario_tone(double climb_ms, double* pitch_hz, double* beeps_hz) {
    *pitch_hz = *beeps_hz = 0;
    if (!std::isfinite(climb_ms)) return;
    if (climb_ms >= LIFT_MS) {
        *pitch_hz = fmin(700.0 + 250.0 * climb_ms, 2000.0);
        *beeps_hz = fmin(2.0 + 1.5 * climb_ms, 9.0);
    } else if (climb_ms <= SINK_MS) {
        *pitch_hz = fmax(250.0 + 30.0 * (climb_ms - SINK_MS), 150.0);
    }
}

void vario_mix(int16_t* samples, int count) {
    const PC_STATUS& s = pc_status;
    if (!s.in_flight || !s.air_shown || !s.vario || s.paused) return;
    double pitch, beeps;
    vario_tone(s.climb_ms, &pitch, &beeps);
    if (pitch == 0) return;
    double amplitude = beeps > 0 ? AMPLITUDE : SINK_AMPLITUDE;
    for (int k = 0; k < count; k++) {
        tone_phase += pitch / (double)SPEAKER_RATE;
        tone_phase -= floor(tone_phase);
        if (beeps > 0) {
            beep_phase += beeps / (double)SPEAKER_RATE;
            beep_phase -= floor(beep_phase);
            if (beep_phase >= 0.5) continue;   // the gap between beeps
        }
        double v = samples[k] + amplitude * sin(2 * PI * tone_phase);
        samples[k] = (int16_t)(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
    }
}
