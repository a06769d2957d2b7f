// The engine's sound as the --wav file holds it: a steady engine is the
// square wave of its count, a take-off rises in pitch with the throttle,
// silent at the intro, the crash pause and the report; sounding it leaves
// the flight as it was; the file is written safely.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "host/sound/wav.h"
#include "program/engine_sound.h"
#include "tests/support/kex_run.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string baseline = std::string(KEX_SOURCE_DIR) + "/tests/baseline/data";

class Sound : public TempDirTest {
protected:
    kex_run::RUN fly(const std::string& keys, const std::string& extra) {
        return kex_run::run("--headless --data '" + baseline + "' --keys '" + keys + "' " + extra);
    }
    WAV_SAMPLES read(const std::string& path) {
        WAV_SAMPLES w{};
        char why[256] = "";
        EXPECT_EQ(wav_read(path.c_str(), &w, why, sizeof why), 0) << why;
        return w;
    }
};

// Upward zero crossings a second over [from, to) seconds.
double pitch(const WAV_SAMPLES& w, double from, double to) {
    size_t a = (size_t)(from * w.rate), b = (size_t)(to * w.rate);
    int ups = 0;
    for (size_t k = a + 1; k < b && k < w.samples.size(); k++) ups += w.samples[k - 1] < 0 && w.samples[k] >= 0;
    return ups / (to - from);
}

bool silent(const WAV_SAMPLES& w, double from, double to) {
    for (size_t k = (size_t)(from * w.rate); k < (size_t)(to * w.rate) && k < w.samples.size(); k++)
        if (w.samples[k] != 0) return false;
    return true;
}

// Where the speaker sounds: the first and last samples that are not 0, in seconds.
void sounding(const WAV_SAMPLES& w, double* from, double* to) {
    size_t a = 0, b = w.samples.size();
    while (a < b && w.samples[a] == 0) a++;
    while (b > a && w.samples[b - 1] == 0) b--;
    *from = (double)a / w.rate;
    *to = (double)b / w.rate;
}

// The strongest spectral line over [from, to) seconds, in whole hertz from
// 20 to 1000 (Goertzel's recurrence at each).
double strongest_hz(const WAV_SAMPLES& w, double from, double to) {
    size_t a = (size_t)(from * w.rate), b = std::min((size_t)(to * w.rate), w.samples.size());
    double best = 0, best_power = -1;
    for (int hz = 20; hz <= 1000; hz++) {
        double c = 2 * std::cos(2 * M_PI * hz / w.rate), s1 = 0, s2 = 0;
        for (size_t k = a; k < b; k++) {
            double s0 = w.samples[k] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        double power = s1 * s1 + s2 * s2 - c * s1 * s2;
        if (power > best_power) best_power = power, best = hz;
    }
    return best;
}

// The lengths in samples between the square wave's edges over [from, to)
// seconds, each with its sense (true: a high half). An edge is a step
// between two samples of a quarter of the largest step or more (the
// DC-blocking filter's droop between edges is far smaller); a step split
// over two samples is one edge.
struct HALF {
    bool high;
    double samples;
};
std::vector<HALF> halves(const WAV_SAMPLES& w, double from, double to) {
    size_t a = (size_t)(from * w.rate) + 1, b = std::min((size_t)(to * w.rate), w.samples.size());
    float largest = 0;
    for (size_t k = a; k < b; k++) largest = std::max(largest, std::fabs(w.samples[k] - w.samples[k - 1]));
    std::vector<HALF> result;
    double last = -1;
    for (size_t k = a; k < b; k++) {
        float step = w.samples[k] - w.samples[k - 1];
        if (std::fabs(step) < largest / 4) continue;
        if (last >= 0 && k - last < 2) continue;   // the second part of a split step
        if (last >= 0) result.push_back({step < 0, k - last});
        last = (double)k;
    }
    return result;
}

// A steady engine over [from, to) seconds sounds the square wave of its
// count: the strongest line within 5% of 1,193,182 / count hertz, every
// half as long as the count's half (within two samples).
void expect_the_tone_of(const WAV_SAMPLES& w, double from, double to, double hz, const char* what) {
    double count = std::lround(1193182.0 / hz), tone = 1193182.0 / count;
    EXPECT_NEAR(strongest_hz(w, from, std::min(to, from + 2)), tone, tone * 0.05) << what;
    double half = count / 2 / 1193182.0 * w.rate;
    std::vector<HALF> h = halves(w, from, to);
    ASSERT_GT(h.size(), (size_t)((to - from) * tone)) << what;
    int high = 0;
    for (const HALF& x : h) {
        high += x.high;
        ASSERT_NEAR(x.samples, half, 2) << what << (x.high ? ": a high half" : ": a low half");
    }
    EXPECT_NEAR(high, (double)h.size() / 2, 1) << what;
}

TEST_F(Sound, AnIdlingEngineIsTheSquareWaveOfItsCount) {
    std::string wav = dir + "/idle.wav";
    ASSERT_EQ(fly("1 +200", "--wav '" + wav + "'").status, 0);
    WAV_SAMPLES w = read(wav);
    double from, to;
    sounding(w, &from, &to);
    ASSERT_GT(to - from, 1.5);
    expect_the_tone_of(w, from + 0.1, to - 0.1, engine_hz(0, 0), "idle");
}

TEST_F(Sound, AtFullThrottleAndSteadySpeedTheToneIsItsCounts) {
    // Full throttle (8 steps) on the runway: the speed settles within 5 s.
    std::string wav = dir + "/full.wav", csv = dir + "/full.csv";
    ASSERT_EQ(fly("1 9 +800", "--wav '" + wav + "' --log '" + csv + "'").status, 0);
    kex_run::LOG log = kex_run::read_log(csv);
    ASSERT_GT(log.rows.size(), 600u);
    size_t last = log.rows.size() - 1, steady = 0;
    double v = log.at(last, "speed");
    while (std::fabs(log.at(steady, "speed") - v) > v * 0.001) steady++;
    ASSERT_LT(steady, last - 60);   // a second or more
    ASSERT_EQ(log.at(last, "contact"), 0);
    double from = log.at(steady, "retrace") / 60, to = log.at(last, "retrace") / 60;
    expect_the_tone_of(read(wav), from, to, engine_hz(8, v), "full throttle");
}

TEST_F(Sound, ATakeOffRisesInPitchWithTheThrottle) {
    // Throttle 3 from the flight's first frame (about 1.7 s), 6 at 4.17 s,
    // 9 at 6.67 s; the flight ends at 9.17 s, the report follows.
    std::string wav = dir + "/take-off.wav";
    kex_run::RUN r = fly("1 3 +250 6 +150 9 +150 q Esc", "--wav '" + wav + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    WAV_SAMPLES w = read(wav);
    EXPECT_EQ(w.rate, 44100);
    EXPECT_TRUE(silent(w, 0, 1.6));   // the intro screen
    double low = pitch(w, 2.5, 4.1), middle = pitch(w, 4.6, 6.6), high = pitch(w, 7.1, 9.1);
    EXPECT_GT(low, 60);
    EXPECT_GT(middle, low * 1.3);
    EXPECT_GT(high, middle * 1.2);
    EXPECT_LT(high, 2000);
    // The report and the chooser after the flight are silent.
    double length = (double)w.samples.size() / w.rate;
    EXPECT_GT(length, 12);
    EXPECT_TRUE(silent(w, 9.5, length));
}

TEST_F(Sound, TheCrashPauseIsSilentAndTheFlightUnchanged) {
    std::string keys = "1 9 +150 Up*30 +400 q Esc";
    std::string wav = dir + "/crash.wav";
    ASSERT_EQ(fly(keys, "--log '" + dir + "/a.csv' --screenshot '" + dir + "/a.png' --wav '" + wav + "'").status, 0);
    ASSERT_EQ(fly(keys, "--log '" + dir + "/b.csv' --screenshot '" + dir + "/b.png'").status, 0);
    // The speaker's ports take no time: every row and the picture as without sound.
    EXPECT_EQ(kex_run::slurp(dir + "/a.csv"), kex_run::slurp(dir + "/b.csv"));
    EXPECT_EQ(kex_run::slurp(dir + "/a.png"), kex_run::slurp(dir + "/b.png"));

    kex_run::LOG log = kex_run::read_log(dir + "/a.csv");
    size_t crash = 0;
    while (crash < log.rows.size() && log.at(crash, "contact") != 2) crash++;
    ASSERT_GT(crash, 0u);
    ASSERT_LT(crash, log.rows.size() - 1);
    double before = log.at(crash - 1, "retrace") / 60, after = log.at(crash, "retrace") / 60;
    ASSERT_GT(after - before, 4.5);
    WAV_SAMPLES w = read(wav);
    EXPECT_GT(pitch(w, before - 1, before), 100);   // sounding up to the crash
    EXPECT_TRUE(silent(w, before + 0.1, after - 0.1));
    EXPECT_GT(pitch(w, after + 0.5, after + 1.5), 60);   // and again after the restart
}

TEST_F(Sound, AFileWrittenReadsBack) {
    std::string path = dir + "/t.wav";
    ASSERT_EQ(wav_open(path.c_str(), 44100), 0);
    int16_t samples[3000];
    for (int k = 0; k < 3000; k++) samples[k] = (int16_t)(k * 37 - 32768);
    ASSERT_EQ(wav_write(samples, 1000), 0);
    ASSERT_EQ(wav_write(samples + 1000, 2000), 0);
    EXPECT_FALSE(fs::exists(path));   // not in place until complete
    ASSERT_EQ(wav_close(), 0);
    WAV_SAMPLES w = read(path);
    ASSERT_EQ(w.samples.size(), 3000u);
    for (int k = 0; k < 3000; k++) ASSERT_EQ(w.samples[k], samples[k] / 32768.0f) << k;
    EXPECT_EQ(fs::file_size(path), 44u + 6000u);
}

TEST_F(Sound, AFailedFileDestroysNothing) {
    // An existing file is replaced whole; nothing else is left beside it.
    std::string path = dir + "/old.wav";
    { std::ofstream(path) << "keep me"; }
    ASSERT_EQ(fly("", "--wav '" + path + "'").status, 0);
    EXPECT_EQ(kex_run::slurp(path).substr(0, 4), "RIFF");
    // A directory of that name cannot be replaced: it stays, no temporary
    // file remains, and the run does not start.
    std::string taken = dir + "/taken.wav";
    fs::create_directory(taken);
    kex_run::RUN r = fly("", "--wav '" + taken + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("cannot write the sound"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_directory(taken));
    fs::remove(taken);
    // A device is written in place and stays a device, even when writing
    // fails; the run then fails.
    r = fly("1 +120", "--wav /dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("could not write the sound"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    // Where no file can be made, the run does not start.
    r = fly("", "--wav '" + dir + "/missing/x.wav'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("cannot write the sound"), std::string::npos) << r.out;
    auto entries = fs::directory_iterator(dir);
    EXPECT_EQ(std::distance(fs::begin(entries), fs::end(entries)), 1);   // old.wav alone
}

TEST_F(Sound, AStreamToAFifoReadsAsItComes) {
    // A FIFO takes the sound as a stream (no going back to the header):
    // what arrives is a WAV file whose samples are those of a file.
    std::string fifo = dir + "/pipe", streamed = dir + "/streamed.wav", file = dir + "/file.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string reader = "cat '" + fifo + "' > '" + streamed + "' &";
    ASSERT_EQ(system(reader.c_str()), 0);
    ASSERT_EQ(fly("1 9 +200 q Esc", "--wav '" + fifo + "'").status, 0);
    ASSERT_EQ(fly("1 9 +200 q Esc", "--wav '" + file + "'").status, 0);
    std::error_code none;   // the reader may not have made its file yet
    for (int k = 0; k < 100 && fs::file_size(streamed, none) != fs::file_size(file); k++) usleep(20000);
    EXPECT_TRUE(fs::is_fifo(fifo));
    WAV_SAMPLES a = read(streamed), b = read(file);
    EXPECT_EQ(a.rate, 44100);
    EXPECT_GT(b.samples.size(), 44100u * 4);
    EXPECT_EQ(a.samples, b.samples);
}

TEST_F(Sound, BadFilesAreRefused) {
    // A file with a format chunk (PCM format, channels, rate, bits) and a
    // data chunk of `data` bytes that claims `claimed`.
    auto wav = [](unsigned format, unsigned channels, uint32_t rate, unsigned bits, uint32_t claimed,
                  size_t data) {
        auto le = [](uint32_t v, int n) {
            std::string b;
            for (int k = 0; k < n; k++) b += (char)(v >> (8 * k) & 0xFF);
            return b;
        };
        return std::string("RIFF") + le(36 + claimed, 4) + "WAVEfmt " + le(16, 4) + le(format, 2) +
               le(channels, 2) + le(rate, 4) + le(rate * channels * bits / 8, 4) + le(channels * bits / 8, 2) +
               le(bits, 2) + "data" + le(claimed, 4) + std::string(data, '\x80');
    };
    struct { const char* name; std::string bytes; } cases[] = {
        {"empty", ""},
        {"text", "not a wav file at all"},
        {"no data", std::string("RIFF\x04\0\0\0WAVE", 12)},
        {"24-bit", wav(1, 1, 44100, 24, 300, 300)},
        {"a rate of 0", wav(1, 1, 0, 16, 300, 300)},
        {"no channels", wav(1, 0, 44100, 16, 300, 300)},
        {"compressed", wav(2, 1, 44100, 16, 300, 300)},
    };
    for (auto& c : cases) {
        std::string path = dir + "/bad.wav";
        { std::ofstream(path, std::ios::binary) << c.bytes; }
        WAV_SAMPLES w{};
        char why[256] = "";
        EXPECT_EQ(wav_read(path.c_str(), &w, why, sizeof why), -1) << c.name;
        EXPECT_NE(strstr(why, "bad.wav"), nullptr) << c.name << ": " << why;
    }
    // A data chunk that claims more than the file holds gives what there is.
    std::string path = dir + "/short.wav";
    { std::ofstream(path, std::ios::binary) << wav(1, 2, 22050, 16, 4000000, 1001); }
    WAV_SAMPLES w = read(path);
    EXPECT_EQ(w.rate, 22050);
    EXPECT_EQ(w.samples.size(), 250u);   // whole frames of two 16-bit channels
}

}  // namespace
