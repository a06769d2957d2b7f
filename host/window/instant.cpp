// The instant replay's ring of pictures (host/window/instant.h).
#include "host/window/instant.h"

#include <cstring>
#include <deque>
#include <vector>

namespace {

// Holds a recent stretch of pictures as one whole base picture plus a queue of changes, so each
// later picture costs only its changed spans. Keeping a picture appends its spans, and when the
// queue's front is too old or the queue too big, that front is folded into the base and dropped.
// Playback copies the base out and then lays the queued pictures over the same area in rising
// order, because each holds only what changed since the one before.
struct ROW {
    int row, x0, x1;
};
struct PICTURE {
    uint64_t at_ns;
    int w, h;
    std::vector<ROW> rows;
    std::vector<uint32_t> pixels;   // the rows' spans, one after another
};

// The ring's first picture, whole, and the changes after it.
std::vector<uint32_t> first(AREA_MAX_W * AREA_MAX_H);
int first_w, first_h, have_first;
uint64_t first_ns;
std::deque<PICTURE> ring;
// Sum of picture_bytes over the ring; the base picture is not counted.
size_t bytes;

size_t picture_bytes(const PICTURE& p) { return p.rows.size() * sizeof(ROW) + p.pixels.size() * sizeof(uint32_t); }

// The pixels carry no positions of their own: from advances by each row's width, so rows and
// pixels must stay in the order they were appended.
void lay_over(const PICTURE& p, uint32_t* area, SPAN* spans) {
    const uint32_t* from = p.pixels.data();
    for (const ROW& r : p.rows) {
        int n = r.x1 - r.x0;
        memcpy(area + (size_t)r.row * AREA_MAX_W + r.x0, from, (size_t)n * sizeof(uint32_t));
        from += n;
        if (spans) spans[r.row] = {r.x0, r.x1};
    }
}

}  // namespace

void instant_keep(const uint32_t* area, int w, int h, const SPAN* spans, uint64_t at_ns) {
    if (!have_first) {
        // The first present is the whole picture.
        for (int r = 0; r < h; r++) memcpy(&first[(size_t)r * AREA_MAX_W], area + (size_t)r * AREA_MAX_W, (size_t)w * 4);
        first_w = w, first_h = h, first_ns = at_ns, have_first = 1;
        return;
    }
    PICTURE p{at_ns, w, h, {}, {}};
    for (int r = 0; r < h; r++) {
        if (spans[r].x1 <= spans[r].x0) continue;
        p.rows.push_back({r, spans[r].x0, spans[r].x1});
        const uint32_t* row = area + (size_t)r * AREA_MAX_W;
        p.pixels.insert(p.pixels.end(), row + spans[r].x0, row + spans[r].x1);
    }
    bytes += picture_bytes(p);
    ring.push_back(std::move(p));
    // A picture exactly INSTANT_KEEP_NS old stays; one nanosecond older goes. The size test can
    // fold even the picture just pushed, which leaves the ring empty and the base current.
    while (!ring.empty() && (ring.front().at_ns + INSTANT_KEEP_NS < at_ns || bytes > INSTANT_MAX_BYTES)) {
        const PICTURE& old = ring.front();
        lay_over(old, first.data(), nullptr);
        first_w = old.w, first_h = old.h, first_ns = old.at_ns;
        bytes -= picture_bytes(old);
        ring.pop_front();
    }
}

void instant_clear(void) {
    ring.clear();
    bytes = 0;
    have_first = 0;
}

size_t instant_count(void) { return have_first ? ring.size() + 1 : 0; }
size_t instant_bytes(void) { return bytes; }

int instant_first(uint32_t* area, int* w, int* h, uint64_t* at_ns) {
    if (!have_first) return 0;
    for (int r = 0; r < first_h; r++)
        memcpy(area + (size_t)r * AREA_MAX_W, &first[(size_t)r * AREA_MAX_W], (size_t)first_w * 4);
    *w = first_w, *h = first_h, *at_ns = first_ns;
    return 1;
}

void instant_apply(size_t k, uint32_t* area, int* w, int* h, SPAN* spans, uint64_t* at_ns) {
    const PICTURE& p = ring[k - 1];
    // lay_over sets spans only for the rows it holds, so the rest are emptied first.
    for (int r = 0; r < p.h; r++) spans[r] = {0, 0};
    lay_over(p, area, spans);
    *w = p.w, *h = p.h, *at_ns = p.at_ns;
}
