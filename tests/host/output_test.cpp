// The safe outputs: a file appears only when complete (and, where the file
// system has unnamed files, no name exists before), the program's own
// descriptors are recognised and written where they stand, a pipe whose
// reader left fails the output and not the program, a stalled reader does
// not hold up a run stopped by a signal, and /dev/null is never "one file
// written twice".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "host/output.h"
#include "pc/host.h"
#include "tests/support/kex_run.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class Output : public TempDirTest {
protected:
    std::vector<std::string> names() {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir)) found.push_back(e.path().filename());
        return found;
    }
};

TEST_F(Output, AFileAppearsOnlyWhenComplete) {
    std::string path = dir + "/log.csv";
    { std::ofstream(path) << "old\n"; }
    chmod(path.c_str(), 0640);
    OUTPUT out;
    ASSERT_EQ(output_open(&out, path.c_str()), 0);
    output_printf(&out, "frame,%d\n", 7);
    fflush(out.file);
    // While it is written the old file stays; an unnamed file adds no name.
    EXPECT_EQ(kex_run::slurp(path), "old\n");
    EXPECT_EQ(names().size(), out.unnamed ? 1u : 2u);
    ASSERT_EQ(output_close(&out), 0);
    EXPECT_EQ(kex_run::slurp(path), "frame,7\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask, fs::perms(0640));
    EXPECT_EQ(names(), std::vector<std::string>{"log.csv"});
    // Given up, it leaves the old file and nothing else.
    ASSERT_EQ(output_open(&out, path.c_str()), 0);
    output_printf(&out, "partial");
    output_discard(&out);
    EXPECT_EQ(kex_run::slurp(path), "frame,7\n");
    EXPECT_EQ(names(), std::vector<std::string>{"log.csv"});
}

TEST_F(Output, TheProgramsOwnDescriptorsAreKnownByTheirNames) {
    std::string pid = std::to_string(getpid());
    fs::create_symlink("/dev/stderr", dir + "/err");
    fs::create_symlink("err", dir + "/err2");
    fs::create_symlink("/dev/fd", dir + "/fds");
    struct {
        std::string path;
        int fd;
    } cases[] = {
        {"/dev/stdout", 1}, {"/dev/stderr", 2}, {"/dev/stdin", 0}, {"/dev/fd/7", 7},
        {"/proc/self/fd/12", 12}, {"/proc/thread-self/fd/3", 3}, {"/proc/" + pid + "/fd/4", 4},
        {dir + "/err2", 2}, {dir + "/fds/5", 5},
        {"/dev/fd/", -1}, {"/dev/fd/x", -1}, {"/dev/fd/99999999999", -1}, {"/dev/null", -1},
        {dir + "/stdout", -1}, {"/proc/1/fd/1", getpid() == 1 ? 1 : -1},
    };
    for (const auto& c : cases) EXPECT_EQ(output_descriptor(c.path.c_str()), c.fd) << c.path;
}

TEST_F(Output, ADescriptorIsWrittenWhereItStands) {
    // A file opened for appending keeps what it held, and the output's lines
    // follow it; nothing is made beside it.
    std::string path = dir + "/all.csv";
    { std::ofstream(path) << "kept\n"; }
    int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    std::string name = "/dev/fd/" + std::to_string(fd);
    std::string why;
    EXPECT_EQ(output_check(name.c_str(), &why), 0) << why;
    OUTPUT out;
    ASSERT_EQ(output_open(&out, name.c_str()), 0);
    EXPECT_TRUE(out.direct);
    output_printf(&out, "row\n");
    ASSERT_EQ(output_close(&out), 0);
    EXPECT_EQ(kex_run::slurp(path), "kept\nrow\n");
    EXPECT_EQ(names(), std::vector<std::string>{"all.csv"});
    close(fd);
    // A descriptor that is not open, or open for reading only, is refused.
    EXPECT_NE(output_check(name.c_str(), &why), 0);
    EXPECT_NE(why.find("not open"), std::string::npos) << why;
    fd = open(path.c_str(), O_RDONLY);
    name = "/dev/fd/" + std::to_string(fd);
    EXPECT_NE(output_check(name.c_str(), &why), 0);
    EXPECT_NE(why.find("reading only"), std::string::npos) << why;
    close(fd);
}

TEST_F(Output, APipeWhoseReaderLeftFailsTheOutput) {
    signal(SIGPIPE, SIG_IGN);   // as the program has it
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    close(p[0]);
    std::string name = "/dev/fd/" + std::to_string(p[1]);
    OUTPUT out;
    ASSERT_EQ(output_open(&out, name.c_str()), 0);
    output_printf(&out, "row\n");
    output_flush(&out);
    errno = 0;
    EXPECT_EQ(output_close(&out), -1);
    EXPECT_EQ(errno, EPIPE);
    close(p[1]);
    signal(SIGPIPE, SIG_DFL);
}

TEST_F(Output, AStalledReaderDoesNotHoldUpAStoppedRun) {
    // The reader reads nothing: once the pipe is full, a run stopped by a
    // signal gives up the rest at once, and that is no failure.
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::string name = "/dev/fd/" + std::to_string(p[1]);
    OUTPUT out;
    ASSERT_EQ(output_open(&out, name.c_str()), 0);
    pc_stop_signal = SIGTERM;
    std::string row(1000, 'x');
    for (int k = 0; k < 1000; k++) output_printf(&out, "%s\n", row.c_str());   // far beyond a pipe
    EXPECT_EQ(output_close(&out), 0);
    pc_stop_signal = 0;
    // What was written is whole rows up to where the pipe filled.
    fcntl(p[0], F_SETFL, O_NONBLOCK);
    std::string got;
    char buffer[65536];
    ssize_t n;
    while ((n = read(p[0], buffer, sizeof buffer)) > 0) got.append(buffer, (size_t)n);
    EXPECT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), 1000u * 1001u);
    EXPECT_EQ(got.substr(0, 1001), row + "\n");
    close(p[0]);
    close(p[1]);
}

TEST_F(Output, DevNullIsNeverOneFileWrittenTwice) {
    std::string file = dir + "/f";
    { std::ofstream(file) << "x"; }
    fs::create_symlink(file, dir + "/link");
    EXPECT_FALSE(output_same_file("/dev/null", "/dev/null"));
    EXPECT_TRUE(output_same_file(file.c_str(), (dir + "/link").c_str()));
    EXPECT_TRUE(output_same_file("/dev/full", "/dev/full"));
}

}  // namespace
