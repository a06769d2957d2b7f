// The PC's own 8 x 8 character set (the text console draws it with its rows
// doubled, see font_glyph in pc/console.h).
#pragma once
#include <cstdint>

// Eight glyph rows for a character, bit 7 = leftmost pixel. Printable ASCII
// (32..126) has its own glyph; every other code shows a small filled box.
const uint8_t* font8x8_glyph(unsigned char c);
