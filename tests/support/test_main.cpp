// The tests' main: as GoogleTest's, except that code under test calling
// exit during a test fails it (a chooser that exits 0 on a stray key would
// otherwise end the process with status 0, and the test would pass). The
// children of death tests (EXPECT_EXIT) exit on purpose and are left alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

pid_t main_pid = 0;
int death_test_child = 0;   // re-run as a death test's child ("threadsafe" style)
const ::testing::TestInfo* running = nullptr;

class Running : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override { running = &test; }
    void OnTestEnd(const ::testing::TestInfo&) override { running = nullptr; }
};

void exit_during_test(void) {
    // A forked death test child has a pid of its own.
    if (!running || death_test_child || getpid() != main_pid) return;
    fprintf(stderr, "FAILED: %s.%s called exit while it ran\n", running->test_suite_name(),
            running->name());
    fflush(nullptr);
    _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    main_pid = getpid();
    for (int i = 1; i < argc; i++)
        if (strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) death_test_child = 1;
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Running);
    atexit(exit_during_test);
    return RUN_ALL_TESTS();
}
