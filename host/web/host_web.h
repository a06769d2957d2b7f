// The web host (host/web/host_web.cpp, built with Emscripten only): the page's
// canvas, keyboard and gamepads, paced against the page's clock.
#pragma once
#include "pc/host.h"

// Reads the page's URL query into an argv for pc_boot (the strings live
// until the program ends). On a query the page does not take it says why
// (the page shows the program's "kex:" messages) and exits with
// PC_EXIT_USAGE.
void host_web_arguments(int* argc, char*** argv);

// pc_boot's window opener: the page's host, or in test mode (test=1) a host
// whose time runs as the headless host's and that stops at the query's
// retraces for the test to look at the canvas.
PC_HOST* host_web_open(int scale, int fullscreen);
