// The 80 x 25 text screen of mode 3, drawn with the font in pc/font.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

enum { CON_COLS = 80, CON_ROWS = 25, FONT_W = 8, FONT_H = 16 };

extern char con_text[CON_ROWS][CON_COLS];
extern int con_row, con_col;

void console_clear(void);
void console_write(const char* text, size_t length);  // \n, \r, \t, \b; scrolls
// Glyph rows for a character (FONT_H bytes, bit 7 = leftmost pixel).
const uint8_t* font_glyph(unsigned char c);
