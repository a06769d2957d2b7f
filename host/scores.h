// The best scores of the tasks, per task and aircraft, in a scores
// directory of the user's ($XDG_DATA_HOME/kestrix, else
// ~/.local/share/kestrix; --scores DIR names another): an index "scores",
// a line a best, "TASK AIRCRAFT SCORE HASH RECORDING TASK-ARGUMENT", and
// beside it the recording of each best flight, so that it can be watched
// and checked again (kex --score RECORDING). A score belongs to its task
// text's hash: an edited task file starts a table of its own. Everything is
// written through the safe outputs, at the end of the run, once the
// recording is complete.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SCORE_ENTRY {
    std::string task, aircraft;
    double score;
    uint64_t hash;
    std::string recording;   // a file name in the directory
    std::string argument;    // what --task was given (a name or a path)
};

// The directory: named when given; else none headless, the data home's
// kestrix in a window. Empty: no store.
std::string scores_dir(const char* named, int headless);
// The index's entries (none when it is missing or unreadable); a line that
// does not parse is passed over.
std::vector<SCORE_ENTRY> scores_read(const std::string& dir);

// Opens the store for the run (dir empty: none), with the task argument.
void scores_open(const std::string& dir, const char* task_argument);
// A judged flight's result; the run keeps the best per task and aircraft.
void scores_note(const char* task, const char* aircraft, double score, uint64_t hash);
// The best so far, the store's and this run's: -1 when none.
double scores_best(const char* task, const char* aircraft, uint64_t hash);
// The best of this run's flights, -1 none.
double scores_run_best(void);
// At the end: each of the run's results better than the store's goes into
// the index, with the run's recording beside it. 0, or -1 with a message
// on standard error.
int scores_save(const std::string& recording);
