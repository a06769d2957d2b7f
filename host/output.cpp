// Safe outputs: an unnamed file (or a temporary file) renamed into place for
// regular files and new names, writes in place for devices, FIFOs,
// terminals and the program's own descriptors.
#include "host/output.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>

#include "host/datadir.h"
#include "pc/host.h"

#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
#define KEX_UNNAMED_FILES 1
#endif

enum { LINKS_FOLLOWED = 40 };   // as the kernel's bound on a path's links

// A direct output's descriptor and what became of its writes.
struct OUTPUT_SINK {
    int fd;
    int waits;       // not a regular file: a write may have to wait for room
    int error;       // errno of the first failed write, 0 for none
    int cut;         // a write was given up because a signal stopped the run
    std::string path;
};

namespace {

int kept_stdout = -1;   // what was standard output, once the screen text moved

// "N" as a descriptor number, the whole text; -1 otherwise.
int descriptor_number(const char* text) {
    if (!*text) return -1;
    long n = 0;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9' || n > INT_MAX / 10) return -1;
        n = 10 * n + (*p - '0');
    }
    return n <= INT_MAX ? (int)n : -1;
}

// The descriptor a name of the program's own descriptors gives, or -1.
int own_name(const std::string& p) {
    if (p == "/dev/stdin") return 0;
    if (p == "/dev/stdout") return 1;
    if (p == "/dev/stderr") return 2;
    std::string pid = "/proc/" + std::to_string(getpid()) + "/fd/";
    for (const std::string& dir : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                   std::string("/proc/thread-self/fd/"), pid})
        if (p.compare(0, dir.size(), dir) == 0) return descriptor_number(p.c_str() + dir.size());
    return -1;
}

#ifndef __EMSCRIPTEN__
// Waits until fd takes a write; 0, or -1 when a signal stopped the run (then
// nothing more is waited for, so the end of the run never hangs on a reader).
int wait_writable(int fd) {
    for (;;) {
        struct pollfd p = {fd, POLLOUT, 0};
        int ready = poll(&p, 1, pc_stop_signal ? 0 : 100);
        if (ready > 0 || (ready < 0 && errno != EINTR)) return 0;   // the write tells
        if (pc_stop_signal) return -1;
    }
}

// The write of a direct output's stream: waits for room (a signal ends the
// wait), writes pipes in pieces that fit without blocking, and reports the
// first failure once.
ssize_t sink_write(void* cookie, const char* data, size_t size) {
    OUTPUT_SINK* s = (OUTPUT_SINK*)cookie;
    size_t done = 0;
    while (done < size) {
        if (s->waits && wait_writable(s->fd) != 0) {
            s->cut = 1;
            break;
        }
        size_t piece = size - done;
        if (s->waits && piece > PIPE_BUF) piece = PIPE_BUF;
        ssize_t n = write(s->fd, data + done, piece);
        if (n > 0) {
            done += (size_t)n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        int e = n < 0 ? errno : EIO;
        if (!s->error) {
            s->error = e;
            if (e == EPIPE)
                fprintf(stderr, "kex: cannot write %s: its reader closed it before the end\n", s->path.c_str());
            else
                fprintf(stderr, "kex: cannot write %s: %s\n", s->path.c_str(), strerror(e));
        }
        break;
    }
    return (ssize_t)done;   // short: the stream records an error
}

int sink_close(void* cookie) { return close(((OUTPUT_SINK*)cookie)->fd); }
#endif

// Puts fd behind out as a direct output; fd is closed on failure.
int open_direct(OUTPUT* out, int fd) {
    struct stat st;
    OUTPUT_SINK* sink = new OUTPUT_SINK{fd, fstat(fd, &st) == 0 && !S_ISREG(st.st_mode), 0, 0, out->path};
#ifdef __EMSCRIPTEN__
    out->file = fdopen(fd, "wb");
#else
    out->file = fopencookie(sink, "wb", cookie_io_functions_t{nullptr, sink_write, nullptr, sink_close});
#endif
    if (!out->file) {
        int e = errno;
        close(fd);
        delete sink;
        errno = e;
        return -1;
    }
    out->sink = sink;
    out->direct = 1;
    return 0;
}

// Opens a FIFO for writing, waiting for its reader without blocking in the
// open, so that a signal that stops the run ends the wait.
int open_fifo(const char* path) {
    int told = 0;
    for (;;) {
        if (pc_stop_signal) return errno = EINTR, -1;
        int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            int flags = fcntl(fd, F_GETFL);
            if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
                int e = errno;
                close(fd);
                return errno = e, -1;
            }
            return fd;
        }
        if (errno != ENXIO) return -1;   // ENXIO: no reader yet
        if (!told) fprintf(stderr, "kex: waiting for a reader of %s\n", path);
        told = 1;
        struct timespec pause = {0, 20000000};
        nanosleep(&pause, nullptr);   // a signal ends it early
    }
}

#ifdef KEX_UNNAMED_FILES
std::string fd_name(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Gives the unnamed file fd a temporary name beside its target, for the
// rename; 0, or -1 with errno set.
int name_unnamed(OUTPUT* out, int fd) {
    std::string dir, name;
    output_split(out->path, &dir, &name);
    static unsigned counter = 0;
    for (int tries = 0; tries < 100; tries++) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long long salt = (unsigned long long)now.tv_nsec * 2654435761u + (unsigned)getpid() + ++counter;
        char suffix[16];
        snprintf(suffix, sizeof suffix, "%06llx", salt & 0xffffff);
        out->temp = dir + "/." + name + ".kex-" + suffix;
        if (linkat(AT_FDCWD, fd_name(fd).c_str(), AT_FDCWD, out->temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != EEXIST) break;
    }
    out->temp.clear();
    return -1;
}
#endif

// When *p names a link, *p becomes the name it points to: 1; 0 when it is
// no link (or nothing), -1 when the link cannot be read.
int follow_link(std::string* p) {
    struct stat st;
    if (lstat(p->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    char link[PATH_MAX];
    ssize_t n = readlink(p->c_str(), link, sizeof link - 1);
    if (n <= 0) return -1;
    link[n] = '\0';
    std::string dir, name;
    output_split(*p, &dir, &name);
    *p = link[0] == '/' ? std::string(link) : dir + "/" + link;
    return 1;
}

}  // namespace

std::string output_canonical(const char* path) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved)) return resolved;
    // A link to a name not there yet names that name: the file is made where
    // the link points, and the link stays.
    std::string p = path;
    for (int hops = 0;; hops++) {
        int followed = follow_link(&p);
        if (followed < 0) return "";
        if (followed == 0) break;
        if (hops == LINKS_FOLLOWED) {
            errno = ELOOP;
            return "";
        }
    }
    std::string dir, name;
    output_split(p, &dir, &name);
    if (!realpath(dir.c_str(), resolved)) return "";
    return std::string(resolved) + "/" + name;
}

void output_split(const std::string& path, std::string* dir, std::string* name) {
    size_t slash = path.rfind('/');
    dir->assign(slash == std::string::npos ? std::string(".")
                : slash == 0               ? std::string("/")
                                           : path.substr(0, slash));
    name->assign(slash == std::string::npos ? path : path.substr(slash + 1));
}

int output_descriptor(const char* path) {
    std::string p = path;
    for (int hops = 0; hops <= LINKS_FOLLOWED; hops++) {
        int fd = own_name(p);
        if (fd >= 0) return fd;
        // The same name with its directory resolved (/dev/fd is a link).
        std::string dir, name;
        output_split(p, &dir, &name);
        char resolved[PATH_MAX];
        if (realpath(dir.c_str(), resolved)) {
            fd = own_name(std::string(resolved) + "/" + name);
            if (fd >= 0) return fd;
        }
        if (follow_link(&p) != 1) return -1;
    }
    return -1;
}

int output_is_stdout(const char* path) {
    int fd = output_descriptor(path);
    if (fd == 1) return 1;
    struct stat a, b;
    // A terminal or /dev/null shared with standard output is no reason to
    // move the screen text; the same file or pipe is.
    return fd >= 0 && fstat(fd, &a) == 0 && fstat(1, &b) == 0 && !S_ISCHR(a.st_mode) &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int output_stdout_fd(void) { return kept_stdout >= 0 ? kept_stdout : 1; }

void output_move_screen_text(void) {
    if (kept_stdout >= 0) return;
    fflush(stdout);
    kept_stdout = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (kept_stdout >= 0) dup2(2, 1);
}

int output_check(const char* path, std::string* why) {
    int fd = output_descriptor(path);
    if (fd >= 0) {
        int flags = fcntl(fd, F_GETFL);
        if (flags < 0) return *why = "descriptor " + std::to_string(fd) + " is not open", -1;
        if ((flags & O_ACCMODE) == O_RDONLY)
            return *why = "descriptor " + std::to_string(fd) + " is open for reading only", -1;
        return 0;
    }
    // A directory, device or FIFO replaces nothing: its open says what fails.
    struct stat st;
    int exists = stat(path, &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return 0;
    // A new name replaces nothing: where it cannot be made, the open says so.
    if (!exists) return 0;
    std::string target = output_canonical(path);
    if (target.empty()) return 0;
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return *why = std::string("the file cannot be written (") + strerror(errno) +
                      "), so it is not replaced",
               -1;
    // The finished file is made in its directory and renamed over the old.
    std::string dir, name;
    output_split(target, &dir, &name);
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return *why = "its directory " + dir + " cannot be written (" + strerror(errno) +
                      "), so the file cannot be replaced",
               -1;
    return 0;
}

int output_open(OUTPUT* out, const char* path) {
    *out = OUTPUT{nullptr, 0, 0, path, "", 0, nullptr};
    int own = output_descriptor(path);
    if (own >= 0) {
        // The program's own descriptor, written where it stands (a file
        // opened for appending stays so), never through a new open.
        int fd = fcntl(own == 1 && kept_stdout >= 0 ? kept_stdout : own, F_DUPFD_CLOEXEC, 3);
        return fd < 0 ? -1 : open_direct(out, fd);
    }
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return -1;
        }
        // In place, without truncating: a device or FIFO has nothing to lose.
        int fd = S_ISFIFO(st.st_mode) ? open_fifo(path) : open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        return fd < 0 ? -1 : open_direct(out, fd);
    }
    // A link is followed: the file it names is the one replaced.
    std::string target = output_canonical(path);
    if (target.empty()) return -1;   // errno from realpath
    std::string dir, name;
    output_split(target, &dir, &name);
    int fd = -1;
#ifdef KEX_UNNAMED_FILES
    // An unnamed file leaves nothing behind if the program is killed; it is
    // linked in through /proc, so both must be there.
    fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);   // read too: output_rewind
    if (fd >= 0 && access(fd_name(fd).c_str(), F_OK) != 0) {
        close(fd);
        fd = -1;
    }
    out->unnamed = fd >= 0;
#endif
    std::string temp;
    if (fd < 0) {
        temp = dir + "/." + name + ".kex-XXXXXX";
        fd = mkstemp(temp.data());
        if (fd < 0) return -1;
    }
    // The finished file gets the old file's permissions, or a new file's.
    mode_t mode;
    if (stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
#ifdef __EMSCRIPTEN__
        // The web page's umask reads as 0777, which its own fopen ignores:
        // give what fopen gives there, or the page could not read the file.
        mode = 0666;
#else
        mode_t mask = umask(022);
        umask(mask);
        mode = 0666 & ~mask;
#endif
    }
    if (fchmod(fd, mode) != 0 || !(out->file = fdopen(fd, "wb"))) {
        int e = errno;
        close(fd);
        if (!temp.empty()) unlink(temp.c_str());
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

int output_rewind(OUTPUT* out, long long written, std::string* taken) {
    if (!out->file) return 0;
    if (out->direct || written < 0 || written > out->written) return -1;
    if (fflush(out->file) != 0 || ferror(out->file)) return -1;
    int fd = fileno(out->file);
    if (taken) {
        taken->assign((size_t)(out->written - written), '\0');
        size_t got = 0;
        while (got < taken->size()) {
            ssize_t n = pread(fd, &(*taken)[got], taken->size() - got, (off_t)written + (off_t)got);
            if (n <= 0) return -1;
            got += (size_t)n;
        }
    }
    if (ftruncate(fd, (off_t)written) != 0 || fseeko(out->file, (off_t)written, SEEK_SET) != 0) return -1;
    out->written = written;
    return 0;
}

int output_close(OUTPUT* out) {
    if (!out->file) return 0;
    int failed = fflush(out->file) != 0 || ferror(out->file);
    int error = failed ? EIO : 0;
    if (out->direct) {
        OUTPUT_SINK* sink = out->sink;
        if (fclose(out->file) != 0 && !failed) failed = 1, error = errno;
        out->file = nullptr;
        out->sink = nullptr;
        if (sink) {
            if (sink->error) error = sink->error;
            // Cut short by a signal: what could be written is; no failure.
            else if (sink->cut) failed = 0;
            delete sink;
        }
        return failed ? (errno = error, -1) : 0;
    }
    int fd = fileno(out->file);
    if (!failed && fsync(fd) != 0) failed = 1, error = errno;
#ifdef KEX_UNNAMED_FILES
    if (!failed && out->unnamed && name_unnamed(out, fd) != 0) failed = 1, error = errno;
#endif
    if (fclose(out->file) != 0 && !failed) failed = 1, error = errno;
    out->file = nullptr;
    if (!failed && rename(out->temp.c_str(), out->path.c_str()) != 0) failed = 1, error = errno;
    if (failed && !out->temp.empty()) unlink(out->temp.c_str());
    out->temp.clear();
    return failed ? (errno = error, -1) : 0;
}

void output_discard(OUTPUT* out) {
    if (!out->file) return;
    fclose(out->file);
    out->file = nullptr;
    delete out->sink;
    out->sink = nullptr;
    if (!out->direct && !out->temp.empty()) unlink(out->temp.c_str());
    out->temp.clear();
}

int output_same_file(const char* a, const char* b) {
    struct stat sa, sb, null;
    int has_a = stat(a, &sa) == 0, has_b = stat(b, &sb) == 0;
    if (has_a && has_b) {
        if (stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && sa.st_dev == null.st_dev &&
            sa.st_ino == null.st_ino)
            return 0;
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }
    if (has_a != has_b) return 0;
    std::string ca = output_canonical(a), cb = output_canonical(b);
    return !ca.empty() && ca == cb;
}

int output_absolute(const char* path, std::string* result) {
    if (path[0] == '/') return *result = path, 0;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return -1;
    *result = std::string(cwd) + "/" + path;
    return 0;
}

int output_reads_data(const char* path) {
    char here[PATH_MAX], dir[PATH_MAX];
    if (!realpath(".", here)) return 0;
    std::string parent, name;
    output_split(path, &parent, &name);
    if (realpath(parent.c_str(), dir) && strcmp(dir, here) == 0 && datadir_reads(name.c_str())) return 1;
    // A link to a name not there yet: the name it would make.
    std::string made = output_canonical(path);
    output_split(made, &parent, &name);
    if (!made.empty() && parent == here && datadir_reads(name.c_str())) return 1;
    struct stat target;
    if (stat(path, &target) != 0) return 0;
    DIR* d = opendir(".");
    if (!d) return 0;
    int found = 0;
    while (dirent* e = readdir(d)) {
        struct stat st;
        if (datadir_reads(e->d_name) && stat(e->d_name, &st) == 0 && st.st_dev == target.st_dev &&
            st.st_ino == target.st_ino) {
            found = 1;
            break;
        }
    }
    closedir(d);
    return found;
}

int output_check_all(const OUTPUT_NAMED* outputs, size_t n, const OUTPUT_INPUT* inputs, size_t n_inputs,
                     std::string* why) {
    for (size_t a = 0; a < n; a++) {
        const char* path = *outputs[a].path;
        if (!path) continue;
        for (size_t b = a + 1; b < n; b++)
            if (*outputs[b].path && output_same_file(path, *outputs[b].path))
                return *why = std::string("one file cannot be written twice: name another for ") + outputs[a].option +
                              " and " + outputs[b].option,
                       -1;
        std::string named = std::string(outputs[a].option) + " " + path;
        if (output_reads_data(path))
            return *why = "the program reads this file from its data directory, so it cannot be written: " + named, -1;
        for (size_t k = 0; k < n_inputs; k++)
            if (!inputs[k].path->empty() && output_same_file(path, inputs[k].path->c_str()))
                return *why = std::string(inputs[k].refusal) + " " + named, -1;
        std::string reason;
        if (output_check(path, &reason) != 0) return *why = named + ": " + reason, -1;
    }
    return 0;
}
