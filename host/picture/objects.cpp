// Filling the objects' polygons: each row crossed at its pixels' centres,
// the spans between pairs of crossings (even-odd) filled.
#include "host/picture/objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pc/host.h"
#include "pc/vga.h"

namespace {

// The rows a polygon reaches on a screen of h rows: first..last, empty
// when first > last.
void row_range(const PC_OBJECT_POLY& p, int h, int* first, int* last) {
    float top = p.row[0], bottom = p.row[0];
    for (int i = 1; i < p.count; i++) top = std::min(top, p.row[i]), bottom = std::max(bottom, p.row[i]);
    *first = std::max(0, (int)std::ceil(top - 0.5f));
    *last = std::min(h - 1, (int)std::ceil(bottom - 0.5f) - 1);
}

int usable(const PC_OBJECT_POLY& p) { return p.count >= 3 && p.count <= PC_OBJECT_VERTS; }

}  // namespace

int objects_rows(uint8_t* rows, int h) {
    memset(rows, 0, (size_t)h);
    const PC_OBJECTS& o = pc_status.objects;
    if (!pc_status.in_flight || vga.mode != 0x12) return 0;
    int n = 0;
    for (int k = 0; k < o.count && k < PC_OBJECT_POLYS; k++) {
        if (!usable(o.poly[k])) continue;
        int first, last;
        row_range(o.poly[k], h, &first, &last);
        for (int r = first; r <= last; r++) n += !rows[r], rows[r] = 1;
    }
    return n;
}

void objects_render(uint32_t* out, int stride, int h) {
    const PC_OBJECTS& o = pc_status.objects;
    if (!pc_status.in_flight || vga.mode != 0x12) return;
    if (h > (int)SCREEN_H) h = SCREEN_H;
    for (int k = 0; k < o.count && k < PC_OBJECT_POLYS; k++) {
        const PC_OBJECT_POLY& p = o.poly[k];
        if (!usable(p)) continue;
        int behind = o.aircraft_distance < p.distance;   // the aircraft hides it where it is drawn
        int first, last;
        row_range(p, h, &first, &last);
        for (int r = first; r <= last; r++) {
            float y = (float)r + 0.5f, cross[PC_OBJECT_VERTS];
            int n = 0;
            for (int i = 0; i < p.count; i++) {
                int j = (i + 1) % p.count;
                float y0 = p.row[i], y1 = p.row[j];
                if ((y0 <= y) == (y1 <= y)) continue;
                cross[n++] = p.col[i] + (y - y0) / (y1 - y0) * (p.col[j] - p.col[i]);
            }
            for (int i = 1; i < n; i++)   // a few crossings: in order by insertion
                for (int j = i; j > 0 && cross[j - 1] > cross[j]; j--) std::swap(cross[j - 1], cross[j]);
            for (int c = 0; c + 1 < n; c += 2) {
                int a = std::max(0, (int)std::ceil(cross[c] - 0.5f));
                int b = std::min((int)SCREEN_W, (int)std::ceil(cross[c + 1] - 0.5f));
                uint32_t* row = out + (size_t)r * stride;
                for (int x = a; x < b; x++)
                    if (!behind || !vga_aircraft_layer(x, r)) row[x] = p.colour;
            }
        }
    }
}
