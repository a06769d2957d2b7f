// The scenery under zoom: a panorama span's edge lands where k times its
// offset from the zoom centre puts it; every zoomed picture is the k = 1
// picture of the same moment magnified about the centre, up to a pixel at
// every edge (runway and spans alike); whatever the history of redraws, the
// same window at the same k gives the same screen; back at k = 1 the screen
// is the from-scratch painting of the buffer again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "flight/camera.h"
#include "pc/vga.h"
#include "scenery/back.h"
#include "tests/scenery/scenery_fixture.h"

namespace {

using scenery_test::first_difference;
using scenery_test::Flight;
using scenery_test::scenery_at;
using scenery_test::scenery_screen;
using scenery_test::unlike_magnified;

class SceneryZoom : public Flight {
protected:
    void TearDown() override {
        zoom = 1.0;
        Flight::TearDown();
    }
    void new_flight(void) {
        vmode(0x12);
        writemode(3);
        planemask(15);
        zoom = 1.0;
        init_back();
    }
    // The k = 1 screen is the from-scratch painting of the buffer.
    void check_k1(const char* after) {
        SCOPED_TRACE(after);
        for (int y = 0; y < 480; y++)
            ASSERT_EQ(first_difference(run[startline - y], startpixel, y), -1)
                << "screen row " << y << " (panorama row " << startline - y << ") at " << startpixel;
    }
};

// One span, panorama rows 1000..901 and columns 1100..1300 (colour 12); the
// window's top row 1100 and left column 1000 put it on screen rows 100..199
// and columns 100..299 at k = 1.
TEST_F(SceneryZoom, ASpanEdgeSitsKTimesAsFarFromTheZoomCentre) {
    write_file("backgnd.dat", "1000\n1\n100\n0\n1\n12\n1100 1300\n");
    new_flight();
    struct CASE {
        double k;
        int cx, cy;
    } cases[] = {{1.0, 320, 240}, {2.0, 150, 150}, {4.0, 120, 120}, {3.0, 250, 150}, {1.5, 0, 479}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(::testing::Message() << "k " << c.k << " centre " << c.cx << "," << c.cy);
        zoom = c.k;
        zoom_col = c.cx;
        zoom_row = c.cy;
        draw_back(1100, 1000);
        // Where k times the offset from the centre puts the edges.
        int left = c.cx + (int)trunc(c.k * (100 - c.cx)), top = c.cy + (int)trunc(c.k * (100 - c.cy));
        int right = c.cx + (int)trunc(c.k * (300 - c.cx)), bottom = c.cy + (int)trunc(c.k * (200 - c.cy));
        int mid_row = std::clamp((top + bottom) / 2, 0, 479), mid_col = std::clamp((left + right) / 2, 0, 639);
        const int span = 3, sky = 0;   // colour 12 on the sky's pen 0
        if (left > 0 && left < 640) {
            EXPECT_EQ(scenery_at(left - 1, mid_row), sky) << "left of the left edge " << left;
            EXPECT_EQ(scenery_at(left, mid_row), span) << "the left edge " << left;
        }
        if (right > 0 && right < 640) {
            EXPECT_EQ(scenery_at(right - 1, mid_row), span) << "the right edge " << right;
            EXPECT_EQ(scenery_at(right, mid_row), sky) << "right of the right edge " << right;
        }
        if (top > 0 && top < 480) {
            EXPECT_EQ(scenery_at(mid_col, top - 1), sky) << "above the top edge " << top;
            EXPECT_EQ(scenery_at(mid_col, top), span) << "the top edge " << top;
        }
        if (bottom > 0 && bottom < 480) {
            EXPECT_EQ(scenery_at(mid_col, bottom - 1), span) << "the bottom edge " << bottom;
            EXPECT_EQ(scenery_at(mid_col, bottom), sky) << "below the bottom edge " << bottom;
        }
    }
}

// The runway seen from the pilot's place, turned so that its corners come
// into view in turn, at k = 2 and 4 about centres near its far edge: the
// zoomed picture is the k = 1 picture magnified.
TEST_F(SceneryZoom, TheRunwayIsTheKEqualsOnePictureMagnified) {
    write_file("backgnd.dat", "");
    new_flight();
    const int runway = (RUNWAY_PEN >> 2) & 3;
    int corners_seen = 0;
    for (double yaw : {0.0, 0.5, -0.5, 0.9, -0.9, 1.2}) {
        scenery_test::set_identity_view();
        view[0][0] = view[1][1] = cos(yaw);
        view[0][1] = sin(yaw);
        view[1][0] = -sin(yaw);
        zoom = 1.0;
        draw_back(881, 0);   // the window of the last picture is not drawn again
        draw_back(880, 0);
        std::vector<int> at_k1 = scenery_screen();
        // Its far edge: the topmost screen row that shows runway; a corner
        // shows where that row's runway ends inside the screen.
        int top = -1, left = -1, right = -1;
        for (int y = 0; y < 480 && top < 0; y++)
            for (int x = 0; x < 640; x++)
                if (at_k1[640 * y + x] == runway) {
                    if (top < 0) top = y, left = x;
                    right = x;
                }
        ASSERT_GE(top, 0) << "yaw " << yaw;
        corners_seen += (left > 0) + (right < 639);
        for (double k : {2.0, 4.0}) {
            int cx = std::clamp((left + right) / 2, 0, 639), cy = std::clamp(top + 20, 0, 479);
            SCOPED_TRACE(::testing::Message() << "yaw " << yaw << " k " << k << " centre " << cx << "," << cy);
            zoom = k;
            zoom_col = cx;
            zoom_row = cy;
            draw_back(880, 0);
            std::vector<int> zoomed = scenery_screen();
            EXPECT_EQ(unlike_magnified(zoomed, at_k1, k, cx, cy, 3), "");
            // The far edge itself: k times as far above the centre.
            int top_k = -1;
            for (int y = 0; y < 480 && top_k < 0; y++)
                for (int x = 0; x < 640; x++)
                    if (zoomed[640 * y + x] == runway) top_k = y;
            EXPECT_NEAR(top_k - cy, k * (top - cy), 2 * k + 1);
        }
    }
    EXPECT_GE(corners_seen, 2) << "the views showed none of the runway's corners";
}

// A scenery file of random records over the sky and the ground (not of
// colour 8, which on the ground rows is taken for runway marks).
std::string random_scenery(std::mt19937& rng) {
    std::string text;
    int records = 1 + rng() % 8;
    for (int k = 0; k < records; k++) {
        int line = (int)(rng() % 1300), data = 1 + rng() % 30, vmult = 1 + rng() % 20;
        int colour = rng() % 2 ? 4 : 12;
        int gpix = (int)(rng() % 2400), hmult = 1 + rng() % 4;
        for (int v : {line, data, vmult, gpix, hmult, colour}) text += std::to_string(v) + "\n";
        for (int p = 0; p < data; p++) {
            int a = rng() % 300, b = a + rng() % 300;
            text += std::to_string(a) + " " + std::to_string(b) + "\n";
        }
    }
    return text;
}

// Random redraws at random k, centres and windows, with k = 1 between: each
// zoomed screen is the magnified k = 1 picture of its moment, and drawn
// again after a detour through k = 1 it comes out the same.
TEST_F(SceneryZoom, AnySequenceOfZoomedRedrawsIsItsOwnMagnifiedPicture) {
    std::mt19937 rng(15);
    const double steps[] = {1.0, 1.5, 2.0, 3.0, 4.0};
    for (int trial = 0; trial < 4 && !HasFatalFailure(); trial++) {
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        write_file("backgnd.dat", random_scenery(rng));
        double angle = (rng() % 628) / 100.0, radius = 40 + rng() % 200, height = 0;
        position = POINT{radius * cos(angle), 50 + radius * sin(angle), height, 0, 0, 0};
        view_position = POINT{0, 0, 0, 0, 0, 0};
        findpix();
        findbackline();
        new_flight();
        for (int step = 0; step < 40 && !HasFatalFailure(); step++) {
            angle += ((int)(rng() % 41) - 20) / 100.0;
            radius = std::max(5.0, radius + ((int)(rng() % 21) - 10));
            height = std::min(150.0, std::max(-10.0, height + ((int)(rng() % 11) - 5)));
            position = POINT{radius * cos(angle), 50 + radius * sin(angle), height, 0, 0, 0};
            zoom = 1.0;
            findpix();
            findbackline();
            int newline = backline + 879, newpixel = pix;
            if (rng() % 4 == 0) newline = 479 + rng() % 801, newpixel = rng() % 2560;
            double k = rng() % 5 == 0 ? 1.0 + (rng() % 1500) / 100.0 : steps[rng() % 5];
            int cx = rng() % 640, cy = rng() % 480;
            zoom = k;
            zoom_col = cx;
            zoom_row = cy;
            draw_back(newline, newpixel);
            if (k == 1.0) {
                check_k1("a redraw at k = 1");
                continue;
            }
            std::vector<int> zoomed = scenery_screen();
            zoom = 1.0;
            draw_back(newline, newpixel);
            check_k1("back at k = 1");
            std::string bad = unlike_magnified(zoomed, scenery_screen(), k, cx, cy);
            ASSERT_EQ(bad, "") << "step " << step << " k " << k << " centre " << cx << "," << cy;
            zoom = k;
            draw_back(newline, newpixel);
            ASSERT_TRUE(scenery_screen() == zoomed) << "step " << step << ": the same window drawn again";
        }
    }
}

}  // namespace
