// The run operations checked on plane contents against a pixel-by-pixel
// model of what they must do, plus the register behaviour they rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "pc/clock.h"
#include "pc/vga.h"
#include "video/graph.h"

namespace {

// Bit 7 of a byte is its leftmost pixel and a row takes 80 bytes, so x = 10 reads bit 5 of byte 1.
// It reads plane memory directly, whatever the plane mask or write mode.
int pixel(int plane, int x, int y) {
    return (vga.plane[plane][80 * y + (x >> 3)] >> (7 - (x & 7))) & 1;
}

// The pen is left at 0, since the mode set clears both the cache and set/reset. Write mode 3 has
// to be on before a test calls mypencolor, which otherwise changes only the cache.
void start_flight_mode(int mask) {
    vmode(0x12);
    writemode(3);
    planemask(mask);
}

// Writes the plane arrays directly, so all four planes get noise whatever the plane mask. The
// callers' fixed seeds make a failing trial repeatable.
void fill_random(std::mt19937& rng) {
    for (auto& p : vga.plane)
        for (auto& b : p) b = (uint8_t)rng();
}

// A run of bits pixels rightwards from column x in row y; x + bits must not exceed 640, which
// hline3 and copyline assert.
struct PixelRun { int x, y, bits; };

}  // namespace

TEST(Hline3, WorkedExamplesWriteTheDocumentedBytes) {
    start_flight_mode(15);
    mypencolor(15);
    // Start bit 2 gives mask 0x3F, and 0x3F ^ (0x3F >> 3) leaves 0x38.
    hline3(10, 0, 3);
    EXPECT_EQ(vga.plane[0][1], 0x38);
    // The run starts at bit 5 of byte 161: 3 pixels there (0x07), then 17 more, as two full bytes
    // and one pixel (0x80). The zeros on either side show that nothing spills over.
    hline3(13, 2, 20);
    const uint8_t want[] = {0x00, 0x07, 0xFF, 0xFF, 0x80, 0x00};
    for (int b = 0; b < 6; b++) EXPECT_EQ(vga.plane[3][160 + b], want[b]) << "byte " << b;
    // 5 + 3 is exactly 8, the largest case the single-byte branch takes.
    hline3(5, 4, 3);
    EXPECT_EQ(vga.plane[1][320], 0x07);
    // After two full bytes the closing write has mask 0, so byte 482 must stay clear.
    hline3(0, 6, 16);
    EXPECT_EQ(vga.plane[2][480], 0xFF);
    EXPECT_EQ(vga.plane[2][481], 0xFF);
    EXPECT_EQ(vga.plane[2][482], 0x00);
}

TEST(Hline3, MatchesPixelModelForAnyRunPenAndMask) {
    std::mt19937 rng(7);
    // Empty runs at both margins, full rows, and runs that just fit a byte (7 + 1) or just cross
    // into the next (7 + 2).
    const PixelRun edges[] = {{0, 0, 0}, {640, 0, 0}, {640, 818, 0}, {0, 818, 640}, {639, 479, 1},
                         {5, 3, 3}, {0, 480, 16}, {7, 9, 1}, {7, 9, 2}, {1, 500, 638}};
    for (int trial = 0; trial < 400; trial++) {
        PixelRun r;
        if (trial < (int)(sizeof edges / sizeof edges[0])) {
            r = edges[trial];
        } else {
            r.x = rng() % 641;
            // The modulus shrinks with x, so the run ends at column 640 at the latest and hline3's
            // assertion holds.
            r.bits = rng() % (641 - r.x);
            r.y = rng() % 819;
        }
        int mask = rng() % 16, pen = rng() % 16;
        start_flight_mode(mask);
        mypencolor(pen);
        fill_random(rng);
        // Static, to keep a copy of the whole adapter state off the stack.
        static VGA before;
        before = vga;
        hline3(r.x, r.y, r.bits);
        for (int p = 0; p < 4; p++) {
            for (unsigned off = 0; off < VGA_PLANE_SIZE; off++) {
                uint8_t want = before.plane[p][off];
                // Bytes in masked-off planes or in other rows must keep their random contents.
                if ((mask >> p) & 1 && off / 80 == (unsigned)r.y) {
                    for (int bit = 0; bit < 8; bit++) {
                        int x = (off % 80) * 8 + bit;
                        if (x >= r.x && x < r.x + r.bits) {
                            uint8_t m = (uint8_t)(0x80 >> bit);
                            // The pen's bit for this plane sets or clears the pixel, so pen bits
                            // of 0 are drawn too.
                            want = (uint8_t)(((pen >> p) & 1) ? (want | m) : (want & ~m));
                        }
                    }
                }
                ASSERT_EQ(vga.plane[p][off], want)
                    << "run x=" << r.x << " y=" << r.y << " bits=" << r.bits << " plane " << p
                    << " offset " << off;
            }
        }
    }
}

// In write mode 3 a 1 bit in the written byte selects the pen and a 0 bit the latched band pixel.
// That is why pixels beside the run, but in its bytes, turn to the pen colour.
TEST(Copyline, MovesTheRunAndClearsTouchedBytesInTheMaskedLayerOnly) {
    std::mt19937 rng(11);
    const PixelRun edges[] = {{0, 0, 0}, {0, 0, 640}, {0, 479, 640}, {3, 10, 2}, {8, 5, 8},
                         {13, 100, 20}, {632, 479, 8}, {639, 479, 1},
                         {624, 100, 16}, {5, 7, 635}, {0, 9, 16}};
    for (int trial = 0; trial < 300; trial++) {
        PixelRun r;
        int src;
        if (trial < (int)(sizeof edges / sizeof edges[0])) {
            r = edges[trial];
            // Alternates between the last and first band rows the test uses.
            src = trial % 2 ? 818 : 480;
        } else {
            r.x = rng() % 641;
            r.bits = rng() % (641 - r.x);
            r.y = rng() % 480;
            src = 480 + rng() % 339;
        }
        // Cycles through the two layers' masks, 3 and 12, and an arbitrary one.
        int mask = trial % 3 == 0 ? 3 : (trial % 3 == 1 ? 12 : rng() % 16);
        int pen = trial % 2 ? 0 : rng() % 16;
        start_flight_mode(mask);
        mypencolor(pen);
        fill_random(rng);
        static VGA before;
        before = vga;
        copyline(r.x, r.y, r.bits, src);
        int first_byte = r.x >> 3;
        for (int p = 0; p < 4; p++) {
            bool masked = (mask >> p) & 1;
            int pen_bit = (pen >> p) & 1;
            for (int x = 0; x < 640; x++) {
                int byte = x >> 3;
                int run = x >= r.x && x < r.x + r.bits;
                // Every screen byte from the first one of the run to the one
                // holding its last pixel is written, and no byte after it;
                // an empty run touches its first byte only.
                int last_byte = r.bits + (r.x & 7) <= 8 ? first_byte : (r.x + r.bits - 1) >> 3;
                // For the run 13+20 these are bytes 1 to 4, that is columns 8 to 39.
                int touched = byte >= first_byte && byte <= last_byte;
                int screen_before = (before.plane[p][80 * r.y + byte] >> (7 - (x & 7))) & 1;
                int band_before = (before.plane[p][80 * src + byte] >> (7 - (x & 7))) & 1;
                int screen_want = screen_before, band_want = band_before;
                if (masked && touched) {
                    screen_want = run ? band_before : pen_bit;
                    band_want = pen_bit;
                }
                ASSERT_EQ(pixel(p, x, r.y), screen_want)
                    << "screen x=" << x << " run " << r.x << "+" << r.bits << " plane " << p;
                ASSERT_EQ(pixel(p, x, src), band_want)
                    << "band x=" << x << " run " << r.x << "+" << r.bits << " plane " << p;
            }
            // No other row changes: a run ending at column 639 leaves the
            // next row's first byte alone, on the screen and in the band.
            for (int row = 0; row < VGA_PLANE_SIZE / 80; row++) {
                if (row == r.y || row == src) continue;
                ASSERT_EQ(memcmp(&vga.plane[p][80 * row], &before.plane[p][80 * row], 80), 0)
                    << "row " << row << " run " << r.x << "+" << r.bits << " y " << r.y << " plane " << p;
            }
        }
    }
}

TEST(Graph, PenColourCacheAvoidsRedundantRegisterWrites) {
    start_flight_mode(3);
    mypencolor(4);
    EXPECT_EQ(vga.gc[0], 4);
    // Emulated time serves as the witness: the test takes an unchanged pc_ns to mean no port
    // access.
    uint64_t t = pc_ns;
    mypencolor(4);
    EXPECT_EQ(pc_ns, t) << "a repeated colour must not touch a port";

    writemode(0);
    mypencolor(8);
    EXPECT_EQ(pencolor, 8);
    EXPECT_EQ(vga.gc[0], 4) << "outside write mode 3 only the cache changes";
}

TEST(Graph, WritemodeKeepsTheOtherModeBitsAndOpensTheBitMask) {
    vmode(0x12);
    // The index port selects the register that the next data write reaches, so each pair must stay
    // in this order.
    vga_port_write(0x3CE, 5);
    vga_port_write(0x3CF, 0x48);
    vga_port_write(0x3CE, 8);
    vga_port_write(0x3CF, 0x0F);
    writemode(3);
    // 0x48 & 0xFC keeps 0x48, and mode 3 makes it 0x4B.
    EXPECT_EQ(vga.gc[5], 0x4B);
    // A leftover 0x0F would keep later writes from changing the left four pixels of each byte.
    EXPECT_EQ(vga.gc[8], 0xFF);
    EXPECT_EQ(using_mode, 3);
}

TEST(Graph, ModeSetClearsEveryPlaneAndTheCachedPen) {
    std::mt19937 rng(3);
    start_flight_mode(15);
    // The same colour is set again after the mode set; a cache still holding 12 would make that
    // call return early and leave the register at 0.
    mypencolor(12);
    fill_random(rng);
    vmode(0x12);
    for (const auto& p : vga.plane)
        for (unsigned off = 0; off < VGA_PLANE_SIZE; off++) ASSERT_EQ(p[off], 0) << off;
    EXPECT_EQ(pencolor, 0);
    EXPECT_EQ(vga.gc[0], 0);
    // After the mode set the cache and the register agree, so colour 12
    // really reaches the register.
    writemode(3);
    mypencolor(12);
    EXPECT_EQ(vga.gc[0], 12);
}

TEST(Graph, LayersAreIndependent) {
    // Scenery drawn over an aircraft pixel leaves the aircraft's planes alone
    // and vice versa.
    start_flight_mode(3);
    mypencolor(3);
    hline3(100, 50, 40);
    planemask(12);
    // Pen 8 has only bit 3 set, so under mask 12 plane 3 is set and plane 2 cleared.
    mypencolor(8);
    hline3(90, 50, 100);
    for (int x = 90; x < 190; x++) {
        int want_air = x >= 100 && x < 140;
        EXPECT_EQ(pixel(0, x, 50), want_air);
        EXPECT_EQ(pixel(1, x, 50), want_air);
        EXPECT_EQ(pixel(2, x, 50), 0);
        EXPECT_EQ(pixel(3, x, 50), 1);
    }
    planemask(3);
    mypencolor(0);
    // Erasing is drawing with pen 0; mask 3 confines it to planes 0 and 1.
    hline3(0, 50, 640);
    for (int x = 90; x < 190; x++) {
        EXPECT_EQ(pixel(0, x, 50) | pixel(1, x, 50), 0);
        EXPECT_EQ(pixel(3, x, 50), 1) << "erasing the aircraft must keep the scenery";
    }
}
