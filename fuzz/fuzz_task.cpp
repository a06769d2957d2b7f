// libFuzzer target: any bytes as a task file, read with the reports on,
// then judged for a few hundred made-up frames. Every report's line lies
// within the file; a task that reads is one the judge can run (objects
// within the field and their bound, finite values); a refused one has
// reported why. Built with -DKEX_FUZZ=ON and clang (tools/fuzz.sh).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "program/driver.h"
#include "program/judge.h"
#include "state/kex.h"

namespace {

int lines_in = 0, reports = 0;

void heard(const char*, int line, const char*) {
    if (line < 1 || line > lines_in + 1) abort();
    reports++;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text((const char*)data, size);
    lines_in = 1;
    for (char c : text) lines_in += c == '\n';
    reports = 0;
    reader_report = heard;
    char why[256];
    int refused = task_load(text.data(), text.size(), "fuzz.task", why, sizeof why);
    reader_report = nullptr;
    if (refused) {
        if (reports == 0 || why[0] == 0) abort();
        return 0;
    }
    if (task.count < 0 || task.count > TASK_MAX_OBJECTS) abort();
    for (int k = 0; k < task.count; k++) {
        const TASK_OBJECT& o = task.objects[k];
        if (!std::isfinite(o.x) || !std::isfinite(o.y) || fabs(o.x) * UNIT_M > TASK_FIELD_M ||
            fabs(o.y) * UNIT_M > TASK_FIELD_M)
            abort();
    }
    // A made-up flight: up, a loop's worth of pitching, down, a crash.
    judge_new_flight(task.aircraft[0] ? task.aircraft : "cadet");
    for (int k = 0; k < 600; k++) {
        JUDGE_FRAME f = {};
        double a = k * 0.02;
        f.x = 40 * sin(a);
        f.y = 100 + 40 * cos(a);
        f.z = -10 + 60 * sin(k * 0.005);
        f.wing[0] = 1;
        f.nose[1] = cos(a), f.nose[2] = sin(a);
        f.up[1] = -sin(a), f.up[2] = cos(a);
        f.throttle = 1 + (k % 9);
        f.contact = k == 599 ? CRASHED : (f.z < -10 ? LANDED : NO_CONTACT);
        f.seconds = 1.0 / 60;
        judge_frame(&f);
        if (!std::isfinite(judge.score) || !std::isfinite(judge_time_left())) abort();
    }
    char line[PC_STATUS_TEXT];
    judge_status_line(line, sizeof line);
    task_on = 0;
    return 0;
}
