// A task in the run (see task_run.h).
#include "program/task_run.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/intro1.h"
#include "host/datadir.h"
#include "host/scores.h"
#include "host/settings.h"
#include "program/judge.h"
#include "pc/state.h"

namespace {

// Set by task_flight_start and read at the flight's end and in the report, so that a score is
// stored and looked up under the same aircraft.
char flown[TASK_AIRCRAFT_SIZE];   // the aircraft of the flight being judged

}  // namespace

// Loads the task and, when it names an aircraft, writes the keys that pick it in the chooser. keys
// stays empty when any aircraft will do or the task is refused.
int task_boot_reader(const char* text, size_t length, const char* file, char* keys, size_t keys_size, char* why,
                     size_t why_size) {
    keys[0] = 0;
    if (task_load(text, length, file, why, why_size) != 0) return 1;
    if (!task.aircraft[0]) return 0;
    int place = plane_index(task.aircraft);
    if (place < 0) {
        snprintf(why, why_size, "1: the task's aircraft %s is not offered by the chooser here", task.aircraft);
        // The task itself loaded well, so it has to be switched off here; otherwise the flight's
        // end and the report would still treat it as being flown.
        task_on = 0;
        return 1;
    }
    std::string typed;
    // One "9 " for each page to turn, then the digit of the place on its page, counted from 1:
    // place 0 gives "1", and the second place on the second page gives "9 2".
    for (int page = 0; page < place / INTRO_PER_PAGE; page++) typed += "9 ";
    typed += (char)('1' + place % INTRO_PER_PAGE);
    snprintf(keys, keys_size, "%s", typed.c_str());
    return 0;
}

void task_flight_start(const char* aircraft) {
    snprintf(flown, sizeof flown, "%s", aircraft);
    judge_new_flight(aircraft);
}

void task_flight_end(void) {
    // The text's hash goes with the score, so that it counts only for the task as it was written
    // when flown.
    if (task_on && judge.active) scores_note(task.name, flown, judge.score, task.hash);
}

void task_report(void) {
    if (!task_on) return;
    // -1 stands for the best score when the judge is not active.
    judge_report(judge.active ? scores_best(task.name, flown, task.hash) : -1);
}

// Returns -1 when --tasks is not among the arguments, 2 for an argument it does not take, 1 when
// there are no tasks or one was refused, and 0 when all were listed.
int tasks_command(int argc, char** argv) {
    int asked = 0;
    for (int k = 1; k < argc; k++) asked |= strcmp(argv[k], "--tasks") == 0;
    if (!asked) return -1;
    const char* scores = nullptr;
    const char* data = nullptr;
    for (int k = 1; k < argc; k++) {
        if (strcmp(argv[k], "--tasks") == 0) continue;
        // An option at the very end has no value, fails this test and is reported as not taken.
        if (strcmp(argv[k], "--scores") == 0 && k + 1 < argc) scores = argv[++k];
        else if (strcmp(argv[k], "--data") == 0 && k + 1 < argc) data = argv[++k];
        else {
            fprintf(stderr, "kex: --tasks takes --data DIR and --scores DIR only, not %s\nkex: try --help\n", argv[k]);
            return 2;
        }
    }
    std::string dir = data ? data : datadir_fallback();
    if (dir.empty()) dir.push_back('.');   // (assigning "." here trips a false -Wrestrict in GCC 12)
    std::vector<std::string> names;
    if (DIR* d = opendir((dir + "/tasks").c_str())) {
        while (const struct dirent* e = readdir(d)) {
            size_t n = strlen(e->d_name);
            // The name must be longer than the ending, so a file called just ".task" is left out.
            if (n > 5 && strcmp(e->d_name + n - 5, ".task") == 0) names.push_back(e->d_name);
        }
        closedir(d);
    }
    // readdir gives no fixed order; sorting keeps the list the same from run to run.
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        fprintf(stderr, "kex: --tasks: no task files in %s/tasks\n", dir.c_str());
        return 1;
    }
    std::vector<SCORE_ENTRY> kept = scores_read(scores_dir(scores, 0));
    printf("%-14s %-14s %-10s %s\n", "Task", "Kind", "Aircraft", "Best");
    int status = 0;
    for (const std::string& name : names) {
        std::string text, path = dir + "/tasks/" + name;
        TASK t;
        char why[256];
        if (settings_read(path, &text) != 0 || task_read(text.data(), text.size(), path.c_str(), &t, why, sizeof why)) {
            printf("%-14s refused: %s\n", name.c_str(), why);
            // One refused file makes the command fail but does not stop the list.
            status = 1;
            continue;
        }
        std::string best;
        // Scores with this task's name but another hash came from a different text and are passed
        // over. The rest are joined with commas, each with its aircraft in brackets.
        for (const SCORE_ENTRY& e : kept)
            if (e.task == t.name && e.hash == t.hash) {
                char line[96];
                snprintf(line, sizeof line, "%s%g (%s)", best.empty() ? "" : ", ", e.score, e.aircraft.c_str());
                best += line;
            }
        printf("%-14s %-14s %-10s %s\n", t.name, task_title(t.kind), t.aircraft[0] ? t.aircraft : "any",
               best.empty() ? "-" : best.c_str());
    }
    return status;
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(flown);
