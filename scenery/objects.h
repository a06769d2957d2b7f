// Objects other than the aircraft: each frame the program projects their
// flat polygons with the aircraft's projection (the view, the observer, the
// zoom) and hands them to the host in the status record, which draws them
// over the emulated picture.
#pragma once
#include <cstdint>

#include "pc/host.h"

// Empties the frame's list.
void objects_begin(void);
// Adds a flat convex polygon of n (3..6) world points (x, y, z as the
// aircraft's position) in colour 0xRRGGBB: the part in front of the
// observer, projected; its distance is the mean of its vertices'. What
// does not fit the list is left out.
void objects_add(const double world[][3], int n, uint32_t colour);
// The list far to near into out, with the aircraft's distance.
void objects_end(PC_OBJECTS* out);

// A world point's place on the screen in pixels (zoom included) and its
// distance from the observer; 1 when it has none (at the eye).
int objects_place(const double world[3], double* col, double* row, double* distance);

// The field's objects: with the air on, the windsock beside the runway and,
// with the thermal aid, a ring on the ground under each thermal's core;
// then what `more` adds (a task's marks), if given.
void field_objects(PC_OBJECTS* out, void (*more)(void));
// A flat ring on the ground (z = -10) about (x, y), radii in world units.
void field_ring(double x, double y, double inner, double outer, uint32_t colour);
// A bar from a to b, `width` wide, facing the observer (a pole, a ribbon).
void field_bar(const double a[3], const double b[3], double width, uint32_t colour);

// Where the windsock's pole stands (world units, on the ground).
extern const double windsock_pole[3];
