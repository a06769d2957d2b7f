// Zoom on whole flights of the frozen biplane, frame by frame in this
// process: autozoom keeps the model readable on a flight away from the
// pilot, and at a fixed k a projected model point sits k times as far from
// the zoom centre as the same point does at k = 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "aircraft/front.h"
#include "flight/camera.h"
#include "flight/flight.h"
#include "pc/vga.h"
#include "program/driver.h"
#include "scenery/back.h"
#include "state/kex.h"
#include "tests/aircraft/front_support.h"
#include "tests/scenery/scenery_fixture.h"
#include "video/graph.h"

namespace {

class ZoomFlight : public test_pc::ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        const std::string data = std::string(KEX_SOURCE_DIR) + "/tests/baseline/data/";
        for (const char* f : {"bipe.dat", "bipe.par", "backgnd.dat", "radio.cfg"})
            std::filesystem::copy_file(data + f, f);
        char line[TEXT_SIZE];
        char model[] = "bipe.dat";
        vmode(0x12);
        read_configuration("bipe.par", line);
        init_back();
        ASSERT_EQ(init_front(model, MAX_POINTS, MAX_POLYS), 0);
        chase_mode = 0;
        view_position = POINT{0, 0, 0, 0, 0, 0};
        scale_per_step();
        zoom = 1.0;
        autozoom = 0;
        init_flight();
    }
    void TearDown() override {
        zoom = 1.0;
        autozoom = 0;
        free_front();
        ScratchDir::TearDown();
    }

    // Full throttle, wings level, climbing to `height` above the eye and
    // holding it: a straight flight away from the pilot.
    static void straight_away(double height) {
        auto nudge = [](double v) { return v > 64 ? 64 : (v < -64 ? -64 : (int)v); };
        thrust = 8 * power;
        double climb = std::clamp((height - position.z) * 0.01, -0.15, 0.25);
        etrim = nudge((climb - xform[2][1]) * 400.0);
        atrim = nudge(xform[2][0] * 200.0);
    }

    // One frame as the flight loop draws it (keys aside).
    static void frame(void) {
        flyplane();
        if (touchdown() == CRASHED) init_flight();
        findpix();
        findbackline();
        draw_back(backline + 879, pix);
        draw_front();
    }

    // The model's larger extent on the screen, measured from the aircraft
    // layer's pixels of the model's own colours (the shadow is colour 1);
    // its width in *width.
    static int screen_span(int* width = nullptr) {
        int left = 640, right = -1, top = 480, bottom = -1;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) {
                int v = front_test::aircraft(x, y);
                if (v < 2) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        if (width) *width = right < 0 ? 0 : right - left + 1;
        if (right < 0) return 0;
        return std::max(right - left + 1, bottom - top + 1);
    }
};

TEST_F(ZoomFlight, AutozoomKeepsTheModelReadableOnAFlightAwayFromThePilot) {
    autozoom = 1;
    double last_k = zoom;
    int capped = 0;
    for (int f = 1; f <= 30 * 60; f++) {
        straight_away(40);
        frame();
        ASSERT_GE(zoom, 1.0);
        ASSERT_LE(zoom, ZOOM_MAX);
        ASSERT_LE(zoom, last_k * 1.1 + 1e-9) << "frame " << f;
        ASSERT_GE(zoom, last_k / 1.1 - 1e-9) << "frame " << f;
        last_k = zoom;
        if (f % 15 != 0) continue;
        int width;
        int span = screen_span(&width);
        if (zoom >= ZOOM_MAX) capped = 1;
        if (f >= 60 && f <= 15 * 60) {
            EXPECT_GE(width, 60) << "at " << f / 60.0 << " s, k " << zoom;
        }
        // Once the model has shrunk to the band (autozoom only starts
        // magnifying then), and while k has room to grow, the span stays
        // readable; at k = 1 near the pilot it is only ever larger.
        if (f >= 60 && !capped) {
            EXPECT_GE(span, 60) << "at " << f / 60.0 << " s, k " << zoom;
            if (zoom > 1.0) {
                EXPECT_LE(span, 160) << "at " << f / 60.0 << " s, k " << zoom;
            }
        }
        if (f % 60 == 0) RecordProperty("span_" + std::to_string(f / 60) + "s", span);
    }
    int width;
    EXPECT_GE(screen_span(&width), 35) << "at 30 s, k " << zoom;
    EXPECT_GE(width, 35) << "at 30 s, k " << zoom;
    EXPECT_GT(position.y, 600) << "the flight went away from the pilot";
}

// A flight of climbs and turns, chased and not, with autozoom switched on
// and off and z pressed between: every few frames the scenery is the k = 1
// picture of the moment magnified, that k = 1 picture is the from-scratch
// painting of the buffer, and the zoomed window drawn again is the same.
TEST_F(ZoomFlight, TheSceneryOfAZoomedFlightWithAutozoomSwitchingIsItsMagnifiedPicture) {
    auto nudge = [](double v) { return v > 64 ? 64 : (v < -64 ? -64 : (int)v); };
    int checked_zoomed = 0;
    for (int f = 0; f < 1500 && !HasFatalFailure(); f++) {
        thrust = 8 * power;
        double bank = f < 200 ? 0 : (f / 300 % 2 ? 0.5 : -0.4);
        double height = f < 200 ? -10 : 40 + 30 * ((f / 250) % 2);
        if (height > -10) {
            double climb = std::clamp((height - position.z) * 0.01, -0.15, 0.25);
            etrim = nudge((climb - xform[2][1]) * 400.0);
            atrim = nudge((xform[2][0] + bank) * 200.0);
        }
        chase_mode = f / 400 % 2;
        if (f % 150 == 0) autozoom ^= 1;
        if (f % 150 == 75) {   // z: the next step, autozoom off
            autozoom = 0;
            zoom = zoom < 1.5 ? 1.5 : (zoom < 2 ? 2 : (zoom < 3 ? 3 : (zoom < 4 ? 4 : 1)));
        }
        if (chase_mode) copy_pos_point();
        frame();
        if (f % 7 != 0) continue;
        SCOPED_TRACE(::testing::Message() << "frame " << f << " k " << zoom << " centre " << zoom_col << ","
                                          << zoom_row);
        int newline = backline + 879, newpixel = pix;
        double k = zoom;
        std::vector<int> zoomed = scenery_test::scenery_screen();
        zoom = 1.0;
        draw_back(newline, newpixel);
        for (int y = 0; y < 480; y++)
            ASSERT_EQ(scenery_test::first_difference(run[startline - y], startpixel, y), -1) << "row " << y;
        if (k == 1.0) {
            ASSERT_TRUE(scenery_test::scenery_screen() == zoomed);
            continue;
        }
        ASSERT_EQ(scenery_test::unlike_magnified(zoomed, scenery_test::scenery_screen(), k, zoom_col, zoom_row), "");
        zoom = k;
        draw_back(newline, newpixel);
        ASSERT_TRUE(scenery_test::scenery_screen() == zoomed) << "drawn again";
        checked_zoomed++;
    }
    EXPECT_GT(checked_zoomed, 100);
}

// The same flight at k = 1 and at k = 2 and 4, frame for frame (zoom does
// not change the flight): each model point sits k times as far from the
// zoom centre as at k = 1, up to the truncation of both to whole pixels.
TEST_F(ZoomFlight, AModelPointSitsKTimesAsFarFromTheZoomCentre) {
    for (int f = 0; f < 400; f++) {
        straight_away(30);
        frame();
        if (f % 40 != 39) continue;
        for (double k : {2.0, 4.0}) {
            SCOPED_TRACE(::testing::Message() << "frame " << f << " k " << k);
            for (int i = 0; i < no_points; i += 7) {
                POINT p = points[i];
                zoom = 1.0;
                ASSERT_EQ(project(&p, 0), 0);
                int col1 = p.col, row1 = p.row;
                zoom = k;
                ASSERT_EQ(project(&p, 0), 0);
                EXPECT_NEAR(p.col - zoom_col, k * (col1 - zoom_col), k + 1) << "point " << i;
                EXPECT_NEAR(p.row - zoom_row, k * (row1 - zoom_row), k + 1) << "point " << i;
            }
            // The zoom centre is the aircraft's reference point.
            POINT reference{};
            zoom = 1.0;
            project(&reference, 0);
            EXPECT_EQ(zoom_col, std::clamp(reference.col, 0, 639));
            EXPECT_EQ(zoom_row, std::clamp(reference.row, 0, 479));
        }
        zoom = 1.0;
    }
}

}  // namespace
