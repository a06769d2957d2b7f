// INTRO1: the intro screen and the aircraft chooser.
#pragma once

// Shows the front end and returns the launch command, "kex NAME" or
// "kex NAME -t PORT INVERT CENTRE"; ends the program when the user quits.
char* intro(int debug_flag);

// How many aircraft the chooser would offer now (the .par files in the
// current directory that it lists). 0: intro flies "bipe" without asking.
int count_planes(void);
