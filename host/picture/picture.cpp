// The picture area: the emulated screen, the objects over it and the strip
// under it, as the hosts show and save it.
#include "host/picture/picture.h"

#include <cstddef>

#include "host/picture/objects.h"
#include "host/picture/png.h"
#include "host/picture/strip.h"
#include "pc/vga.h"

void picture_render(uint32_t* out, int* w, int* h, int wanted) {
    vga_render(out, w, h);
    objects_render(out, *w, *h);
    int rows = strip_rows(wanted);
    if (rows == 0) return;
    strip_render(out + (size_t)*w * *h, *w);
    *h += rows;
}

int picture_write_png(const char* path, int wanted) {
    static uint32_t picture[(int)SCREEN_W * PICTURE_H_MAX];
    int w, h;
    picture_render(picture, &w, &h, wanted);
    return png_write_rgb(path, picture, w, h);
}
