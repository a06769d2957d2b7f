// The graphics library of the intro screen: mode 12h (640 x 480, 16 colours)
// drawn through the VGA's registers and video memory, like a driver of that
// PC would, with an 8 x 8 font of our own. Between calls the adapter rests in
// write mode 0, bit mask FFh, set/reset disabled, all planes enabled.
#pragma once

enum {
    BGI_DETECT = 0,        // initgraph: take the adapter found (VGA)
    BGI_VGA = 9,           // the only driver: VGA
    BGI_VGAHI = 2,         // its only mode: 640 x 480, 16 colours
    BGI_EMPTY_FILL = 0,    // bar fills with the background colour (0)
    BGI_SOLID_FILL = 1,    // bar fills with the fill colour
    BGI_MAX_X = 639, BGI_MAX_Y = 479,
};

// graphresult codes.
enum {
    BGI_OK = 0,
    BGI_NO_INIT = -1,       // a drawing call outside graphics mode
    BGI_NOT_DETECTED = -2,  // a driver other than VGA
    BGI_INVALID_MODE = -10, // a VGA mode other than 640 x 480
    BGI_ERROR = -11,        // a fill pattern other than empty or solid
};

// Enters 640 x 480 x 16 with a black screen and the standard 16-colour
// palette; draws in colour 15, fills solid in colour 15. The driver path is
// not used (the driver is built in). On failure *driver is set to the error.
void initgraph(int* driver, int* mode, const char* path);
// The result of the last call that can fail; reading it resets it to 0.
int graphresult(void);
// Fill for bar: pattern BGI_EMPTY_FILL or BGI_SOLID_FILL, colour 0..15.
void setfillstyle(int pattern, int color);
// Fills left..right x top..bottom, both corners included, no outline; the
// part off the screen is clipped, an empty rectangle draws nothing.
void bar(int left, int top, int right, int bottom);
// Sets one pixel; off the screen nothing happens.
void putpixel(int x, int y, int color);
// Colour of later texts.
void setcolor(int color);
// Draws text in the current colour, eight pixels a character, with its
// top-left corner at (x, y). Only the letters' own pixels are drawn, so the
// background between them stays; what falls off the screen is clipped.
void outtextxy(int x, int y, const char* text);
// Leaves graphics mode for the 80 x 25 text screen.
void closegraph(void);
