// Text in the PC's 8 x 8 font (pc/font.h), one drawer for every picture
// the host makes: the status strip, the plot and the stick monitor's window.
// Each set pixel goes to dot(x, y); the caller's dot clips and colours.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/font.h"

// Draws n characters of s from column x, row y, 8 pixels a character.
template <class DOT>
void text_draw(int x, int y, const char* s, size_t n, DOT dot) {
    for (size_t k = 0; k < n; k++, x += 8) {
        const uint8_t* glyph = font8x8_glyph((unsigned char)s[k]);
        for (int row = 0; row < 8; row++)
            for (int col = 0; col < 8; col++)
                if (glyph[row] & (0x80 >> col)) dot(x + col, y + row);
    }
}
