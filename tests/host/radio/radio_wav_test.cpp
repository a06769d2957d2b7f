// The radio line from sound samples: edges placed within their sample,
// levels and polarity that adapt, and a recorded pulse train that flies
// the aircraft through the unchanged radio path as the simulated
// transmitter does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/radio/radio_pcm.h"
#include "host/sound/wav.h"
#include "tests/support/kex_run.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string source = KEX_SOURCE_DIR;
const std::string baseline = source + "/tests/baseline/data";
const std::string flight_wav = source + "/data/ppm-flight.wav";

// Box-filtered samples of a line with edges at the given times (ns; the line
// starts low), each sample the mean over its 1/rate s, scaled and offset.
std::vector<float> render(const std::vector<double>& edges_ns, double length_ns, int rate, float low, float high) {
    std::vector<float> out;
    double step = 1e9 / rate;
    for (double a = 0; a + step <= length_ns; a += step) {
        double up = 0;   // high time in [a, a + step)
        for (size_t k = 0; k < edges_ns.size(); k += 2) {
            double s = edges_ns[k], e = k + 1 < edges_ns.size() ? edges_ns[k + 1] : length_ns;
            up += std::fmax(0, std::fmin(e, a + step) - std::fmax(s, a));
        }
        out.push_back(low + (high - low) * (float)(up / step));
    }
    return out;
}

// Where the line's level changes, scanning every 10 ns.
std::vector<double> changes(double length_ns) {
    std::vector<double> at;
    int level = radio_pcm_level(0);
    for (uint64_t t = 10; t < (uint64_t)length_ns; t += 10) {
        int l = radio_pcm_level(t);
        if (l != level) at.push_back((double)t), level = l;
    }
    return at;
}

TEST(PcmLine, EdgesLandWithinASmallPartOfASample) {
    // Pulses of odd lengths at odd offsets: long high stretches with short
    // low separators, as a PPM line has.
    std::vector<double> edges;
    for (double t = 300e3 + 7777; t < 40e6; t += 1700e3 + 1234.5) edges.push_back(t), edges.push_back(t + 1400e3 + 333.3);
    struct { const char* name; int rate; float low, high; } cases[] = {
        {"44.1 kHz, full scale", 44100, -0.9f, 0.9f},
        {"48 kHz, quiet, offset", 48000, 0.10f, 0.16f},
        {"22.05 kHz", 22050, -0.5f, 0.5f},
    };
    for (auto& c : cases) {
        radio_pcm_reset(c.rate, 0);
        std::vector<float> s = render(edges, 41e6, c.rate, c.low, c.high);
        radio_pcm_push(s.data(), s.size());
        std::vector<double> seen = changes(41e6);
        ASSERT_EQ(seen.size(), edges.size()) << c.name;
        // (The first edge comes before the detector has seen the high level
        // whole, so only its sample is known; the others lie within a
        // hundredth of a sample.)
        EXPECT_NEAR(seen[0], edges[0], 1e9 / c.rate) << c.name;
        for (size_t k = 1; k < edges.size(); k++) EXPECT_NEAR(seen[k], edges[k], 0.01e9 / c.rate) << c.name << " edge " << k;
        EXPECT_EQ(radio_pcm_level((uint64_t)edges[0] + 1000), 1) << c.name;   // periods read high
    }
}

TEST(PcmLine, PolarityFollowsWhichLevelHoldsTheLine) {
    // The same pulse train upside down (as many sound inputs give it) reads
    // the same once the detector has seen some of it.
    std::vector<double> edges;
    for (double t = 300e3; t < 200e6; t += 1500e3) edges.push_back(t), edges.push_back(t + 1200e3);
    radio_pcm_reset(44100, 0);
    std::vector<float> upright = render(edges, 201e6, 44100, -0.5f, 0.5f);
    radio_pcm_push(upright.data(), upright.size());
    std::vector<int> a;
    for (uint64_t t = 150000000; t < 200000000; t += 50000) a.push_back(radio_pcm_level(t));
    radio_pcm_reset(44100, 0);
    std::vector<float> flipped = render(edges, 201e6, 44100, 0.5f, -0.5f);
    radio_pcm_push(flipped.data(), flipped.size());
    std::vector<int> b;
    for (uint64_t t = 150000000; t < 200000000; t += 50000) b.push_back(radio_pcm_level(t));
    EXPECT_EQ(a, b);
    // Silence (a cable pulled) holds the last level: no edges from noise
    // below the least swing.
    radio_pcm_reset(44100, 0);
    std::vector<float> quiet(44100);
    for (size_t k = 0; k < quiet.size(); k++) quiet[k] = 0.001f * (float)((k * 7919) % 13) / 13;
    radio_pcm_push(quiet.data(), quiet.size());
    EXPECT_TRUE(changes(1e9).empty());
    // Samples that are no numbers, or beyond full scale, inside the
    // channel periods change no edge.
    radio_pcm_reset(44100, 0);
    radio_pcm_push(upright.data(), upright.size());
    std::vector<double> clean = changes(100e6);
    std::vector<float> spoilt = upright;
    for (size_t k = 100; k + 20 < spoilt.size(); k += 661)
        if (spoilt[k - 2] > 0.4f && spoilt[k + 2] > 0.4f) spoilt[k] = k % 2 ? NAN : INFINITY;
    radio_pcm_reset(44100, 0);
    radio_pcm_push(spoilt.data(), spoilt.size());
    EXPECT_EQ(changes(100e6), clean);
}

class RadioWav : public TempDirTest {
protected:
    kex_run::LOG fly(const std::string& radio, const std::string& keys, const std::string& name) {
        std::string log = dir + "/" + name + ".csv";
        kex_run::RUN r = kex_run::run("--headless --data '" + baseline + "' --radio '" + radio + "' --keys '" + keys +
                                      "' --log '" + log + "'");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("Radio interface  found"), std::string::npos) << r.out;
        return kex_run::read_log(log);
    }
};

// The stick moves of tools/ppm/flight.txt, which made data/ppm-flight.wav.
const char* const moves =
    "tx:3=0.8 @2.385 tx:2=-0.3 @3.015 tx:2=-0.1 @3.6 tx:1=0.2 @4.095 tx:1=0 @4.41 tx:1=-0.2 @4.905 tx:1=0 tx:4=0.1 "
    "@5.4 tx:4=0";

// A copy of the recorded flight, changed sample by sample; with a time
// constant, through a high-pass filter as an AC-coupled sound input has,
// whose levels sag between the edges.
std::string variant(const std::string& dir, const char* name, float gain, float offset, double tau_ms = 0) {
    WAV_SAMPLES w{};
    char why[256];
    EXPECT_EQ(wav_read(flight_wav.c_str(), &w, why, sizeof why), 0) << why;
    if (tau_ms > 0) {
        double a = std::exp(-1000 / (w.rate * tau_ms)), in = w.samples[0], out = 0;
        for (float& v : w.samples) {
            out = a * (out + v - in);
            in = v;
            v = (float)out;
        }
    }
    std::vector<int16_t> s;
    for (float v : w.samples) s.push_back((int16_t)std::lround((v * gain + offset) * 32767));
    std::string path = dir + "/" + name + ".wav";
    EXPECT_EQ(wav_open(path.c_str(), w.rate), 0);
    wav_write(s.data(), (int)s.size());
    EXPECT_EQ(wav_close(), 0);
    return path;
}

TEST_F(RadioWav, ARecordedPulseTrainFliesAsTheSimulatedTransmitter) {
    kex_run::LOG sim = fly("sim", std::string("1 ") + moves + " @6 q Esc", "sim");
    ASSERT_GT(sim.rows.size(), 150u);
    struct { const char* name; std::string radio; } recordings[] = {
        {"as shipped", "wav:" + flight_wav},
        {"upside down", "wav:" + variant(dir, "inverted", -1, 0)},
        {"quiet, off centre", "wav:" + variant(dir, "quiet", 0.1f, 0.3f)},
        {"AC-coupled", "wav:" + variant(dir, "coupled", 0.5f, 0, 3)},
    };
    // One loop count of throttle, at the least centre count a 1.2 ms
    // period can measure (about 1200 reads of 1 us).
    const double power = 0.09, throttle_count = power * 15 / 1300;
    for (auto& r : recordings) {
        kex_run::LOG wav = fly(r.radio, "1 @6 q Esc", r.name);
        ASSERT_EQ(wav.rows.size(), sim.rows.size()) << r.name;
        double worst = 0;
        for (size_t k = 0; k < sim.rows.size(); k++) {
            // Frames fall at the same retraces: the transmitter paces both.
            ASSERT_EQ(wav.at(k, "retrace"), sim.at(k, "retrace")) << r.name << " row " << k;
            ASSERT_EQ(wav.at(k, "iiface"), 2) << r.name;
            for (const char* stick : {"ajoy", "ejoy", "rudder"}) {
                EXPECT_LE(std::fabs(wav.at(k, stick) - sim.at(k, stick)), 2) << r.name << " " << stick << " row " << k;
                worst = std::fmax(worst, std::fabs(wav.at(k, stick) - sim.at(k, stick)));
            }
            EXPECT_LE(std::fabs(wav.at(k, "thrust") - sim.at(k, "thrust")), 2 * throttle_count) << r.name << " row " << k;
        }
        // It flew: off the ground, rolled right and then left.
        double top = -10, right = 0, left = 0;
        for (size_t k = 0; k < wav.rows.size(); k++) {
            top = std::fmax(top, wav.at(k, "position_z"));
            double stick = wav.at(k, "ajoy");
            right = std::fmax(right, stick), left = std::fmin(left, stick);
        }
        EXPECT_GT(top, -5) << r.name;
        EXPECT_GT(right, 50) << r.name;
        EXPECT_LT(left, -50) << r.name;
        RecordProperty(std::string("worst_stick_difference_") + r.name, std::to_string(worst));
    }
}

TEST_F(RadioWav, ABadFileIsRefused) {
    kex_run::RUN r = kex_run::run("--headless --radio wav:" + dir + "/none.wav --keys ''");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("none.wav"), std::string::npos) << r.out;
    r = kex_run::run("--headless --radio wav: --keys ''");
    EXPECT_EQ(r.status, 2) << r.out;
    // The recording is no output: it stays as it was.
    std::string copy = dir + "/copy.wav";
    fs::copy_file(flight_wav, copy);
    for (const char* output : {"--wav", "--log", "--record", "--screenshot"}) {
        r = kex_run::run("--headless --data '" + baseline + "' --radio 'wav:" + copy + "' --keys '1 @3 q Esc' " +
                         output + " '" + copy + "'");
        EXPECT_EQ(r.status, 2) << output << ": " << r.out;
        EXPECT_NE(r.out.find("the radio plays this file"), std::string::npos) << r.out;
    }
    EXPECT_EQ(kex_run::slurp(copy), kex_run::slurp(flight_wav));
}

}  // namespace

// --radio audio: the sound card's capture, here SDL's disk driver playing
// the recorded pulse train into the capture at about the real rate. The
// capture is a real-time source, so the moves land at other frames than in
// the simulated flight; the sticks must take the same values.
class RadioAudio : public RadioWav {
protected:
    void SetUp() override {
        RadioWav::SetUp();
        WAV_SAMPLES w{};
        char why[256];
        ASSERT_EQ(wav_read(flight_wav.c_str(), &w, why, sizeof why), 0) << why;
        raw = dir + "/capture.raw";
        FILE* f = fopen(raw.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(w.samples.data(), sizeof(float), w.samples.size(), f);
        fclose(f);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILEIN", raw.c_str(), 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        // 256 samples each 6 ms: a little slower than their 5.8 ms, so
        // that the program's reads wait for the capture.
        setenv("SDL_DISKAUDIODELAY", "6", 1);
    }
    void TearDown() override {
        for (const char* v : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILEIN", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"})
            unsetenv(v);
        RadioWav::TearDown();
    }
    std::string raw;
};

#ifdef KEX_WINDOW_BUILD
TEST_F(RadioAudio, ACapturedPulseTrainFliesTheAircraft) {
    kex_run::LOG sim = fly("sim", std::string("1 ") + moves + " @6 q Esc", "sim");
    kex_run::LOG heard = fly("audio", "1 @7 q Esc", "audio");
    ASSERT_GT(heard.rows.size(), 150u);
    // Every stick value the simulated flight held for a while is held in
    // the captured one, within 2 counts; and the captured flight shows no
    // other values, but for a frame or two where the capture and the
    // reader were moved into step.
    int strays = 0;
    for (const char* stick : {"ajoy", "ejoy", "rudder"}) {
        std::map<int, int> held;
        for (size_t k = 0; k < sim.rows.size(); k++) held[(int)sim.at(k, stick)]++;
        for (auto [value, frames] : held) {
            if (frames < 20) continue;
            int near = 0;
            for (size_t k = 0; k < heard.rows.size(); k++) near += std::fabs(heard.at(k, stick) - value) <= 2;
            EXPECT_GE(near, 15) << stick << " " << value;
        }
        for (size_t k = 0; k < heard.rows.size(); k++) {
            int close = 0;
            for (auto [value, frames] : held) close |= std::fabs(heard.at(k, stick) - value) <= 2;
            strays += !close;
        }
    }
    EXPECT_LE(strays, 6);
    double top = -10;
    for (size_t k = 0; k < heard.rows.size(); k++) top = std::fmax(top, heard.at(k, "position_z"));
    EXPECT_GT(top, -5);
}

TEST_F(RadioAudio, ACaptureDeviceThatIsNotThereIsReportedWithThoseThatAre) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    kex_run::RUN r = kex_run::run("--headless --radio 'audio:No Such Card' --keys ''");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("cannot open the sound card's capture \"No Such Card\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("capture devices: \""), std::string::npos) << r.out;
}
#else
TEST_F(RadioAudio, RefusedWithoutTheWindowHost) {
    for (const char* radio : {"audio", "audio:USB Audio"}) {
        kex_run::RUN r = kex_run::run(std::string("--headless --radio '") + radio + "' --keys ''");
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find("--radio audio needs the window host"), std::string::npos) << r.out;
    }
}
#endif
