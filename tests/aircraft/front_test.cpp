// Projection and painter's order: where a point lands on the screen, which
// polygon covers which, the cut for polygons at the eye, and the shadow.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "aircraft/front.h"
#include "flight/matrix.h"
#include "tests/aircraft/front_support.h"

using front_test::aircraft;

namespace {

class Front : public test_pc::ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        front_test::start_flight();
    }
    void TearDown() override {
        free_front();
        ScratchDir::TearDown();
    }
    // Each load starts a flight: the mode set clears the screen and the band.
    void load(const std::string& text) {
        vmode(0x12);
        writemode(3);
        write_file("m.dat", text);
        char name[] = "m.dat";
        ASSERT_EQ(init_front(name, 200, 200), 0);
    }
    // The aircraft layer of the whole screen after one frame.
    static std::vector<int> frame(void) {
        draw_front();
        std::vector<int> v(640 * 480);
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) v[640 * y + x] = aircraft(x, y);
        return v;
    }
};

// A square in the model's plane z = 0, as model text (points, then one
// polygon line per colour given, all over the same four points).
std::string squares(double half, std::initializer_list<int> colours) {
    std::string s = "4\n1\n";
    s += std::to_string(-half) + " " + std::to_string(-half) + " 0\n";
    s += std::to_string(half) + " " + std::to_string(-half) + " 0\n";
    s += std::to_string(half) + " " + std::to_string(half) + " 0\n";
    s += std::to_string(-half) + " " + std::to_string(half) + " 0\n";
    s += std::to_string(colours.size()) + "\n";
    for (int c : colours) s += std::to_string(c) + "\n4\n0 1 2 3\n";
    return s;
}

int count_value(const std::vector<int>& v, int value) {
    int n = 0;
    for (int x : v) n += x == value;
    return n;
}

}  // namespace

TEST_F(Front, ProjectionFollowsTheFormulaAtTheCentreAndAtNinetyDegrees) {
    POINT p{};
    position.y = 50.0;
    EXPECT_EQ(project(&p, 0), 0);
    EXPECT_EQ(p.col, 320);
    EXPECT_EQ(p.row, 240);
    EXPECT_DOUBLE_EQ(p.dist, 50.0);

    // Straight right and straight up, at several distances: the column is
    // trunc(e0 / s) + 320 with s = dist * 0.0025, which floating point puts
    // at 719 or 720.
    for (double d : {1.0, 7.0, 30.0, 123.456, 400.0, 1e6}) {
        position = POINT{d, 0, 0, 0, 0, 0};
        project(&p, 0);
        double s = d * 0.0025;
        EXPECT_EQ(p.col, (int)(d / s) + 320) << d;
        EXPECT_GE(p.col, 719);
        EXPECT_LE(p.col, 720);
        EXPECT_EQ(p.row, 240);
        position = POINT{0, 0, d, 0, 0, 0};
        project(&p, 0);
        EXPECT_EQ(p.row, 240 - (int)(d / s)) << d;
        EXPECT_EQ(p.col, 320);
    }
    position = POINT{400, 0, 0, 0, 0, 0};
    project(&p, 0);
    EXPECT_EQ(p.col, 720) << "400 / 1.0 is exact";
}

TEST_F(Front, ProjectionPlacesTheModelByAttitudePositionAndView) {
    // Attitude turned and pitched, observer moved and turned: the point's
    // eye coordinates are view * (xform * p + position - view_position).
    appendz(xform, 0.7);
    appendx(xform, -0.3);
    appendy(xform, 1.1);
    AppendRotationX(view, 0.2);
    position = POINT{12, 40, 3, 0, 0, 0};
    view_position = POINT{-2, 1, 0.5, 0, 0, 0};
    POINT p{1.5, -2.0, 0.7, 0, 0, 0};
    ASSERT_EQ(project(&p, 0), 0);
    double b[3] = {1.5, -2.0, 0.7}, w[3], e[3];
    xformpoint(xform, b, w);
    double d[3] = {w[0] + 12 + 2, w[1] + 40 - 1, w[2] + 3 - 0.5};
    xformpoint(view, d, e);
    double dist = sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    EXPECT_DOUBLE_EQ(p.dist, dist);
    EXPECT_EQ(p.col, (int)(e[0] / (dist * 0.0025)) + 320);
    EXPECT_EQ(p.row, 240 - (int)(e[2] / (dist * 0.0025)));
    EXPECT_DOUBLE_EQ(p.x, 1.5) << "the model coordinates stay";

    // The shadow keeps world x and y and lies on the ground.
    POINT q = p;
    ASSERT_EQ(project(&q, 1), 0);
    double ds[3] = {d[0], d[1], -10.0 - 0.5};
    xformpoint(view, ds, e);
    EXPECT_DOUBLE_EQ(q.dist, sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]));
}

TEST_F(Front, APointWithoutDirectionIsNotDividedAndItsPolygonsAreLeftOut) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double c : {0.0, inf, nan}) {
        POINT p{0, 0, 0, 1, 1, 1};
        position = POINT{0, 0, 0, 0, 0, 0};
        if (c != 0.0) position.x = c;
        EXPECT_EQ(project(&p, 0), 1) << c;
        EXPECT_EQ(p.dist, 0.0);
        EXPECT_EQ(p.col, 320);
        EXPECT_EQ(p.row, 240);
    }
    // Point 0 is at the eye, on the ground: the polygon using it is skipped
    // and so is its shadow; the other polygon is still drawn.
    position = POINT{0, 0, -10, 0, 0, 0};
    view_position = POINT{0, 0, -10, 0, 0, 0};
    row_offset = 339;
    load("4\n1\n0 0 0\n-2 10 -2\n2 10 -2\n0 10 2\n3\n2\n3\n0 1 2\n3\n3\n1 2 3\n1\n3\n0 1 2\n");
    std::vector<int> v = frame();
    EXPECT_GT(count_value(v, 3), 0);
    EXPECT_EQ(count_value(v, 2), 0);
    EXPECT_EQ(count_value(v, 1), 0);
}

TEST_F(Front, EqualKeysDrawTheLowerIndexFirstAndNearerPolygonsLast) {
    position = POINT{0, 40, 0, 0, 0, 0};
    appendx(xform, 1.2);  // the square faces the observer
    load(squares(3, {2, 3}));
    std::vector<int> v = frame();
    EXPECT_GT(count_value(v, 3), 1000);
    EXPECT_EQ(count_value(v, 2), 0) << "polygon 1 covers polygon 0 of the same key";
    load(squares(3, {3, 2}));
    v = frame();
    EXPECT_GT(count_value(v, 2), 1000);
    EXPECT_EQ(count_value(v, 3), 0);
    EXPECT_EQ(count_value(v, 0), 640 * 480 - count_value(v, 2)) << "the old frame is gone";

    // A nearer polygon is drawn last whatever its index.
    load("8\n1\n-3 0 -3\n3 0 -3\n3 0 3\n-3 0 3\n-1 -5 -1\n1 -5 -1\n1 -5 1\n-1 -5 1\n"
         "2\n3\n4\n4 5 6 7\n2\n4\n0 1 2 3\n");
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) xform[i][j] = i == j;
    v = frame();
    EXPECT_EQ(v[640 * 240 + 320], 3) << "the small near square in front";
    EXPECT_GT(count_value(v, 2), 0);
}

// The painter's order as a scan over every polygon found it: the largest
// key first (the first of equal keys), until no key above 0 is left.
std::vector<int> scan_order(void) {
    double key[MAX_POLYS];
    for (int i = 0; i < no_polys; i++) {
        key[i] = 0.0;
        if (polys[i].color == SHADOW_COLOR) continue;
        double sum = 0.0;
        int k = 0;
        for (; k < polys[i].no_points; k++) {
            if (!(points[polys[i].verts[k]].dist > 0.0)) break;
            sum += points[polys[i].verts[k]].dist;
        }
        if (k < polys[i].no_points) continue;
        key[i] = sum / polys[i].no_points < 0.01 ? 0.0 : sum / polys[i].no_points;
    }
    std::vector<int> order;
    for (;;) {
        int k = -1;
        double largest = 0.0;
        for (int i = 0; i < no_polys; i++)
            if (key[i] > largest) {
                largest = key[i];
                k = i;
            }
        if (k < 0) break;
        order.push_back(k);
        key[k] = 0.0;
    }
    return order;
}

TEST(PainterOrder, IsTheScansOrderOnEqualAndNearEqualKeys) {
    // Distances from a few values, their neighbours in the last bit, the
    // 0.01 limit's and 0 (no projection): many polygons share a key, or
    // miss it by a rounding.
    free_front();  // the tables hold only this test's polygons
    const double base[] = {0.0, 0.01, 0.02, 1.0, 3.0, 7.5, 120.0, 1e300};
    std::mt19937 random(24);
    static int verts[MAX_POLYS][6];
    for (int round = 0; round < 300; round++) {
        no_points = 1 + (int)(random() % 12);
        for (int i = 0; i < no_points; i++) {
            double d = base[random() % 8];
            int nudge = (int)(random() % 3);
            if (nudge == 1) d = std::nextafter(d, 0.0);
            if (nudge == 2) d = std::nextafter(d, 1e308);
            points[i].dist = d;
        }
        no_polys = round < 10 ? round : 1 + (int)(random() % MAX_POLYS);
        for (int i = 0; i < no_polys; i++) {
            polys[i].color = random() % 5 == 0 ? SHADOW_COLOR : 2 + (int)(random() % 3);
            polys[i].no_points = 1 + (int)(random() % 6);
            polys[i].verts = verts[i];
            for (int k = 0; k < polys[i].no_points; k++) verts[i][k] = (int)(random() % no_points);
            // Some polygons are another's vertices in another order: the
            // same distances summed otherwise, equal or a rounding apart.
            if (i > 0 && random() % 3 == 0) {
                polys[i].no_points = polys[i - 1].no_points;
                for (int k = 0; k < polys[i].no_points; k++)
                    verts[i][k] = verts[i - 1][(k + 1) % polys[i].no_points];
            }
        }
        std::vector<int> expected = scan_order();
        int order[MAX_POLYS];
        int count = painter_order(order);
        ASSERT_EQ(std::vector<int>(order, order + count), expected) << "round " << round;
    }
    for (POLY& p : polys) p.verts = nullptr;
    no_polys = no_points = 0;
}

TEST_F(Front, PolygonsNearerThanAHundredthAreNotDrawn) {
    // A triangle of three points at distance r from the eye: its key is r.
    auto triangle = [](double r) {
        double a = r / sqrt(1.0 + 0.25), c = r / sqrt(1.0 + 0.25);
        return "3\n1\n0 " + std::to_string(r) + " 0\n" + std::to_string(0.5 * a) + " " +
               std::to_string(a) + " 0\n0 " + std::to_string(c) + " " + std::to_string(0.5 * c) +
               "\n1\n2\n3\n0 1 2\n";
    };
    row_offset = 480;  // rows 0..338 in the band: the triangle is above the centre row
    load(triangle(0.0099));
    EXPECT_EQ(count_value(frame(), 2), 0);
    load(triangle(0.0101));
    EXPECT_GT(count_value(frame(), 2), 100);
}

TEST_F(Front, ShadowsComeFirstOnTheGroundAndNeverAtTheirPlace) {
    // Seen from straight above, a level square 6 above the ground and off
    // to the side: its shadow shows beside it, partly under it.
    const double down[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) view[i][j] = down[i][j];
    view_position = POINT{0, 0, 20, 0, 0, 0};
    row_offset = 339;
    position = POINT{8, 0, -10, 0, 0, 0};
    load(squares(4, {2}));
    std::vector<int> on_ground = frame();
    position.z = -4;
    load(squares(4, {2}));
    std::vector<int> alone = frame();
    // The shadow polygon alone is exactly the square laid on the ground.
    load(squares(4, {1}));
    std::vector<int> only = frame();
    for (int k = 0; k < 640 * 480; k++) ASSERT_EQ(only[k] == 1, on_ground[k] == 2) << k;
    ASSERT_EQ(count_value(only, 2), 0);
    // Listed after the square, the shadow is still drawn first: the square
    // covers it.
    load(squares(4, {2, 1}));
    std::vector<int> both = frame();
    int seen = 0;
    for (int k = 0; k < 640 * 480; k++) {
        int want = alone[k] == 2 ? 2 : (only[k] == 1 ? 1 : 0);
        ASSERT_EQ(both[k], want) << k;
        seen += want == 1;
    }
    EXPECT_GT(seen, 500);
    EXPECT_LT(seen, count_value(only, 1));
}

TEST_F(Front, ALevelAircraftOnTheGroundCastsItsOwnOutline) {
    position = POINT{3, 25, -10, 0, 0, 0};
    appendz(xform, 0.4);
    row_offset = 339;
    load(squares(5, {2}));
    std::vector<int> body = frame();
    load(squares(5, {1}));
    std::vector<int> shadow = frame();
    ASSERT_GT(count_value(body, 2), 1000);
    for (int k = 0; k < 640 * 480; k++) ASSERT_EQ(body[k] == 2, shadow[k] == 1) << k;
}

TEST_F(Front, AModelWithoutShadowPolygonsCastsNone) {
    position = POINT{0, 30, 0, 0, 0, 0};
    row_offset = 339;
    load(squares(4, {3, 2}));
    std::vector<int> v = frame();
    EXPECT_EQ(count_value(v, 1), 0);
    EXPECT_GT(count_value(v, 2), 0);
}
