// The adapter's bulk paths, edge-byte and span calls against the
// byte-by-byte accesses they stand for (each access counted in the
// emulated time): from the same state, with deadlines falling
// inside the runs (whose slow path shows the picture and clears the dirty
// flag, as a window does), the planes, latches, dirty flag, byte count,
// emulated time and the times the slow path ran must all come out the same.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pc/clock.h"
#include "pc/host.h"
#include "pc/pc.h"
#include "pc/vga.h"
#include "tests/support/test_pc.h"

namespace {

std::vector<uint64_t>& delivered = test_pc::Deadlines::delivered;

struct Snapshot {
    VGA vga;
    int dirty;
    uint64_t bytes, ns, due;
    std::vector<uint64_t> delivered;
    std::vector<uint8_t> rows;   // the rows marked since the last take (vga_render_changed)
};

// The rows the writes marked since the last call, as the window host reads them.
std::vector<uint8_t> marked_rows(void) {
    static uint32_t picture[SCREEN_W * SCREEN_H];
    std::vector<uint8_t> changed(SCREEN_H);
    int w, h;
    vga_render_changed(picture, &w, &h, changed.data());
    return changed;
}

Snapshot take(void) { return {vga, vga_dirty, vga_bytes_written, pc_ns, pc_due_ns, delivered, marked_rows()}; }
void put(const Snapshot& s) {
    vga = s.vga;
    vga_dirty = s.dirty;
    vga_bytes_written = s.bytes;
    pc_ns = s.ns;
    pc_due_ns = s.due;
    delivered = s.delivered;
}

struct Op {
    int copy;   // 0: vmem_fill, 1: vmem_copy_clear, 2: vmem_read_write, 3: vmem_copy_edge, 4: vmem_span
    unsigned a, b, count;
    uint8_t value, last;   // last: vmem_span's last edge
};

void bulk(const Op& op) {
    if (op.copy == 4) vmem_span(op.a, op.value, op.count, op.last);
    else if (op.copy == 3) vmem_copy_edge(op.a, op.b, op.value);
    else if (op.copy == 2) vmem_read_write(op.a, op.value);
    else if (op.copy) vmem_copy_clear(op.a, op.b, op.count);
    else vmem_fill(op.a, op.count, op.value);
}
void byte_by_byte(const Op& op) {
    if (op.copy == 4) {
        vmem_read(op.a);
        vmem_write(op.a, op.value);
        for (unsigned i = 1; i <= op.count; i++) vmem_write(op.a + i, 0xFF);
        vmem_read(op.a + op.count + 1);
        vmem_write(op.a + op.count + 1, op.last);
        return;
    }
    if (op.copy == 3) {
        vmem_read(op.a);
        vmem_write(op.a, 0xFF);
        vmem_write(op.b, op.value);
        return;
    }
    if (op.copy == 2) {
        vmem_read(op.a);
        vmem_write(op.a, op.value);
        return;
    }
    for (unsigned i = 0; i < op.count; i++) {
        if (op.copy) {
            vmem_read(op.a + i);
            vmem_write(op.a + i, 0xFF);
            vmem_write(op.b + i, 0);
        } else {
            vmem_write(op.a + i, op.value);
        }
    }
}

// Each deadline's delivery clears the dirty flag, as a window's present does.
class VgaBulk : public test_pc::Deadlines {
protected:
    void SetUp() override {
        Deadlines::SetUp();
        on_deadline = [] { vga_dirty = 0; };
    }
    void TearDown() override {
        vga_bulk = 1;
        Deadlines::TearDown();
    }
};

TEST_F(VgaBulk, RunsAndEdgesEqualTheirBytesInEveryStateAcrossDeadlines) {
    std::mt19937 twister(16);
    auto rng = [&]() { return (unsigned)twister(); };
    auto pick = [&](std::initializer_list<unsigned> v) { return *(v.begin() + rng() % v.size()); };
    int bulk_states = 0;
    for (int trial = 0; trial < 5000; trial++) {
        vga_reset(trial % 7 == 0 ? 3 : 0x12);
        // Random planes (a quarter of the bits set), some runs already as a fill leaves them.
        uint64_t x = rng() | 1;
        for (auto& plane : vga.plane)
            for (unsigned o = 0; o < VGA_PLANE_SIZE; o += 8) {
                x ^= x << 13, x ^= x >> 7, x ^= x << 17;
                uint64_t bits = x & (x >> 1);
                memcpy(plane + o, &bits, 8);
            }
        for (auto& l : vga.latch) l = (uint8_t)rng();
        // Mostly a flight's state, else something that must take the general path.
        const bool flight = rng() % 3 != 0;
        vga.gc[5] = flight ? 3 : (uint8_t)(rng() % 4 | (rng() % 2) << 3);
        vga.gc[3] = flight ? 0 : (uint8_t)pick({0, 1, 3, 0x08, 0x10, 0x18});
        vga.gc[8] = flight ? 0xFF : (uint8_t)pick({0xFF, 0x7F, 0x00, 0xF0});
        vga.gc[0] = (uint8_t)(rng() & 15);
        vga.gc[1] = (uint8_t)(rng() & 15);
        vga.seq[2] = (uint8_t)(rng() & 15);
        bulk_states += vga.gc[5] == 3 && vga.gc[3] == 0 && vga.gc[8] == 0xFF;

        Op op;
        op.copy = rng() % 5;
        // Offsets at the visible rows' end, at the top of the planes (the
        // run wraps) and overlapping copies, besides a band row to a screen row.
        op.a = pick({80 * 500 + rng() % 80, 38400 - rng() % 40, 65536 - rng() % 40, rng() % 65536});
        op.b = pick({80 * (rng() % 480) + rng() % 80, op.a + 1, op.a - 1, 38400 - rng() % 40, 65536 - rng() % 20});
        op.count = pick({0, 1, 2, 78, 79, rng() % 300});
        op.value = (uint8_t)pick({0xFF, 0xFF, 0x00, rng() & 0xFF});
        op.last = (uint8_t)pick({0x80, 0xFE, 0x00, rng() & 0xFF});

        pc_ns = pick({0, 16666666, rng()}) * (uint64_t)(rng() % 1000 + 1);
        deadlines.clear();
        // Deadlines inside the run (at any byte, or any access of a copy's
        // three), right at its start, or none.
        uint64_t span = 3 * (uint64_t)(op.copy == 2 || op.copy == 3 ? 1 : op.count + 2) * COST_VMEM_NS + 1;
        for (int d = rng() % 4; d > 0; d--) deadlines.push_back(pc_ns + rng() % span);
        if (rng() % 5 == 0) deadlines.push_back(pc_ns);
        std::sort(deadlines.begin(), deadlines.end());
        pc_due_ns = next_due();
        vga_dirty = rng() % 2;
        delivered.clear();

        const Snapshot start = take();
        vga_bulk = 1;
        bulk(op);
        const Snapshot fast = take();
        put(start);
        vga_bulk = 0;
        byte_by_byte(op);
        const Snapshot slow = take();

        SCOPED_TRACE(::testing::Message() << "trial " << trial << " copy " << op.copy << " a " << op.a << " b "
                                          << op.b << " count " << op.count);
        ASSERT_EQ(memcmp(fast.vga.plane, slow.vga.plane, sizeof slow.vga.plane), 0);
        ASSERT_EQ(memcmp(fast.vga.latch, slow.vga.latch, sizeof slow.vga.latch), 0);
        ASSERT_EQ(fast.dirty, slow.dirty);
        ASSERT_EQ(fast.bytes, slow.bytes);
        ASSERT_EQ(fast.ns, slow.ns);
        ASSERT_EQ(fast.due, slow.due);
        ASSERT_EQ(fast.delivered, slow.delivered);
        // A run may mark a row whose bytes it left as they were; it never
        // misses one the bytes changed.
        for (int row = 0; row < SCREEN_H; row++) ASSERT_TRUE(fast.rows[row] || !slow.rows[row]) << "row " << row;
    }
    EXPECT_GT(bulk_states, 2500);
}

}  // namespace
