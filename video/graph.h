// Register-level drawing in mode 12h. The four planes hold two layers:
// the aircraft in planes 0 and 1 (map mask 3), the scenery in planes 2 and 3
// (map mask 12). A pixel's palette index is 4 x scenery value + aircraft value.
#pragma once

enum {
    BAND_FIRST_ROW = 480,  // off-screen band: rows 480..818 of the planes
    BAND_LAST_ROW = 818,
};

extern int pencolor;    // colour last passed to mypencolor
extern int using_mode;  // write mode last set by writemode
extern int graphx, graphy;

void vmode(int mode_code);       // BIOS mode set; also resets the pen-colour cache
void setmypal(const int pal[16]);
void writemode(int mode);
void planemask(int planes);
void setreset(int color);
void mypencolor(int color);
// Fill `bits` pixels from column x of row y with the pen colour (write mode 3).
void hline3(int x, int y, int bits);
// Copy `bits` pixels from band row source_row to screen row y, clearing the
// touched band bytes to the pen colour (write mode 3). The bytes touched are
// those that hold a pixel of the run (all of the first byte also for an empty
// run); the rest of their pixels take the pen colour.
void copyline(int x, int y, int bits, int source_row);
