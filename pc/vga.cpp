// The VGA adapter: planes, latches, the sequencer and graphics controller
// registers as the write and read paths use them, the BIOS video services,
// and the conversion of the planes (or the text console) into a picture.
#include "pc/vga.h"

#include <cstring>

#include "pc/clock.h"
#include "pc/console.h"
#include "pc/pc.h"
#include "pc/state.h"

VGA vga;
int vga_dirty = 1;
uint64_t vga_bytes_written = 0;

enum {
    SEQ_INDEX = 0x3C4, SEQ_DATA = 0x3C5,
    GC_INDEX = 0x3CE, GC_DATA = 0x3CF,
    SEQ_MAP_MASK = 2,
    GC_SET_RESET = 0, GC_ENABLE_SR = 1, GC_COLOR_COMPARE = 2, GC_ROTATE = 3,
    GC_READ_MAP = 4, GC_MODE = 5, GC_MISC = 6, GC_DONT_CARE = 7, GC_BIT_MASK = 8,
    VISIBLE_BYTES = 80 * SCREEN_H,   // 38400: rows 0..479 of mode 12h
    TEXT_H = CON_ROWS * FONT_H,      // 400
};

// The visible rows written since vga_render_changed last ran (a row may be
// marked without its pixels having changed), or all of them.
static uint8_t rows_changed[SCREEN_H];
static int all_rows_changed = 1;

static int counts_for_dirty(unsigned offset) { return offset < VISIBLE_BYTES && vga.mode == 0x12; }

// A picture change at offset: the dirty flag and the row.
static inline void changed_at(unsigned offset) {
    vga_dirty = 1;
    rows_changed[offset / 80] = 1;
}

// Marks the rows of a run of n bytes that lies wholly inside or outside the
// visible rows.
static void mark_rows(unsigned offset, uint64_t n) {
    if (n == 0 || !counts_for_dirty(offset)) return;
    for (unsigned row = offset / 80, last = (unsigned)((offset + n - 1) / 80); row <= last; row++)
        rows_changed[row] = 1;
}

// A mode set reprograms the adapter and clears 256 KiB of video memory.
static const uint64_t MODE_SET_NS = 1000000;

static const uint8_t default_palette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

void vga_reset(int mode) { vga_mode_set(mode, 0); }

void vga_mode_set(int mode, int keep_memory) {
    // The mode set clears memory (unless asked to keep it), not the latches.
    if (!keep_memory) memset(vga.plane, 0, sizeof vga.plane);
    memset(vga.seq, 0, sizeof vga.seq);
    memset(vga.gc, 0, sizeof vga.gc);
    vga.seq_index = 0;
    vga.gc_index = 0;
    vga.seq[0] = 0x03;             // reset: running
    vga.seq[1] = 0x01;             // clocking: 8-dot characters
    vga.seq[SEQ_MAP_MASK] = 0x0F;
    vga.seq[4] = 0x06;             // memory mode: extended memory, sequential
    vga.gc[GC_MISC] = 0x05;        // graphics, A000h 64 KiB window
    vga.gc[GC_DONT_CARE] = 0x0F;
    vga.gc[GC_BIT_MASK] = 0xFF;
    memcpy(vga.palette, default_palette, sizeof vga.palette);
    vga.mode = mode;
    if (mode == 3 && !keep_memory) console_clear();
    if (mode == 3 && keep_memory) con_row = con_col = 0;   // the text stays, the cursor goes home
    vga_dirty = 1;
    all_rows_changed = 1;
}

// The bits each register holds, as a real adapter keeps them: one bit per
// plane in the map mask, set/reset, enable set/reset, colour compare and
// colour don't care; a plane number in the read map select.
static uint8_t seq_bits(int index) { return index == SEQ_MAP_MASK ? 0x0F : 0xFF; }
static uint8_t gc_bits(int index) {
    switch (index) {
    case GC_SET_RESET: case GC_ENABLE_SR: case GC_COLOR_COMPARE: case GC_DONT_CARE: return 0x0F;
    case GC_READ_MAP: return 0x03;
    default: return 0xFF;
    }
}

void vga_port_write(unsigned port, uint8_t value) {
    switch (port) {
    case SEQ_INDEX: vga.seq_index = value & 7; break;
    case SEQ_DATA: vga.seq[vga.seq_index & 7] = value & seq_bits(vga.seq_index & 7); break;
    case GC_INDEX: vga.gc_index = value & 15; break;
    case GC_DATA: vga.gc[vga.gc_index & 15] = value & gc_bits(vga.gc_index & 15); break;
    default: break;
    }
}

uint8_t vga_port_read(unsigned port) {
    switch (port) {
    case SEQ_INDEX: return vga.seq_index;
    case SEQ_DATA: return vga.seq[vga.seq_index & 7];
    case GC_INDEX: return vga.gc_index;
    case GC_DATA: return vga.gc[vga.gc_index & 15];
    default: return 0xFF;
    }
}

static inline uint8_t rotate_right(uint8_t v, int count) {
    count &= 7;
    return count ? (uint8_t)((v >> count) | (v << (8 - count))) : v;
}

// The logical unit between the incoming value and the latch.
static inline uint8_t alu(int function, uint8_t v, uint8_t latch) {
    switch (function) {
    case 1: return v & latch;
    case 2: return v | latch;
    case 3: return v ^ latch;
    default: return v;
    }
}

// Bits set in mask come from v, the others from the latch.
static inline uint8_t masked(uint8_t v, uint8_t latch, uint8_t mask) {
    return (uint8_t)((v & mask) | (latch & ~mask));
}

unsigned char vmem_read(unsigned offset) {
    offset &= VGA_PLANE_SIZE - 1;
    for (int p = 0; p < 4; p++) vga.latch[p] = vga.plane[p][offset];
    uint8_t result;
    if (vga.gc[GC_MODE] & 0x08) {
        // Colour compare: a bit is 1 where every plane that counts matches
        // its bit of the compare colour.
        uint8_t differ = 0;
        for (int p = 0; p < 4; p++) {
            if (!((vga.gc[GC_DONT_CARE] >> p) & 1)) continue;
            uint8_t want = ((vga.gc[GC_COLOR_COMPARE] >> p) & 1) ? 0xFF : 0x00;
            differ |= vga.latch[p] ^ want;
        }
        result = (uint8_t)~differ;
    } else {
        result = vga.latch[vga.gc[GC_READ_MAP] & 3];
    }
    pc_spend(COST_VMEM_NS);
    return result;
}

void vmem_write(unsigned offset, unsigned char value) {
    offset &= VGA_PLANE_SIZE - 1;
    const int write_mode = vga.gc[GC_MODE] & 3;
    const int function = (vga.gc[GC_ROTATE] >> 3) & 3;
    const uint8_t rotated = rotate_right(value, vga.gc[GC_ROTATE] & 7);
    const uint8_t bit_mask = vga.gc[GC_BIT_MASK];
    const uint8_t set_reset = vga.gc[GC_SET_RESET];
    const uint8_t enable_sr = vga.gc[GC_ENABLE_SR];
    const uint8_t map_mask = vga.seq[SEQ_MAP_MASK];
    uint8_t changed = 0;
    if (write_mode == 3 && function == 0) {
        // A flight's edge bytes: set/reset where the rotated byte and the
        // bit mask agree, the latch elsewhere.
        const uint8_t mask = rotated & bit_mask;
        for (int p = 0; p < 4; p++) {
            if (!((map_mask >> p) & 1)) continue;
            const uint8_t sr = ((set_reset >> p) & 1) ? 0xFF : 0x00;
            const uint8_t out = masked(sr, vga.latch[p], mask);
            changed |= vga.plane[p][offset] ^ out;
            vga.plane[p][offset] = out;
        }
        if (changed && counts_for_dirty(offset)) changed_at(offset);
        vga_bytes_written++;
        pc_spend(COST_VMEM_NS);
        return;
    }
    for (int p = 0; p < 4; p++) {
        if (!((map_mask >> p) & 1)) continue;
        const uint8_t latch = vga.latch[p];
        const uint8_t sr = ((set_reset >> p) & 1) ? 0xFF : 0x00;
        uint8_t out;
        switch (write_mode) {
        case 0: {
            uint8_t v = ((enable_sr >> p) & 1) ? sr : rotated;
            out = masked(alu(function, v, latch), latch, bit_mask);
            break;
        }
        case 1:
            out = latch;
            break;
        case 2: {
            uint8_t v = ((value >> p) & 1) ? 0xFF : 0x00;
            out = masked(alu(function, v, latch), latch, bit_mask);
            break;
        }
        default:
            // The rotated CPU byte, ANDed with the bit mask, picks the bits
            // that take set/reset; the rest keep the latch.
            out = masked(alu(function, sr, latch), latch, rotated & bit_mask);
            break;
        }
        changed |= vga.plane[p][offset] ^ out;
        vga.plane[p][offset] = out;
    }
    if (changed && counts_for_dirty(offset)) changed_at(offset);
    vga_bytes_written++;
    pc_spend(COST_VMEM_NS);
}

// --- Bulk paths -----------------------------------------------------------
// A flight draws in write mode 3 with replace, no rotation and bit mask FFh.
// There a write of FFh puts each enabled plane's set/reset bit into all
// eight pixels, and a write of 0 puts the latches back. The bulk paths do
// many such bytes at once; every other register state, and each byte at
// which a deadline falls, takes the general path, so memory, latches, the
// dirty flag, vga_bytes_written and emulated time come out as byte by byte.

int vga_bulk = 1;

static int bulk_state(void) {
    return vga_bulk && (vga.gc[GC_MODE] & 3) == 3 && vga.gc[GC_ROTATE] == 0 && vga.gc[GC_BIT_MASK] == 0xFF;
}

// How many accesses of `cost` each fit before the next deadline: the slow
// path runs after the access that reaches it, so that one goes alone.
// At most `wanted` of them (without a division when all fit).
static uint64_t accesses_before_due(uint64_t cost, uint64_t wanted) {
    if (pc_due_ns <= pc_ns) return 0;
    uint64_t left = pc_due_ns - pc_ns - 1;
    return left >= wanted * cost ? wanted : left / cost;
}

// Shortens a run of n bytes from offset so that it lies wholly inside or
// wholly outside the visible rows (the dirty flag only counts those).
static unsigned within_one_side(unsigned offset, unsigned n) {
    if (offset < VISIBLE_BYTES && offset + n > VISIBLE_BYTES) return VISIBLE_BYTES - offset;
    return n;
}

void vmem_fill(unsigned offset, unsigned count, unsigned char value) {
    offset &= VGA_PLANE_SIZE - 1;
    while (count > 0) {
        uint64_t n = 0;
        if (value == 0xFF && bulk_state()) {
            n = count;
            if (n > VGA_PLANE_SIZE - offset) n = VGA_PLANE_SIZE - offset;
            uint64_t room = accesses_before_due(COST_VMEM_NS, n);
            if (n > room) n = room;
            n = within_one_side(offset, (unsigned)n);
        }
        if (n == 0) {
            vmem_write(offset, value);
            offset = (offset + 1) & (VGA_PLANE_SIZE - 1);
            count--;
            continue;
        }
        const int check = !vga_dirty && counts_for_dirty(offset);
        for (int p = 0; p < 4; p++) {
            if (!((vga.seq[SEQ_MAP_MASK] >> p) & 1)) continue;
            uint8_t* d = vga.plane[p] + offset;
            const uint8_t sr = ((vga.gc[GC_SET_RESET] >> p) & 1) ? 0xFF : 0x00;
            if (check)
                for (uint64_t i = 0; i < n; i++)
                    if (d[i] != sr) {
                        vga_dirty = 1;
                        break;
                    }
            memset(d, sr, n);
        }
        mark_rows(offset, n);
        vga_bytes_written += n;
        pc_ns += n * COST_VMEM_NS;
        offset = (unsigned)((offset + n) & (VGA_PLANE_SIZE - 1));
        count -= (unsigned)n;
    }
}

// The edge bytes of a span: one byte's read and write, or a band byte's
// read and clear with its screen byte's write, at once when no deadline
// falls among the accesses.
void vmem_read_write(unsigned offset, unsigned char value) {
    offset &= VGA_PLANE_SIZE - 1;
    if (!bulk_state() || accesses_before_due(COST_VMEM_NS, 2) < 2) {
        vmem_read(offset);
        vmem_write(offset, value);
        return;
    }
    const uint8_t map_mask = vga.seq[SEQ_MAP_MASK], set_reset = vga.gc[GC_SET_RESET];
    uint8_t changed = 0;
    for (int p = 0; p < 4; p++) {
        const uint8_t latch = vga.plane[p][offset];
        vga.latch[p] = latch;
        if (!((map_mask >> p) & 1)) continue;
        const uint8_t sr = ((set_reset >> p) & 1) ? 0xFF : 0x00;
        const uint8_t out = masked(sr, latch, value);
        changed |= latch ^ out;
        vga.plane[p][offset] = out;
    }
    if (changed && counts_for_dirty(offset)) changed_at(offset);
    vga_bytes_written++;
    pc_ns += 2 * COST_VMEM_NS;
}

void vmem_span(unsigned offset, unsigned char first, unsigned count, unsigned char last) {
    offset &= VGA_PLANE_SIZE - 1;
    const uint64_t end = (uint64_t)offset + count + 2;   // one past the last edge
    if (!bulk_state() || end > VGA_PLANE_SIZE || (offset < VISIBLE_BYTES && end > VISIBLE_BYTES) ||
        accesses_before_due(COST_VMEM_NS, count + 4) < count + 4) {
        vmem_read_write(offset, first);
        vmem_fill(offset + 1, count, 0xFF);
        vmem_read_write(offset + 1 + count, last);
        return;
    }
    const unsigned tail = offset + 1 + count;
    const uint8_t map_mask = vga.seq[SEQ_MAP_MASK], set_reset = vga.gc[GC_SET_RESET];
    const int visible = counts_for_dirty(offset);
    uint8_t changed_first = 0, changed_middle = 0, changed_last = 0;
    for (int p = 0; p < 4; p++) {
        uint8_t* plane = vga.plane[p];
        // The last access to read is the tail's, after the run was filled
        // (the run does not reach it): its bytes are the latches.
        vga.latch[p] = plane[tail];
        if (!((map_mask >> p) & 1)) continue;
        const uint8_t sr = ((set_reset >> p) & 1) ? 0xFF : 0x00;
        uint8_t out = masked(sr, plane[offset], first);
        changed_first |= plane[offset] ^ out;
        plane[offset] = out;
        uint8_t* d = plane + offset + 1;
        if (visible && !vga_dirty)
            for (unsigned i = 0; i < count; i++) changed_middle |= d[i] ^ sr;
        memset(d, sr, count);
        out = masked(sr, plane[tail], last);
        changed_last |= plane[tail] ^ out;
        plane[tail] = out;
    }
    if (visible) {
        if (changed_first) changed_at(offset);
        if (changed_middle) vga_dirty = 1;
        mark_rows(offset + 1, count);
        if (changed_last) changed_at(tail);
    }
    vga_bytes_written += count + 2;
    pc_ns += (count + 4) * COST_VMEM_NS;
}

void vmem_copy_edge(unsigned source, unsigned dest, unsigned char value) {
    source &= VGA_PLANE_SIZE - 1;
    dest &= VGA_PLANE_SIZE - 1;
    if (!bulk_state() || accesses_before_due(COST_VMEM_NS, 3) < 3) {
        vmem_read(source);
        vmem_write(source, 0xFF);
        vmem_write(dest, value);
        return;
    }
    const uint8_t map_mask = vga.seq[SEQ_MAP_MASK], set_reset = vga.gc[GC_SET_RESET];
    uint8_t changed_source = 0, changed_dest = 0;
    for (int p = 0; p < 4; p++) {
        uint8_t* plane = vga.plane[p];
        const uint8_t latch = plane[source];
        vga.latch[p] = latch;
        if (!((map_mask >> p) & 1)) continue;
        const uint8_t sr = ((set_reset >> p) & 1) ? 0xFF : 0x00;
        changed_source |= latch ^ sr;
        plane[source] = sr;
        const uint8_t out = masked(sr, latch, value);
        changed_dest |= plane[dest] ^ out;
        plane[dest] = out;
    }
    if (changed_source && counts_for_dirty(source)) changed_at(source);
    if (changed_dest && counts_for_dirty(dest)) changed_at(dest);
    vga_bytes_written += 2;
    pc_ns += 3 * COST_VMEM_NS;
}

void vmem_copy_clear(unsigned source, unsigned dest, unsigned count) {
    source &= VGA_PLANE_SIZE - 1;
    dest &= VGA_PLANE_SIZE - 1;
    while (count > 0) {
        uint64_t n = 0;
        if (bulk_state()) {
            n = count;
            if (n > VGA_PLANE_SIZE - source) n = VGA_PLANE_SIZE - source;
            if (n > VGA_PLANE_SIZE - dest) n = VGA_PLANE_SIZE - dest;
            uint64_t room = accesses_before_due(COST_VMEM_NS, 3 * n) / 3;
            if (n > room) n = room;
            n = within_one_side(source, (unsigned)n);
            n = within_one_side(dest, (unsigned)n);
        }
        if (n == 0) {
            vmem_read(source);
            vmem_write(source, 0xFF);
            vmem_write(dest, 0);
            source = (source + 1) & (VGA_PLANE_SIZE - 1);
            dest = (dest + 1) & (VGA_PLANE_SIZE - 1);
            count--;
            continue;
        }
        uint8_t changed_source = 0, changed_dest = 0;
        for (int p = 0; p < 4; p++) {
            uint8_t* plane = vga.plane[p];
            if (!((vga.seq[SEQ_MAP_MASK] >> p) & 1)) {
                vga.latch[p] = plane[source + n - 1];
                continue;
            }
            const uint8_t sr = ((vga.gc[GC_SET_RESET] >> p) & 1) ? 0xFF : 0x00;
            uint8_t latch = vga.latch[p];
            if (source >= dest + n || dest >= source + n) {
                // Apart: compare, copy, clear.
                uint8_t* s = plane + source;
                uint8_t* d = plane + dest;
                for (uint64_t i = 0; i < n; i++) {
                    changed_source |= s[i] ^ sr;
                    changed_dest |= d[i] ^ s[i];
                }
                memcpy(d, s, n);
                vga.latch[p] = s[n - 1];
                memset(s, sr, n);
                continue;
            }
            // Overlapping: byte by byte in order, so that each read sees what
            // the previous bytes wrote, as it would on the adapter.
            for (uint64_t i = 0; i < n; i++) {
                latch = plane[source + i];
                changed_source |= latch ^ sr;
                plane[source + i] = sr;
                changed_dest |= plane[dest + i] ^ latch;
                plane[dest + i] = latch;
            }
            vga.latch[p] = latch;
        }
        if ((changed_source && counts_for_dirty(source)) || (changed_dest && counts_for_dirty(dest))) vga_dirty = 1;
        if (changed_source) mark_rows(source, n);
        if (changed_dest) mark_rows(dest, n);
        vga_bytes_written += 2 * n;
        pc_ns += 3 * n * COST_VMEM_NS;
        source = (unsigned)((source + n) & (VGA_PLANE_SIZE - 1));
        dest = (unsigned)((dest + n) & (VGA_PLANE_SIZE - 1));
        count -= (unsigned)n;
    }
}

void bios_int10(unsigned ax, unsigned bx) {
    const unsigned ah = (ax >> 8) & 0xFF, al = ax & 0xFF;
    if (ah == 0x00) {
        // Bit 7 of AL asks to keep video memory, as the VGA BIOS does; the
        // program itself sets 12h and 03h, which clear it.
        vga_mode_set((int)(al & 0x7F), (al & 0x80) != 0);
        pc_spend(MODE_SET_NS);
        return;
    }
    if (ah == 0x10 && al == 0x00) {
        uint8_t reg = bx & 15, value = (bx >> 8) & 63;
        if (vga.palette[reg] != value) {
            vga.palette[reg] = value;
            vga_dirty = 1;
            all_rows_changed = 1;
        }
    }
    pc_spend(COST_BIOS_NS);
}

uint32_t ega_rgb(int value) {
    auto level = [value](int two_thirds, int one_third) -> uint32_t {
        return ((value >> two_thirds) & 1) * 0xAAu + ((value >> one_third) & 1) * 0x55u;
    };
    return level(2, 5) << 16 | level(1, 4) << 8 | level(0, 3);
}

// plane_spread[k][b]: the eight pixels of byte b of plane k as bit k of
// eight nibbles, the leftmost pixel (bit 7) in the lowest nibble. ORing the
// four planes' entries gives the eight palette indices of a video byte, and
// each byte of the result is a pair of neighbouring pixels.
struct PlaneSpread {
    uint32_t t[4][256];
};
static constexpr PlaneSpread make_plane_spread() {
    PlaneSpread s{};
    for (int k = 0; k < 4; k++)
        for (int b = 0; b < 256; b++) {
            uint32_t v = 0;
            for (int i = 0; i < 8; i++) v |= (uint32_t)((b >> (7 - i)) & 1) << (4 * i + k);
            s.t[k][b] = v;
        }
    return s;
}
static constexpr PlaneSpread plane_spread = make_plane_spread();

// The rows marked in rows (null: all) of the graphics picture.
static void render_graphics(uint32_t* out, const uint8_t* rows) {
    // Two pixels per entry: the colours of the index pair (low nibble left).
    uint32_t rgb[16];
    for (int i = 0; i < 16; i++) rgb[i] = ega_rgb(vga.palette[i]);
    uint32_t pair[256][2];
    for (int i = 0; i < 256; i++) {
        pair[i][0] = rgb[i & 15];
        pair[i][1] = rgb[i >> 4];
    }
    const uint8_t* p0 = vga.plane[0];
    const uint8_t* p1 = vga.plane[1];
    const uint8_t* p2 = vga.plane[2];
    const uint8_t* p3 = vga.plane[3];
    for (int o = 0; o < VISIBLE_BYTES; o++, out += 8) {
        if (rows && !rows[o / 80]) {
            o += 79;
            out += 79 * 8;
            continue;
        }
        uint32_t idx = plane_spread.t[0][p0[o]] | plane_spread.t[1][p1[o]] |
                       plane_spread.t[2][p2[o]] | plane_spread.t[3][p3[o]];
        memcpy(out, pair[idx & 0xFF], 8);
        memcpy(out + 2, pair[(idx >> 8) & 0xFF], 8);
        memcpy(out + 4, pair[(idx >> 16) & 0xFF], 8);
        memcpy(out + 6, pair[idx >> 24], 8);
    }
}

// Eight pixels, light grey on black, for every glyph row byte.
struct TextExpand {
    uint32_t t[256][FONT_W];
};
static constexpr TextExpand make_text_expand() {
    TextExpand e{};
    for (int b = 0; b < 256; b++)
        for (int i = 0; i < FONT_W; i++) e.t[b][i] = (b >> (7 - i)) & 1 ? 0xAAAAAA : 0x000000;
    return e;
}
static constexpr TextExpand text_expand = make_text_expand();

static void render_text(uint32_t* out) {
    for (int row = 0; row < CON_ROWS; row++)
        for (int line = 0; line < FONT_H; line++) {
            uint32_t* d = out + (row * FONT_H + line) * SCREEN_W;
            for (int col = 0; col < CON_COLS; col++, d += FONT_W)
                memcpy(d, text_expand.t[font_glyph((unsigned char)con_text[row][col])[line]],
                       sizeof text_expand.t[0]);
        }
}

void vga_render(uint32_t* out, int* w, int* h) {
    *w = SCREEN_W;
    if (vga.mode == 0x12) {
        render_graphics(out, nullptr);
        *h = SCREEN_H;
    } else {
        render_text(out);
        *h = TEXT_H;
    }
}

void vga_changed_all(void) {
    vga_dirty = 1;
    all_rows_changed = 1;
}

int vga_render_changed(uint32_t* out, int* w, int* h, uint8_t* changed) {
    *w = SCREEN_W;
    if (vga.mode != 0x12) {
        render_text(out);
        *h = TEXT_H;
        memset(changed, 1, TEXT_H);
        return TEXT_H;
    }
    *h = SCREEN_H;
    if (all_rows_changed) memset(rows_changed, 1, sizeof rows_changed);
    all_rows_changed = 0;
    render_graphics(out, rows_changed);
    int n = 0;
    for (int row = 0; row < SCREEN_H; row++) n += changed[row] = rows_changed[row];
    memset(rows_changed, 0, sizeof rows_changed);
    return n;
}

void vga_render_rows(uint32_t* out, const uint8_t* rows) {
    if (vga.mode == 0x12) render_graphics(out, rows);
}

int vga_aircraft_layer(int col, int row) {
    if (vga.mode != 0x12 || col < 0 || col >= SCREEN_W || row < 0 || row >= SCREEN_H) return 0;
    int o = row * (SCREEN_W / 8) + col / 8;
    return ((vga.plane[0][o] | vga.plane[1][o]) >> (7 - (col & 7))) & 1;
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(vga);
PC_STATE(vga_dirty);
PC_STATE(vga_bytes_written);
PC_STATE(vga_bulk);
