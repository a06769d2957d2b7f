// The redraw's invariant under long random sequences of redraws: after
// every draw_back the screen's scenery layer equals a from-scratch painting
// of the buffer painted last, at startline and startpixel, runway included;
// the aircraft layer is untouched; the other buffer has no runway marks on
// the ground rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "flight/camera.h"
#include "pc/vga.h"
#include "scenery/back.h"
#include "tests/scenery/scenery_fixture.h"

namespace {

using scenery_test::first_difference;
using scenery_test::Flight;

// A scenery file of random records: spans on the ground and in the sky
// (rows 800..1279 included), of every colour, overlapping, some longer than
// 1920 columns with their gap round the seam.
std::string random_scenery(std::mt19937& rng) {
    std::string text;
    if (rng() % 2) {
        // A cloud bank from the top of the sky down towards the horizon.
        int rows = 100 + rng() % 200;
        text += "1279\n3\n" + std::to_string(rows) + "\n0\n1\n12\n";
        for (int p = 0; p < 3; p++) text += std::to_string(rng() % 1000) + " " + std::to_string(1000 + rng() % 1560) + "\n";
    }
    int records = 1 + rng() % 8;
    for (int k = 0; k < records; k++) {
        int line = (int)(rng() % 1300), data = 1 + rng() % 30, vmult = 1 + rng() % 20;
        int colours[3] = {4, 8, 12};
        int colour = colours[rng() % 3];
        bool long_spans = rng() % 3 == 0;
        int gpix = long_spans ? 0 : (int)(rng() % 2400), hmult = long_spans ? 1 : 1 + rng() % 4;
        for (int v : {line, data, vmult, gpix, hmult, colour}) text += std::to_string(v) + "\n";
        for (int p = 0; p < data; p++) {
            int a, b;
            if (long_spans) {
                a = rng() % 500;
                b = 2560 - rng() % 500;
            } else {
                a = rng() % 300;
                b = a + rng() % 300;
            }
            text += std::to_string(a) + " " + std::to_string(b) + "\n";
        }
    }
    return text;
}

class SceneryOracle : public Flight {
protected:
    std::mt19937 rng{1};
    uint8_t aircraft[2][VGA_PLANE_SIZE];

    // A new flight: the mode set, an aircraft layer of noise to be left
    // alone, and the first picture.
    void new_flight(void) {
        vmode(0x12);
        writemode(3);
        planemask(15);
        for (int p = 0; p < 2; p++)
            for (auto& b : vga.plane[p]) b = (uint8_t)rng();
        memcpy(aircraft, vga.plane, sizeof aircraft);
        init_back();
    }

    void check(const char* after) {
        SCOPED_TRACE(after);
        for (int y = 0; y < 480; y++) {
            int c = first_difference(run[startline - y], startpixel, y);
            ASSERT_EQ(c, -1) << "screen row " << y << " (panorama row " << startline - y << ") at "
                             << startpixel << ": span " << run[startline - y].start << ".."
                             << run[startline - y].end;
        }
        ASSERT_EQ(memcmp(aircraft, vga.plane, sizeof aircraft), 0) << "the aircraft layer changed";
        for (int r = 0; r <= 640; r++) ASSERT_NE(clear[r].sec, RUNWAY_PEN) << "runway mark left on row " << r;
    }
};

TEST_F(SceneryOracle, AnySequenceOfRedrawsLeavesTheScreenAsAFromScratchPainting) {
    for (int trial = 0; trial < 8 && !HasFatalFailure(); trial++) {
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        rng.seed(100 + trial);
        write_file("backgnd.dat", random_scenery(rng));
        // An aircraft circling the runway at changing radius and height,
        // seen by the standing pilot or the chase camera.
        double angle = (rng() % 628) / 100.0, radius = 40 + rng() % 200, height = -10;
        int chase = 0;
        view_position = POINT{0, 0, 0, 0, 0, 0};
        position = POINT{radius * cos(angle), 50 + radius * sin(angle), height, 0, 0, 0};
        findpix();
        findbackline();
        new_flight();
        check("the first picture");
        for (int step = 0; step < 120 && !HasFatalFailure(); step++) {
            int what = rng() % 10;
            if (what == 0) {
                new_flight();
                chase = 0;
                view_position = POINT{0, 0, 0, 0, 0, 0};
                check("a new flight");
                continue;
            }
            if (what == 1) chase ^= 1;
            angle += ((int)(rng() % 41) - 20) / 100.0;
            radius = std::max(5.0, radius + ((int)(rng() % 21) - 10));
            height = std::min(150.0, std::max(-10.0, height + ((int)(rng() % 11) - 5)));
            position = POINT{radius * cos(angle), 50 + radius * sin(angle), height, 0, 0, 0};
            if (chase)
                copy_pos_point();
            else
                view_position = POINT{0, 0, 0, 0, 0, 0};
            findpix();
            findbackline();
            int newline = backline + 879, newpixel = pix;
            if (what == 2) {
                // The same window again.
                newline = startline;
                newpixel = startpixel;
            } else if (what == 3) {
                // Any window, the same view: the runway lands anywhere, also
                // across the seam.
                newline = 479 + rng() % 801;
                newpixel = rng() % 2560;
            } else if (what == 4) {
                // A few rows and columns from the last, across the seam in
                // either direction.
                newline = std::min(1279, std::max(479, startline + (int)(rng() % 21) - 10));
                newpixel = (startpixel + (int)(rng() % 61) - 30 + 2560) % 2560;
            }
            draw_back(newline, newpixel);
            check("a redraw");
        }
    }
}

// The runway from a window near the seam, in both directions: its spans
// start below 0 or end past 2560 and must show where they project.
TEST_F(SceneryOracle, TheRunwayNearTheSeamShowsWhereItProjects) {
    new_flight();
    scenery_test::set_identity_view();
    for (int pixel : {2100, 2200, 2300, 2400, 2500, 2559, 0, 30, 100, 140, 2559, 2300, 0}) {
        draw_back(880, pixel);
        check(("window at " + std::to_string(pixel)).c_str());
        int spans_past_the_seam = 0;
        for (int r = 0; r <= 640; r++)
            if (run[r].sec == RUNWAY_PEN && (run[r].start < 0 || run[r].end > 2560)) spans_past_the_seam++;
        EXPECT_GT(spans_past_the_seam, 0) << pixel;
    }
}

}  // namespace
