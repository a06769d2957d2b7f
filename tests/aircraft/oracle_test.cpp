// Whatever came before, each frame's aircraft layer on the screen equals a
// from-scratch painting of that frame's polygons in painter's order; the
// band's aircraft layer is empty between frames and the scenery layer is
// never written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "aircraft/front.h"
#include "flight/camera.h"
#include "flight/matrix.h"
#include "tests/aircraft/front_support.h"

namespace {

// The frame painted from nothing: each polygon's rows (from its traced
// outline) filled in its colour unless it lies wholly left or right of the
// screen, shadows first in index order (on their
// ground points), then the others by falling mean distance, ties to the
// lower index. Rows without band row show shadow rows only.
struct Reference {
    std::vector<int> px = std::vector<int>(640 * 480, 0);
    int lo[480], hi[480];

    static Reference* now;
    static void collect(int col, int row) {
        if (row < 0 || row > 479) return;
        if (col < 0) col = 0;
        if (col > 639) col = 639;
        if (col < now->lo[row]) now->lo[row] = col;
        if (col > now->hi[row]) now->hi[row] = col;
    }
    void fill(const POLY& poly, const POINT* pts) {
        for (int j = 0; j < 480; j++) {
            lo[j] = 640;
            hi[j] = -1;
        }
        now = this;
        int n = poly.no_points;
        // Wholly off one side of the screen: nothing.
        bool left = true, right = true;
        for (int k = 0; k < n; k++) {
            left = left && pts[poly.verts[k]].col < 0;
            right = right && pts[poly.verts[k]].col > 639;
        }
        if (left || right) return;
        for (int k = 0; k < n; k++) {
            POINT a = pts[poly.verts[k]], b = pts[poly.verts[(k + 1) % n]];
            traceline(&a, &b, collect);
        }
        for (int j = 0; j < 480; j++) {
            int b = j + row_offset;
            bool band = b >= 480 && b <= 818;
            if (!band && poly.color != 1) continue;
            for (int x = lo[j]; x <= hi[j]; x++) px[640 * j + x] = poly.color & 3;
        }
    }
    void paint(void) {
        std::vector<double> key(no_polys, 0.0);
        for (int i = 0; i < no_polys; i++) {
            const POLY& poly = polys[i];
            bool usable = true;
            double sum = 0;
            for (int k = 0; k < poly.no_points; k++) {
                usable = usable && points[poly.verts[k]].dist > 0;
                sum += points[poly.verts[k]].dist;
            }
            if (poly.color == 1) {
                std::vector<POINT> ground(poly.no_points);
                std::vector<int> idx(poly.no_points);
                for (int k = 0; k < poly.no_points; k++) {
                    ground[k] = points[poly.verts[k]];
                    usable = project(&ground[k], 1) == 0 && usable;
                    idx[k] = k;
                }
                POLY g = {1, poly.no_points, idx.data()};
                if (std::all_of(ground.begin(), ground.end(), [](const POINT& p) { return p.dist > 0; }))
                    fill(g, ground.data());
                continue;
            }
            double mean = sum / poly.no_points;
            key[i] = usable && mean >= 0.01 ? mean : 0.0;
        }
        for (;;) {
            int k = -1;
            for (int i = 0; i < no_polys; i++)
                if (key[i] > 0 && (k < 0 || key[i] > key[k])) k = i;
            if (k < 0) break;
            fill(polys[k], points);
            key[k] = 0;
        }
    }
};
Reference* Reference::now = nullptr;

class AircraftOracle : public test_pc::ScratchDir {
protected:
    void TearDown() override {
        free_front();
        chase_mode = 0;
        ScratchDir::TearDown();
    }
};

// Random polygons of every colour (0, 1, 2, 3 and a larger one), some
// large, some reaching far off the screen.
std::string random_model(std::mt19937& rng) {
    std::uniform_real_distribution<double> coord(-12.0, 12.0);
    int n = 30;
    std::string s = std::to_string(n) + "\n1\n";
    for (int i = 0; i < n; i++)
        s += std::to_string(coord(rng)) + " " + std::to_string(coord(rng)) + " " +
             std::to_string(coord(rng) / 3) + "\n";
    int m = 25;
    s += std::to_string(m) + "\n";
    const int colours[] = {0, 1, 2, 3, 2, 3, 6};
    for (int i = 0; i < m; i++) {
        int c = colours[rng() % 7];
        int v = 1 + (int)(rng() % 6);
        s += std::to_string(c) + "\n" + std::to_string(v) + "\n";
        for (int k = 0; k < v; k++) s += std::to_string(rng() % n) + " ";
        s += "\n";
    }
    return s;
}

void check_frames(std::mt19937& rng, int frames) {
    static uint8_t scenery[2][VGA_PLANE_SIZE];
    for (int p = 2; p < 4; p++)
        for (auto& b : vga.plane[p]) b = (uint8_t)rng();
    memcpy(scenery[0], vga.plane[2], VGA_PLANE_SIZE);
    memcpy(scenery[1], vga.plane[3], VGA_PLANE_SIZE);
    std::uniform_real_distribution<double> angle(-3.2, 3.2), unit(0.0, 1.0);
    for (int f = 0; f < frames; f++) {
        // A random attitude; the aircraft near or far, left, right, above
        // the observer or on the ground; the observer at the pilot's place
        // or chasing close behind it.
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) xform[i][j] = i == j;
        appendz(xform, angle(rng));
        appendx(xform, angle(rng));
        appendy(xform, angle(rng));
        double range = f % 5 == 0 ? 8 + 10 * unit(rng) : 15 + 150 * unit(rng);
        double bearing = angle(rng) * 0.6;
        position.x = range * sin(bearing);
        position.y = range * cos(bearing);
        position.z = -10 + (f % 7 == 0 ? 0 : 60 * unit(rng));
        chase_mode = f % 3 == 0;
        if (chase_mode) {
            view_position.x = position.x - 15 * unit(rng) - 1;
            view_position.y = position.y - 15 * unit(rng) - 1;
            view_position.z = position.z + 4 * unit(rng);
        } else {
            view_position = POINT{0, 0, 0, 0, 0, 0};
        }
        findpix();
        findbackline();
        if (f % 4 == 1) row_offset = 339 + (int)(rng() % 142);  // the band anywhere

        for (int i = 0; i < no_points; i++) project(&points[i], 0);
        Reference want;
        want.paint();
        draw_front();
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                ASSERT_EQ(front_test::aircraft(x, y), want.px[640 * y + x])
                    << "frame " << f << " pixel " << x << "," << y << " row_offset " << row_offset;
        ASSERT_TRUE(front_test::band_is_clean()) << "frame " << f;
        ASSERT_TRUE(front_test::spans_between_frames()) << "frame " << f;
        ASSERT_EQ(memcmp(scenery[0], vga.plane[2], VGA_PLANE_SIZE), 0) << "frame " << f;
        ASSERT_EQ(memcmp(scenery[1], vga.plane[3], VGA_PLANE_SIZE), 0) << "frame " << f;
    }
}

TEST_F(AircraftOracle, EveryFrameOfTheBiplaneIsItsOwnPaintingWithNoTraceOfTheLast) {
    front_test::start_flight();
    char name[] = "bipe.dat";
    std::string model = std::string(KEX_SOURCE_DIR) + "/tests/baseline/data/bipe.dat";
    std::filesystem::copy_file(model, name);
    ASSERT_EQ(init_front(name, 200, 200), 0);
    std::mt19937 rng(2024);
    check_frames(rng, 120);
}

TEST_F(AircraftOracle, RandomModelsOfEveryColourAgreeToo) {
    std::mt19937 rng(77);
    for (int model = 0; model < 6; model++) {
        front_test::start_flight();
        write_file("r.dat", random_model(rng));
        char name[] = "r.dat";
        ASSERT_EQ(init_front(name, 200, 200), 0) << model;
        check_frames(rng, 25);
        free_front();
    }
}

}  // namespace
