// The observer's camera: turns the view towards the aircraft every frame,
// and in the chase view moves the observer along the aircraft's track.
#pragma once

// Heading-only view matrix towards the aircraft and the panorama column pix.
void findpix(void);

// Elevation viewangle, the panorama shift backline, the camera's pitch
// (appended to view) and the aircraft band offset row_offset. Must follow
// findpix in the same frame.
void findbackline(void);

// Chase view: records the aircraft's position and puts the observer where
// the aircraft was 32 calls ago (never below eye height 0).
void copy_pos_point(void);
