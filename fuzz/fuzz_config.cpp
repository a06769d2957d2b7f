// libFuzzer target: any bytes as radio.cfg and as an aircraft's .par file,
// read and turned into the flight's derived values. Built with
// -DKEX_FUZZ=ON and clang (tools/fuzz.sh).
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "state/kex.h"
#include "fuzz/fuzz_support.h"

static int one_input(const uint8_t* data, size_t size) {
    // The first half is radio.cfg, the rest the .par file.
    size_t half = size / 2;
    write_file("radio.cfg", data, half);
    write_file("fuzz.par", data + half, size - half);
    char line[256];
    read_radio_cfg();
    read_par("fuzz.par", line);
    derive_rates();
    derive_channels();
    scale_per_step();
    scale_radio_rates();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter("config");
    one_input(data, size);
    fuzz_leave();
    return 0;
}
