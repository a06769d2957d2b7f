// DOS services: directory search, file names resolved case-insensitively in
// the current directory as DOS did, and text output.
#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "pc/clock.h"
#include "pc/console.h"
#include "pc/pc.h"
#include "pc/state.h"

namespace {

struct FOUND {
    std::string name;
    long size;
};

// Recent searches; a block names its search by a serial number, so a block
// whose search has been replaced (or was never started) finds nothing.
enum { SEARCH_SLOTS = 8 };
struct SEARCH {
    int serial;
    std::vector<FOUND> found;
};
SEARCH searches[SEARCH_SLOTS];
int last_serial = 0;

bool by_name(const FOUND& a, const FOUND& b) {
    int c = strcasecmp(a.name.c_str(), b.name.c_str());
    return c != 0 ? c < 0 : a.name < b.name;
}

bool is_regular(const char* name, struct stat* st) {
    return stat(name, st) == 0 && S_ISREG(st->st_mode);
}

// The regular files of the current directory whose names match pattern
// (ignoring case), in case-insensitive order so that every machine agrees.
std::vector<FOUND> list_files(const char* pattern) {
    std::vector<FOUND> found;
    DIR* dir = opendir(".");
    if (!dir) return found;
    while (const struct dirent* e = readdir(dir)) {
        if (fnmatch(pattern, e->d_name, FNM_CASEFOLD | FNM_PERIOD) != 0) continue;
        struct stat st;
        if (!is_regular(e->d_name, &st)) continue;
        found.push_back(FOUND{e->d_name, st.st_size > LONG_MAX ? LONG_MAX : (long)st.st_size});
    }
    closedir(dir);
    std::sort(found.begin(), found.end(), by_name);
    return found;
}

int hand_out(struct ffblk* block) {
    if (!block || block->ff_search <= 0) return -1;
    SEARCH& s = searches[block->ff_search % SEARCH_SLOTS];
    if (s.serial != block->ff_search || block->ff_next < 0 ||
        (size_t)block->ff_next >= s.found.size())
        return -1;
    const FOUND& f = s.found[(size_t)block->ff_next++];
    snprintf(block->ff_name, sizeof block->ff_name, "%s", f.name.c_str());
    block->ff_fsize = f.size;
    return 0;
}

// A plain name in the current directory: no path, not a directory link.
bool plain_name(const char* name) {
    if (!name || !name[0]) return false;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
    size_t n = 0;   // strnlen's bound over a shorter name makes GCC warn under LTO
    while (n <= NAME_MAX && name[n]) n++;
    return n <= NAME_MAX && !memchr(name, '/', n) && !memchr(name, '\\', n);
}

bool plain_mode(const char* mode) {
    return mode && (mode[0] == 'r' || mode[0] == 'w' || mode[0] == 'a') && strlen(mode) <= 3;
}

// A name as the case-insensitive comparison sees it (strcasecmp's C locale).
std::string folded(const char* name) {
    std::string f(name);
    for (char& c : f)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return f;
}

// The listing held by dos_hold_listing: for each folded name, the regular
// file the search below picks.
bool listing_held = false;
std::unordered_map<std::string, std::string> held;

// Of the regular files whose names equal name but for case, the first in
// byte order; empty when there is none.
std::string case_match(const char* name) {
    if (listing_held) {
        auto it = held.find(folded(name));
        return it == held.end() ? std::string() : it->second;
    }
    std::string match;
    if (DIR* dir = opendir(".")) {
        struct stat st;
        while (const struct dirent* e = readdir(dir)) {
            if (strcasecmp(e->d_name, name) != 0 || !is_regular(e->d_name, &st)) continue;
            if (match.empty() || strcmp(e->d_name, match.c_str()) < 0) match = e->d_name;
        }
        closedir(dir);
    }
    return match;
}

}  // namespace

int findfirst(const char* pattern, struct ffblk* block, int attrib) {
    (void)attrib;   // only ordinary files are ever searched for
    pc_spend(COST_BIOS_NS);
    if (!pattern || !block) return -1;
    // DOS's "*.*" also matches names without an extension.
    const char* p = strcmp(pattern, "*.*") == 0 ? "*" : pattern;
    if (++last_serial == INT_MAX) last_serial = 1;
    SEARCH& s = searches[last_serial % SEARCH_SLOTS];
    s.serial = last_serial;
    s.found = list_files(p);
    block->ff_search = last_serial;
    block->ff_next = 0;
    return hand_out(block);
}

int findnext(struct ffblk* block) {
    pc_spend(COST_BIOS_NS);
    return hand_out(block);
}

unsigned dos_opens = 0;

void dos_hold_listing(int hold) {
    held.clear();
    listing_held = hold != 0;
    if (!listing_held) return;
    DIR* dir = opendir(".");
    if (!dir) return;
    struct stat st;
    while (const struct dirent* e = readdir(dir)) {
        if (!is_regular(e->d_name, &st)) continue;
        std::string& match = held[folded(e->d_name)];
        if (match.empty() || strcmp(e->d_name, match.c_str()) < 0) match = e->d_name;
    }
    closedir(dir);
}

FILE* dos_fopen(const char* name, const char* mode) {
    pc_spend(COST_BIOS_NS);
    dos_opens++;
    if (!plain_name(name) || !plain_mode(mode)) {
        errno = EINVAL;
        return nullptr;
    }
    struct stat st;
    bool exact = stat(name, &st) == 0;
    if (exact && S_ISREG(st.st_mode)) return fopen(name, mode);
    // No file of that name (none, or a directory, pipe, device or broken
    // link): DOS would have found the same file under any case.
    std::string match = case_match(name);
    if (!match.empty()) return fopen(match.c_str(), mode);
    if (exact) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    if (mode[0] == 'r') {
        errno = ENOENT;
        return nullptr;
    }
    return fopen(name, mode);   // a new file takes the name as given
}

int dos_printf(const char* format, ...) {
    pc_spend(COST_BIOS_NS);
    char small[1024];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    char* text = small;
    if (n >= (int)sizeof small) {
        text = (char*)malloc((size_t)n + 1);
        if (text && vsnprintf(text, (size_t)n + 1, format, again) != n) n = -1;
    }
    va_end(again);
    if (n < 0 || !text) {
        if (text && text != small) free(text);
        return -1;
    }
    console_write(text, (size_t)n);
    fwrite(text, 1, (size_t)n, stdout);
    fflush(stdout);
    if (text != small) free(text);
    return n;
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(searches);
PC_STATE(last_serial);
PC_STATE(listing_held);
PC_STATE(held);
PC_STATE(dos_opens);
