// The data checker, kex --check [DIR]: every file of a data directory read
// by the program's own readers, each fault reported as FILE:LINE: message.
#pragma once

// Checks the data directory dir (the current one when null) and prints a
// line for each fault on standard output. Returns 0 when all is well, 1
// when anything is wrong, 2 when the directory cannot be entered.
int check_data(const char* dir);

// When the command line asks for --check: checks and returns the exit
// status (2 for a usage error). Otherwise -1, and the program runs as ever.
int check_command(int argc, char** argv);
