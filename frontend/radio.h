// INTRO1's radio interface detection: looks for a transmitter's pulse train
// on LPT1..LPT3. Its port variables are its own, apart from the flight's.
#pragma once

namespace intro1 {

extern int port;       // base of the port probed; where the signal was found
extern int status;     // port + 1: the status register, bit 6 the line
extern int control;    // port + 2: the control register
extern int invert;     // 0 or 64: XOR mask that makes the dominant level active
extern int delay_val;  // centre count of the aileron channel

}  // namespace intro1

// Probes LPT1..LPT3, printing "Looking for radio on LPTn" for each; 1 when a
// signal was found and measured (then intro1::port, intro1::invert and
// intro1::delay_val hold the results), 0 otherwise. A port whose line
// changes but cannot be measured (its waits run out, or no frame gap is
// among the measured periods) has no radio.
int findradio(void);
