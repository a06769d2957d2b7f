// Safe outputs: temporary file and rename for regular files and new names,
// writes in place for devices, FIFOs and terminals.
#include "host/output.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>

namespace {

// The file a path names as the canonical directory and the name; "" when
// the directory cannot be resolved.
std::string canonical(const char* path) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved)) return resolved;
    std::string dir, name;
    output_split(path, &dir, &name);
    if (!realpath(dir.c_str(), resolved)) return "";
    return std::string(resolved) + "/" + name;
}

}  // namespace

void output_split(const std::string& path, std::string* dir, std::string* name) {
    size_t slash = path.rfind('/');
    dir->assign(slash == std::string::npos ? std::string(".")
                : slash == 0               ? std::string("/")
                                           : path.substr(0, slash));
    name->assign(slash == std::string::npos ? path : path.substr(slash + 1));
}

int output_open(OUTPUT* out, const char* path) {
    *out = OUTPUT{nullptr, 0, 0, path, ""};
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return -1;
        }
        // In place, without truncating: a device or FIFO has nothing to lose.
        int fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return -1;
        out->file = fdopen(fd, "wb");
        if (!out->file) {
            int e = errno;
            close(fd);
            errno = e;
            return -1;
        }
        out->direct = 1;
        return 0;
    }
    // A link is followed: the file it names is the one replaced.
    std::string target = canonical(path);
    if (target.empty()) return -1;   // errno from realpath
    std::string dir, name;
    output_split(target, &dir, &name);
    std::string temp = dir + "/." + name + ".kex-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return -1;
    // The finished file gets the old file's permissions, or a new file's.
    mode_t mode;
    if (stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(022);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0 || !(out->file = fdopen(fd, "wb"))) {
        int e = errno;
        close(fd);
        unlink(temp.c_str());
        errno = e;
        return -1;
    }
    out->path = target;
    out->temp = temp;
    return 0;
}

void output_printf(OUTPUT* out, const char* format, ...) {
    if (!out->file) return;
    va_list args;
    va_start(args, format);
    int n = vfprintf(out->file, format, args);
    va_end(args);
    if (n > 0) out->written += n;
}

void output_flush(OUTPUT* out) {
    if (out->file && out->direct) fflush(out->file);
}

int output_close(OUTPUT* out) {
    if (!out->file) return 0;
    int failed = fflush(out->file) != 0 || ferror(out->file);
    if (!out->direct && !failed && fsync(fileno(out->file)) != 0) failed = 1;
    if (fclose(out->file) != 0) failed = 1;
    out->file = nullptr;
    if (out->direct) return failed ? -1 : 0;
    if (!failed && rename(out->temp.c_str(), out->path.c_str()) != 0) failed = 1;
    if (failed) unlink(out->temp.c_str());
    out->temp.clear();
    return failed ? -1 : 0;
}

void output_discard(OUTPUT* out) {
    if (!out->file) return;
    fclose(out->file);
    out->file = nullptr;
    if (!out->direct) unlink(out->temp.c_str());
    out->temp.clear();
}

int output_same_file(const char* a, const char* b) {
    struct stat sa, sb;
    int has_a = stat(a, &sa) == 0, has_b = stat(b, &sb) == 0;
    if (has_a && has_b) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (has_a != has_b) return 0;
    std::string ca = canonical(a), cb = canonical(b);
    return !ca.empty() && ca == cb;
}
