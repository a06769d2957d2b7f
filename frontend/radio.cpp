// INTRO1's radio interface detection. For now no port is probed and no
// radio is ever found; the detection itself follows.
#include "frontend/radio.h"

namespace intro1 {

int port = 0;
int invert = 0;
int delay_val = 0;

}  // namespace intro1

int findradio(void) { return 0; }
