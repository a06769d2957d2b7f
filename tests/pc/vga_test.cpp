// The adapter's write and read paths, register ports, BIOS services, colour
// table and picture, checked on plane contents and rendered pixels.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/picture/png.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/pc.h"
#include "pc/vga.h"

namespace {

// The index stays selected after the call, so a later bare read of 3C5h returns this same register
// until the index port is written again.
void seq(int index, int value) {
    vga_port_write(0x3C4, (uint8_t)index);
    vga_port_write(0x3C5, (uint8_t)value);
}
// Goes through the ports rather than setting vga.gc directly, so a value is cut to the bits the
// register keeps: gc(4, 7) selects plane 3.
void gc(int index, int value) {
    vga_port_write(0x3CE, (uint8_t)index);
    vga_port_write(0x3CF, (uint8_t)value);
}

// Stores straight into the plane arrays, past the write modes and masks. The latches do not change
// either, so a test that needs these bytes in them must follow with a vmem_read of the same
// offset.
void set_planes(unsigned offset, const uint8_t (&bytes)[4]) {
    for (int p = 0; p < 4; p++) vga.plane[p][offset] = bytes[p];
}

// Covers the whole of each plane, the band below the visible rows included. The generators have
// fixed seeds, so a failing picture comes back identical on the next run.
void fill_random(std::mt19937& rng) {
    for (auto& p : vga.plane)
        for (auto& b : p) b = (uint8_t)rng();
}

// Palette index of a pixel, read straight from the planes.
int pixel_index(int x, int y) {
    // Plane p supplies bit p of the index, and the leftmost pixel of a byte is bit 7. For x 637, y
    // 479 that is byte 80 * 479 + 79, shifted right by 2, so the mask 04h in planes 0 and 3 gives
    // index 9.
    int index = 0;
    for (int p = 0; p < 4; p++)
        index |= ((vga.plane[p][80 * y + (x >> 3)] >> (7 - (x & 7))) & 1) << p;
    return index;
}

// Each test starts from a fresh mode 12h. The tests lean on its defaults and set only what
// differs: all planes in the map mask, a bit mask of FFh, write mode 0 and cleared planes.
class Vga : public ::testing::Test {
protected:
    void SetUp() override { vga_reset(0x12); }
};

// The bytes every write test starts from, loaded into the latches by a read.
const uint8_t kLatched[4] = {0xF0, 0x0F, 0xAA, 0x55};
// Byte 40 of row 12, well inside the visible rows.
enum { AT = 1000 };

}  // namespace

// The rotated data ANDed with the bit mask picks the pixels that take set/reset; the others take
// the latches. For data 3Ch, plane 0 keeps F0h & C3h = C0h and plane 1 becomes (0Fh & C3h) | 3Ch =
// 3Fh. Enable set/reset stays 0 throughout: this mode uses set/reset without it.
TEST_F(Vga, WriteMode3TakesSetResetWhereDataAndBitMaskAgreeAndLatchesElsewhere) {
    struct Case {
        const char* what;
        int map_mask, bit_mask, rotate, data;
        uint8_t want[4];
    };
    // Set/reset 1010b: planes 1 and 3 receive ones, planes 0 and 2 zeros.
    const Case cases[] = {
        {"data selects pixels", 0x0F, 0xFF, 0, 0x3C, {0xC0, 0x3F, 0x82, 0x7D}},
        {"map mask keeps planes 2 and 3", 0x03, 0xFF, 0, 0x3C, {0xC0, 0x3F, 0xAA, 0x55}},
        {"map mask keeps planes 0 and 1", 0x0C, 0xFF, 0, 0x3C, {0xF0, 0x0F, 0x82, 0x7D}},
        {"bit mask ANDs the data", 0x0F, 0xF0, 0, 0xFF, {0x00, 0xFF, 0x0A, 0xF5}},
        {"data rotated first", 0x0F, 0xFF, 4, 0x0F, {0x00, 0xFF, 0x0A, 0xF5}},
        {"zero restores the latches", 0x0F, 0xFF, 0, 0x00, {0xF0, 0x0F, 0xAA, 0x55}},
        {"all ones is the colour", 0x0F, 0xFF, 0, 0xFF, {0x00, 0xFF, 0x00, 0xFF}},
    };
    for (const Case& c : cases) {
        vga_reset(0x12);
        set_planes(AT, kLatched);
        gc(5, 3);
        gc(0, 0x0A);
        gc(3, c.rotate);
        gc(8, c.bit_mask);
        seq(2, c.map_mask);
        // Only the side effect matters: the read loads all four latches. It has to come before the
        // scribbling below, or the latches would hold 99h.
        vmem_read(AT);
        // Scribble over the byte first: the result must come from the latches.
        for (int p = 0; p < 4; p++) vga.plane[p][AT] = 0x99;
        // Planes outside the map mask are not written, so they get their old bytes back; otherwise
        // they would still hold 99h instead of the expected values.
        for (int p = 0; p < 4; p++)
            if (!((c.map_mask >> p) & 1)) vga.plane[p][AT] = kLatched[p];
        vmem_write(AT, (uint8_t)c.data);
        for (int p = 0; p < 4; p++)
            EXPECT_EQ(vga.plane[p][AT], c.want[p]) << c.what << ", plane " << p;
    }
}

// The data 0Fh leaves the left four pixels to the latches, so plane 0 becomes 12h & F0h = 10h and
// plane 1 becomes 34h & F0h = 30h. Planes 2 and 3 are outside the map mask and keep EEh.
TEST_F(Vga, WriteMode3CopiesLatchesFromTheByteLastRead) {
    // A read in the off-screen band followed by a write on screen moves the
    // band's pixels (where the data is 0) into the selected planes only.
    const uint8_t band[4] = {0x12, 0x34, 0x56, 0x78};
    const uint8_t screen[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    unsigned band_at = 80 * 600 + 7, screen_at = 80 * 10 + 7;
    set_planes(band_at, band);
    set_planes(screen_at, screen);
    gc(5, 3);
    gc(0, 0x00);
    seq(2, 0x03);
    vmem_read(band_at);
    vmem_write(screen_at, 0x0F);  // right half takes set/reset (0), left half the band
    EXPECT_EQ(vga.plane[0][screen_at], 0x10);
    EXPECT_EQ(vga.plane[1][screen_at], 0x30);
    EXPECT_EQ(vga.plane[2][screen_at], 0xEE);
    EXPECT_EQ(vga.plane[3][screen_at], 0xEE);
    vmem_write(band_at, 0xFF);  // clears the band byte in planes 0 and 1
    EXPECT_EQ(vga.plane[0][band_at], 0x00);
    EXPECT_EQ(vga.plane[1][band_at], 0x00);
    EXPECT_EQ(vga.plane[2][band_at], 0x56);
    EXPECT_EQ(vga.plane[3][band_at], 0x78);
}

// Write modes 0 to 2 over the latches of kLatched: each case's registers,
// one read at AT to load the latches, one write at AT + `offset`.
TEST_F(Vga, WriteModesApplySetResetFunctionBitMaskAndMapMask) {
    struct Case {
        const char* what;
        int mode, map_mask, enable_sr, set_reset, rotate_function, bit_mask, data;
        unsigned offset;
        uint8_t want[4];
    };
    const Case cases[] = {
        {"replace", 0, 0xF, 0x0, 0x0, 0x00, 0xFF, 0x5A, 0, {0x5A, 0x5A, 0x5A, 0x5A}},
        {"set/reset on planes 0 and 1", 0, 0xF, 0x3, 0x1, 0x00, 0xFF, 0x5A, 0, {0xFF, 0x00, 0x5A, 0x5A}},
        {"bit mask keeps latch bits", 0, 0xF, 0x0, 0x0, 0x00, 0x0F, 0x00, 0, {0xF0, 0x00, 0xA0, 0x50}},
        {"rotate by one", 0, 0xF, 0x0, 0x0, 0x01, 0xFF, 0x01, 0, {0x80, 0x80, 0x80, 0x80}},
        {"AND with latches", 0, 0xF, 0x0, 0x0, 0x08, 0xFF, 0x3C, 0, {0x30, 0x0C, 0x28, 0x14}},
        {"OR with latches", 0, 0xF, 0x0, 0x0, 0x10, 0xFF, 0x3C, 0, {0xFC, 0x3F, 0xBE, 0x7D}},
        {"XOR with latches", 0, 0xF, 0x0, 0x0, 0x18, 0xFF, 0x3C, 0, {0xCC, 0x33, 0x96, 0x69}},
        {"XOR set/reset under a mask", 0, 0xF, 0xF, 0xF, 0x18, 0x81, 0x00, 0, {0x71, 0x8E, 0x2B, 0xD4}},
        // Mode 1 stores the latches, data and bit mask ignored, in the planes
        // the map mask selects (plane 2 of the next byte keeps its 0).
        {"mode 1: the latches, planes 0, 1, 3", 1, 0xB, 0x0, 0x0, 0x00, 0x00, 0x77, 1, {0xF0, 0x0F, 0x00, 0x55}},
        // Mode 2 spreads the low nibble (colour 0101b) over the planes under
        // the bit mask; neither rotation nor the high nibble plays a part.
        {"mode 2: colour 5 under a mask", 2, 0xF, 0x0, 0x0, 0x01, 0x81, 0xF5, 0, {0xF1, 0x0E, 0xAB, 0x54}},
    };
    for (const Case& c : cases) {
        vga_reset(0x12);
        set_planes(AT, kLatched);
        gc(5, c.mode);
        seq(2, c.map_mask);
        gc(1, c.enable_sr);
        gc(0, c.set_reset);
        gc(3, c.rotate_function);
        gc(8, c.bit_mask);
        vmem_read(AT);
        vmem_write(AT + c.offset, (uint8_t)c.data);
        for (int p = 0; p < 4; p++)
            EXPECT_EQ(vga.plane[p][AT + c.offset], c.want[p]) << c.what << ", plane " << p;
    }
}

TEST_F(Vga, ReadsReturnTheSelectedPlaneOrTheColourCompare) {
    set_planes(AT, kLatched);
    for (int p = 0; p < 4; p++) {
        gc(4, p);
        EXPECT_EQ(vmem_read(AT), kLatched[p]) << "read map " << p;
    }
    // Bit 3 switches reads to colour compare: a result bit is 1 where the pixel matches in every
    // plane whose bit is set in register 7. Compare 2 with planes 2h looks at plane 1 alone and
    // returns its 0Fh; with no plane taking part, every pixel matches.
    gc(5, 0x08);
    struct Case { int compare, dont_care; uint8_t want; };
    // The pixels of kLatched, left to right, have the colours 5 9 5 9 6 10 6 10.
    const Case cases[] = {
        {5, 0xF, 0xA0}, {9, 0xF, 0x50}, {6, 0xF, 0x0A}, {10, 0xF, 0x05}, {13, 0xF, 0x00},
        {1, 0x3, 0xF0}, {2, 0x2, 0x0F}, {0, 0x0, 0xFF},
    };
    for (const Case& c : cases) {
        gc(2, c.compare);
        gc(7, c.dont_care);
        EXPECT_EQ(vmem_read(AT), c.want) << "compare " << c.compare << " don't care " << c.dont_care;
    }
}

TEST_F(Vga, RegisterPortsReadBackIndexAndSelectedRegister) {
    seq(2, 0x05);
    gc(8, 0x3C);
    gc(4, 0x02);
    EXPECT_EQ(vga.seq[2], 0x05);
    EXPECT_EQ(vga.gc[8], 0x3C);
    // The helpers left the graphics index at 4, so both indices are selected anew before the data
    // ports are read.
    vga_port_write(0x3C4, 2);
    vga_port_write(0x3CE, 8);
    EXPECT_EQ(vga_port_read(0x3C4), 2);
    EXPECT_EQ(vga_port_read(0x3C5), 0x05);
    EXPECT_EQ(vga_port_read(0x3CE), 8);
    EXPECT_EQ(vga_port_read(0x3CF), 0x3C);
    // Out-of-range indices stay inside the register files.
    vga_port_write(0x3CE, 0xF8);
    vga_port_write(0x3CF, 0x11);
    vga_port_write(0x3C4, 0xFF);
    vga_port_write(0x3C5, 0x22);
    // Both reads come after both writes, which also shows that the two register files keep
    // separate indices. Which register such an index reaches is left open; the data must only read
    // back.
    EXPECT_EQ(vga_port_read(0x3CF), 0x11);
    EXPECT_EQ(vga_port_read(0x3C5), 0x22);
}

TEST_F(Vga, RegistersKeepOnlyTheBitsARealAdapterHas) {
    struct Case {
        unsigned index_port;
        int index;
        uint8_t reads_back;   // after writing FFh
    } cases[] = {
        {0x3C4, 2, 0x0F},   // map mask: one bit per plane
        {0x3CE, 0, 0x0F},   // set/reset
        {0x3CE, 1, 0x0F},   // enable set/reset
        {0x3CE, 2, 0x0F},   // colour compare
        {0x3CE, 4, 0x03},   // read map select: a plane number
        {0x3CE, 7, 0x0F},   // colour don't care
        {0x3CE, 3, 0xFF},   // rotate and function keep what they hold
        {0x3CE, 8, 0xFF},   // bit mask
    };
    // The data port is one above its index port in both pairs, hence index_port + 1.
    for (const Case& c : cases) {
        vga_port_write(c.index_port, (uint8_t)c.index);
        vga_port_write(c.index_port + 1, 0xFF);
        EXPECT_EQ(vga_port_read(c.index_port + 1), c.reads_back)
            << std::hex << c.index_port << " index " << c.index;
    }
    // The masked value is also what the adapter uses: read map 7 reads plane 3.
    vga.plane[3][40] = 0x5A;
    gc(4, 0x07);
    EXPECT_EQ(vmem_read(40), 0x5A);
}

// The mode set clears the planes, so the bytes 11h to 44h survive only in the latches, and the
// mode 1 store at another offset can have no other source for them.
TEST_F(Vga, ModeSetLeavesTheLatchesAsTheyWere) {
    for (int p = 0; p < 4; p++) vga.plane[p][9] = (uint8_t)(0x11 * (p + 1));
    vmem_read(9);
    bios_int10(0x12, 0);
    for (int p = 0; p < 4; p++) EXPECT_EQ(vga.latch[p], 0x11 * (p + 1));
    // A write mode 1 store after the mode set puts the old latches back.
    gc(5, 0x01);
    vmem_write(100, 0);
    for (int p = 0; p < 4; p++) EXPECT_EQ(vga.plane[p][100], 0x11 * (p + 1));
}

// Adding 80h to the mode number, as in 92h for mode 12h, skips the clearing but not the register
// defaults. Write mode 2 and palette register 5 are changed beforehand so that their return to 0
// and 5 can be seen.
TEST_F(Vga, ModeSetWithBitSevenKeepsMemoryAndTextButResetsRegisters) {
    std::mt19937 rng(9);
    for (int mode : {0x12, 0x03}) {
        fill_random(rng);
        std::vector<uint8_t> before(&vga.plane[0][0], &vga.plane[0][0] + sizeof vga.plane);
        console_write("kept", 4);
        gc(5, 0x02);
        bios_int10(0x1000, 0x2A05);
        bios_int10(0x80u | (unsigned)mode, 0);
        EXPECT_EQ(vga.mode, mode);
        EXPECT_EQ(0, memcmp(before.data(), vga.plane, sizeof vga.plane)) << "mode " << mode;
        EXPECT_EQ(vga.gc[5], 0);
        EXPECT_EQ(vga.palette[5], 5);
        if (mode == 0x03) {
            EXPECT_EQ(std::string(con_text[0], 4), "kept");
            EXPECT_EQ(con_row, 0);
            EXPECT_EQ(con_col, 0);
        }
    }
}

// An offset one plane size too high lands at the start again, and the highest unsigned value lands
// on the last byte. The latches are loaded from the wrapped offset too.
TEST_F(Vga, OffsetsWrapAtTheEndOfThePlanes) {
    vmem_write(VGA_PLANE_SIZE + 7, 0xA5);
    for (int p = 0; p < 4; p++) EXPECT_EQ(vga.plane[p][7], 0xA5);
    vga.plane[2][VGA_PLANE_SIZE - 1] = 0x3E;
    gc(4, 2);
    EXPECT_EQ(vmem_read(0xFFFFFFFFu), 0x3E);
    EXPECT_EQ(vga.latch[2], 0x3E);
}

// Memory, registers, palette and console are all disturbed before each mode set. Memory is filled
// by direct stores, so the random write modes and masks cannot affect it.
TEST_F(Vga, ModeSetClearsAllMemoryAndRestoresRegisters) {
    std::mt19937 rng(5);
    for (int mode : {0x12, 0x03}) {
        fill_random(rng);
        for (int i = 0; i < 8; i++) seq(i, (int)rng());
        for (int i = 0; i < 16; i++) gc(i, (int)rng());
        // The service takes the register number in BL and the colour in BH; the mask 3F00h keeps
        // the six colour bits and leaves BL free for i.
        for (int i = 0; i < 16; i++) bios_int10(0x1000, (rng() & 0x3F00) | (unsigned)i);
        console_write("left over", 9);
        bios_int10((unsigned)mode, 0);

        EXPECT_EQ(vga.mode, mode);
        for (int p = 0; p < 4; p++)
            for (unsigned off = 0; off < VGA_PLANE_SIZE; off++)
                ASSERT_EQ(vga.plane[p][off], 0) << "mode " << mode << " plane " << p << " offset " << off;
        EXPECT_EQ(vga.seq[2], 0x0F);
        EXPECT_EQ(vga.gc[0], 0);
        EXPECT_EQ(vga.gc[1], 0);
        EXPECT_EQ(vga.gc[3], 0);
        EXPECT_EQ(vga.gc[4], 0);
        EXPECT_EQ(vga.gc[5], 0);
        EXPECT_EQ(vga.gc[8], 0xFF);
        // The default table is not the identity: index 6 is 20, which ega_rgb turns into brown
        // (AA5500h), and indices 8 to 15 are 56 to 63.
        const uint8_t ega[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
        EXPECT_EQ(0, memcmp(vga.palette, ega, 16)) << "mode " << mode;
    }
    // Text mode starts with an empty screen and the cursor at home.
    EXPECT_EQ(con_row, 0);
    EXPECT_EQ(con_col, 0);
    EXPECT_EQ(con_text[0][0], ' ');
}

TEST_F(Vga, PaletteServiceSetsOneRegisterAndOtherServicesDoNothing) {
    bios_int10(0x1000, 0x2A05);
    EXPECT_EQ(vga.palette[5], 42);
    bios_int10(0x1000, 0xFF13);  // BL and BH keep their low 4 and 6 bits
    EXPECT_EQ(vga.palette[3], 63);

    // Static, since a VGA holds all four planes and is large for a stack.
    static VGA before;
    before = vga;
    bios_int10(0x1001, 0x0F0F);
    bios_int10(0x0E41, 0);
    bios_int10(0x0500, 0);
    EXPECT_EQ(0, memcmp(&before, &vga, sizeof vga));
}

// Byte 38399 is the last of the 480 rows of 80 bytes, and 38400 the first of the band below.
// Storing 0 into cleared memory changes nothing, so the flag stays down.
TEST_F(Vga, DirtyFlagFollowsVisibleChanges) {
    struct Case { const char* what; int mode; unsigned offset; uint8_t value; int want; };
    const Case cases[] = {
        {"visible change", 0x12, 38399, 0x01, 1},
        {"same value", 0x12, 100, 0x00, 0},
        {"off-screen band", 0x12, 38400, 0x01, 0},
        {"text mode planes", 0x03, 100, 0x01, 0},
    };
    for (const Case& c : cases) {
        vga_reset(c.mode);
        // Must follow vga_reset, because a mode set raises the flag itself.
        vga_dirty = 0;
        vmem_write(c.offset, c.value);
        EXPECT_EQ(vga_dirty, c.want) << c.what;
    }
    vga_dirty = 0;
    bios_int10(0x1000, 0x2A01);
    EXPECT_EQ(vga_dirty, 1) << "palette change";
    vga_dirty = 0;
    bios_int10(0x0012, 0);
    EXPECT_EQ(vga_dirty, 1) << "mode set";
}

TEST_F(Vga, AccessesSpendPcTime) {
    uint64_t saved_due = pc_due_ns;
    // With no deadline in reach, the clock advances by the access's own cost and no event is
    // delivered in between. The old deadline is put back at the end because it is shared with
    // other tests.
    pc_due_ns = UINT64_MAX;
    uint64_t t = pc_ns;
    vmem_read(0);
    EXPECT_EQ(pc_ns - t, COST_VMEM_NS);
    t = pc_ns;
    vmem_write(0, 1);
    EXPECT_EQ(pc_ns - t, COST_VMEM_NS);
    t = pc_ns;
    bios_int10(0x1000, 0x0101);
    EXPECT_EQ(pc_ns - t, COST_BIOS_NS);
    t = pc_ns;
    bios_int10(0x0012, 0);
    // A lower bound only: a mode set may cost more than the flat BIOS call.
    EXPECT_GE(pc_ns - t, COST_BIOS_NS);
    pc_due_ns = saved_due;
}

// Bits 0 to 2 add two thirds (AAh) to blue, green and red, and bits 3 to 5 add one third (55h) in
// the same order. 20 is 010100b: red AAh, green 55h. 44 is 101100b: red AAh + 55h = FFh, blue 55h.
TEST(EgaRgb, ThirdsOfEachGunMakeTheColour) {
    const struct { int value; uint32_t rgb; } cases[] = {
        {0, 0x000000}, {1, 0x0000AA}, {2, 0x00AA00}, {3, 0x00AAAA}, {16, 0x005500},
        {56, 0x555555}, {38, 0xFFAA00}, {44, 0xFF0055}, {20, 0xAA5500}, {63, 0xFFFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(ega_rgb(c.value), c.rgb) << "value " << c.value;
}

TEST_F(Vga, RenderShowsThePaletteColourOfEachPixel) {
    static uint32_t out[SCREEN_W * SCREEN_H];
    int w = 0, h = 0;
    // One pixel of index 9 in the bottom-right corner.
    vga.plane[0][80 * 479 + 79] = 0x04;
    vga.plane[3][80 * 479 + 79] = 0x04;
    // Register 9 gets colour 44, so only the pixel at x 637 shows FF0055h; its neighbours have
    // index 0 and stay black.
    bios_int10(0x1000, (44 << 8) | 9);
    vga_render(out, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(out[479 * 640 + 637], 0xFF0055u);
    EXPECT_EQ(out[479 * 640 + 636], 0x000000u);
    EXPECT_EQ(out[479 * 640 + 638], 0x000000u);

    // Whole frames of random planes and palettes against a pixel-by-pixel reading.
    std::mt19937 rng(17);
    for (int trial = 0; trial < 3; trial++) {
        fill_random(rng);
        // A direct store does not pass the BIOS service's masking, so the value is cut to six bits
        // here.
        for (int i = 0; i < 16; i++) vga.palette[i] = (uint8_t)(rng() & 63);
        vga_render(out, &w, &h);
        for (int y = 0; y < SCREEN_H; y++)
            for (int x = 0; x < SCREEN_W; x++)
                ASSERT_EQ(out[y * 640 + x], ega_rgb(vga.palette[pixel_index(x, y)]))
                    << "x " << x << " y " << y;
    }
}

TEST_F(Vga, PngWrittenAndReadBackIsThePicture) {
    std::mt19937 rng(23);
    fill_random(rng);
    for (int i = 0; i < 16; i++) vga.palette[i] = (uint8_t)(rng() & 63);
    static uint32_t out[SCREEN_W * SCREEN_H];
    int w, h;
    vga_render(out, &w, &h);

    std::string path = ::testing::TempDir() + "kex_vga_test.png";
    ASSERT_EQ(png_write_rgb(path.c_str(), out, w, h), 0);

    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ((int)image.width, w);
    EXPECT_EQ((int)image.height, h);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    remove(path.c_str());
    for (int i = 0; i < w * h; i++) {
        uint32_t got = (uint32_t)rgb[3 * i] << 16 | (uint32_t)rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
        ASSERT_EQ(got, out[i]) << "pixel " << i;
    }

    EXPECT_NE(png_write_rgb("/nonexistent-directory/picture.png", out, w, h), 0);
    EXPECT_NE(png_write_rgb(path.c_str(), out, 0, 480), 0);
}
