// The data checker. It reads the data directory exactly as a flight does,
// with the readers' reports switched on (reader_report), and adds what only
// the directory as a whole shows: which .par files the chooser offers, which
// models and parameter files lack their partner, and which names the
// program passes over because they are no file it can read.
#include "commands/check.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "aircraft/front.h"
#include "flight/real.h"
#include "frontend/intro1.h"
#include "host/datadir.h"
#include "host/settings.h"
#include "pc/pc.h"
#include "program/driver.h"
#include "program/task.h"
#include "scenery/back.h"
#include "state/kex.h"

namespace {

int faults = 0;

// The length of the UTF-8 character at s that is no control character
// (C1, U+0080..U+009F, included); 0 for anything else.
size_t printable_character(const unsigned char* s) {
    auto follows = [](unsigned char c) { return c >= 0x80 && c <= 0xBF; };
    unsigned char c = s[0];
    if (c >= 0x20 && c < 0x7F) return 1;
    if (c >= 0xC2 && c <= 0xDF) return follows(s[1]) && !(c == 0xC2 && s[1] < 0xA0) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if ((c == 0xE0 && s[1] < 0xA0) || (c == 0xED && s[1] >= 0xA0)) return 0;   // overlong, surrogate
        return follows(s[1]) && follows(s[2]) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if ((c == 0xF0 && s[1] < 0x90) || (c == 0xF4 && s[1] >= 0x90)) return 0;   // overlong, beyond U+10FFFF
        return follows(s[1]) && follows(s[2]) && follows(s[3]) ? 4 : 0;
    }
    return 0;
}

// The text as it is printed: control characters and bytes that are not
// UTF-8 as \xHH, so that a name can neither forge a report line nor send an
// escape code to the terminal.
std::string printable(const char* text) {
    std::string out;
    const unsigned char* s = (const unsigned char*)text;
    while (*s) {
        size_t n = printable_character(s);
        if (n > 0) {
            out.append((const char*)s, n);
            s += n;
        } else {
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02X", *s++);
            out += hex;
        }
    }
    return out;
}

void print_report(const char* file, int line, const char* message) {
    printf("%s:%d: %s\n", printable(file).c_str(), line, printable(message).c_str());
    faults++;
}

// Why the program passes over name, a name it would read: empty when it is
// a regular file that opens for reading.
std::string why_skipped(const char* name) {
    struct stat st;
    if (stat(name, &st) != 0) {
        int error = errno;
        struct stat link;
        if (error == ELOOP) return "a link that loops";
        if ((error == ENOENT || error == ENOTDIR) && lstat(name, &link) == 0 && S_ISLNK(link.st_mode))
            return "a dangling link: what it names does not exist";
        return std::string("it cannot be examined: ") + strerror(error);
    }
    if (S_ISREG(st.st_mode)) {
        int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return std::string("it cannot be read: ") + strerror(errno);
        close(fd);
        return "";
    }
    if (S_ISDIR(st.st_mode)) return "a directory, not a file";
    if (S_ISFIFO(st.st_mode)) return "a FIFO, not a file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device, not a file";
    if (S_ISSOCK(st.st_mode)) return "a socket, not a file";
    return "not a regular file";
}

// The names of the directory the program would read that are no file it
// can read, in the chooser's order: it passes over them as if they were not
// there (another name of the same letters in another case may be read
// instead).
void check_skipped(void) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(".")) {
        while (const struct dirent* e = readdir(dir))
            if (datadir_reads(e->d_name)) names.push_back(e->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int c = strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    for (const std::string& name : names) {
        std::string why = why_skipped(name.c_str());
        if (why.empty()) continue;
        printf("%s: skipped: %s\n", printable(name.c_str()).c_str(), why.c_str());
        faults++;
    }
}

// The files of the current directory that match pattern, in the order the
// chooser sees them.
std::vector<std::string> files_matching(const char* pattern) {
    std::vector<std::string> found;
    struct ffblk block;
    for (int done = findfirst(pattern, &block, FA_NORMAL); done == 0; done = findnext(&block))
        found.push_back(block.ff_name);
    return found;
}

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
        if (const char* why = plane_not_offered(par.c_str())) {
            print_report(par.c_str(), 1, (std::string("the chooser does not offer it: ") + why).c_str());
        } else if (++offered > INTRO_MAX_NAMES) {
            print_report(par.c_str(), 1, "the chooser does not offer it: it offers the first 49 names only");
        }
        if (!exists(stem + ".dat"))
            print_report(par.c_str(), 1, ("no " + stem + ".dat beside it: its flight ends with \"Error in file\"").c_str());
        read_par(par.c_str(), line);
    }
}

// Returns the number of models (the .dat files but backgnd.dat).
int check_models(const std::vector<std::string>& dats) {
    int models = 0;
    for (const std::string& dat : dats) {
        if (strcasecmp(dat.c_str(), "backgnd.dat") == 0) continue;
        models++;
        std::string stem = stem_of(dat);
        if (!exists(stem + ".par"))
            print_report(dat.c_str(), 1, ("no " + stem + ".par beside it: the chooser does not offer it").c_str());
        char name[FILE_NAME_SIZE];
        if (dat.size() >= sizeof name) {
            print_report(dat.c_str(), 1, "the name is too long for the program to open");
            continue;
        }
        snprintf(name, sizeof name, "%s", dat.c_str());
        int before = faults;
        if (init_front(name, MAX_POINTS, MAX_POLYS) != 0 && faults == before)
            print_report(dat.c_str(), 1, "the model does not load");
        free_front();
    }
    return models;
}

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

// The tasks of tasks/, read with the flight's reader, and each one's
// aircraft beside them.
void check_tasks(void) {
    std::vector<std::string> names;
    if (DIR* d = opendir("tasks")) {
        while (const struct dirent* e = readdir(d)) {
            size_t n = strlen(e->d_name);
            if (n > 5 && strcmp(e->d_name + n - 5, ".task") == 0) names.push_back(e->d_name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = "tasks/" + name, text;
        if (settings_read(path, &text) != 0) {
            print_report(path.c_str(), 1, "the task file cannot be read");
            continue;
        }
        TASK t;
        task_read(text.data(), text.size(), path.c_str(), &t, nullptr, 0);
        if (t.aircraft[0] && !exists(std::string(t.aircraft) + ".par"))
            print_report(path.c_str(), 1, ("its aircraft " + std::string(t.aircraft) + " has no .par file here").c_str());
    }
}

}  // namespace

int check_data(const char* dir) {
    if (dir && chdir(dir) != 0) {
        const char* why = strerror(errno);
        fprintf(stderr, "kex: --check: cannot enter %s: %s\n", printable(dir).c_str(), why);
        return 2;
    }
    faults = 0;
    // Nothing changes the directory while it is checked: one listing serves
    // every name looked up in another case.
    dos_hold_listing(1);
    reader_report = print_report;
    check_skipped();
    std::vector<std::string> pars = files_matching("*.par"), dats = files_matching("*.dat");
    check_pars(pars);
    int models = check_models(dats);
    check_descriptions();
    read_back();
    read_radio_cfg();
    check_intro();
    check_tasks();
    reader_report = nullptr;
    dos_hold_listing(0);
    if (pars.empty() && models == 0) {
        fprintf(stderr, "kex: --check: %s holds no aircraft (no .par or .dat file)\n",
                dir ? printable(dir).c_str() : ".");
        return 1;
    }
    return faults == 0 ? 0 : 1;
}

int check_command(int argc, char** argv) {
    int at = 0;
    for (int k = 1; k < argc; k++)
        if (strcmp(argv[k], "--check") == 0) at = k;
    if (at == 0) return -1;
    const char* dir = nullptr;
    for (int k = 1; k < argc; k++) {
        if (k == at) continue;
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
    // No directory given: the one a flight would use.
    std::string fallback;
    if (!dir) {
        fallback = datadir_fallback();
        if (!fallback.empty()) {
            fprintf(stderr, "kex: --check: no .par or .dat file here, so checking the data in %s\n",
                    printable(fallback.c_str()).c_str());
            dir = fallback.c_str();
        }
    }
    return check_data(dir);
}
