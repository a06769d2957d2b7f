// The picture area that the hosts show and save: the emulated screen with
// the objects drawn over it and the status strip below it.
#pragma once
#include <cstdint>

#include "host/picture/strip.h"

// The picture area into out (SCREEN_W x PICTURE_H_MAX pixels): the
// emulated screen (graphics 640 x 480, text 640 x 400) and under it the
// strip when strip_rows gives it rows. Sets *w and *h.
void picture_render(uint32_t* out, int* w, int* h, int wanted);

// The picture area as a PNG file; 0 on success.
int picture_write_png(const char* path, int wanted);
