// The variometer's tone: higher and faster beeps the faster the climb,
// silence in slight sink, a low steady tone in strong sink, nothing added
// unless the status record asks for it; mixed into --wav in a flight.
#include "host/sound/vario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "pc/host.h"
#include "pc/speaker.h"
#include "tests/support/kex_run.h"
#include "tests/support/temp_dir.h"

namespace {

struct HEARD {
    double pitch_hz;   // from the zero crossings inside the beeps
    double beeps_hz;   // sounding runs a second
    double sounding;   // the share of samples that are not 0
};

// Two seconds of the tone over silence for a climb rate.
HEARD listen(double climb, int vario = 1) {
    PC_STATUS s;
    memset(&s, 0, sizeof s);
    s.in_flight = 1, s.air_shown = 1, s.vario = vario, s.climb_ms = climb;
    pc_status = s;
    std::vector<int16_t> samples(2 * SPEAKER_RATE, 0);
    for (size_t k = 0; k < samples.size(); k += 735) vario_mix(&samples[k], (int)std::min<size_t>(735, samples.size() - k));
    int crossings = 0, runs = 0, on = 0;
    for (size_t k = 1; k < samples.size(); k++) {
        on += samples[k] != 0;
        if ((samples[k - 1] < 0) != (samples[k] < 0) && samples[k - 1] != 0 && samples[k] != 0) crossings++;
        if (samples[k] != 0 && samples[k - 1] == 0 && (k < 2 || samples[k - 2] == 0)) runs++;
    }
    memset(&pc_status, 0, sizeof pc_status);
    double seconds_on = on / (double)SPEAKER_RATE;
    return {seconds_on > 0 ? crossings / 2.0 / seconds_on : 0, runs / 2.0, on / (double)samples.size()};
}

TEST(Vario, ClimbingBeepsHigherAndFasterSinkingIsQuietOrLow) {
    HEARD weak = listen(0.5), strong = listen(2.5), slight_sink = listen(-0.6), sink = listen(-3.0);
    EXPECT_GT(weak.sounding, 0.3);
    EXPECT_GT(strong.pitch_hz, weak.pitch_hz + 300);
    EXPECT_GT(strong.beeps_hz, weak.beeps_hz + 1);
    EXPECT_NEAR(weak.beeps_hz, 2.75, 1.0);
    EXPECT_EQ(slight_sink.sounding, 0.0);
    EXPECT_GT(sink.sounding, 0.99);   // steady
    EXPECT_LT(sink.pitch_hz, weak.pitch_hz / 2);
    EXPECT_EQ(listen(2.5, 0).sounding, 0.0) << "the vario off adds nothing";
    EXPECT_EQ(listen(NAN).sounding, 0.0);
}

// A flight's --wav: the vario off, the air's flight sounds as calm's does;
// on, its tone joins the engine's once the aircraft climbs.
class VarioWav : public TempDirTest {};

TEST_F(VarioWav, ItIsMixedIntoTheWavOfAFlight) {
    std::string keys = "1 9 +220 Down*3 +120";
    auto wav = [this, &keys](const std::string& name, const std::string& options) {
        std::string path = dir + "/" + name + ".wav";
        kex_run::RUN r = kex_run::run("--headless --data '" + std::string(KEX_SOURCE_DIR) +
                                      "/tests/baseline/data' --keys '" + keys + "' --wav '" + path + "' " + options);
        EXPECT_EQ(r.status, 0) << r.out;
        return kex_run::slurp(path);
    };
    std::string calm = wav("calm", ""), off = wav("off", "--wind 0 --vario off"), on = wav("on", "--wind 0 --vario on");
    ASSERT_GT(calm.size(), 1000u);
    EXPECT_EQ(off, calm);
    EXPECT_EQ(on.size(), calm.size());
    EXPECT_NE(on, calm);
}

}  // namespace
