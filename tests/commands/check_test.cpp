// kex --check: a clean data directory, the frozen baseline with its one
// known fault, and broken copies, each fault reported with its file and line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs the built kex program as a child process on data directories and compares its report and
// exit status with what each test expects. A test usually has the fixture lay down a directory
// with nothing to report, spoils something in it, and hands the path to check(), which returns the
// exit status and the output split into lines. Status 0 goes with an empty report, 1 with
// something reported and 2 with a call that cannot be carried out. The baseline directory is
// shared by the tests and used in place, so nothing here may write to it; changes go into the
// copy.
const std::string baseline = std::string(KEX_SOURCE_DIR) + "/tests/baseline/data";

// A status of -1 means that no exit code was had: popen failed or the shell did not exit normally.
// No test expects -1, so such a run fails its status comparison.
struct Checked {
    int status;
    std::vector<std::string> lines;   // standard output
};

// Runs kex with the arguments (in directory cwd when given); its standard
// output is the report, its errors go to the test's.
Checked check(const std::string& arguments, const std::string& cwd = "") {
    // The shell parses this string, so callers put paths in single quotes, and a path must hold no
    // single quote itself. KEX_BINARY has to be an absolute path, because with cwd given it is
    // looked up after the cd. The timeout ends a run that hangs, for instance one waiting on a
    // FIFO; its exit code is then 124, which no test expects.
    std::string command = (cwd.empty() ? "" : "cd '" + cwd + "' && ") + "timeout 60 " + std::string(KEX_BINARY) +
                          " " + arguments;
    Checked c{-1, {}};
    FILE* p = popen(command.c_str(), "r");
    if (!p) return c;
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    // The output is read to its end before this call. pclose waits for the child, and a child
    // still writing into a full pipe would never finish.
    int status = pclose(p);
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::stringstream lines(out);
    // getline drops the newlines and yields no extra empty line after the last one, while a blank
    // line within the report stays as an empty string and so still counts as output.
    for (std::string line; std::getline(lines, line);) c.lines.push_back(line);
    return c;
}

// Puts back the newline that check() took off each line, so an expected report can be written just
// as it is printed. No lines give "", whereas a single blank line gives "\n" and is told apart
// from silence.
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// The square of the model format's example, one polygon over four points.
const char* const square =
    "4        points\n"      // 1
    "0.1      scale\n"       // 2
    "-10 0 0\n"              // 3
    "10 0 0\n"               // 4
    "10 20 0\n"              // 5
    "-10 20 0\n"             // 6
    "1        polygons\n"    // 7
    "2        colour\n"      // 8
    "4        vertices\n"    // 9
    "0 1 2 3\n";             // 10

// One scenery record of seven lines, which the cases below change by line number. Its pair 10 20
// times the column scale 10 covers columns 100..200, and row 700 lies outside the ground rows
// 57..639, so unchanged it draws no report. It ends in a newline, so copies can be joined end to
// end.
const char* const one_record = "700  line\n1    data\n1    vmult\n0    gpix\n10   hmult\n12   color\n10 20\n";

// Supplies the directory the tests spoil and the helpers to do it. The data go into a subdirectory
// of dir, so it can be thrown away and rebuilt within one test.
class Check : public TempDirTest {
protected:

    // The baseline's aircraft, radio and picture, the square beside them
    // and a clean scenery file: nothing to report.
    std::string clean(void) {
        std::string d = dir + "/data";
        // Tests call clean() once per case. Without this, a file added by an earlier case, such as
        // lone.par, would remain and add its own report to the later ones. Symbolic links are
        // removed themselves, not what they point to.
        fs::remove_all(d);
        fs::create_directory(d);
        for (const char* f : {"bipe.par", "bipe.dat", "radio.cfg", "intro.raw"})
            fs::copy_file(baseline + "/" + f, d + "/" + f);
        // sq.dat needs a .par of the same stem, since a .dat without one is reported. Any valid
        // contents will do, so the biplane's are used.
        fs::copy_file(baseline + "/bipe.par", d + "/sq.par");
        write(d, "sq.dat", square);
        // The baseline's own backgnd.dat is not copied because it draws four reports about ground
        // rows.
        write(d, "backgnd.dat", one_record);
        return d;
    }
    // Replaces a file that already exists. The stream is a temporary, closed at the end of the
    // statement, so the whole text is in the file before kex is started.
    static void write(const std::string& d, const std::string& name, const std::string& text) {
        std::ofstream(d + "/" + name, std::ios::binary) << text;
    }
    // A file that cannot be opened gives an empty string and no error, so a wrong path shows up
    // later as a case that does not match.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The text with its line `line` (from 1) replaced.
    static std::string with_line(const std::string& text, int line, const std::string& replacement) {
        // Lines are copied one at a time and each gets a newline, so the result ends in one even
        // if the text did not. The line count stays the same for a one-line replacement, which
        // lets calls be nested with the original numbers. A number past the end changes nothing.
        std::stringstream in(text);
        std::string out, l;
        for (int k = 1; std::getline(in, l); k++) out += (k == line ? replacement : l) + "\n";
        return out;
    }
};

TEST_F(Check, ACleanDirectoryReportsNothingAndExitsZero) {
    // The path is quoted here, not in check(), which passes its arguments on as they are.
    Checked c = check("--check '" + clean() + "'");
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(joined(c.lines), "");
    // --data names the directory too; without either it is the current one.
    EXPECT_EQ(check("--data '" + clean() + "' --check").status, 0);
    EXPECT_EQ(check("--check", clean()).status, 0);
    // The same call from another directory gives the other status, which shows that the current
    // directory is really what was read.
    EXPECT_EQ(check("--check", baseline).status, 1);
}

TEST_F(Check, TheBaselineHasExactlyItsHangarOnGroundRows) {
    Checked c = check("--check '" + baseline + "'");
    EXPECT_EQ(c.status, 1);
    // The whole report is compared, so an additional line, a missing one or a change of order
    // fails the test.
    EXPECT_EQ(joined(c.lines),
              "backgnd.dat:105: a span on ground row 639 hides the runway there (keep rows 57..639 free)\n"
              "backgnd.dat:112: a span on ground rows 637..638 hides the runway there (keep rows 57..639 free)\n"
              "backgnd.dat:113: a span on ground rows 635..636 hides the runway there (keep rows 57..639 free)\n"
              "backgnd.dat:120: a span on ground rows 628..634 hides the runway there (keep rows 57..639 free)\n");
}

// The report of text touching a value, at "FILE:LINE", where a comment
// follows the value or where the next value does.
std::string touches_comment(const std::string& at, const std::string& what) {
    return at + ": text touches " + what +
           " with no blank between: the value ends where the text begins, the rest of the line is a comment";
}
// For places where another value follows, such as coordinates and radio factors: there the
// touching text is not skipped as a comment but taken as the next value.
std::string touches_next(const std::string& at, const std::string& what) {
    return at + ": text touches " + what +
           " with no blank between: the value ends where the text begins, and the text is read as the next value";
}

// A case passes when its expected line is among those reported and the status is 1. Further lines
// are allowed, so this test does not show that a fault is reported alone.
TEST_F(Check, EachFaultIsReportedWithItsFileAndLine) {
    // The cases change this text by line number and cut it at "0.5      roll", so they depend on
    // the baseline file's layout. Were that text not found, the cut would leave the file whole and
    // the case would fail.
    const std::string par = read(baseline + "/bipe.par");
    const std::string cfg = "1 2 3 4\n1.0 -1.0 1.0 -1.0\n42 42 42 42\n";
    struct Case {
        const char* what;
        const char* file;          // written into the clean copy
        // The complete contents of the file, not a patch. Colours in a .par are hexadecimal, so
        // 124 is reported as 292. Scenery colours keep their low 8 bits: 256 becomes 0 and 264
        // becomes 8, the runway's.
        std::string text;
        // Compared as a whole line. For the polygon that is not flat, scaling by 0.1 gives
        // (-1,0,0), (1,0,0), (1,2,0.5) and (-1,2,0); the first three have the normal (0,-1,4), of
        // length 4.123, and the last lies -2 / 4.123 = -0.485 along it. Where a file ends too
        // early the line is the one after its last newline: 11 for the ten lines of the square.
        std::string expected;      // one of the lines reported
    } cases[] = {
        // .par
        {"a value that does not parse", "bipe.par", with_line(par, 2, "abc  drag"),
         "bipe.par:2: value 2 (drag) is not a decimal number within 1000000: it keeps its previous value"},
        {"a hex float", "bipe.par", with_line(par, 9, "0x12  stall"),
         "bipe.par:9: value 9 (stall) is not a decimal number within 1000000: it keeps its previous value"},
        {"a value beyond the bound", "bipe.par", with_line(par, 4, "6e7  inertia"),
         "bipe.par:4: value 4 (inertia) is not a decimal number within 1000000: it keeps its previous value"},
        {"a colour outside 0..ff", "bipe.par", with_line(par, 18, "36 124  colours"),
         "bipe.par:18: colour 292 is not 0..ff: it keeps its previous value"},
        {"a second value on a line, never read", "bipe.par", with_line(par, 3, "0.6 0.7  lowdrag"),
         "bipe.par:3: a number after lowdrag is not read: the rest of its line is a comment"},
        {"a decimal comma, read as the part before it", "bipe.par", with_line(par, 1, "0,09  power"),
         "bipe.par:1: a decimal comma in power: the value ends at the comma (write a point)"},
        {"text touching a value", "bipe.par", with_line(par, 1, "0.09power: thrust"),
         touches_comment("bipe.par:1", "power")},
        {"an e without exponent digits", "bipe.par", with_line(par, 2, "0.6east"),
         touches_comment("bipe.par:2", "drag")},
        {"a swap other than 0 or 1", "bipe.par", with_line(par, 21, "2"),
         "bipe.par:21: swap is 2: 0, or 1 to steer the rudder with the sideways stick"},
        {"a file that ends early", "bipe.par", par.substr(0, par.find("0.5      roll")),
         "bipe.par:19: the file ends before value 19 (rcouple): it keeps its previous value"},
        {"a name the chooser does not offer", "my.plane.par", par,
         "my.plane.par:1: the chooser does not offer it: its name holds a '.' before .par"},
        {"a .par without its .dat", "lone.par", par,
         "lone.par:1: no lone.dat beside it: its flight ends with \"Error in file\""},
        {"a .dat without its .par", "extra.dat", square, "extra.dat:1: no extra.par beside it: the chooser does not offer it"},
        // .dat
        {"an index out of range", "sq.dat", with_line(square, 10, "0 1 2 4"),
         "sq.dat:10: vertex index 4 of polygon 1 is not one of the points 0..3"},
        {"a polygon that is not flat", "sq.dat", with_line(square, 5, "10 20 5"),
         "sq.dat:10: polygon 1 is not flat: vertex 3 lies -0.485 off the plane of the others"},
        {"a point count beyond the limit", "sq.dat", with_line(square, 1, "201 points"),
         "sq.dat:1: the point count 201 is above 200"},
        {"a negative polygon count", "sq.dat", with_line(square, 7, "-1 polygons"),
         "sq.dat:7: the polygon count -1 is below 0"},
        {"a vertex count of 0", "sq.dat", with_line(square, 9, "0 vertices"), "sq.dat:9: polygon 1 has 0 vertices"},
        {"a coordinate that is not a number", "sq.dat", with_line(square, 4, "10 nan 0"),
         "sq.dat:4: point 1 (of 0..3) is not a finite decimal number"},
        {"a coordinate infinite after scaling", "sq.dat", with_line(with_line(square, 2, "1e300 scale"), 6, "-10 1e300 0"),
         "sq.dat:6: point 3 (of 0..3) is infinite after scaling"},
        {"text touching the scale", "sq.dat", with_line(square, 2, "0.1scale"),
         touches_comment("sq.dat:2", "the scale")},
        {"text touching a coordinate", "sq.dat", with_line(square, 4, "10 0 0m"),
         touches_next("sq.dat:4", "point 1 (of 0..3)")},
        {"text after the indices", "sq.dat", with_line(square, 10, "0 1 2 3 4"),
         "sq.dat:10: text after the vertex indices on its line is read as the next value"},
        {"a point count one short: the last point becomes the polygon count", "sq.dat",
         with_line(with_line(square, 1, "3 points"), 6, "1 20 0"), "sq.dat:6: a number after the polygon count is not read: the rest of its line is a comment"},
        {"a polygon count too large", "sq.dat", with_line(square, 7, "2 polygons"),
         "sq.dat:11: the file ends before the colour of polygon 2 of 2"},
        {"a polygon count too small", "sq.dat", std::string(square) + "2 colour\n3 vertices\n0 1 2\n",
         "sq.dat:11: text after the last polygon is never read (is the polygon count 1 right?)"},
        // backgnd.dat
        {"a row outside 0..1279", "backgnd.dat", with_line(one_record, 1, "1300 line"),
         "backgnd.dat:7: rows 1300..1300 reach outside 0..1279: those rows are left out"},
        {"a span outside 0..2560", "backgnd.dat", with_line(one_record, 7, "10 300"),
         "backgnd.dat:7: the span's columns 100..3000 reach outside 0..2560: they are moved to its ends"},
        {"a span on a ground row", "backgnd.dat", with_line(one_record, 1, "300 line"),
         "backgnd.dat:7: a span on ground row 300 hides the runway there (keep rows 57..639 free)"},
        {"text after a pair", "backgnd.dat", with_line(one_record, 7, "10 20 trees"),
         "backgnd.dat:7: text after the record's last span pair on its line is read as the next value"},
        {"a pair count one too many", "backgnd.dat", with_line(one_record, 2, "2 data"),
         "backgnd.dat:8: the file ends before a span pair: the record is left out"},
        {"a header value with a number after it", "backgnd.dat", with_line(one_record, 3, "1 2"),
         "backgnd.dat:3: a number after the rows per pair (vmult) is not read: the rest of its line is a comment"},
        {"a colour that is not a pen", "backgnd.dat", with_line(one_record, 6, "5 color"),
         "backgnd.dat:6: colour 5 is not a scenery pen (0 none, 4, 8, 12)"},
        {"a colour beyond 8 bits", "backgnd.dat", with_line(one_record, 6, "256 color"),
         "backgnd.dat:6: colour 256 is beyond 8 bits: it is read as 0 (no span)"},
        {"a colour beyond 8 bits that is the runway's", "backgnd.dat",
         with_line(with_line(one_record, 1, "300 line"), 6, "264 color"),
         "backgnd.dat:7: colour 8 on ground rows is taken for the runway and vanishes at the first redraw"},
        {"a header value touching its comment", "backgnd.dat", with_line(one_record, 5, "10hmult"),
         touches_comment("backgnd.dat:5", "the column scale (hmult)")},
        // radio.cfg
        {"a factor that does not parse", "radio.cfg", with_line(cfg, 2, "1.0 -1.0 x 1.0"),
         "radio.cfg:2: the throttle factor (number 7 of 12) is not a decimal number within 1000000: the reading "
         "stops, it and the rest keep their defaults"},
        {"text touching a factor", "radio.cfg", with_line(cfg, 2, "1.0 -1.0x 1.0 -1.0"),
         touches_next("radio.cfg:2", "the elevator factor")},
        {"a channel outside 1..4", "radio.cfg", with_line(cfg, 1, "1 2 7 4"),
         "radio.cfg:1: channel number 7 is not 1..4: channel 3 is used instead"},
        {"too few numbers", "radio.cfg", "1 2 3 4\n1.0 -1.0 1.0 -1.0\n42 42\n",
         "radio.cfg:4: the file ends before the centre of channel 3 (number 11 of 12): it and the rest keep their "
         "defaults"},
        // intro.raw
        {"a short picture", "intro.raw", std::string(100, '\x11'),
         "intro.raw:1: 100 bytes, not 99840: the pixels it lacks are painted white"},
        {"a long picture", "intro.raw", std::string(99841, '\x11'),
         "intro.raw:1: 99841 bytes, not 99840: the bytes after the 99840th are not read"},
    };
    for (const Case& c : cases) {
        std::string d = clean();
        write(d, c.file, c.text);
        Checked got = check("--check '" + d + "'");
        SCOPED_TRACE(c.what);
        EXPECT_EQ(got.status, 1);
        bool found = false;
        for (const std::string& line : got.lines) found = found || line == c.expected;
        // A failure prints the full report beside the expected line, since a changed wording and a
        // missing report look the same to the comparison.
        EXPECT_TRUE(found) << "expected: " << c.expected << "\ngot:\n" << joined(got.lines);
    }
}

// A name the program reads that is no file it can read is passed over by
// a flight (a file of the same name in another case is read instead); the
// checker says so, and nothing else about it.
TEST_F(Check, NamesThatAreNoFileAreSkippedAndSaidSo) {
    struct Case {
        const char* what;
        // The results of the system calls are joined with |, so a single -1 makes the value
        // nonzero.
        std::function<int(const std::string&)> make;   // in the clean copy; 0 on success
        const char* expected;                          // the whole report
    } cases[] = {
        {"a directory beside the aircraft in capitals",
         [](const std::string& d) {
             // The aircraft stays complete as BIPE.PAR and BIPE.DAT, so the directory BIPE.par is
             // the one thing to report. The names differ in case alone, so the file system must
             // tell case apart.
             return rename((d + "/bipe.par").c_str(), (d + "/BIPE.PAR").c_str()) |
                    rename((d + "/bipe.dat").c_str(), (d + "/BIPE.DAT").c_str()) |
                    mkdir((d + "/BIPE.par").c_str(), 0755);
         },
         "BIPE.par: skipped: a directory, not a file\n"},
        {"a FIFO radio.cfg",
         [](const std::string& d) {
             return unlink((d + "/radio.cfg").c_str()) | mkfifo((d + "/radio.cfg").c_str(), 0644);
         },
         "radio.cfg: skipped: a FIFO, not a file\n"},
        {"intro.raw on a device",
         [](const std::string& d) {
             return unlink((d + "/intro.raw").c_str()) | symlink("/dev/null", (d + "/intro.raw").c_str());
         },
         "intro.raw: skipped: a device, not a file\n"},
        {"a dangling link", [](const std::string& d) { return symlink("missing.par", (d + "/lost.par").c_str()); },
         "lost.par: skipped: a dangling link: what it names does not exist\n"},
        {"a looping link", [](const std::string& d) { return symlink("loop.dat", (d + "/loop.dat").c_str()); },
         "loop.dat: skipped: a link that loops\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string d = clean();
        // A setup that failed would leave a different directory from the one described, so the
        // test stops here instead of comparing a meaningless report.
        ASSERT_EQ(c.make(d), 0);
        Checked got = check("--check '" + d + "'");
        EXPECT_EQ(got.status, 1);
        // Unlike the search in the test of faults, this compares the entire report: a skipped name
        // must not also be reported as missing or malformed.
        EXPECT_EQ(joined(got.lines), c.expected);
    }
}

// Names come from the directory: control characters and bytes that are not
// UTF-8 are printed as \xHH, so that no name forges a line of the report or
// reaches the terminal as an escape code; UTF-8 letters are printed as they are.
TEST_F(Check, NamesArePrintedWithControlCharactersEscaped) {
    // Valid contents, so the reports that come back concern the name and not the values in the
    // file.
    const std::string par = read(baseline + "/bipe.par");
    struct Case {
        // The raw bytes of the name without .par. Some literals are split, as in "\x9b" "31m",
        // because a hex escape takes in all the hex digits after it and would swallow the 31.
        std::string stem;
        const char* printed;
    } cases[] = {
        {"a\nsq.dat:1: forged", "a\\x0Asq.dat:1: forged"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
        {"csi\xc2\x9b" "31m", "csi\\xC2\\x9B31m"},   // C1, in UTF-8
        {"raw\x9b" "31m\xff", "raw\\x9B31m\\xFF"},     // not UTF-8
        {"fl\xc3\xbcgel", "fl\xc3\xbcgel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        std::string d = clean();
        write(d, c.stem + ".par", par);
        Checked got = check("--check '" + d + "'");
        EXPECT_EQ(got.status, 1);
        std::string name = std::string(c.printed) + ".par";
        // A newline printed raw would break a report in two, and the second part would begin with
        // sq.dat:1: instead of the escaped name. Checking the start of each line catches that, and
        // still allows a second report on a stem that holds a '.'.
        for (const std::string& line : got.lines) EXPECT_EQ(line.compare(0, name.size() + 1, name + ":"), 0) << line;
        // The name occurs twice in this report, as the file and as the missing .dat, and both must
        // be escaped.
        std::string lone = name + ":1: no " + c.printed + ".dat beside it: its flight ends with \"Error in file\"";
        bool found = false;
        for (const std::string& line : got.lines) found = found || line == lone;
        EXPECT_TRUE(found) << joined(got.lines);
    }
}

// Each report carries the line it is on however many come before it in the
// file: a long scenery file with reports on some records, at two places in
// a record.
TEST_F(Check, ReportsInALongFileCarryTheirLines) {
    std::string d = clean(), text, expected;
    for (int k = 0; k < 3000; k++) {
        std::string record = one_record;
        if (k % 3 == 0) {
            record = with_line(record, 6, "5 color");
            expected += "backgnd.dat:" + std::to_string(7 * k + 6) +
                        ": colour 5 is not a scenery pen (0 none, 4, 8, 12)\n";
        }
        if (k % 5 == 0) {
            record = with_line(record, 7, "10 300");
            expected += "backgnd.dat:" + std::to_string(7 * k + 7) +
                        ": the span's columns 100..3000 reach outside 0..2560: they are moved to its ends\n";
        }
        // Each record must keep its seven lines after the replacements, or the line numbers worked
        // out above would drift from here on.
        text += record;
    }
    write(d, "backgnd.dat", text);
    Checked got = check("--check '" + d + "'");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(joined(got.lines), expected);
}

// Covers two directories, an option that does not go with --check, and a path that does not exist.
// clean() is not called in this test, so dir has no data subdirectory and serves as the directory
// without aircraft.
TEST_F(Check, UsageErrorsAndAMissingDirectoryExitTwo) {
    EXPECT_EQ(check("--check a b").status, 2);
    EXPECT_EQ(check("--check --headless").status, 2);
    EXPECT_EQ(check("--check '" + dir + "/none'").status, 2);
    // A directory without any aircraft is wrong, not a usage error.
    EXPECT_EQ(check("--check '" + dir + "'").status, 1);
}

}  // namespace
