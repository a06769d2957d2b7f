// What the fuzz targets share. The program's readers open plain names in the
// current directory, so each input runs inside a scratch directory of the
// process's own ($TMPDIR/kex_fuzz_TARGET_PID, removed at exit): parallel
// jobs (-jobs, -workers) never share their files, and the fuzzer's own
// files (corpus, artifacts) stay where it was started, because the
// directory is entered for each input and left after it.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

inline std::string fuzz_scratch;   // the scratch directory, once made
inline int fuzz_home = -1;         // where the fuzzer runs

// Removes every entry of the scratch directory (files and empty
// directories; the targets make nothing deeper).
inline void fuzz_scratch_empty(void) {
    if (fuzz_scratch.empty()) return;
    if (DIR* d = opendir(fuzz_scratch.c_str())) {
        while (const struct dirent* e = readdir(d)) {
            if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
            std::string path = fuzz_scratch + "/" + e->d_name;
            if (unlink(path.c_str()) != 0) rmdir(path.c_str());
        }
        closedir(d);
    }
}

inline void fuzz_scratch_remove(void) {
    fuzz_scratch_empty();
    if (!fuzz_scratch.empty()) rmdir(fuzz_scratch.c_str());
}

// Enters the scratch directory of target, making it on first use.
inline void fuzz_enter(const char* target) {
    if (fuzz_scratch.empty()) {
        const char* tmp = getenv("TMPDIR");
        fuzz_scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/kex_fuzz_" + target + "_" +
                       std::to_string((long)getpid());
        if (mkdir(fuzz_scratch.c_str(), 0700) != 0 && access(fuzz_scratch.c_str(), W_OK) != 0) abort();
        fuzz_home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fuzz_home < 0) abort();
        atexit(fuzz_scratch_remove);
    }
    if (chdir(fuzz_scratch.c_str()) != 0) abort();
}

// Back to where the fuzzer runs.
inline void fuzz_leave(void) {
    if (fchdir(fuzz_home) != 0) abort();
}

inline void write_file(const char* name, const uint8_t* data, size_t size) {
    FILE* f = fopen(name, "wb");
    if (!f) return;
    fwrite(data, 1, size, f);
    fclose(f);
}
