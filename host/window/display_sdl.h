// A real display for SDL's video, shared by the window host
// (host/window/host_sdl.cpp, host_window_open) and the stick monitor
// (commands/stick_monitor_sdl.cpp).
#pragma once

// Starts SDL's video subsystem on a display someone can see: the driver
// SDL_VIDEODRIVER names when it is set, else X11 or Wayland as DISPLAY and
// WAYLAND_DISPLAY say, never SDL's off-screen or dummy fallback (a window
// there would wait for keys nobody can press). 0 with it started; -1 when
// there is no display or it cannot be reached, nothing left started.
int display_open(void);
