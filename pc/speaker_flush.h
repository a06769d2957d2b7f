// The speaker's rendering up to a moment, on its own so that the status
// record (pc/host.cpp) hands on what was played before it changes without
// including the speaker, which sends its samples through the host
// interface; defined in pc/speaker.cpp.
#pragma once
#include <cstdint>

// Renders every sample that ends by emulated time ns and hands it on.
void speaker_flush(uint64_t ns);
