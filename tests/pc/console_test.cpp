// The text console's cursor rules, the character set and the text picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/font.h"
#include "pc/vga.h"

namespace {

// Passes the length along with the data, so the text needs no terminating zero.
void write(const std::string& s) { console_write(s.data(), s.size()); }

// Takes exactly CON_COLS characters, trailing blanks included, so an expected row has to be filled
// out with padded() before it is compared.
std::string row(int r) { return std::string(con_text[r], CON_COLS); }

// The text must be no longer than CON_COLS: the subtraction is unsigned, so a longer one wraps to
// a huge count and the string constructor throws.
std::string padded(const std::string& s) { return s + std::string(CON_COLS - s.size(), ' '); }

class Console : public ::testing::Test {
protected:
    // Tests that write without calling console_clear() first rely on this for a blank screen with
    // the cursor at row 0, column 0.
    void SetUp() override { vga_reset(3); }
};

}  // namespace

TEST_F(Console, ControlCharactersMoveTheCursor) {
    struct Case { const char* what; std::string text; std::string row0; int row, col; };
    // The column is where the cursor rests after the last character. In "a\tb" the tab goes from
    // column 1 to 8 and the b leaves 9. In "abcdefgh\tb" the cursor is already on the stop at 8,
    // so the tab moves a full 8 to 16 and the b leaves 17.
    const Case cases[] = {
        {"plain", "abc", "abc", 0, 3},
        {"new line", "ab\ncd", "ab", 1, 2},
        {"carriage return overwrites", "abcd\rxy", "xycd", 0, 2},
        {"tab to the next multiple of 8", "a\tb", "a       b", 0, 9},
        {"tab on a tab stop", "abcdefgh\tb", "abcdefgh        b", 0, 17},
        {"backspace moves back without erasing", "abc\b\bX", "aXc", 0, 2},
        {"backspace stops at column 0", "\b\bq", "q", 0, 1},
    };
    for (const Case& c : cases) {
        console_clear();
        write(c.text);
        EXPECT_EQ(row(0), padded(c.row0)) << c.what;
        EXPECT_EQ(con_row, c.row) << c.what;
        EXPECT_EQ(con_col, c.col) << c.what;
    }
}

TEST_F(Console, LongLinesWrapAtColumn80) {
    std::string line(CON_COLS, '=');
    write(line + "tail");
    EXPECT_EQ(row(0), line);
    EXPECT_EQ(row(1), padded("tail"));
    EXPECT_EQ(con_row, 1);
    EXPECT_EQ(con_col, 4);

    console_clear();
    // The next multiple of 8 after 76 is 80, one past the last column, so the X lands at the start
    // of row 1.
    write(std::string(76, '.') + "\tX");  // the tab fills the row and wraps
    EXPECT_EQ(row(0), std::string(76, '.') + "    ");
    EXPECT_EQ(row(1), padded("X"));
}

TEST_F(Console, BottomLineScrollsTheScreenUp) {
    for (int i = 0; i < CON_ROWS + 2; i++) write("line " + std::to_string(i) + "\n");
    // 27 lines and a final new line: lines 0..2 scrolled off, the cursor on
    // an empty bottom row.
    EXPECT_EQ(row(0), padded("line 3"));
    EXPECT_EQ(row(CON_ROWS - 2), padded("line 26"));
    EXPECT_EQ(row(CON_ROWS - 1), padded(""));
    EXPECT_EQ(con_row, CON_ROWS - 1);
    EXPECT_EQ(con_col, 0);

    // A full bottom row wraps by scrolling too.
    write(std::string(CON_COLS, '#') + "z");
    EXPECT_EQ(row(CON_ROWS - 2), std::string(CON_COLS, '#'));
    EXPECT_EQ(row(CON_ROWS - 1), padded("z"));
}

TEST_F(Console, WritingMarksThePictureDirty) {
    // Cleared first so that the 1 seen below can only come from the write.
    vga_dirty = 0;
    write("x");
    EXPECT_EQ(vga_dirty, 1);
}

TEST(Font, EveryPrintableCharacterHasItsOwnGlyph) {
    // Glyphs as arrays of their size: a set of vectors makes GCC 12's
    // link-time optimiser warn (falsely) about the comparison's memcmp.
    std::set<std::array<uint8_t, 8>> seen;
    // The glyph of code 0 is the reference: printable characters must differ from it, and the
    // codes without a picture of their own must equal it.
    const uint8_t* box = font8x8_glyph(0);
    for (int c = 32; c <= 126; c++) {
        const uint8_t* g = font8x8_glyph((unsigned char)c);
        std::array<uint8_t, 8> rows;
        std::copy(g, g + 8, rows.begin());
        EXPECT_TRUE(seen.insert(rows).second) << "glyph of '" << (char)c << "' repeats another";
        bool blank = std::all_of(rows.begin(), rows.end(), [](uint8_t b) { return b == 0; });
        EXPECT_EQ(blank, c == ' ') << "character " << c;
        EXPECT_NE(0, memcmp(g, box, 8)) << "character " << c << " shows the box";
        // Bit 0 is the rightmost pixel. Keeping it clear leaves a blank column between
        // neighbouring letters.
        for (uint8_t b : rows) EXPECT_EQ(b & 1, 0) << "'" << (char)c << "' reaches the gap column";
    }
    for (int c : {0, 7, 31, 127, 128, 255}) {
        EXPECT_EQ(0, memcmp(font8x8_glyph((unsigned char)c), box, 8)) << "code " << c;
        EXPECT_NE(box[3], 0);
    }
    // The console's 16-row glyphs are the 8-row ones with every row doubled.
    for (int c = 0; c < 256; c++)
        for (int r = 0; r < FONT_H; r++)
            ASSERT_EQ(font_glyph((unsigned char)c)[r], font8x8_glyph((unsigned char)c)[r / 2])
                << "code " << c << " row " << r;
}

TEST_F(Console, TextPictureDrawsEachCellsGlyph) {
    // Static because a picture of 640 by 400 pixels at four bytes each takes about a megabyte, a
    // lot for the stack.
    static uint32_t out[SCREEN_W * SCREEN_H];
    const std::string text = "Kestrix 1.0 {ok}\n\tg_y|";
    write(text);
    // Stored straight into the cell, which puts a glyph in the last corner without moving the
    // cursor or scrolling.
    con_text[CON_ROWS - 1][CON_COLS - 1] = '@';
    int w = 0, h = 0;
    vga_render(out, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 400);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned char c = (unsigned char)con_text[y / FONT_H][x / FONT_W];
            // Bit 7 is the leftmost pixel: with cells 8 wide, x = 10 is pixel 2 of the second cell
            // and is read from bit 5.
            int on = (font_glyph(c)[y % FONT_H] >> (7 - x % FONT_W)) & 1;
            ASSERT_EQ(out[y * w + x], on ? 0xAAAAAAu : 0u) << "x " << x << " y " << y;
        }
}
