// The headless host: no window and no sleeping; emulated time is the only
// time, so a run depends on nothing but its data, options and script
// (except under --no-vsync, whose ticks follow the real clock). It is the
// detached PC's host under its own name, so that the clock runs on unbroken
// when the run winds down.
#include "host/host_headless.h"
#include "pc/host.h"

namespace {

PC_HOST headless(void) {
    PC_HOST host = pc_host_detached;   // constant-initialised, safe to copy here
    host.name = "headless";
    return host;
}

}  // namespace

PC_HOST host_headless = headless();
