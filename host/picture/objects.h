// The objects of the status record (pc_status.objects) drawn over the
// emulated picture: each polygon filled in its colour, far to near, except
// where the screen's aircraft layer is set and the aircraft is nearer.
#pragma once
#include <cstdint>

// Marks in rows[r] (1 or 0, h rows) the rows the objects cover; returns
// how many.
int objects_rows(uint8_t* rows, int h);

// Draws them into a picture of the graphics screen (SCREEN_W x h pixels,
// stride pixels a row). Nothing on the text screen.
void objects_render(uint32_t* out, int stride, int h);
