// The SDL2 window host (host/window/host_sdl.cpp), built when KEX_WINDOW is on.
#pragma once
#include "pc/host.h"

// Opens the window; nullptr when there is no display.
PC_HOST* host_window_open(int scale, int fullscreen);
