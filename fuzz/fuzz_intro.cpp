// libFuzzer target: any bytes as intro.raw, shown by the intro screen of a
// directory without aircraft (the chooser offers nothing and asks no key;
// no parallel port answers), then looked at by the data checker. Whatever
// the picture, the launch command flies the built-in name. Built with
// -DKEX_FUZZ=ON and clang (tools/fuzz.sh).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/intro1.h"
#include "host/boot.h"
#include "host/host_headless.h"
#include "pc/host.h"
#include "commands/check.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The screen's texts also go to standard output; the fuzzer reports on
    // standard error.
    if (!freopen("/dev/null", "w", stdout)) abort();
    return 0;
}

static void one_input(const uint8_t* data, size_t size) {
    pc_host = &host_headless;
    pc_events_install();
    write_file("intro.raw", data, size);
    const char* command = intro(1);
    if (strcmp(command, "kex bipe") != 0) abort();
    check_data(nullptr);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter("intro");
    one_input(data, size);
    fuzz_scratch_empty();
    fuzz_leave();
    return 0;
}
