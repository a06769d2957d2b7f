// The data directory's names and the built-in data.
#include "host/datadir.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Recognises data file names by suffix or whole name, ignoring case, and finds a directory that
// holds aircraft data. The fallback keeps the current directory when has_aircraft finds data
// there; otherwise the built-in candidates are tried in order, and the first that exists and holds
// such a file wins.
int datadir_reads(const char* name) {
    size_t n = strlen(name);
    if (n > 4 && (strcasecmp(name + n - 4, ".dat") == 0 || strcasecmp(name + n - 4, ".par") == 0))
        return 1;
    return strcasecmp(name, "radio.cfg") == 0 || strcasecmp(name, "intro.raw") == 0;
}

namespace {

// 1 when the directory holds a .par or .dat file (any case).
int has_aircraft(const char* dir) {
    DIR* d = opendir(dir);
    if (!d) return 0;
    int found = 0;
    while (dirent* e = readdir(d)) {
        size_t n = strlen(e->d_name);
        // The length test comes first so that the suffix pointer stays inside the name: "a.par"
        // (5) passes, a bare ".par" (4) does not.
        if (n > 4 && (strcasecmp(e->d_name + n - 4, ".dat") == 0 ||
                      strcasecmp(e->d_name + n - 4, ".par") == 0)) {
            found = 1;
            break;
        }
    }
    closedir(d);
    return found;
}

}  // namespace

std::string datadir_built_in(void) {
    std::vector<std::string> candidates;
    char exe[PATH_MAX];
    // readlink writes no terminator, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        std::string dir(exe);
        // "/x/build/rel/kex" becomes "/x/build/rel", from which "../../data" leads to "/x/data".
        dir.erase(dir.rfind('/'));
        candidates.push_back(dir + "/../../data");
        candidates.push_back(dir + "/../share/kestrix/data");
    }
#ifdef KEX_DATA_DIR
    candidates.push_back(KEX_DATA_DIR);
#endif
    for (const std::string& c : candidates) {
        char resolved[PATH_MAX];
        if (realpath(c.c_str(), resolved) && has_aircraft(resolved)) return resolved;
    }
    return "";
}

std::string datadir_fallback(void) { return has_aircraft(".") ? std::string() : datadir_built_in(); }
