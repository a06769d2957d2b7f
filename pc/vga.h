// The VGA adapter: four 64 KiB planes, latches, sequencer and graphics
// controller registers, attribute palette, the mode-12h colour table, and
// the picture the screen shows (graphics or the text console).
#pragma once
#include <cstdint>

#include "pc/vga_dirty.h"   // vga_dirty

enum { VGA_PLANE_SIZE = 65536, SCREEN_W = 640, SCREEN_H = 480 };

struct VGA {
    uint8_t plane[4][VGA_PLANE_SIZE];
    uint8_t latch[4];
    uint8_t seq_index, seq[8];        // seq[2] = map mask
    uint8_t gc_index, gc[16];         // 0 set/reset, 1 enable s/r, 2 colour compare,
                                      // 3 rotate/function, 4 read map, 5 mode, 7 don't care, 8 bit mask
    uint8_t palette[16];              // attribute palette registers (6-bit rgbRGB)
    int mode;                         // BIOS mode: 0x12 or 0x03
};
extern VGA vga;
// Video-memory bytes written by the CPU since power-on (never reset by the
// adapter). Callers measure a piece of drawing by the difference.
extern uint64_t vga_bytes_written;

// 1: vmem_fill and vmem_copy_clear do whole runs at once where the register
// state allows; 0: every byte through the general path (tests compare).
extern int vga_bulk;

void vga_reset(int mode);             // mode set: registers to defaults, memory cleared
// The BIOS mode set: registers to defaults; memory (and the text) cleared
// unless keep_memory (AL bit 7).
void vga_mode_set(int mode, int keep_memory);
void vga_port_write(unsigned port, uint8_t value);   // 3C4h/3C5h, 3CEh/3CFh
uint8_t vga_port_read(unsigned port);

// 6-bit rgbRGB palette value to 0xRRGGBB as the mode-12h colour table shows it.
uint32_t ega_rgb(int value);

// Renders what the screen shows into out (640 x 480 pixels, 0xRRGGBB):
// graphics mode fills 640 x 480, text mode 640 x 400. Sets *w and *h.
void vga_render(uint32_t* out, int* w, int* h);

// The same picture for a caller that keeps it: renders into out, which holds
// what the last call gave, only the rows the adapter's writes have touched
// since (every row after a mode set or palette change, and on the text
// screen); marks them in changed[row] (1 or 0, *h rows) and returns how
// many. One caller only; vga_render does not count as a call.
int vga_render_changed(uint32_t* out, int* w, int* h, uint8_t* changed);

// The picture counts as changed everywhere (after a state was put back, which
// leaves the caller's rows behind).
void vga_changed_all(void);

// Renders into out (640 x 480, as vga_render) only the graphics rows marked
// in rows; nothing on the text screen. Counts as no call of
// vga_render_changed.
void vga_render_rows(uint32_t* out, const uint8_t* rows);

// 1 where the screen's aircraft layer (planes 0 and 1: the aircraft and its
// shadow) is set at (col, row) of the graphics screen; 0 elsewhere, off the
// screen and on the text screen.
int vga_aircraft_layer(int col, int row);
