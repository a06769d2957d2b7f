// The scores store (see scores.h).
#include "host/scores.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/output.h"
#include "host/settings.h"

namespace {

std::string store;        // the directory, "" for none
std::string argument;     // the run's --task
// Entries are keyed by task, aircraft and hash together. What the index held when the store was
// opened stays apart from what this run scored until scores_save merges the two.
std::vector<SCORE_ENTRY> stored, run;

// Returns a pointer into the vector itself, so callers can change the entry in place; it holds
// only until that vector next grows.
SCORE_ENTRY* find(std::vector<SCORE_ENTRY>& in, const char* task, const char* aircraft, uint64_t hash) {
    for (SCORE_ENTRY& e : in)
        if (e.task == task && e.aircraft == aircraft && e.hash == hash) return &e;
    return nullptr;
}

// A plain word of the index: no blank, no separator, not empty.
int plain(const std::string& s) {
    // 64 is also the widest word scores_read takes from a line, so a longer one could not be read
    // back whole.
    if (s.empty() || s.size() > 64) return 0;
    for (char c : s)
        if (c == '/' || (unsigned char)c <= ' ') return 0;
    return 1;
}

}  // namespace

std::string scores_dir(const char* named, int headless) {
    if (named) return named;
    if (headless) return "";
    const char* home = getenv("XDG_DATA_HOME");
    // Only an absolute path counts; a relative or empty value falls through to HOME, and without
    // either there is no store.
    if (home && home[0] == '/') return std::string(home) + "/kestrix";
    home = getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/kestrix";
    return "";
}

std::vector<SCORE_ENTRY> scores_read(const std::string& dir) {
    std::vector<SCORE_ENTRY> out;
    std::string text;
    if (dir.empty() || settings_read(dir + "/scores", &text) != 0) return out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        char task[65], aircraft[65], recording[65];
        double score;
        uint64_t hash;
        int used = 0;
        // %n is not counted among the five conversions. It gives the offset just past the blanks
        // after the recording's name, so the rest of the line, blanks included, becomes the
        // argument.
        if (sscanf(line.c_str(), "%64s %64s %lf %" SCNx64 " %64s %n", task, aircraft, &score, &hash, recording,
                   &used) != 5 || used == 0)
            continue;
        SCORE_ENTRY e{task, aircraft, score, hash, recording, line.substr((size_t)used)};
        // Written as a negated range so that a NaN, which fails both comparisons, is dropped too.
        if (!plain(e.task) || !plain(e.aircraft) || !plain(e.recording) || !(score >= 0 && score < 1e9)) continue;
        out.push_back(e);
    }
    return out;
}

void scores_open(const std::string& dir, const char* task_argument) {
    store = dir;
    argument = task_argument ? task_argument : "";
    stored = scores_read(dir);
    run.clear();
}

void scores_note(const char* task, const char* aircraft, double score, uint64_t hash) {
    SCORE_ENTRY* e = find(run, task, aircraft, hash);
    if (!e) {
        run.push_back({task, aircraft, score, hash, "", argument});
        return;
    }
    if (score > e->score) e->score = score;
}

double scores_best(const char* task, const char* aircraft, uint64_t hash) {
    // -1 means no score yet; entries read from the index are never below 0.
    double best = -1;
    if (SCORE_ENTRY* e = find(stored, task, aircraft, hash)) best = e->score;
    if (SCORE_ENTRY* e = find(run, task, aircraft, hash)) best = e->score > best ? e->score : best;
    return best;
}

double scores_run_best(void) {
    double best = -1;
    for (const SCORE_ENTRY& e : run) best = e.score > best ? e.score : best;
    return best;
}

int scores_save(const std::string& recording) {
    if (store.empty()) return 0;
    int changed = 0;
    for (const SCORE_ENTRY& r : run) {
        if (!plain(r.task) || !plain(r.aircraft)) continue;
        SCORE_ENTRY* s = find(stored, r.task.c_str(), r.aircraft.c_str(), r.hash);
        // A tie keeps the older flight: with 120 stored, another 120 changes nothing and 121
        // replaces it.
        if (s && s->score >= r.score) continue;
        char name[200];
        // The name carries the hash's upper 32 bits as eight digits: 0x0123456789abcdef gives
        // 01234567. With two words of at most 64 characters it comes to 143 at most, which fits.
        snprintf(name, sizeof name, "%s-%s-%08" PRIx64 ".keys", r.task.c_str(), r.aircraft.c_str(), r.hash >> 32);
        if (!s) {
            stored.push_back(r);
            // Taken after push_back, which may move the entries; r lies in the other vector and
            // stays valid.
            s = &stored.back();
        }
        s->score = r.score;
        s->recording = name;
        s->argument = argument;
        std::string path = store + "/" + name;
        // Recordings are completed before the index is opened, so a failure here returns with the
        // index file not yet touched.
        OUTPUT out = {};
        if (settings_make_parents(path) != 0 || output_open(&out, path.c_str()) != 0) {
            fprintf(stderr, "kex: cannot keep the best flight's recording %s: %s\n", path.c_str(), strerror(errno));
            return -1;
        }
        output_printf(&out, "%s", recording.c_str());
        if (output_close(&out) != 0) {
            fprintf(stderr, "kex: cannot keep the best flight's recording %s: %s\n", path.c_str(), strerror(errno));
            return -1;
        }
        changed = 1;
    }
    if (!changed) return 0;
    std::string path = store + "/scores";
    OUTPUT out = {};
    if (output_open(&out, path.c_str()) != 0) {
        fprintf(stderr, "kex: cannot write the scores %s: %s\n", path.c_str(), strerror(errno));
        return -1;
    }
    // The index is rewritten whole, old entries included, with the argument last because it alone
    // may contain blanks.
    for (const SCORE_ENTRY& e : stored)
        output_printf(&out, "%s %s %g %016" PRIx64 " %s %s\n", e.task.c_str(), e.aircraft.c_str(), e.score, e.hash,
                      e.recording.c_str(), e.argument.c_str());
    if (output_close(&out) != 0) {
        fprintf(stderr, "kex: cannot write the scores %s: %s\n", path.c_str(), strerror(errno));
        return -1;
    }
    return 0;
}
