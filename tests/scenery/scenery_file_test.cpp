// The panorama's defaults and the reading of backgnd.dat, good and damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenery/back.h"
#include "tests/scenery/scenery_fixture.h"

namespace {

using scenery_test::Flight;

// Writes texts as backgnd.dat, runs init_back on them and compares the panorama it leaves in both
// scanline buffers with a list of expected spans. Tests build records with header followed by
// start and end pairs, and expect_rows then walks the whole panorama, so rows that should keep
// their defaults are checked too. The buffers are global, so cases run one after another also show
// that init_back starts afresh.
struct Row {
    int row;
    int sec, start, end;  // sec 0: the row keeps its default (no span)
};

class SceneryFile : public Flight {
protected:
    // Reads `text` as backgnd.dat through init_back (the runway out of view)
    // and checks the listed rows in both buffers, and that every other row
    // kept its defaults.
    void expect_rows(const std::string& text, const std::vector<Row>& rows) {
        write_file("backgnd.dat", text);
        init_back();
        // Maps a panorama row to its index in rows, or -1 if unlisted. Row numbers must lie in
        // 0..PANORAMA_ROWS-1; of duplicates the later wins.
        std::vector<int> listed(PANORAMA_ROWS, -1);
        for (size_t k = 0; k < rows.size(); k++) listed[rows[k].row] = (int)k;
        for (int r = 0; r < PANORAMA_ROWS; r++) {
            SCANLINE got = row_of_both(r);
            EXPECT_EQ(got.pri, r <= 640 ? 4 : 0) << "row " << r;
            if (listed[r] < 0 || rows[listed[r]].sec == 0) {
                EXPECT_EQ(got.sec, 0) << "row " << r;
                continue;
            }
            const Row& want = rows[listed[r]];
            EXPECT_EQ(got.sec, want.sec) << "row " << r;
            EXPECT_EQ(got.start, want.start) << "row " << r;
            EXPECT_EQ(got.end, want.end) << "row " << r;
        }
    }
    // The reader takes the numbers in this order, then the pairs. A pair a b becomes the span gpix
    // + hmult * a to gpix + hmult * b, on vmult rows going down from line.
    static std::string header(int line, int data, int vmult, int gpix, int hmult, int color) {
        return std::to_string(line) + "\n" + std::to_string(data) + "\n" + std::to_string(vmult) + "\n" +
               std::to_string(gpix) + "\n" + std::to_string(hmult) + "\n" + std::to_string(color) + "\n";
    }
};

TEST_F(SceneryFile, WithoutAFileTheRowsAreGroundAndSkyWithoutSpans) {
    expect_rows("", {});
    // A file that is missing altogether gives the same.
    remove("backgnd.dat");
    init_back();
    for (int r = 0; r < PANORAMA_ROWS; r++) {
        SCANLINE got = row_of_both(r);
        EXPECT_EQ(got.pri, r <= 640 ? 4 : 0);
        EXPECT_EQ(got.sec, 0);
    }
    EXPECT_EQ(startpixel, 0);
    // Screen row y shows panorama row startline - y, so the first window runs from row 880 at the
    // top down to 401.
    EXPECT_EQ(startline, 880);
}

TEST_F(SceneryFile, TheWorkedRecordWithCommentsAndPairsOverSeveralLines) {
    const std::string text =
        "700   first row\n"
        "2     pairs\n"
        "3     rows per pair\n"
        "100   column offset\n"
        "10    column scale\n"
        "12    colour\n"
        "0\n5\n\n   2 4\n";
    // The pair 0 5 gives 100 + 10 * 0 = 100 and 100 + 10 * 5 = 150 on rows 700..698; 2 4 gives 120
    // and 140 on the next three rows down.
    expect_rows(text, {{700, 12, 100, 150}, {699, 12, 100, 150}, {698, 12, 100, 150},
                       {697, 12, 120, 140}, {696, 12, 120, 140}, {695, 12, 120, 140}});
}

TEST_F(SceneryFile, RecordsFollowOneAnotherAndALaterOneOverwritesSharedRows) {
    // The second record turns 1 2 into 5 + 2 * 1 = 7 and 5 + 2 * 2 = 9. With data 0 the next
    // number already starts a header, while with vmult 0 the pairs must still be consumed; a slip
    // in either would upset the record at row 100.
    const std::string text = header(700, 2, 2, 0, 1, 12) + "10 20 30 40\n" +  // rows 700..697
                             header(698, 1, 2, 5, 2, 4) + "1 2\n" +           // rows 698..697
                             header(300, 0, 7, 0, 1, 12) +                    // data 0: no pairs
                             header(301, 2, 0, 0, 1, 12) + "1 2 3 4\n" +      // vmult 0: no rows
                             header(100, 1, 1, 0, 1, 4) + "7 8\n";            // still read
    expect_rows(text, {{700, 12, 10, 20}, {699, 12, 10, 20}, {698, 4, 7, 9}, {697, 4, 7, 9}, {100, 4, 7, 8}});
}

TEST_F(SceneryFile, DamagedFilesKeepWhatWasReadBeforeTheDamage) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<Row> rows;
    } cases[] = {
        {"a header that is not a number ends the reading",
         header(700, 1, 1, 0, 1, 12) + "10 20\nhills\n" + header(600, 1, 1, 0, 1, 4) + "1 2\n",
         {{700, 12, 10, 20}}},
        {"a pair value that is not a number ends the reading",
         header(700, 3, 1, 0, 1, 12) + "10 20\n30 x 50 60\n" + header(600, 1, 1, 0, 1, 4) + "1 2\n",
         {{700, 12, 10, 20}}},
        {"the end of the file inside the pairs", header(700, 3, 1, 0, 1, 12) + "10 20\n30", {{700, 12, 10, 20}}},
        {"the end of the file inside the header", header(700, 1, 1, 0, 1, 12) + "1 2\n600\n1\n1\n", {{700, 12, 1, 2}}},
        {"a sign without digits", header(700, 1, 1, 0, 1, 12) + "- 5\n", {}},
        {"a negative data reads no pairs",
         header(700, -4, 1, 0, 1, 12) + header(600, 1, 1, 0, 1, 4) + "1 2\n", {{600, 4, 1, 2}}},
        {"a negative vmult fills no rows but its pairs are read",
         header(700, 2, -3, 0, 1, 12) + "1 2 3 4\n" + header(600, 1, 1, 0, 1, 4) + "1 2\n", {{600, 4, 1, 2}}},
        {"rows above 1279 are not written",
         header(1281, 4, 1, 0, 1, 12) + "1 2 3 4 5 6 7 8\n", {{1279, 12, 5, 6}, {1278, 12, 7, 8}}},
        {"rows below 0 are not written, and the next record is read",
         header(1, 4, 1, 0, 1, 12) + "1 2 3 4 5 6 7 8\n" + header(600, 1, 1, 0, 1, 4) + "1 2\n",
         {{1, 12, 1, 2}, {0, 12, 3, 4}, {600, 4, 1, 2}}},
        {"a record starting below 0 writes nothing", header(-5, 1, 1, 0, 1, 12) + "1 2\n", {}},
        {"columns outside 0..2560 are clamped, an empty span still written",
         header(700, 3, 1, -100, 10, 12) + "5 300 300 400 -20 1\n",
         {{700, 12, 0, 2560}, {699, 12, 2560, 2560}, {698, 12, 0, 0}}},
        {"numbers beyond the int range saturate",
         header(700, 1, 1, 0, 1, 12) + "-99999999999999999999 99999999999999999999\n", {{700, 12, 0, 2560}}},
        {"a plus sign is part of a number", "+700\n+1\n+1\n+0\n+1\n+12\n+3 +4\n", {{700, 12, 3, 4}}},
        // Colours are 8-bit: 255 stays 255, 256 is 0 (no span), 264 is 8.
        {"colour 255 stays 255", header(700, 1, 1, 0, 1, 255) + "3 4\n", {{700, 255, 3, 4}}},
        {"colour 256 is 0: no span", header(700, 1, 1, 0, 1, 256) + "3 4\n", {}},
        {"colour 264 is 8", header(700, 1, 1, 0, 1, 264) + "3 4\n", {{700, 8, 3, 4}}},
        {"colour -4 is 252", header(700, 1, 1, 0, 1, -4) + "3 4\n", {{700, 252, 3, 4}}},
        {"a colour beyond the int range saturates, then keeps its 8 bits",
         "700\n1\n1\n0\n1\n99999999999\n3 4\n",
         {{700, 255, 3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_rows(c.text, c.rows);
    }
}

// A colour past 8 bits flies as its 8-bit colour: 256 on ground rows under
// the runway is no span (the runway shows), 264 is the runway's colour 8,
// gone at the first redraw. Screen and buffers match, redraw by redraw.
TEST_F(SceneryFile, AColourBeyondEightBitsFliesAsItsEightBitColour) {
    const int windows[][2] = {{880, 0}, {884, 6}, {870, 2555}, {880, 0}, {900, 30}};
    auto fly = [&](int colour) {
        std::vector<std::vector<int>> seen;
        write_file("backgnd.dat", header(620, 1, 400, 0, 1, colour) + "0 2560\n");
        scenery_test::set_identity_view();  // the runway in view
        vmode(0x12);
        writemode(3);
        planemask(15);
        init_back();
        seen.push_back(scenery_test::scenery_screen());
        for (const auto& w : windows) {
            draw_back(w[0], w[1]);
            seen.push_back(scenery_test::scenery_screen());
            std::vector<int> rows;
            for (int r = 0; r < PANORAMA_ROWS; r++)
                for (const SCANLINE* b : {run, clear})
                    rows.insert(rows.end(), {b[r].pri, b[r].sec, b[r].start, b[r].end});
            seen.push_back(rows);
        }
        return seen;
    };
    const int pairs[][2] = {{256, 0}, {264, 8}, {268, 12}, {-248, 8}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(::testing::Message() << "colour " << p[0] << " against " << p[1]);
        EXPECT_TRUE(fly(p[0]) == fly(p[1]));
    }
    // The oracle sees the runway: without the span it is painted.
    auto none = fly(0), band = fly(12);
    EXPECT_FALSE(none.front() == band.front());
}

TEST_F(SceneryFile, HugeRowCountsCostNothingOutsideThePanorama) {
    // data x vmult far beyond the panorama: the first pair fills rows 5..0,
    // the second starts below row 0 and is read without walking its rows.
    std::vector<Row> rows;
    for (int r = 5; r >= 0; r--) rows.push_back({r, 12, 1, 2});
    expect_rows(header(5, 2000000000, 2000000000, 0, 1, 12) + "1 2\n3 4\n", rows);
    // A first row far above the panorama: only rows 1279..1 lie inside.
    rows.clear();
    // The pair covers rows 2000000000 down to 1, so row 0 must keep its default.
    for (int r = 1279; r >= 1; r--) rows.push_back({r, 4, 7, 8});
    expect_rows(header(2000000000, 1, 2000000000, 0, 1, 4) + "7 8\n", rows);
}

TEST_F(SceneryFile, ACommentOfAnyLengthIsSkippedToTheEndOfItsLine) {
    const std::string comment(5000, 'x');
    std::string text;
    // The 99 99 behind each comment would be taken for values if the rest of a long line were
    // parsed as new input.
    for (int v : {700, 1, 1, 0, 1, 12}) text += std::to_string(v) + " " + comment + " 99 99\n";
    text += "10 20\n";
    expect_rows(text, {{700, 12, 10, 20}});
}

TEST_F(SceneryFile, ANewFlightDiscardsTheRunwayMarksAndRereadsTheFile) {
    scenery_test::set_identity_view();  // the runway in view of the first picture
    write_file("backgnd.dat", header(1000, 1, 1, 0, 1, 12) + "1 2\n");
    init_back();
    int marked = 0;
    for (int r = 0; r <= 640; r++) marked += run[r].sec == RUNWAY_PEN;
    // The first picture must contain marks, or their absence after the second init_back would
    // prove nothing.
    ASSERT_GT(marked, 0);
    scenery_test::set_view_away();
    expect_rows(header(900, 1, 1, 0, 1, 4) + "3 4\n", {{900, 4, 3, 4}});
}

}  // namespace
