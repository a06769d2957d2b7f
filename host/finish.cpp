// The end of a run (host/finish.h).
#include "host/finish.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/fail.h"
#include "host/host_headless.h"
#include "host/output.h"
#include "host/picture/picture.h"
#include "host/picture/strip.h"
#include "host/script/record.h"
#include "host/run.h"
#include "host/scores.h"
#include "host/sound/sound.h"
#include "pc/host.h"
#include "pc/vga.h"

double finish_score_kept = -1;

namespace {

int screenshot_written = 0;

void save_screenshot(void) {
    // A run stopped by a signal did not get to its end: an old picture stays.
    if (!run_options.screenshot || screenshot_written || pc_stop_signal) return;
    screenshot_written = 1;
    // A signal that ends the wait for a FIFO's reader cuts the run; it does
    // not fail it.
    if (picture_write_png(run_options.screenshot, run_options.strip) != 0 && !pc_stop_signal)
        fail_at_exit("could not write the screenshot", run_options.screenshot);
}

}  // namespace

void finish_closing(void) {
    record_end();
    save_screenshot();
}

namespace {

// However the program ends (return from main, exit from the chooser, a
// cut wind-down, a signal), the log and the recording are completed and put
// in place, and a failed screenshot or log turns its status into a failure.
void at_exit(void) {
    save_screenshot();
    if (run_options.video_bytes)
        fprintf(stderr, "kex: video bytes written: %llu\n", (unsigned long long)vga_bytes_written);
    record_close();
    if (run_options.task && !fail_noted && !pc_stop_signal) {
        if (scores_save(record_kept()) != 0) fail_noted = 1;
        if (run_options.score) {
            double best = scores_run_best();
            if (best < 0) {
                fprintf(stderr, "kex: --score: the recording flies no judged flight of the task\n");
                fail_noted = 1;
            } else {
                fflush(nullptr);
                dprintf(output_stdout_fd(), "%g\n", best);
                if (finish_score_kept >= 0 && finish_score_kept != best) {
                    fprintf(stderr, "kex: --score: the recording scores %g, but %g is kept for it\n", best, finish_score_kept);
                    fail_noted = 1;
                }
            }
        }
    }
    sound_close();
    if (output_close(&run_log) != 0) fail_at_exit("could not write the log", run_log.path.c_str());
    PC_HOST* host = pc_host;
    pc_host = &host_headless;
    host->close();
    if (fail_noted || pc_stop_signal) {
        fflush(nullptr);
        // A signal that came while the end waited for an output's reader
        // cut the run too.
        _exit(fail_noted ? PC_EXIT_FAILED : PC_EXIT_CUT);
    }
}

// The run never began: nothing it opened is kept.
void discard(void) {
    record_discard();
    output_discard(&run_log);
    sound_discard();
}

}  // namespace

void finish_install(void) { atexit(at_exit); }

namespace {

// Signals that end the run: only noted here; the slow path acts on it.
void on_signal(int signal_number) { pc_stop_signal = signal_number; }

}  // namespace

// SIGHUP (the terminal closed) stops the run as SIGTERM does, unless it was
// ignored at the start (nohup). A reader that closes a pipe early fails that
// output's writes (EPIPE), not the program.
void finish_install_signals(void) {
    struct sigaction action {}, hangup {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    if (sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

void finish_stopped_opening(const char* path) {
    discard();
    fprintf(stderr, "kex: stopped by a signal while waiting for a reader of %s\n", path);
    exit(PC_EXIT_CUT);
}

void finish_no_window(const char* why) {
    discard();
    fprintf(stderr, "kex: %s, e.g.\n  kex --headless --keys \"1 9 +220 q Esc\" --screenshot out.png\n",
            why);
    exit(1);
}
