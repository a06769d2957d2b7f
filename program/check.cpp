// The data checker. It reads the data directory exactly as a flight does,
// with the readers' reports switched on (reader_report), and adds what only
// the directory as a whole shows: which .par files the chooser offers, and
// which models and parameter files lack their partner.
#include "program/check.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "aircraft/front.h"
#include "flight/real.h"
#include "frontend/intro1.h"
#include "pc/pc.h"
#include "program/driver.h"
#include "scenery/back.h"
#include "state/kex.h"

namespace {

// Shared by the checks below: print_report raises it once for each line it prints, whether a
// reader or this file found the fault. check_data sets it to 0 before a run and turns it into the
// exit status.
int faults = 0;

void print_report(const char* file, int line, const char* message) {
    printf("%s:%d: %s\n", file, line, message);
    faults++;
}

// The files of the current directory that match pattern, in the order the
// chooser sees them.
std::vector<std::string> files_matching(const char* pattern) {
    std::vector<std::string> found;
    struct ffblk block;
    // findfirst and findnext return 0 for as long as there is a match, so no match gives an empty
    // list.
    for (int done = findfirst(pattern, &block, FA_NORMAL); done == 0; done = findnext(&block))
        found.push_back(block.ff_name);
    return found;
}

// Cuts at the last dot, so "a.b.par" gives "a.b".
std::string stem_of(const std::string& name) { return name.substr(0, name.rfind('.')); }

bool exists(const std::string& name) {
    FILE* f = dos_fopen(name.c_str(), "r");
    if (!f) return false;
    fclose(f);
    return true;
}

void check_pars(const std::vector<std::string>& pars) {
    int offered = 0;
    char line[TEXT_SIZE];
    for (const std::string& par : pars) {
        std::string stem = stem_of(par);
        // Names refused here do not raise offered, so they use up none of the chooser's places:
        // the 50th acceptable name is the first one reported as too many.
        if (const char* why = plane_not_offered(par.c_str())) {
            print_report(par.c_str(), 1, (std::string("the chooser does not offer it: ") + why).c_str());
        } else if (++offered > INTRO_MAX_NAMES) {
            print_report(par.c_str(), 1, "the chooser does not offer it: it offers the first 49 names only");
        }
        if (!exists(stem + ".dat"))
            print_report(par.c_str(), 1, ("no " + stem + ".dat beside it: its flight ends with \"Error in file\"").c_str());
        // Called for the faults it reports; the text it leaves in line is not used. A file the
        // chooser does not offer is read all the same.
        read_par(par.c_str(), line);
    }
}

// Returns the number of models (the .dat files but backgnd.dat).
int check_models(const std::vector<std::string>& dats) {
    int models = 0;
    for (const std::string& dat : dats) {
        // Not an aircraft: it needs no .par file and does not make the directory count as holding
        // a model.
        if (strcasecmp(dat.c_str(), "backgnd.dat") == 0) continue;
        models++;
        std::string stem = stem_of(dat);
        if (!exists(stem + ".par"))
            print_report(dat.c_str(), 1, ("no " + stem + ".par beside it: the chooser does not offer it").c_str());
        char name[FILE_NAME_SIZE];
        // The terminating zero needs a place too: with 40 chars, a name of 39 fits and one of 40
        // does not.
        if (dat.size() >= sizeof name) {
            print_report(dat.c_str(), 1, "the name is too long for the program to open");
            continue;
        }
        snprintf(name, sizeof name, "%s", dat.c_str());
        // The loader may already have reported the exact fault. The general message is added only
        // when the load failed and the count did not move.
        int before = faults;
        if (init_front(name, MAX_POINTS, MAX_POLYS) != 0 && faults == before)
            print_report(dat.c_str(), 1, "the model does not load");
        free_front();
    }
    return models;
}

// A missing intro.raw is no fault. A size that cannot be found becomes -1 and is reported as too
// short.
void check_intro(void) {
    FILE* f = dos_fopen("intro.raw", "rb");
    if (!f) return;
    long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    fclose(f);
    char message[160];
    if (size < INTRO_PICTURE_BYTES) {
        snprintf(message, sizeof message, "%ld bytes, not %d: the pixels it lacks are painted white", size,
                 (int)INTRO_PICTURE_BYTES);
        print_report("intro.raw", 1, message);
    } else if (size > INTRO_PICTURE_BYTES) {
        snprintf(message, sizeof message, "%ld bytes, not %d: the bytes after the %dth are not read", size,
                 (int)INTRO_PICTURE_BYTES, (int)INTRO_PICTURE_BYTES);
        print_report("intro.raw", 1, message);
    }
}

// The real model's descriptions: each read as the flight reads it, and
// beside its aircraft's .par file (without one the chooser never offers it).
void check_descriptions(void) {
    for (const std::string& fdm : files_matching("*.fdm")) {
        FDM d;
        read_fdm(fdm.c_str(), &d);
        std::string stem = fdm.substr(0, fdm.size() - 4);
        if (!exists(stem + ".par"))
            print_report(fdm.c_str(), 1, ("no " + stem + ".par beside it: the chooser does not offer it").c_str());
    }
}

}  // namespace

// Returns 0 without faults, 1 with faults or without aircraft, 2 when dir cannot be entered. It
// changes the process's working directory, on which the file names used here depend; a null dir
// stays where it is.
int check_data(const char* dir) {
    if (dir && chdir(dir) != 0) {
        fprintf(stderr, "kex: --check: cannot enter %s: %s\n", dir, strerror(errno));
        return 2;
    }
    faults = 0;
    reader_report = print_report;
    std::vector<std::string> pars = files_matching("*.par"), dats = files_matching("*.dat");
    check_pars(pars);
    int models = check_models(dats);
    check_descriptions();
    read_back();
    read_radio_cfg();
    check_intro();
    reader_report = nullptr;
    // Without this, an empty or mistyped directory would give no faults and so a status of 0.
    if (pars.empty() && models == 0) {
        fprintf(stderr, "kex: --check: %s holds no aircraft (no .par or .dat file)\n", dir ? dir : ".");
        return 1;
    }
    return faults == 0 ? 0 : 1;
}

// Returns -1 when --check is not given, so that the caller can go on as usual; 2 for an argument
// it does not take; otherwise check_data's status.
int check_command(int argc, char** argv) {
    int at = 0;
    for (int k = 1; k < argc; k++)
        if (strcmp(argv[k], "--check") == 0) at = k;
    if (at == 0) return -1;
    const char* dir = nullptr;
    for (int k = 1; k < argc; k++) {
        if (k == at) continue;
        // The directory may follow --check directly or come with --data. Once one is set, a later
        // --data is refused, as in "--check a --data b".
        if (k == at + 1 && argv[k][0] != '-') {
            dir = argv[k];
        } else if (strcmp(argv[k], "--data") == 0 && k + 1 < argc && !dir) {
            dir = argv[++k];
        } else {
            fprintf(stderr, "kex: --check takes one data directory and no other option, not %s\n"
                            "kex: try --help\n", argv[k]);
            return 2;
        }
    }
    return check_data(dir);
}
