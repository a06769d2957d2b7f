// A PC for unit tests: a host that is not headless (so an empty keyboard
// buffer is just empty, not the end of a script), with a joystick whose
// axes the test sets, and a scratch directory as the current directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pc/clock.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/script.h"

namespace test_pc {

inline int joystick_present = 0;
inline int joystick_axes[4] = {0, 0, 0, 0};

inline void idle(uint64_t) {}
inline void wait_input(void) {}
inline uint64_t wall_ns(void) { return pc_ns; }
inline int joystick(int axes[4]) {
    for (int k = 0; k < 4; k++) axes[k] = joystick_axes[k];
    return joystick_present;
}
inline void close(void) {}

inline PC_HOST host = {"test", 0, idle, wait_input, wall_ns, joystick, close};

// Types a key as the keyboard would: ASCII, or KEY_EXTENDED | scan code.
inline void type(int key) { key_push(key); }
inline void type_extended(int scan) { key_push((int)KEY_EXTENDED | scan); }

inline void reset(void) {
    pc_host = &host;
    pc_closing = 0;
    pc_no_vsync = 0;
    joystick_present = 0;
    for (int& a : joystick_axes) a = 0;
    key_clear();
    script_clear();
}

// Runs each test in a fresh empty directory, for the program's files.
class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        char pattern[] = "/tmp/kex_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        old_dir = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        std::filesystem::current_path(old_dir);
        std::filesystem::remove_all(dir);
    }
    static void write_file(const char* name, const std::string& text) {
        FILE* f = fopen(name, "w");
        ASSERT_NE(f, nullptr);
        fputs(text.c_str(), f);
        fclose(f);
    }
    std::string dir;
    std::filesystem::path old_dir;
};

}  // namespace test_pc
