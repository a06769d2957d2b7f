// What the intro screen must show, built pixel by pixel from the table of
// places, colours and texts, independently of the graphics library: the
// oracle the chooser and picture tests compare the adapter's planes with.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/intro1.h"
#include "pc/font.h"
#include "pc/vga.h"

namespace intro_oracle {

enum { BLACK = 0, CYAN = 3, YELLOW = 14, WHITE = 15, PANEL_RIGHT = 220, CHOOSER_ROW = 230 };

// Colour numbers of a 640 x 480 screen.
struct SCREEN {
    std::vector<uint8_t> px = std::vector<uint8_t>(640 * 480, 0);
    uint8_t& at(int x, int y) { return px[(size_t)(640 * y + x)]; }
    uint8_t at(int x, int y) const { return px[(size_t)(640 * y + x)]; }
};

// What the adapter's planes show now.
inline SCREEN from_planes(void) {
    SCREEN s;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            int c = 0;
            for (int p = 0; p < 4; p++) c |= ((vga.plane[p][80 * y + (x >> 3)] >> (7 - (x & 7))) & 1) << p;
            s.at(x, y) = (uint8_t)c;
        }
    return s;
}

inline void fill(SCREEN& s, int l, int t, int r, int b, int c) {
    for (int y = t; y <= b; y++)
        for (int x = l; x <= r; x++) s.at(x, y) = (uint8_t)c;
}

// The letters' own pixels only.
inline void text(SCREEN& s, int x, int y, const std::string& t, int c) {
    for (size_t i = 0; i < t.size(); i++) {
        const uint8_t* g = font8x8_glyph((unsigned char)t[i]);
        for (int r = 0; r < 8; r++)
            for (int k = 0; k < 8; k++) {
                int px = x + 8 * (int)i + k, py = y + r;
                if ((g[r] >> (7 - k)) & 1 && px >= 0 && px < 640 && py >= 0 && py < 480) s.at(px, py) = (uint8_t)c;
            }
    }
}

// The panel with its fixed texts.
inline void panel(SCREEN& s) {
    fill(s, 0, 0, PANEL_RIGHT, 479, CYAN);
    struct { int c, x, y; std::string t; } rows[] = {
        {WHITE, 20, 20, " Welcome to Kestrix"},
        {WHITE, 20, 40, "   Version 2.2d"},
        {WHITE, 20, 60, intro_title_line},
        {WHITE, 10, 85, "Keyboard Controls are:"},
        {WHITE, 10, 100, "'1' - '9' = throttle"},
        {WHITE, 10, 110, "'f' 's'   = joy rate + -"},
        {WHITE, 10, 120, "'k''j''l' = input device "},
        {WHITE, 10, 130, "F1 F2     = Aileron rate+-"},
        {WHITE, 10, 140, "F3 F4     = Elevator +-"},
        {WHITE, 10, 150, "F5 F6     = Rudder rate +-"},
        {WHITE, 10, 160, "'c'       = chase view"},
        {WHITE, 10, 170, "'i'       = reset"},
        {WHITE, 10, 180, "'q'       = quit"},
        {YELLOW, 10, 220, "Select a plane to fly"},
    };
    for (const auto& r : rows) text(s, r.x, r.y, r.t, r.c);
    const int credit_y[INTRO_CREDIT_LINES] = {360, 370, 380, 400, 410, 420, 430, 440, 450};
    for (int i = 0; i < INTRO_CREDIT_LINES; i++) text(s, 10, credit_y[i], intro_credits[i], BLACK);
}

// One page of the chooser: its names, and whether there are more pages.
inline void chooser(SCREEN& s, const std::vector<std::string>& names, bool more) {
    fill(s, 15, CHOOSER_ROW, 190, CHOOSER_ROW + 100, CYAN);
    int y = CHOOSER_ROW;
    for (size_t i = 0; i < names.size(); i++, y += 10) {
        // Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal + a temporary string.
        std::string line = "'";
        line += std::to_string(i + 1);
        line += "' - ";
        line += names[i];
        text(s, 20, y, line, YELLOW);
    }
    if (more) {
        text(s, 20, y, "'9' - More choices...", YELLOW);
        y += 10;
    }
    text(s, 15, y, "Enter a number...", YELLOW);
}

// The picture from the bytes of intro.raw (missing: black; short: 15).
inline void picture(SCREEN& s, const std::string* bytes) {
    if (!bytes) return;
    for (int y = 0; y < 480; y++)
        for (int k = 0; k < 208; k++) {
            size_t i = (size_t)(208 * y + k);
            int b = i < bytes->size() ? (unsigned char)(*bytes)[i] : 0xFF;
            s.at(223 + 2 * k, y) = (uint8_t)(b >> 4);
            s.at(224 + 2 * k, y) = (uint8_t)(b & 15);
        }
}

// "" when the two agree inside l..r x t..b, else where they first differ.
inline std::string differ(const SCREEN& got, const SCREEN& want, int l = 0, int t = 0, int r = 639,
                          int b = 479) {
    int count = 0;
    std::ostringstream first;
    for (int y = t; y <= b; y++)
        for (int x = l; x <= r; x++)
            if (got.at(x, y) != want.at(x, y) && count++ == 0)
                first << "first at (" << x << ", " << y << "): " << (int)got.at(x, y) << " instead of "
                      << (int)want.at(x, y);
    if (!count) return "";
    return std::to_string(count) + " pixels differ, " + first.str();
}

// A test picture in which every pixel's colour depends on its place, so a
// shift by one pixel or row shows.
inline std::string pattern_raw(size_t size = 99840) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++) {
        int y = (int)(i / 208), k = (int)(i % 208);
        int left = (2 * k * 5 + y * 3) % 16, right = ((2 * k + 1) * 5 + y * 3) % 16;
        bytes[i] = (char)(left << 4 | right);
    }
    return bytes;
}

}  // namespace intro_oracle
