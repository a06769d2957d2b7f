// The ghost's flight: read from a real flight's log (two flights, a crash
// and its pause), its pose each retrace after a flight's start is that
// row's place and attitude, and there is none where the log has no row.
#include "host/ghost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "tests/support/kex_run.h"
#include "tests/support/temp_dir.h"

namespace {

class Ghost : public TempDirTest {};

TEST_F(Ghost, ItsPosesAreItsLogsRowsFromEachFlightsStart) {
    std::string log = dir + "/ghost.csv";
    // Flight 1 rolls; flight 2 climbs and dives into the ground (a crash,
    // its pause) and flies on.
    kex_run::RUN r = kex_run::run("--headless --no-config --data '" + std::string(KEX_SOURCE_DIR) +
                                  "/data' --keys '1 9 +300 q +400 2 9 +220 Down*3 +60 Up*12 +300 q Esc' --log '" + log + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<GHOST_ROW> rows;
    std::string why;
    ASSERT_EQ(ghost_read(log.c_str(), &rows, &why), 0) << why;
    kex_run::LOG columns = kex_run::read_log(log);
    ASSERT_EQ(rows.size(), columns.rows.size());
    ghost_set(rows);
    ASSERT_TRUE(ghost_on());

    std::map<int, uint64_t> first;
    std::map<int, size_t> count;
    int gaps = 0;
    for (size_t k = 0; k < rows.size(); k++) {
        const GHOST_ROW& g = rows[k];
        if (!first.count(g.flight)) first[g.flight] = g.retrace;
        count[g.flight]++;
        if (k > 0 && g.flight == rows[k - 1].flight && g.retrace > rows[k - 1].retrace + 1) {
            // A retrace in the crash's pause has no pose.
            double p[3], x[3][3];
            EXPECT_EQ(ghost_pose(g.flight, g.retrace - 1 - first[g.flight], p, x), 0);
            gaps++;
        }
        double p[3], x[3][3];
        ASSERT_EQ(ghost_pose(g.flight, g.retrace - first[g.flight], p, x), 1) << "row " << k;
        EXPECT_EQ(p[0], columns.at(k, "position_x"));
        EXPECT_EQ(p[1], columns.at(k, "position_y"));
        EXPECT_EQ(p[2], columns.at(k, "position_z"));
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                EXPECT_EQ(x[i][j], columns.at(k, "xform_" + std::to_string(i) + std::to_string(j))) << "row " << k;
    }
    EXPECT_EQ(first.size(), 2u) << "two flights";
    EXPECT_GE(gaps, 1) << "the crash's pause";
    double p[3], x[3][3];
    EXPECT_EQ(ghost_pose(2, rows.back().retrace - first[2] + 1, p, x), 0) << "after its end";
    EXPECT_EQ(ghost_pose(3, 0, p, x), 0) << "a flight it did not fly";
    ghost_set({});
    EXPECT_FALSE(ghost_on());

    // What is not a telemetry log is refused, with its line.
    std::string bad = dir + "/bad.csv";
    FILE* f = fopen(bad.c_str(), "w");
    fputs("retrace,flight\n1,1\n", f);
    fclose(f);
    EXPECT_NE(ghost_read(bad.c_str(), &rows, &why), 0);
    EXPECT_NE(why.find("position_x"), std::string::npos) << why;
}

}  // namespace
