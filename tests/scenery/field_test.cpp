// The shipped field, data/backgnd.dat, never hides the runway: wherever the
// observer walks (up to 500 units from the start, every way), each pixel
// that shows the runway without the scenery file shows it with the file too.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/png_picture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string fleet_dir = std::string(KEX_SOURCE_DIR) + "/data";
const uint32_t runway_rgb = 0x00AA00;  // pen 8 under no aircraft: palette value 2

// KEY pressed `times` times, at most 50 to a frame (the keyboard buffer
// holds 64), the camera turning to the aircraft between the groups. The
// walks begin once the flight has started: reading the scenery file takes
// time, and keys typed during the set-up would all act in the first frame.
std::string walk(const char* key, int times) {
    std::string keys;
    for (; times > 0; times -= 50) keys += std::string(key) + "*" + std::to_string(times < 50 ? times : 50) + " +1 ";
    return keys;
}

class Field : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* name : {"plain", "field"}) {
            fs::create_directory(dir + "/" + name);
            for (const char* file : {"bipe.par", "bipe.dat", "radio.cfg"})
                fs::copy_file(fleet_dir + "/" + file, dir + "/" + name + "/" + file);
        }
        fs::copy_file(fleet_dir + "/backgnd.dat", dir + "/field/backgnd.dat");
    }

    test_pc::PICTURE shot(const char* data, const std::string& keys) {
        std::string png = dir + "/" + data + ".png";
        std::string command = "timeout 120 " + std::string(KEX_BINARY) + " --headless --data '" + dir + "/" +
                              data + "' --keys '" + keys + "' --screenshot '" + png + "' >/dev/null 2>&1";
        int status = system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        return test_pc::read_png(png);
    }
};

TEST_F(Field, TheRunwayShowsFromEverywhereTheObserverCanWalkTo) {
    const struct {
        const char* where;
        std::string keys;
    } places[] = {
        {"at the start", "1 +30"},
        {"100 units back", "1 +30 " + walk("End", 50) + "+30"},
        {"500 units back", "1 +30 " + walk("End", 250) + "+30"},
        {"beyond the aircraft, looking back", "1 +30 Home*50 +1 " + walk("End", 200) + "+30"},
        {"100 units right", "1 +30 " + walk("PgDn", 50) + "+30"},
        {"500 units right", "1 +30 " + walk("PgDn", 250) + "+30"},
        {"100 units left", "1 +30 " + walk("Del", 50) + "+30"},
        {"500 units left", "1 +30 " + walk("Del", 250) + "+30"},
        {"back and left", "1 +30 " + walk("End", 150) + walk("Del", 100) + "+30"},
        {"in the chase view, on the take-off run", "1 +30 c 9 +100"},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.where);
        test_pc::PICTURE plain = shot("plain", place.keys);
        test_pc::PICTURE field = shot("field", place.keys);
        ASSERT_EQ(plain.rgb.size(), 640u * 480u);
        ASSERT_EQ(field.rgb.size(), plain.rgb.size());
        size_t runway = 0, hidden = 0;
        for (size_t k = 0; k < plain.rgb.size(); k++) {
            if (plain.rgb[k] != runway_rgb) continue;
            runway++;
            if (field.rgb[k] != runway_rgb) hidden++;
        }
        EXPECT_GT(runway, 0u) << "the runway is not in view";
        EXPECT_EQ(hidden, 0u);
    }
}

}  // namespace
