// The pulse train in sound samples. A Schmitt trigger between adapting
// peak levels (both following the median of three samples, so that a lone
// spike moves neither) finds the edges; an edge's time within its sample
// comes from how far the samples at it lie between the levels before and
// after it (their area: a sample half way between the levels is half high). The
// level shown is the detector's, inverted while the low level holds the
// line longer than the high one: a PPM line spends most of its time in
// the channel periods and the frame gap, which the radio interface shows
// as high, whichever way round the sound card has it.
#include "host/radio/radio_pcm.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/radio/radio.h"
#include "host/script/switches.h"
#include "host/sound/wav.h"
#include "pc/lpt.h"

namespace {

struct EDGE {
    double at;     // sample position (0 = the start of sample 0)
    int level;     // the line after it, polarity applied
};

int rate = 44100;
double t0 = 0;               // emulated time of sample 0, ns
std::vector<EDGE> edges;
size_t cursor = 0;           // the edge last looked up
uint64_t pushed = 0;         // samples so far
int first_level = 1;         // the line before the first edge

// The detector.
float top = 0, bottom = 0;   // peak levels
float history[3];            // the last three samples, newest last
int state = 0;
int started = 0;
double high_share = 0.5;     // the share of time the detector is high, smoothed
double last_edge = 0;
const float MIN_SWING = 0.02f;        // below this there is no signal
const double SHARE_SECONDS = 0.1;

// The edge the trigger found at sample k (x): it lies in samples k - 2 or
// k - 1, each the mean of the line over its time, so their share of the old
// level (sample k - 3) over the new (x) is the time from the start of
// sample k - 2 to the edge. The levels around the edge are taken there, not
// from the peaks, so that an AC-coupled input whose levels sag between
// edges places its edges as well.
void place_edge(float x, uint64_t k) {
    float old_level = history[0], new_level = x;
    float swing = top - bottom;
    if (std::fabs(old_level - new_level) < swing / 2) {   // noisy or crowded: the peaks
        old_level = state ? bottom : top;
        new_level = state ? top : bottom;
    }
    double share = ((double)history[1] - new_level + (double)history[2] - new_level) / (old_level - new_level);
    share = share < 0 ? 0 : (share > 2 ? 2 : share);
    double at = (double)k - 2 + share;
    if (at < last_edge) at = last_edge;
    double length = at - last_edge;
    if (!edges.empty()) {   // the time-weighted share of the high level, over some 0.1 s
        double keep = std::exp(-length / (SHARE_SECONDS * rate));
        high_share = high_share * keep + (state ? 0.0 : 1.0) * (1 - keep);
    }
    last_edge = at;
    int inverted = high_share < 0.5;
    if (edges.empty()) first_level = (state ^ 1) ^ inverted;
    edges.push_back({at, state ^ inverted});
}

float median3(float a, float b, float c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

void detect(float x) {
    uint64_t k = pushed;
    if (!started) {
        top = bottom = history[0] = history[1] = history[2] = x;
        started = 1;
    }
    // The peaks and the trigger follow the median of the last three
    // samples: a lone spike (a click on the input) moves neither, while a
    // pulse, many samples long, passes whole. The peaks follow it at once
    // outwards and relax inwards over about two seconds, so a level that
    // drifts is followed.
    float m = median3(history[1], history[2], x);
    float relax = (top - bottom) * (0.5f / (float)rate);
    top = m > top ? m : top - relax;
    bottom = m < bottom ? m : bottom + relax;
    float swing = top - bottom;
    if (swing >= MIN_SWING) {
        float middle = (top + bottom) / 2, margin = swing / 4;
        if (state ? m < middle - margin : m > middle + margin) {
            state ^= 1;
            place_edge(x, k);
        }
    }
    history[0] = history[1], history[1] = history[2], history[2] = x;
    pushed++;
}

double position_of(uint64_t ns) { return ((double)ns - t0) * rate / 1e9; }

// A long-running source keeps the edges near the reads only.
const size_t KEEP_EDGES = 1 << 16;
void trim(void) {
    if (edges.size() < 2 * KEEP_EDGES || cursor < KEEP_EDGES) return;
    first_level = edges[cursor - 1].level;
    edges.erase(edges.begin(), edges.begin() + (long)cursor);
    cursor = 0;
}

int wav_line(uint64_t ns) { return radio_pcm_level(ns); }

// A high run this long is the frame's gap, not a channel's period.
const double GAP_SECONDS = 0.003;

}  // namespace

int (*radio_audio_attach)(const char* device, char* why, size_t size) = nullptr;

void radio_pcm_reset(int r, uint64_t t0_ns) {
    rate = r > 0 ? r : 44100;
    t0 = (double)t0_ns;
    edges.clear();
    cursor = 0;
    pushed = 0;
    first_level = 1;
    started = state = 0;
    high_share = 0.5;
    last_edge = 0;
}

void radio_pcm_push(const float* samples, size_t count) {
    for (size_t k = 0; k < count; k++) {
        float x = samples[k];
        detect(x >= -1 && x <= 1 ? x : (x > 1 ? 1 : (x < -1 ? -1 : 0)));   // NaN as silence
    }
    trim();
}

int radio_pcm_level(uint64_t ns) {
    double at = position_of(ns);
    if (edges.empty() || at < edges[0].at) return first_level;
    // Reads move forward: step from the last edge found, else search.
    if (cursor >= edges.size() || edges[cursor].at > at) cursor = 0;
    if (cursor + 8 < edges.size() && edges[cursor + 8].at <= at)
        cursor = (size_t)(std::upper_bound(edges.begin() + (long)cursor, edges.end(), at,
                                           [](double a, const EDGE& e) { return a < e.at; }) -
                          edges.begin()) - 1;
    while (cursor + 1 < edges.size() && edges[cursor + 1].at <= at) cursor++;
    return edges[cursor].level;
}

uint64_t radio_pcm_covered_ns(void) {
    // The trigger finds an edge up to two samples after the one it lies
    // in: the last two samples are not yet certain.
    double settled = pushed > 2 ? (double)(pushed - 2) : 0;
    double covered = t0 + settled * 1e9 / rate;
    return covered > 0 ? (uint64_t)covered : 0;
}

void radio_pcm_shift(int64_t ns) { t0 += (double)ns; }

void radio_pcm_forget(uint64_t ns) {
    double at = position_of(ns);
    // The edges from `keep` on stay.
    size_t keep = (size_t)(std::upper_bound(edges.begin(), edges.end(), at,
                                            [](double a, const EDGE& e) { return a < e.at; }) -
                           edges.begin());
    if (keep < 2) return;
    keep--;   // the edge that sets the level at ns stays too
    first_level = edges[keep - 1].level;
    edges.erase(edges.begin(), edges.begin() + (long)keep);
    cursor = 0;
}

int radio_pcm_channel(int channel, uint64_t ns) {
    if (channel < 1 || channel > RADIO_MAX_CHANNELS || edges.empty()) return SWITCH_UNREAD;
    double at = position_of(ns), gap = GAP_SECONDS * rate;
    // The last edge by ns; then back to the start of the last frame whole
    // by then: a separator begun (a fall) right after a gap, with the
    // channel's pulse (from its separator's start to the next one's) after it.
    long last = (long)(std::upper_bound(edges.begin(), edges.end(), at,
                                        [](double a, const EDGE& e) { return a < e.at; }) - edges.begin()) - 1;
    for (long g = last - 2 * channel; g >= 1 && g >= last - 4 * RADIO_MAX_CHANNELS - 4; g--) {
        if (edges[g].level != 0 || edges[g - 1].level != 1 || edges[g].at - edges[g - 1].at < gap) continue;
        for (long k = g + 1; k < g + 2 * channel; k++)   // no gap within the channels before it
            if (edges[k].level == 1 && edges[k + 1].at - edges[k].at >= gap) return SWITCH_UNREAD;
        double pulse = (edges[g + 2 * channel].at - edges[g + 2 * (channel - 1)].at) / rate;
        double value = (pulse - 0.0015) / 0.0005 * 32767;
        return (int)(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
    }
    return SWITCH_UNREAD;
}

int radio_wav_attach(const char* path, char* why, size_t size) {
    WAV_SAMPLES w;
    if (wav_read(path, &w, why, size) != 0) return -1;
    radio_pcm_reset(w.rate, 0);
    radio_pcm_push(w.samples.data(), w.samples.size());
    LPT_SOURCE source{};
    source.ack_line = wav_line;
    lpt_attach(0, LPT_BASE_1, source);
    switches_channel = radio_pcm_channel;
    return 0;
}
