// The instant replay's ring: played back from its first picture it gives
// the pictures kept, and the last one is the last shown.
#include "host/window/instant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

TEST(Instant, PlayedBackTheRingGivesEachPictureKeptAndDropsTheOld) {
    const int w = 64, h = 20;
    std::vector<uint32_t> shown(AREA_MAX_W * AREA_MAX_H), played(AREA_MAX_W * AREA_MAX_H);
    std::vector<std::vector<uint32_t>> kept;
    std::mt19937 random(7);
    // The ring outlives a test, so it starts empty here and the count below is of these frames
    // alone.
    instant_clear();
    const uint64_t step = 1000000000 / 60;
    const int frames = 900;   // 15 s: the first 5 s are dropped
    SPAN spans[AREA_MAX_H];
    for (int f = 0; f < frames; f++) {
        for (int r = 0; r < h; r++) spans[r] = {0, 0};
        // Frame 0 writes every row in full; later frames change 0 to 3 runs, so some come with no
        // changed span at all.
        int changes = f == 0 ? h : (int)(random() % 4);
        for (int c = 0; c < changes; c++) {
            int r = f == 0 ? c : (int)(random() % h), x0 = (int)(random() % w), x1 = x0 + 1 + (int)(random() % (w - x0));
            if (f == 0) x0 = 0, x1 = w;
            for (int x = x0; x < x1; x++) shown[(size_t)r * AREA_MAX_W + x] = (uint32_t)random();
            // A row hit twice gets one span around both runs: 10..20 then 5..12 gives 5..20. An
            // empty span takes the new x0, or its 0 would stretch the span to the left edge.
            spans[r] = {std::min(spans[r].x0 == spans[r].x1 ? x0 : spans[r].x0, x0), std::max(spans[r].x1, x1)};
        }
        instant_keep(shown.data(), w, h, spans, (uint64_t)f * step);
        std::vector<uint32_t> picture;
        // Packed to w pixels a row, unlike shown and played with their stride of AREA_MAX_W, so
        // same() indexes the two differently.
        for (int r = 0; r < h; r++) picture.insert(picture.end(), &shown[(size_t)r * AREA_MAX_W], &shown[(size_t)r * AREA_MAX_W + w]);
        kept.push_back(picture);
    }
    size_t count = instant_count();
    ASSERT_GE(count, 600u);
    ASSERT_LE(count, 602u);
    int pw, ph;
    uint64_t at;
    ASSERT_TRUE(instant_first(played.data(), &pw, &ph, &at));
    EXPECT_GE(at + INSTANT_KEEP_NS + step, (uint64_t)(frames - 1) * step);   // the last dropped
    // Times are exact multiples of step, so the division gives back the frame number, which is
    // also the index in kept.
    size_t first = (size_t)(at / step);
    auto same = [&](const std::vector<uint32_t>& a) {
        for (int r = 0; r < h; r++)
            for (int x = 0; x < w; x++)
                if (a[(size_t)r * w + x] != played[(size_t)r * AREA_MAX_W + x]) return false;
        return true;
    };
    EXPECT_TRUE(same(kept[first]));
    for (size_t k = 1; k < count; k++) {
        // Each step changes played in place, so the pictures must be applied in order from the
        // first.
        instant_apply(k, played.data(), &pw, &ph, spans, &at);
        ASSERT_TRUE(same(kept[at / step])) << k;
    }
    EXPECT_EQ(at, (uint64_t)(frames - 1) * step);
    instant_clear();
    EXPECT_EQ(instant_count(), 0u);
}

}  // namespace
