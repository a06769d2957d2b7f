// GRAPH: mode set, palette, plane selection, pen colour and the two run
// operations used during a flight, all through the adapter's registers.
#include "video/graph.h"

#include <cassert>

#include "pc/pc.h"
#include "pc/state.h"

enum {
    SEQ_INDEX = 0x3C4, SEQ_DATA = 0x3C5,
    GC_INDEX = 0x3CE, GC_DATA = 0x3CF,
    SEQ_MAP_MASK = 2,
    GC_SET_RESET = 0, GC_MODE = 5, GC_BIT_MASK = 8,
    BYTES_PER_ROW = 80,
};

int pencolor = 0;
int using_mode = 0;
int graphx = 0, graphy = 0;

static void gc_write(int index, int value) {
    outportb(GC_INDEX, (unsigned char)index);
    outportb(GC_DATA, (unsigned char)value);
}

void vmode(int mode_code) {
    bios_int10((unsigned)mode_code & 0xFF, 0);  // AH = 0: set mode AL
    // The mode set returned set/reset to 0; keep the cache in step with it.
    pencolor = 0;
}

void setmypal(const int pal[16]) {
    for (int i = 0; i < 16; i++)
        bios_int10(0x1000, (((unsigned)pal[i] & 0xFF) << 8) | (unsigned)i);
}

void writemode(int mode) {
    outportb(GC_INDEX, GC_MODE);
    unsigned char value = inportb(GC_DATA);
    value = (unsigned char)((value & 0xFC) | (mode & 3));
    gc_write(GC_MODE, value);
    gc_write(GC_BIT_MASK, 0xFF);
    using_mode = mode;
}

void planemask(int planes) {
    outportb(SEQ_INDEX, SEQ_MAP_MASK);
    outportb(SEQ_DATA, (unsigned char)planes);
}

void setreset(int color) { gc_write(GC_SET_RESET, color); }

void mypencolor(int color) {
    if (color == pencolor) return;
    pencolor = color;
    if (using_mode == 3) setreset(color);
}

// First k pixels of a byte, and all but the first k.
static const int hline_fixmask[8] = {0, 128, 192, 224, 240, 248, 252, 254};
static const int copy_fixmask[8] = {255, 127, 63, 31, 15, 7, 3, 1};

void hline3(int x, int y, int bits) {
    assert(x >= 0 && bits >= 0 && x + bits <= 640);
    assert(y >= 0 && y <= BAND_LAST_ROW);
    unsigned offset = (unsigned)(BYTES_PER_ROW * y + (x >> 3));
    int i = x & 7;
    int mask = 0xFF >> i;
    if (bits + i <= 8) {
        mask ^= mask >> bits;
        vmem_read_write(offset, (unsigned char)mask);
        return;
    }
    bits = bits + i - 8;
    vmem_span(offset, (unsigned char)mask, (unsigned)(bits >> 3), (unsigned char)hline_fixmask[bits & 7]);
}

void copyline(int x, int y, int bits, int source_row) {
    assert(x >= 0 && bits >= 0 && x + bits <= 640);
    assert(y >= 0 && y < BAND_FIRST_ROW);
    assert(source_row >= BAND_FIRST_ROW && source_row <= BAND_LAST_ROW);
    unsigned screen = (unsigned)(BYTES_PER_ROW * y + (x >> 3));
    unsigned band = (unsigned)(BYTES_PER_ROW * source_row + (x >> 3));
    int i = x & 7;
    int mask = 0xFF >> i;
    if (bits + i <= 8) {
        mask ^= mask >> bits;
        vmem_read(band);  // latches now hold the band's pixels
        vmem_write(screen, (unsigned char)~mask);
        vmem_write(band, 0xFF);
        return;
    }
    bits = bits + i - 8;
    vmem_copy_edge(band++, screen++, (unsigned char)~mask);
    vmem_copy_clear(band, screen, (unsigned)(bits >> 3));
    band += (unsigned)(bits >> 3);
    screen += (unsigned)(bits >> 3);
    // A run that ends on a byte boundary is complete: the byte after it
    // (for column 639 the next row's first byte, whose band pixels are not
    // yet copied) stays untouched.
    if ((bits & 7) == 0) return;
    vmem_copy_edge(band, screen, (unsigned char)copy_fixmask[bits & 7]);
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(pencolor);
PC_STATE(using_mode);
PC_STATE(graphy);
PC_STATE(graphx);
