// The composed palette: every scenery value under every aircraft value, as
// drawn through both layers and shown on the emulated screen, and the same
// colours in a headless picture of a flight.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/vga.h"
#include "video/graph.h"

namespace {

// Load-time palette register values, by scenery value (rows) and aircraft
// value (columns).
const int composed[4][4] = {
    {3, 3, 38, 44},
    {16, 0, 38, 44},
    {2, 56, 38, 44},
    {63, 63, 38, 44},
};

}  // namespace

TEST(Palette, EachSceneryValueUnderEachAircraftValueShowsItsColour) {
    int pal[16];
    for (int k = 0; k < 16; k++) pal[k] = composed[k / 4][k % 4];
    vmode(0x12);
    setmypal(pal);
    writemode(3);
    // Scenery value s in rows 10s..10s+9, aircraft value a in columns
    // 16a..16a+15, each drawn in its own layer.
    planemask(12);
    for (int s = 0; s < 4; s++) {
        mypencolor(4 * s);
        for (int y = 10 * s; y < 10 * s + 10; y++) hline3(0, y, 64);
    }
    planemask(3);
    for (int a = 0; a < 4; a++) {
        mypencolor(a);
        for (int y = 0; y < 40; y++) hline3(16 * a, y, 16);
    }
    static uint32_t out[SCREEN_W * SCREEN_H];
    int w, h;
    vga_render(out, &w, &h);
    for (int s = 0; s < 4; s++)
        for (int a = 0; a < 4; a++)
            EXPECT_EQ(out[(10 * s + 5) * 640 + 16 * a + 8], ega_rgb(composed[s][a]))
                << "scenery " << s << " aircraft " << a;

    // The shadow shows only over scenery values 1 and 2.
    for (int s : {0, 3})
        EXPECT_EQ(out[(10 * s + 5) * 640 + 16 + 8], out[(10 * s + 5) * 640 + 8]) << s;
    EXPECT_EQ(out[15 * 640 + 24], 0x000000u);
    EXPECT_EQ(out[25 * 640 + 24], 0x555555u);
}

TEST(Palette, HeadlessPictureOfAFlightShowsSkyGroundAndAircraftColours) {
    std::string dir = ::testing::TempDir() + "kex_palette";
    std::string png = dir + "/flight.png";
    std::string command = "mkdir -p '" + dir + "' && '" KEX_BINARY "' --headless --data '" KEX_SOURCE_DIR
                          "/tests/baseline/data' --keys '1 +150' --screenshot '" + png + "' >/dev/null 2>&1";
    ASSERT_EQ(system(command.c_str()), 0);

    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    auto at = [&](int x, int y) {
        const uint8_t* p = &rgb[3 * (y * 640 + x)];
        return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    };
    EXPECT_EQ(at(0, 0), ega_rgb(composed[0][0])) << "sky";
    EXPECT_EQ(at(639, 479), ega_rgb(composed[1][0])) << "ground";

    // Every pixel shows one of the colours the flight's palette can give.
    // The shipped aircraft's colours are read from its own file.
    FILE* par = fopen(KEX_SOURCE_DIR "/tests/baseline/data/bipe.par", "r");
    ASSERT_NE(par, nullptr);
    char line[300];
    unsigned c1 = 0, c2 = 0;
    for (int k = 0; k < 18 && fgets(line, sizeof line, par); k++) sscanf(line, "%x %x", &c1, &c2);
    fclose(par);
    std::vector<uint32_t> allowed;
    for (int s = 0; s < 4; s++)
        for (int a = 0; a < 2; a++) allowed.push_back(ega_rgb(composed[s][a]));
    allowed.push_back(ega_rgb((int)c1));
    allowed.push_back(ega_rgb((int)c2));
    int aircraft_pixels = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            uint32_t c = at(x, y);
            bool ok = false;
            for (uint32_t a : allowed) ok |= a == c;
            ASSERT_TRUE(ok) << "x " << x << " y " << y << " colour " << std::hex << c;
            aircraft_pixels += c == ega_rgb((int)c1) || c == ega_rgb((int)c2);
        }
    EXPECT_GT(aircraft_pixels, 0) << "the aircraft is on the screen";
}
