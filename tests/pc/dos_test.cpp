// Directory search and file names as DOS resolved them: case-insensitive,
// current directory only, no paths; and text output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/console.h"
#include "tests/support/temp_dir.h"
#include "pc/pc.h"

namespace {

// Each test runs in a fresh directory of its own and returns to where it was.
class Dos : public TempDirTest {
protected:
    // The tests use bare relative names, so they depend on enter() having made the fresh directory
    // the current one.
    void SetUp() override {
        TempDirTest::SetUp();
        enter();
    }
    // Uses plain fopen so the file gets exactly the case given, whatever dos_fopen does. A failed
    // assertion leaves only this helper, and the calling test goes on.
    static void make(const char* name, const char* text) {
        FILE* f = fopen(name, "w");
        ASSERT_NE(f, nullptr) << name;
        fputs(text, f);
        fclose(f);
    }
    // Takes over the file and closes it. A null pointer gives a marker text instead, so tables of
    // cases can expect a failed open like any other content.
    static std::string contents(FILE* f) {
        std::string s;
        if (!f) return "(not opened)";
        for (int c; (c = fgetc(f)) != EOF;) s.push_back((char)c);
        fclose(f);
        return s;
    }
    // The block carries the search from findfirst to each findnext, so the same one is passed
    // throughout. A pattern without a match gives an empty list.
    static std::vector<std::string> search(const char* pattern) {
        std::vector<std::string> names;
        struct ffblk block;
        for (int r = findfirst(pattern, &block, FA_NORMAL); r == 0; r = findnext(&block))
            names.push_back(block.ff_name);
        return names;
    }
};

TEST_F(Dos, SearchMatchesAnyCaseRegularFilesInNameOrder) {
    make("zlin.Par", "zz");
    make("BIPE.PAR", "12345");
    make("cub.par", "");
    make("notes.txt", "");
    make("par", "");
    make(".hidden.par", "");
    ASSERT_EQ(mkdir("hangar.par", 0755), 0);
    ASSERT_EQ(symlink("BIPE.PAR", "alias.par"), 0);
    ASSERT_EQ(symlink("missing", "broken.par"), 0);
    // The order ignores case: by byte values "BIPE.PAR" would come before "alias.par". The link to
    // a regular file counts, while the directory, the broken link and the name starting with a dot
    // do not.
    EXPECT_EQ(search("*.par"), (std::vector<std::string>{"alias.par", "BIPE.PAR", "cub.par", "zlin.Par"}));
    EXPECT_EQ(search("*.PAR"), search("*.par"));
    EXPECT_EQ(search("b?pe.*"), (std::vector<std::string>{"BIPE.PAR"}));
    // The six are alias.par, BIPE.PAR, cub.par, notes.txt, par and zlin.Par.
    EXPECT_EQ(search("*.*").size(), 6u);   // as DOS: also names without a dot
    EXPECT_TRUE(search("*.dat").empty());

    struct ffblk block;
    // A name without wildcards is a pattern too, matched in any case. The size is that of the five
    // characters "12345".
    ASSERT_EQ(findfirst("bipe.par", &block, FA_NORMAL), 0);
    EXPECT_EQ(block.ff_fsize, 5);
    EXPECT_EQ(findnext(&block), -1);
    EXPECT_EQ(findnext(&block), -1);   // stays at the end
}

TEST_F(Dos, SearchesDoNotDisturbEachOther) {
    make("a.par", "");
    make("b.par", "");
    make("c.dat", "");
    struct ffblk pars, dats, never;
    // Stands for a block that no findfirst has filled; findnext must report the end for it.
    memset(&never, 0, sizeof never);
    // Two searches are open at once, each with its own block. Starting the second must not move
    // the first, which still goes on to b.par.
    ASSERT_EQ(findfirst("*.par", &pars, FA_NORMAL), 0);
    ASSERT_EQ(findfirst("*.dat", &dats, FA_NORMAL), 0);
    EXPECT_STREQ(dats.ff_name, "c.dat");
    ASSERT_EQ(findnext(&pars), 0);
    EXPECT_STREQ(pars.ff_name, "b.par");
    EXPECT_EQ(findnext(&dats), -1);
    EXPECT_EQ(findnext(&never), -1);
    // A block whose search was long since replaced finds nothing.
    for (int i = 0; i < 20; i++) findfirst("*", &dats, FA_NORMAL);
    EXPECT_EQ(findnext(&pars), -1);
}

TEST_F(Dos, LongestNameFitsTheBlock) {
    // The name is 254 characters long, and it is compared whole, so a block that cut it short
    // would fail.
    std::string name(250, 'n');
    name += ".par";
    make(name.c_str(), "");
    EXPECT_EQ(search("*.PAR"), (std::vector<std::string>{name}));
}

TEST_F(Dos, OpenFindsTheNameInAnyCase) {
    make("BIPE.PAR", "upper");
    make("radio.cfg", "lower");
    EXPECT_EQ(contents(dos_fopen("bipe.par", "r")), "upper");
    EXPECT_EQ(contents(dos_fopen("Bipe.Par", "rb")), "upper");
    EXPECT_EQ(contents(dos_fopen("RADIO.CFG", "r")), "lower");
    EXPECT_EQ(dos_fopen("missing.par", "r"), nullptr);
}

TEST_F(Dos, OpenPrefersTheExactNameThenTheFirstInOrder) {
    // Three separate files that differ only in case, which needs a case-sensitive file system.
    // Their contents tell which one was opened.
    make("Cub.dat", "mixed");
    make("CUB.DAT", "upper");
    make("cub.dat", "lower");
    EXPECT_EQ(contents(dos_fopen("Cub.dat", "r")), "mixed");
    EXPECT_EQ(contents(dos_fopen("cub.DAT", "r")), "upper");   // "CUB.DAT" sorts first
}

// A directory, pipe or broken link never stands for a file: the search in
// any case goes on past it, and finds the same whether it reads the
// directory anew or the listing held.
TEST_F(Dos, OpenPassesOverANonFileToTheSameNameInAnotherCase) {
    ASSERT_EQ(mkdir("BIPE.par", 0755), 0);
    make("BIPE.PAR", "file");
    // Opening a pipe for reading normally waits for a writer, so a dos_fopen that tried it would
    // hang the test rather than fail it.
    ASSERT_EQ(mkfifo("radio.cfg", 0644), 0);
    make("Radio.Cfg", "config");
    ASSERT_EQ(symlink("missing", "cub.dat"), 0);
    make("CUB.DAT", "model");
    // A link to itself can never be resolved, and no other spelling of the name exists to fall
    // back on.
    ASSERT_EQ(symlink("loop.dat", "loop.dat"), 0);
    ASSERT_EQ(mkdir("hangar.dat", 0755), 0);
    struct Case {
        const char* name;
        const char* contents;
    } cases[] = {
        {"BIPE.par", "file"},  {"bipe.par", "file"},         {"radio.cfg", "config"},
        {"RADIO.CFG", "config"}, {"cub.dat", "model"},      {"loop.dat", "(not opened)"},
        {"hangar.dat", "(not opened)"},
    };
    for (int hold : {0, 1}) {
        dos_hold_listing(hold);
        for (const Case& c : cases)
            EXPECT_EQ(contents(dos_fopen(c.name, "r")), c.contents) << c.name << " held " << hold;
        dos_hold_listing(0);
    }
    // Cleared so that the EISDIR below must come from this call and not from an earlier failure.
    errno = 0;
    EXPECT_EQ(dos_fopen("hangar.dat", "r"), nullptr);
    EXPECT_EQ(errno, EISDIR);
}

TEST_F(Dos, OpenRefusesPathsAndNonFiles) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    // The file really exists, so the refusal of "sub/inner.par" is due to the path and not to a
    // missing file.
    make("sub/inner.par", "inner");
    std::string too_long(300, 'x');
    const char* refused[] = {"sub/inner.par", "../inner.par", "/etc/passwd", "sub\\inner.par",
                             ".", "..", "", "sub", "SUB", too_long.c_str()};
    for (const char* name : refused) EXPECT_EQ(dos_fopen(name, "r"), nullptr) << name;
    EXPECT_EQ(dos_fopen(nullptr, "r"), nullptr);
    EXPECT_EQ(dos_fopen("inner.par", nullptr), nullptr);
    EXPECT_EQ(dos_fopen("inner.par", "x"), nullptr);
    EXPECT_EQ(dos_fopen("sub/new.txt", "w"), nullptr);
    struct stat st;
    // A null result is not enough for a write: the refused call must not have created the file
    // either.
    EXPECT_NE(stat("sub/new.txt", &st), 0);
}

TEST_F(Dos, WritingKeepsAnExistingFileAndCreatesNewNamesAsGiven) {
    make("LOG.TXT", "old");
    FILE* f = dos_fopen("log.txt", "w");
    ASSERT_NE(f, nullptr);
    fputs("new", f);
    fclose(f);
    // Read with plain fopen under the old spelling, which shows that "log.txt" was written into
    // the existing LOG.TXT and replaced its text.
    EXPECT_EQ(contents(fopen("LOG.TXT", "r")), "new");
    f = dos_fopen("Fresh.Txt", "a");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(search("fresh.txt"), (std::vector<std::string>{"Fresh.Txt"}));
}

TEST_F(Dos, PrintfWritesWholeTextToStdoutAndScreen) {
    console_clear();
    // More than the 2000 cells of a screen of 25 rows by 80, so the output must be complete even
    // where the screen has scrolled.
    std::string long_text(3000, 'w');
    testing::internal::CaptureStdout();
    EXPECT_EQ(dos_printf("Radio %s found\n", "not"), 16);
    // Checked before the long text is printed, since that scrolls this row away.
    EXPECT_EQ(std::string(con_text[0], 15), "Radio not found");
    EXPECT_EQ(dos_printf("%s|", long_text.c_str()), 3001);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Radio not found\n" + long_text + "|");
}

}  // namespace
