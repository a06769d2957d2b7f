// The tests' main fails a test whose code calls exit, and leaves the
// children of death tests alone.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

// Run only from the test below, in a process of its own.
TEST(TestMain, DISABLED_ExitsWithStatusZero) { exit(0); }

TEST(TestMain, AnExitDuringATestFailsIt) {
    std::string command = "/proc/" + std::to_string(getpid()) +
                          "/exe --gtest_also_run_disabled_tests "
                          "--gtest_filter=TestMain.DISABLED_ExitsWithStatusZero >/dev/null 2>&1";
    int status = system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(TestMain, DeathTestChildrenExitAsTheyChoose) {
    EXPECT_EXIT(exit(0), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(exit(4), ::testing::ExitedWithCode(4), "");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit(0), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, "fast");
}

}  // namespace
