// The input latency's three stamps (KEX_LATENCY_LOG=FILE, a developer's
// switch like KEX_PRESENT_LOG): when the host took an input event, when the
// program first used the value (took the key from its buffer, sampled the
// stick), and the end of the present of the picture of that frame. One
// line an event: source event_ns used_ns present_ns (monotonic ns).
#pragma once
#include <cstdint>

enum { LATENCY_KEY, LATENCY_JOYSTICK, LATENCY_SOURCES };
// Opens the log when KEX_LATENCY_LOG names one (getenv); 0 when it is off.
int latency_open(void);
void latency_close(void);
// An input event taken now (monotonic ns), of a source.
void latency_event(int source, uint64_t now_ns);
// The program took the key (key_taken grew) or sampled a new stick value.
void latency_used(int source, uint64_t now_ns);
// A present of the frame ended now: every used event's line is written.
void latency_present(uint64_t now_ns);
