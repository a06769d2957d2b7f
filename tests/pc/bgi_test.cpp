// The intro's graphics library, checked on the planes against a pixel model
// of each call: what it must change, and that it changes nothing else, on
// the screen or in the memory past it, and leaves the adapter as it found it.
#include "pc/bgi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "pc/font.h"
#include "pc/pc.h"
#include "pc/vga.h"
#include "tests/support/test_pc.h"

namespace {

int colour(int x, int y) {
    int c = 0;
    for (int p = 0; p < 4; p++) c |= ((vga.plane[p][80 * y + (x >> 3)] >> (7 - (x & 7))) & 1) << p;
    return c;
}

// All of video memory, to see that nothing outside the model changed.
struct MEMORY {
    std::vector<uint8_t> planes;
    MEMORY() : planes(&vga.plane[0][0], &vga.plane[0][0] + sizeof vga.plane) {}
};

void set_colour(std::vector<uint8_t>& planes, int x, int y, int c) {
    for (int p = 0; p < 4; p++) {
        uint8_t& b = planes[(size_t)p * VGA_PLANE_SIZE + (size_t)(80 * y + (x >> 3))];
        b = (uint8_t)((b & ~(0x80 >> (x & 7))) | (((c >> p) & 1) << (7 - (x & 7))));
    }
}

void expect_memory(const std::vector<uint8_t>& want, const char* what) {
    const uint8_t* got = &vga.plane[0][0];
    for (size_t i = 0; i < want.size(); i++)
        if (got[i] != want[i]) {
            ADD_FAILURE() << what << ": plane " << i / VGA_PLANE_SIZE << " offset " << i % VGA_PLANE_SIZE
                          << " is " << (int)got[i] << " instead of " << (int)want[i];
            return;
        }
}

// Between calls the adapter rests where a mode set leaves it.
void expect_resting(const char* what) {
    EXPECT_EQ(vga.gc[5] & 3, 0) << what << ": write mode";
    EXPECT_EQ(vga.gc[8], 0xFF) << what << ": bit mask";
    EXPECT_EQ(vga.gc[1], 0) << what << ": enable set/reset";
    EXPECT_EQ(vga.gc[3], 0) << what << ": rotate and function";
    EXPECT_EQ(vga.seq[2], 0x0F) << what << ": map mask";
}

class Bgi : public ::testing::Test {
protected:
    void SetUp() override {
        test_pc::reset();
        pc_host = &test_pc::headless;
        closegraph();
        int driver = BGI_VGA, mode = BGI_VGAHI;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), BGI_OK);
    }
    void TearDown() override { closegraph(); }
    // Random contents in every plane, the rows past the screen included.
    void scramble(unsigned seed) {
        std::mt19937 rng(seed);
        for (auto& p : vga.plane)
            for (auto& b : p) b = (uint8_t)rng();
    }
};

TEST_F(Bgi, InitgraphGivesABlackScreenTheStandardPaletteAndTheDefaults) {
    closegraph();
    scramble(1);
    vga.palette[6] = 6;
    int driver = BGI_DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), BGI_OK);
    EXPECT_EQ(driver, BGI_VGA);
    EXPECT_EQ(mode, BGI_VGAHI);
    EXPECT_EQ(vga.mode, 0x12);
    for (auto& p : vga.plane)
        for (int o = 0; o < 80 * 480; o++) ASSERT_EQ(p[o], 0) << o;
    const uint8_t standard[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    EXPECT_EQ(memcmp(vga.palette, standard, 16), 0);
    expect_resting("initgraph");
    // Drawing and filling start in colour 15, solid.
    putpixel(0, 0, 15);
    outtextxy(8, 0, "#");
    bar(16, 0, 23, 7);
    EXPECT_EQ(colour(0, 0), 15);
    EXPECT_EQ(colour(9, 0), 15);   // the top row of "#" begins at its second pixel
    EXPECT_EQ(colour(23, 7), 15);
}

TEST_F(Bgi, OnlyVgaHighResolutionStartsAndEveryFailureSaysWhy) {
    closegraph();
    struct Case {
        int driver, mode, result;
    } cases[] = {
        {1, 0, BGI_NOT_DETECTED},   // another adapter
        {BGI_VGA, 0, BGI_INVALID_MODE},
        {BGI_VGA, 1, BGI_INVALID_MODE},
        {BGI_VGA, 3, BGI_INVALID_MODE},
    };
    for (const Case& c : cases) {
        int driver = c.driver, mode = c.mode;
        initgraph(&driver, &mode, "");
        EXPECT_EQ(graphresult(), c.result) << c.driver << " " << c.mode;
        EXPECT_EQ(graphresult(), BGI_OK);   // read once, then cleared
        EXPECT_EQ(driver, c.result);
        EXPECT_EQ(vga.mode, 3);   // still the text screen
        // Nothing draws outside graphics mode.
        std::vector<uint8_t> before = MEMORY().planes;
        bar(0, 0, 639, 479);
        EXPECT_EQ(graphresult(), BGI_NO_INIT);
        putpixel(1, 1, 15);
        outtextxy(0, 0, "x");
        expect_memory(before, "drawing without graphics");
    }
}

TEST_F(Bgi, BarFillsItsRectangleCornersIncludedAndNothingElse) {
    std::mt19937 rng(5);
    struct Rect {
        int l, t, r, b;
    };
    const Rect edges[] = {
        {0, 0, 220, 479},      // the intro's panel
        {15, 230, 190, 330},   // the chooser's area
        {5, 5, 5, 5},          // one pixel
        {8, 1, 15, 1},         // one whole byte
        {3, 2, 6, 9},          // inside one byte
        {7, 0, 8, 3},          // across a byte edge
        {0, 0, 639, 479},
        {-20, -5, 3, 2},       // clipped at the top left
        {630, 470, 700, 900},  // clipped at the bottom right: the band stays
        {10, 10, 9, 20},       // empty
        {10, 10, 20, 9},
        {640, 0, 700, 10},     // off the screen
    };
    for (int trial = 0; trial < 120; trial++) {
        Rect r;
        if (trial < (int)(sizeof edges / sizeof edges[0])) {
            r = edges[trial];
        } else {
            r.l = (int)(rng() % 640);
            r.r = r.l + (int)(rng() % (640 - r.l));
            r.t = (int)(rng() % 480);
            r.b = r.t + (int)(rng() % (480 - r.t));
        }
        int c = (int)(rng() % 16);
        int pattern = trial % 5 == 4 ? BGI_EMPTY_FILL : BGI_SOLID_FILL;
        scramble((unsigned)trial);
        std::vector<uint8_t> want = MEMORY().planes;
        for (int y = std::max(r.t, 0); y <= std::min(r.b, 479); y++)
            for (int x = std::max(r.l, 0); x <= std::min(r.r, 639); x++)
                set_colour(want, x, y, pattern == BGI_SOLID_FILL ? c : 0);
        setfillstyle(pattern, c);
        bar(r.l, r.t, r.r, r.b);
        std::string what = "bar " + std::to_string(r.l) + "," + std::to_string(r.t) + " " +
                           std::to_string(r.r) + "," + std::to_string(r.b);
        expect_memory(want, what.c_str());
        expect_resting(what.c_str());
    }
}

TEST_F(Bgi, AnUnknownFillPatternIsRefusedAndTheFillStays) {
    setfillstyle(BGI_SOLID_FILL, 4);
    setfillstyle(7, 9);
    EXPECT_EQ(graphresult(), BGI_ERROR);
    bar(0, 0, 0, 0);
    EXPECT_EQ(colour(0, 0), 4);
}

TEST_F(Bgi, PutpixelSetsOnePixelAndIgnoresPlacesOffTheScreen) {
    std::mt19937 rng(11);
    scramble(2);
    std::vector<uint8_t> want = MEMORY().planes;
    for (int k = 0; k < 3000; k++) {
        int x = (int)(rng() % 700) - 30, y = (int)(rng() % 540) - 30, c = (int)(rng() % 16);
        if (x >= 0 && x < 640 && y >= 0 && y < 480) set_colour(want, x, y, c);
        putpixel(x, y, c);
    }
    expect_memory(want, "putpixel");
    expect_resting("putpixel");
}

TEST_F(Bgi, OuttextxyDrawsOnlyTheLettersAndLeavesTheBackground) {
    std::mt19937 rng(3);
    std::string every;
    for (int c = 32; c < 127; c++) every.push_back((char)c);
    struct Case {
        int x, y;
        std::string text;
    } cases[] = {
        {0, 0, every},            // all printable characters, running off the right
        {13, 40, "'1' - bipe"},   // not on a byte edge
        {-5, -3, "AB"},           // clipped at the top left
        {635, 475, "MW"},         // clipped at the bottom right: the band stays
        {20, 100, ""},
    };
    for (size_t t = 0; t < sizeof cases / sizeof cases[0]; t++) {
        const Case& c = cases[t];
        scramble((unsigned)t + 20);
        int ink = (int)(rng() % 16);
        std::vector<uint8_t> want = MEMORY().planes;
        for (size_t i = 0; i < c.text.size(); i++) {
            const uint8_t* g = font8x8_glyph((unsigned char)c.text[i]);
            for (int r = 0; r < 8; r++)
                for (int k = 0; k < 8; k++) {
                    int x = c.x + 8 * (int)i + k, y = c.y + r;
                    if ((g[r] >> (7 - k)) & 1 && x >= 0 && x < 640 && y >= 0 && y < 480) set_colour(want, x, y, ink);
                }
        }
        setcolor(ink);
        outtextxy(c.x, c.y, c.text.c_str());
        expect_memory(want, c.text.c_str());
        expect_resting(c.text.c_str());
    }
}

TEST_F(Bgi, EveryPrintableCharacterHasAGlyphOfItsOwn) {
    std::set<std::array<uint8_t, 8>> glyphs;   // arrays, not vectors: see console_test.cpp
    for (int c = 33; c < 127; c++) {
        const uint8_t* g = font8x8_glyph((unsigned char)c);
        std::array<uint8_t, 8> rows;
        std::copy(g, g + 8, rows.begin());
        EXPECT_NE(rows, (std::array<uint8_t, 8>{})) << (char)c;
        EXPECT_TRUE(glyphs.insert(rows).second) << (char)c << " looks like another character";
    }
}

TEST_F(Bgi, ClosegraphReturnsToTheTextScreen) {
    putpixel(3, 3, 9);
    closegraph();
    EXPECT_EQ(vga.mode, 3);
    putpixel(3, 3, 9);
    EXPECT_EQ(graphresult(), BGI_NO_INIT);
    closegraph();   // a second close changes nothing
    EXPECT_EQ(vga.mode, 3);
}

}  // namespace
