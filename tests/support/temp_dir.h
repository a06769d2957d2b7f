// Scratch directories for tests. TEMP_DIR makes a fresh directory under /tmp
// and removes it with everything in it when it goes; `enter()` also makes
// it the current directory until then. TempDirTest gives each test of a
// fixture one (`dir`); a fixture that wants to run inside it calls
// `enter()` in its SetUp.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

struct TEMP_DIR {
    std::string path;               // empty when none could be made
    std::filesystem::path old_dir;  // where enter() came from, empty when not entered

    TEMP_DIR() {
        char pattern[] = "/tmp/kex_test_XXXXXX";
        if (mkdtemp(pattern)) path = pattern;
    }
    ~TEMP_DIR() {
        std::error_code e;
        if (!old_dir.empty()) std::filesystem::current_path(old_dir, e);
        if (!path.empty()) std::filesystem::remove_all(path, e);
    }
    TEMP_DIR(const TEMP_DIR&) = delete;
    TEMP_DIR& operator=(const TEMP_DIR&) = delete;

    // Makes it the current directory; 0, or -1 when it cannot be entered.
    // Entered again (a fixture's SetUp run twice), it still returns to
    // where it was first entered from.
    int enter() {
        std::error_code e;
        std::filesystem::path here = std::filesystem::current_path(e);
        if (e || path.empty()) return -1;
        std::filesystem::current_path(path, e);
        if (e) return -1;
        if (old_dir.empty()) old_dir = here;
        return 0;
    }
};

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.path.empty()) << "no scratch directory under /tmp";
        dir = scratch.path;
    }
    // Runs the test inside its directory (call from SetUp, after this SetUp).
    void enter() { ASSERT_EQ(scratch.enter(), 0) << dir; }
    TEMP_DIR scratch;
    std::string dir;
};
