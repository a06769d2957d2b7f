// vga_render_changed against the whole picture: after any mix of the
// adapter's writes (every write mode, the bulk runs and edge calls, in and
// out of the visible rows), palette changes, mode sets and the text screen,
// the kept picture equals vga_render's, and every row it did not mark is
// the same as before.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pc/console.h"
#include "pc/pc.h"
#include "pc/vga.h"
#include "tests/support/test_pc.h"

namespace {

TEST(VgaRows, KeptPictureEqualsTheWholeOneAndUnmarkedRowsStay) {
    test_pc::reset();
    vga_reset(0x12);
    std::mt19937 rng(1612);
    const size_t size = (size_t)SCREEN_W * SCREEN_H;
    std::vector<uint32_t> kept(size), whole(size), before(size);
    uint8_t changed[SCREEN_H];
    int w, h, quiet = 0;
    for (int round = 0; round < 400; round++) {
        before = kept;
        int ops = (int)(rng() % 6);
        for (int k = 0; k < ops; k++) {
            vga.gc[5] = rng() % 3 ? 3 : (uint8_t)(rng() % 4);
            vga.gc[3] = rng() % 3 ? 0 : (uint8_t)(rng() & 0x1F);
            vga.gc[8] = rng() % 3 ? 0xFF : (uint8_t)rng();
            vga.gc[0] = (uint8_t)(rng() & 15);
            vga.seq[2] = (uint8_t)(rng() & 15);
            // Mostly the visible rows, sometimes the band below them or a run across their end.
            unsigned a = rng() % 4 ? rng() % 38400 : 38400 - rng() % 100 + rng() % 200;
            unsigned b = rng() % 38400;
            switch (rng() % 8) {
            case 0: vmem_write(a, (uint8_t)rng()); break;
            case 1: vmem_fill(a, rng() % 200, rng() % 2 ? 0xFF : (uint8_t)rng()); break;
            case 2: vmem_copy_clear(40000 + rng() % 20000, b, rng() % 100); break;
            case 3: vmem_read_write(a, (uint8_t)rng()); break;
            case 4: vmem_copy_edge(40000 + rng() % 20000, b, (uint8_t)rng()); break;
            case 5: bios_int10(0x1000, (rng() & 63) << 8 | (rng() & 15)); break;
            case 6: if (rng() % 8 == 0) vga_reset(rng() % 3 ? 0x12 : 3); break;
            default: if (vga.mode == 3) console_write("text\n", 5); break;
            }
        }
        int n = vga_render_changed(kept.data(), &w, &h, changed);
        vga_render(whole.data(), &w, &h);
        SCOPED_TRACE(::testing::Message() << "round " << round);
        ASSERT_EQ(memcmp(kept.data(), whole.data(), (size_t)w * h * 4), 0);
        int marked = 0;
        for (int row = 0; row < h; row++) {
            marked += changed[row];
            if (!changed[row]) {
                ASSERT_EQ(memcmp(&kept[(size_t)row * SCREEN_W], &before[(size_t)row * SCREEN_W], SCREEN_W * 4), 0);
            }
        }
        ASSERT_EQ(n, marked);
        quiet += vga.mode == 0x12 && n < h;
    }
    EXPECT_GT(quiet, 100);   // the rounds that rendered only some rows
    vga_reset(3);   // the console cleared for the tests that follow
    vga_reset(0x12);
}

}  // namespace
