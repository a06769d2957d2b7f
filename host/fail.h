// A failure that does not stop the run: what its writers (the recording,
// the sound, the screenshot, the log) report when they cannot finish.
#pragma once

// Something the run was asked to do failed (a screenshot or log that could
// not be written): the message goes to standard error at once, and the run,
// however it ends, exits with PC_EXIT_FAILED (host/finish.cpp).
void fail_at_exit(const char* what, const char* path);

// Set by fail_at_exit, and by the end of a run that finds a fault of its own.
extern int fail_noted;
