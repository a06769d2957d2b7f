// libFuzzer target: any bytes as an aircraft's .dat file, loaded and, when
// the load succeeds, drawn for a few frames at changing attitudes and
// positions; the store is released either way. Built with -DKEX_FUZZ=ON and
// clang (tools/fuzz.sh).
#include <cstdint>
#include <cstdio>

#include "aircraft/front.h"
#include "flight/camera.h"
#include "flight/matrix.h"
#include "state/kex.h"
#include "video/graph.h"
#include "fuzz/fuzz_support.h"

static int one_input(const uint8_t* data, size_t size) {
    write_file("fuzz.dat", data, size);
    vmode(0x12);
    writemode(3);
    char name[] = "fuzz.dat";
    if (init_front(name, MAX_POINTS, MAX_POLYS) == 0) {
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) xform[i][j] = i == j;
        view_position = POINT{0, 0, 0, 0, 0, 0};
        const double places[][3] = {{0, 15, -10}, {0, 0, 0}, {-40, 30, 5}, {3, 2, 1}};
        for (const auto& at : places) {
            position.x = at[0];
            position.y = at[1];
            position.z = at[2];
            findpix();
            findbackline();
            for (int i = 0; i < no_points; i++) project(&points[i], 0);
            drawinorder();
            dumpscan();
            appendy(xform, 0.9);
            appendx(xform, 0.4);
        }
    }
    free_front();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter("model");
    one_input(data, size);
    fuzz_leave();
    return 0;
}
