// The observer's camera: turns the view towards the aircraft every frame,
// and in the chase view moves the observer along the aircraft's track.
#pragma once

// Heading-only view matrix towards the aircraft and the panorama column pix.
void findpix(void);

// Elevation viewangle, the panorama shift backline, the camera's pitch
// (appended to view) and the aircraft band offset row_offset. Must follow
// findpix in the same frame. Then findzoom.
void findbackline(void);

// The zoom centre (the aircraft's reference point at k = 1, clamped into
// the screen); with autozoom the frame's k; and under zoom a row_offset
// whose band covers the aircraft's zoomed rows as far as it can.
void findzoom(void);
// Autozoom's next k from k and the model's span on screen at k = 1: kept
// while k times the span lies within 70..140 pixels, else aimed at 100,
// changing by at most 10%, within 1..16.
double autozoom_step(double k, double span1);

// Chase view: records the aircraft's position and puts the observer where
// the aircraft was 32 calls ago (never below eye height 0).
void copy_pos_point(void);
