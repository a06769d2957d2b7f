// The model loader: the file's layout and comments, its limits, every way a
// load fails, and the store's blocks across loads.
#include <gtest/gtest.h>

#include <string>

#include "aircraft/front.h"
#include "state/kex.h"
#include "tests/support/test_pc.h"

namespace {

// The known good model of these tests. The text after the first number of a line is a comment.
// With scale 0.1 the corners land at x from -1 to 1 and y from 0 to 2. The fault test also loads
// it before each bad file, so that a block and a point count are already there to be cleared.
const char* square =
    "4        points\n"
    "0.1      scale\n"
    "-10 0 0\n"
    "10 0 0\n"
    "10 20 0\n"
    "-10 20 0\n"
    "1        polygons\n"
    "2        colour\n"
    "4        vertices\n"
    "0 1 2 3\n";

// n points on a line and m triangles over the first three, each count line
// carrying a comment.
std::string model(int n, int m, int shadow_points = 0) {
    // The triangles use indices 0, 1 and 2, so n must be at least 3 wherever a polygon is meant to
    // load.
    std::string s = std::to_string(n) + " points\n1.0 scale\n";
    for (int i = 0; i < n; i++) s += std::to_string(i) + " 0 0\n";
    // The shadow polygon is extra and counts towards the total: model(3, 2, 31) announces 3
    // polygons, and the shadow is the last, at index 2.
    s += std::to_string(m + (shadow_points ? 1 : 0)) + " polygons\n";
    for (int i = 0; i < m; i++) s += "2 c\n3 v\n0 1 2\n";
    if (shadow_points) {
        s += "1 shadow\n" + std::to_string(shadow_points) + " v\n";
        // Wrapping with k % n keeps each index valid even when the shadow has more vertices than
        // the model has points, so only the vertex count can make such a model fail.
        for (int k = 0; k < shadow_points; k++) s += std::to_string(k % n) + " ";
        s += "\n";
    }
    return s;
}

class Loader : public test_pc::ScratchDir {
protected:
    // Returns init_front's result, 0 for success and 1 for failure. The limits default to the
    // sizes of the two tables. It does not free the previous model, so consecutive calls also
    // exercise the release inside init_front.
    int load(const std::string& text, int max_points = 200, int max_polys = 200) {
        write_file("m.dat", text);
        char name[] = "m.dat";
        return init_front(name, max_points, max_polys);
    }
    void TearDown() override {
        // The model store is global, so blocks not freed here would still be held when the next
        // test starts.
        free_front();
        ScratchDir::TearDown();
    }
    // After a failed load, exactly the polygons that got a block are held.
    static void expect_held_blocks(int n) {
        EXPECT_EQ(no_polys, n);
        for (int i = 0; i < n; i++) EXPECT_NE(polys[i].verts, nullptr) << i;
        for (int i = n; i < MAX_POLYS; i++) EXPECT_EQ(polys[i].verts, nullptr) << i;
    }
};

TEST_F(Loader, TheSquareExampleLoadsScaledAndResetsTheSpanTable) {
    // None of these values equals its reset value, so a field the loader passes over shows up
    // below. A start of 640 with an end of 0 is an empty span.
    for (ENTRY& e : fscanline) e = ENTRY{1, 2, 3, 4, 5, 6, 1};
    ASSERT_EQ(load(square), 0);
    ASSERT_EQ(no_points, 4);
    ASSERT_EQ(no_polys, 1);
    const double want[4][3] = {{-1, 0, 0}, {1, 0, 0}, {1, 2, 0}, {-1, 2, 0}};
    for (int i = 0; i < 4; i++) {
        EXPECT_DOUBLE_EQ(points[i].x, want[i][0]);
        EXPECT_DOUBLE_EQ(points[i].y, want[i][1]);
        EXPECT_DOUBLE_EQ(points[i].z, want[i][2]);
    }
    EXPECT_EQ(polys[0].color, 2);
    EXPECT_EQ(polys[0].no_points, 4);
    for (int k = 0; k < 4; k++) EXPECT_EQ(polys[0].verts[k], k);
    for (const ENTRY& e : fscanline) {
        ASSERT_EQ(e.start, 640);
        ASSERT_EQ(e.end, 0);
        ASSERT_EQ(e.erase_start, 640);
        ASSERT_EQ(e.erase_end, 0);
        ASSERT_EQ(e.draw_start, 640);
        ASSERT_EQ(e.draw_end, 0);
        ASSERT_EQ(e.done, 1) << "done is left alone";
    }
}

TEST_F(Loader, CommentsAfterCountsScaleColourAndVertexCountAreSkippedWhateverTheirLength) {
    // The tails hold digits as well as 5000 letters: a tail that was not dropped whole would
    // supply false values to the next read.
    std::string longc(5000, 'x');
    std::string text = "3 points " + longc + "\n" + "0.5 scale 7 8 9 " + longc + "\n" +
                       "2 4 6\n8 10 12\n\n  14\n16 18\n"   // points in any layout
                       "1 polygons 9 9 9\n3 colour: 1 2 3\n3 vertices 5\n2\n1\n0\n";
    ASSERT_EQ(load(text), 0);
    EXPECT_EQ(no_points, 3);
    // The third point is 14 16 18, split over two lines in the file; scaled by 0.5 it becomes 7 8
    // 9.
    EXPECT_DOUBLE_EQ(points[2].x, 7.0);
    EXPECT_DOUBLE_EQ(points[2].z, 9.0);
    EXPECT_EQ(polys[0].color, 3);
    EXPECT_EQ(polys[0].verts[0], 2);
    EXPECT_EQ(polys[0].verts[2], 0);
}

// A count, the scale, a colour or a vertex count is the longest number at
// the start of its line, the rest being the comment even where it touches
// the number; a coordinate's exponent needs its digits.
TEST_F(Loader, TextTouchingAValueBeforeItsCommentIsTheComment) {
    const char* text =
        "1points\n"
        "0.01scale: hundredths\n"
        "100 -2.5E2 1e1\n"
        "1polygons\n"
        "3colour\n"
        "3vertices\n"
        "0 0 0\n";
    ASSERT_EQ(load(text), 0);
    EXPECT_EQ(no_points, 1);
    EXPECT_DOUBLE_EQ(points[0].x, 1.0);
    EXPECT_DOUBLE_EQ(points[0].y, -2.5);
    EXPECT_DOUBLE_EQ(points[0].z, 0.1);
    EXPECT_EQ(polys[0].color, 3);
    EXPECT_EQ(polys[0].no_points, 3);
    free_front();
    // 2east is 2 and the comment "east"; 2e5 is 200000.
    ASSERT_EQ(load("1 points\n2east\n1 2e5 0\n0 polygons\n"), 0);
    EXPECT_DOUBLE_EQ(points[0].x, 2.0);
    EXPECT_DOUBLE_EQ(points[0].y, 400000.0);
}

TEST_F(Loader, LimitsAreTheArgumentsAndAnEmptyModelLoads) {
    EXPECT_EQ(load(model(200, 200)), 0);
    EXPECT_EQ(no_points, 200);
    EXPECT_EQ(no_polys, 200);
    free_front();
    // One point too many is refused at the count, before any polygon gets a block, hence 0 held.
    EXPECT_EQ(load(model(201, 1)), 1);
    expect_held_blocks(0);
    EXPECT_EQ(load(model(3, 201)), 1);
    expect_held_blocks(0);
    // Each of these two loads exceeds just one argument by one: 10 points against 9, then 5
    // polygons against 4.
    EXPECT_EQ(load(model(10, 5), 9, 200), 1);
    EXPECT_EQ(load(model(10, 5), 10, 4), 1);
    // Limits above the tables' sizes are the tables' sizes.
    EXPECT_EQ(load(model(201, 1), 500, 500), 1);
    EXPECT_EQ(load("0 points\n1 scale\n0 polygons\n"), 0);
    EXPECT_EQ(no_points, 0);
    EXPECT_EQ(no_polys, 0);
}

TEST_F(Loader, EveryFaultFailsTheLoadAndKeepsOnlyItsOwnBlocks) {
    struct Case {
        const char* what;
        std::string text;
        int held;  // blocks this load allocated before it failed
    } cases[] = {
        {"empty file", "", 0},
        {"no scale", "4 points\n", 0},
        {"no polygon count", "3\n1\n0 0 0\n1 1 1\n2 2 2\n", 0},
        {"ends among the points", "3\n1\n0 0 0\n1 1\n", 0},
        {"ends among the indices", "3\n1\n0 0 0\n1 1 1\n2 2 2\n2\n2\n3\n0 1 2\n2\n3\n0 1\n", 2},
        {"ends before a colour", "3\n1\n0 0 0\n1 1 1\n2 2 2\n2\n2\n3\n0 1 2\n", 1},
        {"ends before a vertex count", "3\n1\n0 0 0\n1 1 1\n2 2 2\n1\n2\n", 0},
        {"point count not a number", "four points\n1\n", 0},
        {"scale not a number", "1\nhalf\n0 0 0\n0\n", 0},
        {"coordinate not a number", "2\n1\n0 0 0\n1 x 1\n0\n", 0},
        {"text after a point", "1\n1\n0 0 0 the nose\n0\n", 0},
        {"text touching a coordinate", "1\n1\n0 2east 0\n0\n", 0},
        {"an exponent without digits", "1\n1\n0 2e 0\n0\n", 0},
        {"colour not a number", "1\n1\n0 0 0\n1\nred\n1\n0\n", 0},
        {"index not a number", "3\n1\n0 0 0\n1 1 1\n2 2 2\n1\n2\n3\n0 one 2\n", 1},
        {"index is a fraction", "3\n1\n0 0 0\n1 1 1\n2 2 2\n1\n2\n3\n0 1.5 2\n", 1},
        {"index past the points", "3\n1\n0 0 0\n1 1 1\n2 2 2\n2\n2\n3\n0 1 2\n3\n3\n0 1 3\n", 2},
        {"negative index", "3\n1\n0 0 0\n1 1 1\n2 2 2\n1\n2\n3\n0 -1 2\n", 1},
        {"vertex count 0", "1\n1\n0 0 0\n2\n2\n1\n0\n2\n0\n", 1},
        {"negative vertex count", "1\n1\n0 0 0\n1\n2\n-3\n", 0},
        {"count beyond 16 bits", "1\n1\n0 0 0\n1\n2\n70000\n0\n", 0},
        {"a count and its value on one line", "1\n1 0 0 0\n0\n", 0},
        {"shadow of 31 points", model(3, 2, 31), 2},
        // Only decimal reals, finite after scaling.
        {"a coordinate nan", "1\n1\n0 nan 0\n0\n", 0},
        {"a coordinate inf", "1\n1\n0 0 -inf\n0\n", 0},
        {"a hex coordinate", "1\n1\n0x10 0 0\n0\n", 0},
        {"a coordinate beyond the doubles", "1\n1\n0 1e999 0\n0\n", 0},
        {"a scale nan", "1\nnan\n0 0 0\n0\n", 0},
        {"a coordinate infinite after scaling", "1\n1e300\n0 1e300 0\n0\n", 0},
        {"a negative point count", "-1 points\n1\n0 polygons\n", 0},
        {"a negative polygon count", "1\n1\n0 0 0\n-2 polygons\n", 0},
    };
    // Each failure follows a good load, which is released first; a failed
    // load's blocks stay for free_front.
    for (const Case& c : cases) {
        ASSERT_EQ(load(square), 0) << c.what;
        EXPECT_EQ(load(c.text), 1) << c.what;
        expect_held_blocks(c.held);
        EXPECT_EQ(no_points, 0) << c.what;
        free_front();
        expect_held_blocks(0);
    }
    // A shadow of 30 points is within the limit.
    EXPECT_EQ(load(model(3, 2, 30)), 0);
    EXPECT_EQ(polys[2].no_points, 30);
}

TEST_F(Loader, AMissingFileFails) {
    char name[] = "none.dat";
    EXPECT_EQ(init_front(name, 200, 200), 1);
    expect_held_blocks(0);
}

TEST_F(Loader, SecondLoadsReuseTheStoreAfterAGoodAndAfterAFailedLoad) {
    ASSERT_EQ(load(model(10, 7)), 0);
    free_front();
    expect_held_blocks(0);
    ASSERT_EQ(load(square), 0);
    EXPECT_EQ(no_polys, 1);
    // A load without free_front in between gives the held blocks back itself.
    ASSERT_EQ(load(model(10, 7)), 0);
    EXPECT_EQ(no_polys, 7);
    // Fails on the shadow with the two triangles' blocks held; the next load has to release them
    // before it fills the store again.
    EXPECT_EQ(load(model(3, 2, 31)), 1);
    ASSERT_EQ(load(square), 0);
    EXPECT_EQ(polys[0].no_points, 4);
    free_front();
    free_front();  // a second release finds nothing left
    expect_held_blocks(0);
}

}  // namespace
