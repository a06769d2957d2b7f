// The instant replay: a ring of the window's last 10 s of pictures, as the
// changed spans of each present, and their playing back at half speed. The
// window host keeps and shows them while it holds the machine, so the
// flight is as if nothing had been shown (host/window/host_sdl.cpp). No SDL.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/window/present.h"

enum : uint64_t { INSTANT_KEEP_NS = 10000000000ull };   // what the ring keeps
enum : size_t { INSTANT_MAX_BYTES = 96u << 20 };          // and at most this much

// A present of the picture area (stride AREA_MAX_W, w x h) at emulated time
// at_ns: the rows whose span is not empty are kept. Pictures older than
// INSTANT_KEEP_NS before it (or over INSTANT_MAX_BYTES) are taken into the
// ring's first picture.
void instant_keep(const uint32_t* area, int w, int h, const SPAN* spans, uint64_t at_ns);
// Forgets every picture (a new window).
void instant_clear(void);
// Pictures kept, and the bytes they take.
size_t instant_count(void);
size_t instant_bytes(void);

// Playing back: the ring's first picture into area (stride AREA_MAX_W), its
// size into *w, *h and its time into *at_ns; 0 when the ring is empty.
int instant_first(uint32_t* area, int* w, int* h, uint64_t* at_ns);
// The picture k (1 .. instant_count() - 1) laid over area: its size, its
// spans (one per row: the rest empty) and its time.
void instant_apply(size_t k, uint32_t* area, int* w, int* h, SPAN* spans, uint64_t* at_ns);
