// What the web build leaves out, in place of the files that need libpng
// (host/picture/png.cpp) and ppdev (host/radio/radio_ppdev.cpp): a PNG is
// never written and a real parallel port never opened.
#include <cstdint>
#include <cstdio>

#include "host/picture/png.h"
#include "host/radio/radio.h"

int png_write_rgb(const char*, const uint32_t*, int, int) { return 1; }
int radio_ppdev_attach(const char* path, char* error, size_t size) {
    snprintf(error, size, "a web page has no parallel port (%s): radio=sim puts a simulated transmitter on LPT1",
             path);
    return -1;
}
