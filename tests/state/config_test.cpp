// radio.cfg, the .par file and the values derived from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "state/kex.h"
#include "tests/support/test_pc.h"

namespace {

// Checks how the text of radio.cfg and of a .par file ends up in global variables, and how further
// values are derived from those globals. The file tests preset the globals to marker values, write
// a file into a scratch directory, run the reader and compare, so a variable the reader left alone
// is as visible as one it set. The radio tests call derive_channels only after the read, since it
// works on the widths and channel numbers just read. The later tests of derived values use no file
// and set their inputs directly. The globals outlive a test, so a test that loops over cases
// presets them again before each one.
struct RADIO {
    int av, ev, tv, rv;
    double rav, rev, rtv, rrv;
    int nom[5];
};

// Copies the globals by value, so the result of one read survives a later SetUp and a second read.
// nom[0] is carried along but expect_radio does not compare it, which is why expected records can
// hold 0 there.
RADIO radio_now(void) {
    return RADIO{av, ev, tv, rv, rav, rev, rtv, rrv, {nom[0], nom[1], nom[2], nom[3], nom[4]}};
}

// The factors are compared exactly, so an expected value must be the same decimal as the text in
// the file. The widths are checked at nom[1] to nom[4], because nom is indexed by channel number.
void expect_radio(const RADIO& r, int a, int e, int t, int ru, double ra, double re, double rt,
                  double rr, int n1, int n2, int n3, int n4) {
    EXPECT_EQ(r.av, a);
    EXPECT_EQ(r.ev, e);
    EXPECT_EQ(r.tv, t);
    EXPECT_EQ(r.rv, ru);
    EXPECT_EQ(r.rav, ra);
    EXPECT_EQ(r.rev, re);
    EXPECT_EQ(r.rtv, rt);
    EXPECT_EQ(r.rrv, rr);
    EXPECT_EQ(r.nom[1], n1);
    EXPECT_EQ(r.nom[2], n2);
    EXPECT_EQ(r.nom[3], n3);
    EXPECT_EQ(r.nom[4], n4);
}

class RadioCfg : public test_pc::ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        // Values that no file below sets, to see what a read leaves alone.
        av = ev = tv = rv = 3;
        // The markers differ from the defaults 1.0, -1.0 and 42. The channels' marker 3 lies
        // within 1..4, so the range check on channel numbers leaves it standing where reading
        // stopped early.
        rav = rev = rtv = rrv = 7.5;
        for (int k = 1; k <= 4; k++) nom[k] = 99;
        // derive_channels scales the other centres from nominal and, with swap on, also overwrites
        // it, so both need a known start.
        nominal = 150;
        swap = 0;
    }
};

// A missing file writes the defaults over the markers, whereas an existing but empty file leaves
// the markers in place (see the empty case further down). With equal widths a centre is 150 x 42 /
// 42 = 150.
TEST_F(RadioCfg, MissingFileGivesTheDefaultsAndEqualCentres) {
    read_radio_cfg();
    expect_radio(radio_now(), 1, 2, 3, 4, 1.0, -1.0, 1.0, -1.0, 42, 42, 42, 42);
    derive_channels();
    EXPECT_EQ(enominal, 150);
    EXPECT_EQ(rnominal, 150);
}

// A file that cannot be opened gives an empty string and no error, so callers check the content
// they get back.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(RadioCfg, TheShippedFileWithItsNotesReadsAsTheDefaults) {
    std::string text = slurp(KEX_SOURCE_DIR "/data/radio.cfg");
    ASSERT_NE(text.find("aileron"), std::string::npos);  // the notes are there
    write_file("radio.cfg", text);
    read_radio_cfg();
    expect_radio(radio_now(), 1, 2, 3, 4, 1.0, -1.0, 1.0, -1.0, 42, 42, 42, 42);
}

// Line breaks count as plain white space here: only the order of the twelve numbers matters. The
// first result is saved before SetUp restores the markers, so the second read cannot pass on
// values left by the first.
TEST_F(RadioCfg, TwelveNumbersOnOneLineReadLikeThreeLines) {
    write_file("radio.cfg", "2 1 3 4\n0.5 -2.0 1.5 -1.0\n40 44 42 50\n");
    read_radio_cfg();
    RADIO three_lines = radio_now();
    SetUp();
    write_file("radio.cfg", "2 1 3 4 0.5 -2.0 1.5 -1.0 40 44 42 50");
    read_radio_cfg();
    RADIO one_line = radio_now();
    expect_radio(three_lines, 2, 1, 3, 4, 0.5, -2.0, 1.5, -1.0, 40, 44, 42, 50);
    expect_radio(one_line, 2, 1, 3, 4, 0.5, -2.0, 1.5, -1.0, 40, 44, 42, 50);
}

// With channels 2 1 3 4 the aileron is on channel 2 and the elevator on 1, so the divisor is
// nom[2] = 44 and the elevator's width nom[1] = 40. Taking the widths by position instead of by
// channel number would give 150 x 44 / 40 = 165.
TEST_F(RadioCfg, ChannelCentresFromTheRatiosTruncated) {
    write_file("radio.cfg", "2 1 3 4\n1.0 -1.0 1.0 -1.0\n40 44 42 50\n");
    read_radio_cfg();
    derive_channels();
    EXPECT_EQ(enominal, 136);  // 150 x 40 / 44 = 136.36
    EXPECT_EQ(rnominal, 170);  // 150 x 50 / 44 = 170.45
}

// A number that fails ends the whole read, with no fresh start on the next line. In the first case
// 1 and 2 are stored, x stops the reader, and tv, rv, the factors and the widths keep their
// markers. In the last case 1.5.5 yields 1.5 and then .5, so the two ones complete the four
// factors and the widths follow as usual.
TEST_F(RadioCfg, ReadingStopsAtTheFirstNumberThatDoesNotParse) {
    struct Case {
        const char* text;
        RADIO expected;
    } cases[] = {
        {"1 2 x 4\n1.0 -1.0 1.0 -1.0\n42 42 42 42\n",
         {1, 2, 3, 3, 7.5, 7.5, 7.5, 7.5, {0, 99, 99, 99, 99}}},
        {"4 3 2 1\n1.0 oops 1.0 -1.0\n42 42 42 42\n",
         {4, 3, 2, 1, 1.0, 7.5, 7.5, 7.5, {0, 99, 99, 99, 99}}},
        {"4 3 2 1\n1.0 nan 1.0 -1.0\n42 42 42 42\n",  // not a finite factor
         {4, 3, 2, 1, 1.0, 7.5, 7.5, 7.5, {0, 99, 99, 99, 99}}},
        {"4 3 2 1\n1.0 0x10 1.0 -1.0\n42 42 42 42\n",  // hex is not decimal
         {4, 3, 2, 1, 1.0, 7.5, 7.5, 7.5, {0, 99, 99, 99, 99}}},
        {"4 3 2 1\n1.0 -1.0 1.0 -inf\n42 42 42 42\n",
         {4, 3, 2, 1, 1.0, -1.0, 1.0, 7.5, {0, 99, 99, 99, 99}}},
        {"99999999999999999999 3 2 1\n1 2 3 4\n10 20 30 40\n",  // an int far beyond the bound
         {3, 3, 3, 3, 7.5, 7.5, 7.5, 7.5, {0, 99, 99, 99, 99}}},
        {"4 3 2 1\n1 2 3 4\n10 20 -\n", {4, 3, 2, 1, 1, 2, 3, 4, {0, 10, 20, 99, 99}}},
        // Beyond the bound counts as not parsed, also for the ints.
        {"4 3 2 1\n1.0 -1e300 1.0 -1.0\n42 42 42 42\n",
         {4, 3, 2, 1, 1.0, 7.5, 7.5, 7.5, {0, 99, 99, 99, 99}}},
        {"4 3 2 1\n1 2 3 4\n10 99999999999999999999 5 5\n",
         {4, 3, 2, 1, 1, 2, 3, 4, {0, 10, 99, 99, 99}}},
        {"4 3 2 1\n1 2 3 4\n10 1000001 5 5\n", {4, 3, 2, 1, 1, 2, 3, 4, {0, 10, 99, 99, 99}}},
        {"4 3 2 1\n1 2 1000000 4\n-1000000 20 5 5\n",   // the bound itself is accepted
         {4, 3, 2, 1, 1, 2, 1000000, 4, {0, -1000000, 20, 5, 5}}},
        {"", {3, 3, 3, 3, 7.5, 7.5, 7.5, 7.5, {0, 99, 99, 99, 99}}},
        // A factor is the number at the start of its text; touching text is
        // then where the next number is expected.
        {"4 3 2 1\n1.0 -1.0x 1.0 -1.0\n42 42 42 42\n", {4, 3, 2, 1, 1.0, -1.0, 7.5, 7.5, {0, 99, 99, 99, 99}}},
        {"4 3 2 1\n2east 1 1 1\n42 42 42 42\n", {4, 3, 2, 1, 2.0, 7.5, 7.5, 7.5, {0, 99, 99, 99, 99}}},
        {"4 3 2 1\n1.5.5 1 1\n42 42 42 42\n", {4, 3, 2, 1, 1.5, 0.5, 1, 1, {0, 42, 42, 42, 42}}},
    };
    for (const Case& c : cases) {
        SetUp();
        write_file("radio.cfg", c.text);
        read_radio_cfg();
        SCOPED_TRACE(c.text);
        const RADIO& e = c.expected;
        expect_radio(radio_now(), e.av, e.ev, e.tv, e.rv, e.rav, e.rev, e.rtv, e.rrv, e.nom[1],
                     e.nom[2], e.nom[3], e.nom[4]);
    }
}

// These numbers are within the parser's bound of a million, so they are read and then replaced by
// the range check. Each channel falls back to its own default: 0 gives 1 for the aileron, 9 gives
// 2 for the elevator.
TEST_F(RadioCfg, ChannelsOutsideOneToFourBecomeTheirDefaults) {
    write_file("radio.cfg", "0 9 -3 40000\n1.0 -1.0 1.0 -1.0\n42 42 42 42\n");
    read_radio_cfg();
    EXPECT_EQ(av, 1);
    EXPECT_EQ(ev, 2);
    EXPECT_EQ(tv, 3);
    EXPECT_EQ(rv, 4);
}

// The aileron's width is the divisor for the other centres. At 0 no ratio exists, so elevator and
// rudder take nominal, 150, unchanged.
TEST_F(RadioCfg, AZeroAileronWidthGivesEveryChannelTheAileronCentre) {
    write_file("radio.cfg", "1 2 3 4\n1.0 -1.0 1.0 -1.0\n0 44 42 50\n");
    read_radio_cfg();
    derive_channels();
    EXPECT_EQ(enominal, 150);
    EXPECT_EQ(rnominal, 150);
}

// The centres are worked out first: rudder 150 x 84 / 42 = 300, elevator 150 x 42 / 42 = 150. Then
// aileron and rudder trade channels, centres and negated factors, so nominal ends at 300 and
// rnominal at 150. Exchanging first would divide by 84 and make the elevator's centre 75.
TEST_F(RadioCfg, SwapExchangesAileronAndRudderAfterTheCentres) {
    write_file("radio.cfg", "1 2 3 4\n1.0 -1.0 1.0 -1.0\n42 42 42 84\n");
    read_radio_cfg();
    swap = 1;
    derive_channels();
    EXPECT_EQ(av, 4);
    EXPECT_EQ(rv, 1);
    EXPECT_EQ(rav, 1.0);   // minus the old rrv
    EXPECT_EQ(rrv, -1.0);  // minus the old rav
    EXPECT_EQ(nominal, 300);
    EXPECT_EQ(rnominal, 150);
    EXPECT_EQ(enominal, 150);
}

// The .par file: 21 value lines; a distinct value on each shows that every
// line reaches its own variable.
class ParFile : public test_pc::ScratchDir {
protected:
    // No entry of value_lines is -1, so a variable still at -1 after a read was not reached or was
    // refused.
    void SetUp() override {
        ScratchDir::SetUp();
        power = drag = lowdrag = inertia = gtrim = ztrim = gthrust = sdrop = stall = -1;
        best_speed = drag_floor = gstall = zstall = rcouple = dihedral = keyrate = -1;
        ejoyspeed = rjoyspeed = ajoyspeed = -1;
        p1c = p2c = -1;
        swap = -1;
    }
    void read(const std::string& text) {
        write_file("plane.par", text);
        read_par("plane.par", line);
    }
    // Working space lent to read_par; the tests never look at its contents. A line in the file may
    // be longer than this.
    char line[256];
};

const char* const value_lines[21] = {
    "1.5", "0.35", "2.5", "3.5", "4.5", "5.5", "6.5", "7.5", "12.0", "9.5", "10.5",
    "11.5", "0.01", "13.5", "14.5", "15.5", "16.5", "26 2c", "18.5", "19.5", "1",
};

// The comment and the filler go after the first twenty lines only. The last line stays bare, so
// the text ends in swap's value and a newline, which the colour test relies on to find it.
std::string par_text(const char* comment, const char* between = "") {
    std::string text;
    for (int k = 0; k < 21; k++) {
        text += value_lines[k];
        if (k < 20) text += std::string(comment) + "\n" + between;
    }
    return text + "\n";
}

void expect_par_values(void) {
    EXPECT_EQ(power, 1.5);
    EXPECT_EQ(drag, 0.35);
    EXPECT_EQ(lowdrag, 2.5);
    EXPECT_EQ(inertia, 3.5);
    EXPECT_EQ(gthrust, 4.5);  // line 5, before gtrim
    EXPECT_EQ(gtrim, 5.5);
    EXPECT_EQ(ztrim, 6.5);
    EXPECT_EQ(sdrop, 7.5);
    EXPECT_EQ(stall, 12.0);
    EXPECT_EQ(ejoyspeed, 9.5);  // elevator before rudder and aileron
    EXPECT_EQ(rjoyspeed, 10.5);
    EXPECT_EQ(ajoyspeed, 11.5);
    EXPECT_EQ(keyrate, 0.01);
    EXPECT_EQ(best_speed, 13.5);
    EXPECT_EQ(drag_floor, 14.5);
    EXPECT_EQ(gstall, 15.5);
    EXPECT_EQ(zstall, 16.5);
    EXPECT_EQ(p1c, 38);  // hexadecimal 26
    EXPECT_EQ(p2c, 44);  // hexadecimal 2c
    EXPECT_EQ(rcouple, 18.5);
    EXPECT_EQ(dihedral, 19.5);
    EXPECT_EQ(swap, 1);
}

// The second layout puts digits in the comments to show they are not taken as further values. The
// third puts an empty line and a line of blanks between value lines, which must not count as lines
// of the 21.
TEST_F(ParFile, EachValueLineGoesToItsVariableWhateverTheCommentsAndBlankLines) {
    const char* layouts[][2] = {
        {"", ""},
        {"   a comment, with 1 2 3 numbers in it", ""},
        {"\t; comment", "\n   \n"},  // blank lines between value lines
    };
    for (const auto& layout : layouts) {
        SetUp();
        read(par_text(layout[0], layout[1]));
        SCOPED_TRACE(layout[0]);
        expect_par_values();
    }
}

TEST_F(ParFile, ACommentLongerThanTheBufferIsSkippedToTheEndOfItsLine) {
    std::string text = par_text("");
    std::string long_comment = " " + std::string(600, 'x') + " 99.0";
    // Inserting before the first newline keeps the 600 characters and the 99.0 on power's line. If
    // the part beyond the buffer were taken as a line of its own, drag would no longer get 0.35.
    text.insert(text.find('\n'), long_comment);  // on line 1
    read(text);
    expect_par_values();
}

// What the reader makes of the text of a value line: the longest decimal
// number at its start is the value (as %lf takes it) and the rest of the
// line a comment; hexadecimal, nan, inf and values past the bound are
// refused, leaving the variable as it was.
TEST_F(ParFile, TheLongestDecimalNumberIsTheValueAndTheRestOfTheLineAComment) {
    const double REFUSED = -7.25;   // what drag holds before the read
    // The prefix 0x refuses the whole value instead of giving 0 with x10 as a comment, while 0,5
    // does give 0 with the rest ignored. The bound is inclusive: 1000000 is taken and 1000000.5 is
    // not.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"+2", 2}, {"-0.5", -0.5}, {".25", 0.25}, {"3.", 3}, {"1e3", 1000}, {"-2.5E-1", -0.25},
        {"1000000", 1e6}, {"-1000000", -1e6},
        // Text touching the number is the comment.
        {"0.09power", 0.09}, {"12abc", 12}, {"1.5.2", 1.5}, {"0.1,", 0.1}, {"0,5", 0}, {"7_", 7},
        // An e is an exponent only with digits after it (and its sign).
        {"2east", 2}, {"2e", 2}, {"2E+", 2}, {"2e-x", 2}, {"1e+2x", 100}, {"2.5e1drag", 25},
        // Refused.
        {"abc", REFUSED}, {".", REFUSED}, {"-", REFUSED}, {"e5", REFUSED},
        {"nan", REFUSED}, {"NaN", REFUSED}, {"inf", REFUSED}, {"-Infinity", REFUSED}, {"+nan", REFUSED},
        {"0x10", REFUSED}, {"0X1p3", REFUSED}, {"-0x2", REFUSED}, {"0x", REFUSED},
        {"1e300", REFUSED}, {"-1e7", REFUSED}, {"1000000.5", REFUSED}, {"1e999", REFUSED},
        {"1000001power", REFUSED},
    };
    for (const auto& c : cases) {
        SetUp();
        // This has to follow SetUp, which sets drag to -1.
        drag = REFUSED;
        std::string text = par_text("  comment");
        text.replace(text.find("0.35"), 4, c.text);
        read(text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(drag, c.value);
        // The lines around it are read as ever.
        EXPECT_EQ(power, 1.5);
        EXPECT_EQ(lowdrag, 2.5);
        EXPECT_EQ(swap, 1);
    }
}

// The colours of line 18 are hexadecimal 0..ff; one outside is left as it
// was, and so is swap beyond the bound.
TEST_F(ParFile, ColoursOutsideZeroToFfAndHugeIntegersAreLeftAsTheyWere) {
    // An expected -1 is the marker from SetUp. A first colour that is a number but out of range is
    // stepped over, so 100 2c still sets p2c to 44, whereas red is no number and ends the reading
    // of that line.
    const struct {
        const char* colours;
        const char* swap;
        int p1, p2, swap_value;
    } cases[] = {
        {"26 2c", "1", 38, 44, 1},
        {"0x26 0X2C", "0", 38, 44, 0},     // the 0x prefix, as %x took it
        {"ff 0", "1", 255, 0, 1},
        {"100 2c", "1", -1, 44, 1},        // 256 is out of range, the second still read
        {"-1 2c", "1", -1, 44, 1},
        {"fffffffffffffffffffff 2c", "1", -1, 44, 1},
        {"26 ffffffff", "1", 38, -1, 1},
        {"red 2c", "1", -1, -1, 1},        // no number: neither is read
        {"26 2c", "99999999999999999999", 38, 44, -1},
        {"26 2c", "1000001", 38, 44, -1},
        {"26 2c", "-1000000", 38, 44, -1000000},
    };
    for (const auto& c : cases) {
        SetUp();
        std::string text = par_text("  comment");
        text.replace(text.find("26 2c"), 5, c.colours);
        // The last 1 before a newline is swap's value, because par_text adds no comment there.
        // Only that character is replaced, so the line keeps its end.
        text.replace(text.rfind("1\n"), 1, c.swap);
        read(text);
        SCOPED_TRACE(std::string(c.colours) + " / " + c.swap);
        EXPECT_EQ(p1c, c.p1);
        EXPECT_EQ(p2c, c.p2);
        EXPECT_EQ(swap, c.swap_value);
        EXPECT_EQ(rcouple, 18.5);
    }
}

// Unlike radio.cfg, a missing .par file brings in no defaults. The first read changes nothing, so
// the markers still hold for the short file without another SetUp.
TEST_F(ParFile, MissingOrShortFilesChangeOnlyWhatTheyHold) {
    read_par("nothere.par", line);
    EXPECT_EQ(power, -1);
    EXPECT_EQ(swap, -1);
    read("2.0 first\n3.0 second\n");
    EXPECT_EQ(power, 2.0);
    EXPECT_EQ(drag, 3.0);
    EXPECT_EQ(lowdrag, -1);
    EXPECT_EQ(p1c, -1);
    EXPECT_EQ(swap, -1);
}

// Every aircraft in data/: each of its 21 value lines carries a comment, and
// the reader takes each value from its own line.
TEST_F(ParFile, EveryShippedAircraftReadsTheValueWrittenOnEachLine) {
    int aircraft = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KEX_SOURCE_DIR "/data")) {
        if (entry.path().extension() != ".par") continue;
        aircraft++;
        SetUp();
        SCOPED_TRACE(entry.path().filename().string());
        std::istringstream file(slurp(entry.path().string()));
        std::vector<std::string> values;
        std::string text;
        while (std::getline(file, text)) {
            std::istringstream words(text);
            std::string value, comment;
            if (!(words >> value)) continue;
            if (values.size() == 17) value += " " + (words >> comment, comment);  // the two colours
            words >> comment;
            EXPECT_FALSE(comment.empty()) << "no comment: " << text;
            values.push_back(value);
        }
        // Stops here on a wrong count, because the loops below index values up to 20.
        ASSERT_EQ(values.size(), 21u);
        read(slurp(entry.path().string()));
        // Listed in the order of the file's lines, with gthrust ahead of gtrim and the elevator's
        // rate ahead of the rudder's. Slot 17 is only a filler: the colours are hexadecimal and
        // are compared separately.
        const double read_back[21] = {power, drag, lowdrag, inertia, gthrust, gtrim, ztrim,
                                      sdrop, stall, ejoyspeed, rjoyspeed, ajoyspeed, keyrate,
                                      best_speed, drag_floor, gstall, zstall, 0, rcouple,
                                      dihedral, (double)swap};
        for (int k = 0; k < 21; k++) {
            if (k == 17) continue;
            EXPECT_EQ(read_back[k], strtod(values[k].c_str(), nullptr)) << "line " << k + 1;
        }
        unsigned c1 = 0, c2 = 0;
        ASSERT_EQ(sscanf(values[17].c_str(), "%x %x", &c1, &c2), 2);
        EXPECT_EQ(p1c, (int)c1);
        EXPECT_EQ(p2c, (int)c2);
        EXPECT_GT(stall, 0);
    }
    // Without a minimum count the test would pass when the directory held no .par files.
    EXPECT_GE(aircraft, 5);
}

// Entries whose index leaves 2 when divided by 4 take p1c, and those that leave 3 take p2c, so
// entries 2, 6, 10 and 14 become 38. The second pass with other colours shows that the remaining
// entries are not touched.
TEST_F(ParFile, AircraftColoursGoIntoEveryPaletteEntryOfTheirLayerValue) {
    read(par_text(""));
    store_aircraft_colours();
    const int expected[16] = {3, 3, 38, 44, 16, 0, 38, 44, 2, 56, 38, 44, 63, 63, 38, 44};
    for (int k = 0; k < 16; k++) EXPECT_EQ(mypal[k], expected[k]) << k;
    p1c = 0x36;
    p2c = 0x24;
    store_aircraft_colours();
    for (int k = 0; k < 16; k++)
        EXPECT_EQ(mypal[k], k % 4 == 2 ? 0x36 : k % 4 == 3 ? 0x24 : expected[k]) << k;
    // mypal is global, so the colours of the first pass are stored again for whatever runs next.
    p1c = 38;
    p2c = 44;
    store_aircraft_colours();
}

TEST(Derived, RateSetsComeFromTheFilesJoystickRates) {
    ejoyspeed = 0.1;
    ajoyspeed = 0.2;
    rjoyspeed = 0.3;
    derive_rates();
    EXPECT_EQ(espeed, 0.1);
    EXPECT_EQ(eradiospeed, 0.1);
    EXPECT_EQ(aspeed, 0.2);
    EXPECT_EQ(aradiospeed, 0.2);
    EXPECT_EQ(rspeed, 0.3);
    EXPECT_EQ(rradiospeed, 0.3);
}

// 12.0 becomes 0.2, a division by 60. The values that are not per second must come through bit for
// bit, hence the exact comparison for them.
TEST(Derived, PerStepScalingDividesTheThirteenPerSecondValuesOnly) {
    double* per_second[] = {&power, &drag, &lowdrag, &inertia, &gtrim, &ztrim, &gthrust,
                            &sdrop, &stall, &best_speed, &drag_floor, &gstall, &zstall};
    double* as_read[] = {&keyrate, &ejoyspeed, &rjoyspeed, &ajoyspeed, &rcouple, &dihedral};
    for (double* v : per_second) *v = 12.0;
    for (double* v : as_read) *v = 0.01;
    scale_per_step();
    for (double* v : per_second) EXPECT_DOUBLE_EQ(*v, 0.2);
    for (double* v : as_read) EXPECT_EQ(*v, 0.01);
}

// The new rate is the old one x 64 / centre count: 0.005 x 64 / 100 = 0.0032 for the aileron. With
// swap on, the rudder's rate is divided by the count of ax instead of bx, 0.004 x 64 / 100 =
// 0.00256, though rjoycal still holds 80.
TEST(Derived, JoystickCalibrationGivesRatesPerCountOfTheCentre) {
    struct Case {
        int swap;
        double rjoyspeed;
    } cases[] = {{0, 0.0032}, {1, 0.00256}};
    for (const Case& c : cases) {
        joy.ax = 100;
        joy.ay = 50;
        joy.bx = 80;
        ajoyspeed = 0.005;
        ejoyspeed = 0.001;
        rjoyspeed = 0.004;
        swap = c.swap;
        calibrate_joystick();
        EXPECT_EQ(ajoycal, 100);
        EXPECT_EQ(ejoycal, 50);
        EXPECT_EQ(rjoycal, 80);
        EXPECT_DOUBLE_EQ(ajoyspeed, 0.0032);
        EXPECT_DOUBLE_EQ(ejoyspeed, 0.00128);
        EXPECT_DOUBLE_EQ(rjoyspeed, c.rjoyspeed) << c.swap;
    }
    swap = 0;
}

// A count of 0 would make the division infinite, so such a rate is passed over.
TEST(Derived, AZeroCentreCountLeavesItsRateAsRead) {
    joy.ax = 0;
    joy.ay = 0;
    joy.bx = 0;
    ajoyspeed = 0.005;
    ejoyspeed = 0.001;
    rjoyspeed = 0.004;
    swap = 0;
    calibrate_joystick();
    EXPECT_EQ(ajoyspeed, 0.005);
    EXPECT_EQ(ejoyspeed, 0.001);
    EXPECT_EQ(rjoyspeed, 0.004);
    EXPECT_TRUE(std::isfinite(ajoyspeed));
}

// At 96 the two rates double in place and the rudder's stays. The second call starts from the
// doubled values, and with nominal 0 it leaves them there.
TEST(Derived, RadioRatesScaleAileronAndElevatorByTheCentreCount) {
    aradiospeed = 0.002;
    eradiospeed = 0.003;
    rradiospeed = 0.004;
    nominal = 96;
    scale_radio_rates();
    EXPECT_DOUBLE_EQ(aradiospeed, 0.004);
    EXPECT_DOUBLE_EQ(eradiospeed, 0.006);
    EXPECT_EQ(rradiospeed, 0.004);
    nominal = 0;
    scale_radio_rates();
    EXPECT_DOUBLE_EQ(aradiospeed, 0.004);
    EXPECT_DOUBLE_EQ(eradiospeed, 0.006);
}

// Truncation goes towards zero, so -2.7 gives -2 and not -3. Converting a double outside the range
// of int is undefined in C++, so the limits and NaN need handling before the cast.
TEST(Derived, TruncationSaturatesInsteadOfOverflowing) {
    EXPECT_EQ(trunc_int(136.9), 136);
    EXPECT_EQ(trunc_int(-2.7), -2);
    EXPECT_EQ(trunc_int(1e300), INT_MAX);
    EXPECT_EQ(trunc_int(-1e300), INT_MIN);
    EXPECT_EQ(trunc_int(NAN), 0);
}

}  // namespace
