// The data directory: what the program reads there, and the data it was
// built with, which power-on falls back to where none is.
#pragma once
#include <string>

// 1 when name is one the program opens in its data directory: an aircraft
// or scenery .dat, a .par, radio.cfg or intro.raw, in any case.
int datadir_reads(const char* name);

// The data the program was built with: beside the executable in the source
// tree (build/DIR/kex -> data/), an installation's share/kestrix/data, or
// the source tree's path fixed at build time. Empty when none holds any.
std::string datadir_built_in(void);

// The data directory when none is given, as power-on finds it: empty for
// the current one; where it holds no .par or .dat file, the data the
// program was built with (empty when there is none).
std::string datadir_fallback(void);
