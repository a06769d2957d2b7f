// The intro screen's graphics library on the emulated VGA. Every call goes
// through the adapter's ports and video memory, so it costs the PC's time as
// the same driver would: a pixel is a write-mode-2 write under a one-bit
// mask, a fill or a letter uses set/reset under the bit mask.
#include "pc/bgi.h"

#include "pc/font.h"
#include "pc/pc.h"
#include "pc/state.h"

namespace {

enum {
    GC_INDEX = 0x3CE, GC_DATA = 0x3CF,
    GC_SET_RESET = 0, GC_ENABLE_SR = 1, GC_MODE = 5, GC_BIT_MASK = 8,
    BYTES_PER_ROW = 80, GLYPH = 8,
};

// The standard 16-colour palette as 6-bit rgbRGB register values.
const unsigned char standard_palette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

int active = 0;
int result = BGI_OK;
int draw_color = 15;
int fill_pattern = BGI_SOLID_FILL;
int fill_color = 15;

void gc(int index, int value) {
    outportb(GC_INDEX, (unsigned char)index);
    outportb(GC_DATA, (unsigned char)value);
}

// Set/reset supplies the colour; the bit mask then picks the pixels.
void begin_set_reset(int color) {
    gc(GC_SET_RESET, color & 15);
    gc(GC_ENABLE_SR, 0x0F);
}

void end_set_reset(void) {
    gc(GC_ENABLE_SR, 0);
    gc(GC_SET_RESET, 0);
    gc(GC_BIT_MASK, 0xFF);
}

// The pixels of mask in byte offset take the set/reset colour; a read first
// loads the latches, which give the other pixels back.
void masked_write(unsigned offset, int mask) {
    gc(GC_BIT_MASK, mask);
    vmem_read(offset);
    vmem_write(offset, 0xFF);
}

bool drawing(void) {
    if (active) return true;
    result = BGI_NO_INIT;
    return false;
}

}  // namespace

void initgraph(int* driver, int* mode, const char* path) {
    (void)path;
    if (*driver == BGI_DETECT) {
        *driver = BGI_VGA;
        *mode = BGI_VGAHI;
    }
    if (*driver != BGI_VGA) {
        result = *driver = BGI_NOT_DETECTED;
        return;
    }
    if (*mode != BGI_VGAHI) {
        result = *driver = BGI_INVALID_MODE;
        return;
    }
    bios_int10(0x0012, 0);   // mode 12h: the screen cleared to black
    for (unsigned i = 0; i < 16; i++) bios_int10(0x1000, (unsigned)standard_palette[i] << 8 | i);
    active = 1;
    draw_color = 15;
    fill_pattern = BGI_SOLID_FILL;
    fill_color = 15;
    result = BGI_OK;
}

int graphresult(void) {
    int r = result;
    result = BGI_OK;
    return r;
}

void setfillstyle(int pattern, int color) {
    if (pattern != BGI_EMPTY_FILL && pattern != BGI_SOLID_FILL) {
        result = BGI_ERROR;
        return;
    }
    fill_pattern = pattern;
    fill_color = color & 15;
}

void bar(int left, int top, int right, int bottom) {
    if (!drawing()) return;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > BGI_MAX_X) right = BGI_MAX_X;
    if (bottom > BGI_MAX_Y) bottom = BGI_MAX_Y;
    if (left > right || top > bottom) return;
    begin_set_reset(fill_pattern == BGI_SOLID_FILL ? fill_color : 0);
    const int first = left >> 3, last = right >> 3;
    const int left_mask = 0xFF >> (left & 7);
    const int right_mask = (0xFF << (7 - (right & 7))) & 0xFF;
    // Column by column, so the bit mask changes at most three times.
    const auto edge = [top, bottom](int byte, int mask) {
        gc(GC_BIT_MASK, mask);
        for (int y = top; y <= bottom; y++) {
            const unsigned offset = (unsigned)(BYTES_PER_ROW * y + byte);
            vmem_read(offset);   // the latches keep the pixels outside the mask
            vmem_write(offset, 0xFF);
        }
    };
    if (first == last) {
        edge(first, left_mask & right_mask);
    } else {
        edge(first, left_mask);
        gc(GC_BIT_MASK, 0xFF);   // whole bytes: no latches needed
        for (int y = top; y <= bottom; y++)
            for (int b = first + 1; b < last; b++) vmem_write((unsigned)(BYTES_PER_ROW * y + b), 0xFF);
        edge(last, right_mask);
    }
    end_set_reset();
}

void putpixel(int x, int y, int color) {
    if (!drawing()) return;
    if (x < 0 || x > BGI_MAX_X || y < 0 || y > BGI_MAX_Y) return;
    const unsigned offset = (unsigned)(BYTES_PER_ROW * y + (x >> 3));
    gc(GC_BIT_MASK, 0x80 >> (x & 7));
    gc(GC_MODE, 2);   // write mode 2: the written byte's low four bits are the colour
    vmem_read(offset);
    vmem_write(offset, (unsigned char)(color & 15));
    gc(GC_MODE, 0);
    gc(GC_BIT_MASK, 0xFF);
}

void setcolor(int color) { draw_color = color & 15; }

void outtextxy(int x, int y, const char* text) {
    if (!drawing() || !text) return;
    begin_set_reset(draw_color);
    for (const char* c = text; *c; c++, x += GLYPH) {
        if (x > BGI_MAX_X) break;
        if (x + GLYPH <= 0) continue;
        const unsigned char* glyph = font8x8_glyph((unsigned char)*c);
        for (int r = 0; r < GLYPH; r++) {
            const int py = y + r;
            if (py < 0 || py > BGI_MAX_Y || glyph[r] == 0) continue;
            // The row's pixels split over at most two video bytes.
            int masks[2] = {0, 0};
            const int base = (x >= 0 ? x : x - 7) / 8;   // byte of the first column
            for (int k = 0; k < GLYPH; k++) {
                const int px = x + k;
                if (!(glyph[r] & (0x80 >> k)) || px < 0 || px > BGI_MAX_X) continue;
                masks[(px >> 3) - base] |= 0x80 >> (px & 7);
            }
            for (int i = 0; i < 2; i++)
                if (masks[i]) masked_write((unsigned)(BYTES_PER_ROW * py + base + i), masks[i]);
        }
    }
    end_set_reset();
}

void closegraph(void) {
    if (!active) return;
    active = 0;
    bios_int10(0x0003, 0);
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(result);
PC_STATE(active);
PC_STATE(draw_color);
PC_STATE(fill_pattern);
PC_STATE(fill_color);
