// The end of a run: the screenshot and the recording while the window
// still shows the picture, the outputs completed however the program ends,
// the signals that stop it, and the ends of a start that cannot go on.
#pragma once

// The run begins to wind down (pc_events.closing, installed by pc_boot):
// the recording ends and the picture is saved while the window still
// shows it.
void finish_closing(void);

// pc_boot, once the host is open: however the program ends (return from
// main, exit from the chooser, a cut wind-down, a signal), the log and the
// recording are completed and put in place, a task's score kept or
// checked, and a failure noted (host/fail.h) turns the status into
// PC_EXIT_FAILED.
void finish_install(void);

// --score: the score kept for the recording beside it; -1 none.
extern double finish_score_kept;

// SIGINT, SIGTERM and SIGHUP (unless ignored from the start, as under
// nohup) end the run at the next slow path; SIGPIPE is ignored.
void finish_install_signals(void);

// A signal ended the wait for a FIFO's reader while the outputs were being
// opened: nothing opened is kept; exits with PC_EXIT_CUT.
[[noreturn]] void finish_stopped_opening(const char* path);

// No window can be shown: nothing opened is kept; why, and how to run
// headless instead; exits with 1.
[[noreturn]] void finish_no_window(const char* why);
