// The status strip: its lines from the status record, the picture area it
// makes with the screen (wanted by the host, flipped by h), and its pixels.
#include "host/picture/picture.h"
#include "host/picture/strip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "pc/font.h"
#include "pc/host.h"
#include "pc/vga.h"
#include "tests/support/test_pc.h"
#include "video/graph.h"

namespace {

// A record in flight with steady values. Zeroing the whole of it first leaves every flag, the
// device, the sticks, the event and the object table at 0, so a case sets only what it is about
// and the rest reads as keyboard, not paused, no air data.
PC_STATUS flying(void) {
    PC_STATUS s;
    memset(&s, 0, sizeof s);
    s.in_flight = 1;
    s.throttle = 5;
    s.speed = 5.6;
    s.height = 20;
    s.distance = 50;
    s.zoom = 1;
    return s;
}

// The status record is global, so each test starts from a reset machine and TearDown puts an
// all-zero record back. strip_sticks is not restored here: a test that sets it has to clear it
// itself.
struct Strip : ::testing::Test {
    void SetUp() override { test_pc::reset(); }
    void TearDown() override {
        PC_STATUS none;
        memset(&none, 0, sizeof none);
        pc_status_set(&none);
    }
};

// Each case changes a fresh flying() record, stores it and reads the three lines back as text. A
// whole throttle prints without decimals (5) while 3.46 prints as 3.5. A speed, height or distance
// that is not finite, or is as huge as 1e300, prints as "-", but a throttle that is NaN prints as
// 0.
TEST_F(Strip, ItsLinesSayWhatTheRecordHolds) {
    struct CASE {
        const char* what;
        void (*change)(PC_STATUS*);
        const char* lines[STRIP_LINES];
    } cases[] = {
        {"the keyboard", [](PC_STATUS*) {},
         {"Throttle 5  Speed 5.6 m/s  Height 20.0 m  Distance 50.0 m", "Keyboard  Zoom 1.0", ""}},
        {"a stick's throttle between steps, the joystick, zoom 2",
         [](PC_STATUS* s) { s->throttle = 3.46, s->device = 1, s->zoom = 2; },
         {"Throttle 3.5  Speed 5.6 m/s  Height 20.0 m  Distance 50.0 m", "Joystick  Zoom 2.0", ""}},
        {"the transmitter, autozoom, an event",
         [](PC_STATUS* s) {
             s->device = 2, s->autozoom = 1, s->zoom = 4.23;
             strcpy(s->event, "Restarted");
         },
         {"Throttle 5  Speed 5.6 m/s  Height 20.0 m  Distance 50.0 m", "Transmitter  Zoom auto 4.2", "Restarted"}},
        {"signal lost, paused",
         [](PC_STATUS* s) { s->device = 2, s->signal_lost = 1, s->paused = 1, s->zoom = 16; },
         {"Throttle 5  Speed 5.6 m/s  Height 20.0 m  Distance 50.0 m", "Transmitter: signal lost  Zoom 16.0  PAUSED",
          ""}},
        {"the air: the climb, the vario on, the wind from the right",
         [](PC_STATUS* s) {
             // Rounding at work: 1.26 becomes +1.3 with its sign, 4.04 becomes 4.0 and 90.2
             // becomes 90. The word "vario" follows the climb only while the vario is on.
             s->air_shown = 1, s->climb_ms = 1.26, s->vario = 1, s->wind_ms = 4.04, s->wind_from_deg = 90.2;
         },
         {"Throttle 5  Speed 5.6 m/s  Height 20.0 m  Distance 50.0 m  Climb +1.3 vario",
          "Keyboard  Zoom 1.0  Wind 4.0 m/s from 90", ""}},
        {"the air at its widest: sinking, the vario off, signal lost, paused",
         [](PC_STATUS* s) {
             // 359.6 degrees rounds to 360, which has to be shown as 0, and 29.96 m/s rounds up to
             // 30.0, one character wider than 4.0. With vario left at 0 the climb stands alone.
             s->air_shown = 1, s->climb_ms = -12.34, s->wind_ms = 29.96, s->wind_from_deg = 359.6;
             s->height = 12345.6, s->distance = 12345.6, s->device = 2, s->signal_lost = 1, s->paused = 1;
             s->zoom = 16, s->autozoom = 1;
         },
         {"Throttle 5  Speed 5.6 m/s  Height 12345.6 m  Distance 12345.6 m  Climb -12.3",
          "Transmitter: signal lost  Zoom auto 16.0  Wind 30.0 m/s from 0  PAUSED", ""}},
        {"values that are no numbers",
         [](PC_STATUS* s) { s->speed = NAN, s->height = INFINITY, s->distance = 1e300, s->throttle = NAN; },
         {"Throttle 0  Speed -  Height -  Distance -", "Keyboard  Zoom 1.0", ""}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        PC_STATUS s = flying();
        c.change(&s);
        pc_status_set(&s);
        char lines[STRIP_LINES][STRIP_LINE];
        strip_lines(lines);
        for (int k = 0; k < STRIP_LINES; k++) {
            EXPECT_STREQ(lines[k], c.lines[k]) << "line " << k;
            // A character is 8 pixels wide and the text starts 4 pixels in, so this is the column
            // just past the line's last character.
            EXPECT_LE(strlen(lines[k]) * 8 + 4, (size_t)SCREEN_W) << "line " << k << " fits the strip";
        }
    }
}

TEST_F(Strip, ThePictureAreaIsTheScreenWithTheStripUnderItWhenWantedAndNotFlipped) {
    // Mode 0x12 is 640 x 480, which gives the sizes expected below.
    vmode(0x12);
    static uint32_t screen[SCREEN_W * SCREEN_H], area[SCREEN_W * PICTURE_H_MAX];
    int sw, sh;
    // Rendered once, before a flight's record is stored, as the reference that all four
    // combinations are compared with.
    vga_render(screen, &sw, &sh);
    PC_STATUS s = flying();
    for (int flip : {0, 1})
        for (int wanted : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << "wanted " << wanted << " flipped " << flip);
            s.strip_flip = flip;
            pc_status_set(&s);
            int w, h;
            picture_render(area, &w, &h, wanted);
            // The flip inverts what the host wants: it hides a wanted strip and shows an unwanted
            // one, so the strip is there just when the two differ.
            bool shown = wanted != flip;
            EXPECT_EQ(w, 640);
            EXPECT_EQ(h, shown ? 480 + STRIP_ROWS : 480);
            // The strip's rows come after the screen's, so the area's first SCREEN_W * SCREEN_H
            // pixels must be the screen in both heights.
            EXPECT_EQ(memcmp(area, screen, sizeof screen), 0) << "the screen itself is as rendered";
        }
}

TEST_F(Strip, OutsideAFlightAnEmptyBarInAFlightTextInItsColours) {
    static uint32_t strip[SCREEN_W * STRIP_ROWS];
    PC_STATUS none;
    memset(&none, 0, sizeof none);
    pc_status_set(&none);
    strip_render(strip, SCREEN_W);
    std::set<uint32_t> colours(strip, strip + SCREEN_W * STRIP_ROWS);
    EXPECT_EQ(colours.size(), 1u) << "an empty bar";
    // With one colour in the whole bar, any pixel gives the background that the glyph search below
    // tells ink from.
    uint32_t bar = strip[0];

    PC_STATUS s = flying();
    s.paused = 1;
    strcpy(s.event, "Crashed: tilted 31 deg (limit 25.8)");
    pc_status_set(&s);
    strip_render(strip, SCREEN_W);
    // The first letter of each line, drawn from the font in one colour:
    // some row of the line's band holds its glyph exactly.
    char lines[STRIP_LINES][STRIP_LINE];
    strip_lines(lines);
    std::vector<uint32_t> line_colour;
    for (int k = 0; k < STRIP_LINES; k++) {
        const uint8_t* glyph = font8x8_glyph((unsigned char)lines[k][0]);
        uint32_t found = 0;
        for (int top = 10 * k; top <= 10 * k + 3 && !found; top++) {
            uint32_t ink = 0;
            bool same = true;
            for (int y = 0; y < 8 && same; y++)
                for (int x = 0; x < 8 && same; x++) {
                    uint32_t px = strip[(top + y) * SCREEN_W + 4 + x];
                    // The top bit of a glyph row is its leftmost pixel. Set bits must all have the
                    // ink of the first one found, and clear bits must be bar, so a shifted glyph
                    // or a second colour fails this position.
                    if (glyph[y] & (0x80 >> x)) {
                        if (!ink) ink = px;
                        same = px == ink && px != bar;
                    } else {
                        same = px == bar;
                    }
                }
            if (same) found = ink;
        }
        // Stops the test here, as the comparisons below index line_colour and need an entry for
        // each line.
        ASSERT_NE(found, 0u) << "line " << k << " begins with its glyph";
        line_colour.push_back(found);
    }
    EXPECT_EQ(line_colour[0], line_colour[1]);
    EXPECT_NE(line_colour[2], line_colour[0]) << "the event stands out";
    // PAUSED, at the end of the second line, in a colour of its own.
    size_t at = strlen(lines[1]) - strlen("PAUSED");
    std::set<uint32_t> paused;
    // The line is "Keyboard  Zoom 1.0  PAUSED", so the word starts at character 20 and covers
    // columns 164 to 211. Rows of the band without ink add just the bar's colour, which is taken
    // out again before counting.
    for (int y = 11; y < 22; y++)   // the second line's band
        for (int x = 4 + 8 * (int)at; x < 4 + 8 * (int)strlen(lines[1]); x++) paused.insert(strip[y * SCREEN_W + x]);
    paused.erase(bar);
    ASSERT_EQ(paused.size(), 1u);
    EXPECT_NE(*paused.begin(), line_colour[0]);
    EXPECT_NE(*paused.begin(), line_colour[2]);
}

TEST_F(Strip, ANewRecordMarksThePictureChangedAndTheSameOneDoesNot) {
    PC_STATUS s = flying();
    pc_status_set(&s);
    // Storing the first record may itself have marked the picture, so the flag is cleared before
    // the same record is stored again.
    vga_dirty = 0;
    pc_status_set(&s);
    EXPECT_EQ(vga_dirty, 0);
    s.speed = 5.7;
    uint64_t before = pc_ns;
    pc_status_set(&s);
    EXPECT_EQ(vga_dirty, 1);
    EXPECT_EQ(pc_ns, before) << "no emulated time";
}

}  // namespace

// The sticks' boxes: without the host asking for them the strip is the same
// whatever the sticks say; with them, each stick's dot sits where its value
// puts it (the box's centre at 0, near its edge at either end), values past
// the ends or not finite held at the end or the centre.
TEST_F(Strip, TheSticksBoxesShowEachStickOnlyWhenAsked) {
    static uint32_t plain[SCREEN_W * STRIP_ROWS], moved[SCREEN_W * STRIP_ROWS];
    PC_STATUS s = flying();
    pc_status_set(&s);
    strip_render(plain, SCREEN_W);
    s.sticks[0] = 1, s.sticks[1] = -0.5, s.sticks[2] = 0.25, s.sticks[3] = -1;
    pc_status_set(&s);
    strip_render(moved, SCREEN_W);
    // plain was drawn with all four sticks at 0, so equal strips mean that the stick values had no
    // influence.
    EXPECT_EQ(memcmp(plain, moved, sizeof plain), 0) << "no boxes unless the host shows them";

    strip_sticks = 1;
    // The dot's centre in box k (0 left, 1 right): the middle of the 5 x 5
    // pixels in the dot's colour.
    auto dot = [&](int k, int* col, int* row) {
        // Both boxes stand at the right end of the strip, each followed by 4 free pixels, and are
        // centred in its height.
        int box_left = SCREEN_W - 2 * (STRIP_STICK_BOX + 4) + k * (STRIP_STICK_BOX + 4);
        int top = (STRIP_ROWS - STRIP_STICK_BOX) / 2;
        long sx = 0, sy = 0, n = 0;
        // Leaves out the box's outermost pixels. A whole 5 x 5 dot has 25 pixels and its mean is
        // exactly its middle pixel; one cut off by the edge would have fewer and fail the count.
        for (int r = 1; r < STRIP_STICK_BOX - 1; r++)
            for (int c = 1; c < STRIP_STICK_BOX - 1; c++)
                if (moved[(top + r) * SCREEN_W + box_left + c] == 0x60d0ff) sx += c, sy += r, n++;
        ASSERT_EQ(n, 25) << "box " << k;
        *col = (int)(sx / n), *row = (int)(sy / n);
    };
    // At full deflection the dot's centre is 4 pixels from the box's corner (mid - reach = 4), so
    // the dot covers pixels 2 to 6 and stays whole inside the edge.
    const int mid = STRIP_STICK_BOX / 2, reach = mid - 4, half = (int)std::lround(0.5 * reach);
    struct CASE {
        double aileron, elevator, rudder, throttle;
        int right_col, right_row, left_col, left_row;   // from the box's corner
    } cases[] = {
        {0, 0, 0, 0, mid, mid, mid, mid},
        {1, -1, -1, 1, mid + reach, mid - reach, mid - reach, mid - reach},   // throttle up: the dot up
        {-0.5, 0.5, 0.5, -0.5, mid - half, mid + half, mid + half, mid + half},
        {4, -7, NAN, INFINITY, mid + reach, mid - reach, mid, mid},
    };
    for (const CASE& c : cases) {
        // The right box has the aileron across and the elevator down, so -1 puts the dot at the
        // top; the left box has the rudder across and the throttle up, so +1 does. In the last
        // case 4 and -7 are held at the ends, while NaN and infinity both go to the centre.
        s.sticks[0] = c.aileron, s.sticks[1] = c.elevator, s.sticks[2] = c.rudder, s.sticks[3] = c.throttle;
        pc_status_set(&s);
        strip_render(moved, SCREEN_W);
        int col, row;
        dot(1, &col, &row);
        EXPECT_EQ(col, c.right_col) << "aileron " << c.aileron;
        EXPECT_EQ(row, c.right_row) << "elevator " << c.elevator;
        dot(0, &col, &row);
        EXPECT_EQ(col, c.left_col) << "rudder " << c.rudder;
        EXPECT_EQ(row, c.left_row) << "throttle " << c.throttle;
    }
    // Left of the boxes the strip is as without them.
    int boxes = SCREEN_W - 2 * (STRIP_STICK_BOX + 4) - 4;
    // Compared row by row because the boxes share these rows further right. The compared part ends
    // 4 pixels before the left box.
    for (int r = 0; r < STRIP_ROWS; r++)
        EXPECT_EQ(memcmp(&plain[r * SCREEN_W], &moved[r * SCREEN_W], boxes * sizeof(uint32_t)), 0) << "row " << r;
    // Shared by later tests, and not put back by TearDown.
    strip_sticks = 0;
}

// Only the record's used part counts: the polygons past objects.count are
// not the record's, whatever they hold; every used field is, up to the
// table's last polygon and the fields after it.
TEST_F(Strip, TheRecordComparesAndCopiesOnlyWhatItUses) {
    // Two used triangles, with every row coordinate left at 0, so that a single changed vertex, or
    // a third polygon counted in, is the one difference from the base.
    static PC_STATUS base;
    base = flying();
    base.objects.count = 2;
    for (int k = 0; k < 2; k++) {
        base.objects.poly[k].count = 3;
        base.objects.poly[k].colour = 0xff0000u + (uint32_t)k;
        for (int i = 0; i < 3; i++) base.objects.poly[k].col[i] = 10.0f * (float)(k + i);
    }
    struct CASE {
        const char* what;
        void (*change)(PC_STATUS*);
        int changed;
    };
    const CASE cases[] = {
        {"a polygon past the count", [](PC_STATUS* s) { s->objects.poly[2].colour = 1; }, 0},
        {"the table's last polygon, unused", [](PC_STATUS* s) { s->objects.poly[PC_OBJECT_POLYS - 1].count = 5; }, 0},
        {"the last used polygon's vertex", [](PC_STATUS* s) { s->objects.poly[1].row[2] = 7.0f; }, 1},
        {"the count", [](PC_STATUS* s) { s->objects.count = 3; }, 1},
        {"the aircraft's distance", [](PC_STATUS* s) { s->objects.aircraft_distance = 4.0f; }, 1},
        {"the field before the table", [](PC_STATUS* s) { s->vario = 1; }, 1},
        {"the task after it", [](PC_STATUS* s) { s->task[0] = 'T'; }, 1},
        {"the last field", [](PC_STATUS* s) { s->crashes = 2; }, 1},
    };
    static PC_STATUS s;
    for (const CASE& c : cases) {
        // Puts the base back after the previous case, then clears the mark this may have set, so
        // the flag below answers for this case's change alone.
        pc_status_set(&base);
        vga_dirty = 0;
        s = base;
        c.change(&s);
        pc_status_set(&s);
        EXPECT_EQ(vga_dirty, c.changed) << c.what;
        // An unchanged record need not have been copied, so there is nothing to compare.
        if (!c.changed) continue;
        // What was taken is the new record in every used byte.
        EXPECT_EQ(memcmp(&pc_status, &s, offsetof(PC_STATUS, objects) + offsetof(PC_OBJECTS, poly)), 0) << c.what;
        // Taken from the new record: when the count itself goes from 2 to 3, the third polygon is
        // compared too.
        int n = s.objects.count;
        EXPECT_EQ(memcmp(pc_status.objects.poly, s.objects.poly, sizeof s.objects.poly[0] * (size_t)n), 0) << c.what;
        EXPECT_STREQ(pc_status.task, s.task) << c.what;
        EXPECT_EQ(pc_status.crashes, s.crashes) << c.what;
    }
    // Cleared, a record is the empty one whatever its table held.
    memset(&s, 0x5a, sizeof s);
    pc_status_clear(&s);
    PC_STATUS none;
    memset(&none, 0, sizeof none);
    pc_status_set(&none);
    vga_dirty = 0;
    // Storing it over the zero record goes through the same comparison as the cases above, so a
    // used field left uncleared would mark the picture.
    pc_status_set(&s);
    EXPECT_EQ(vga_dirty, 0) << "a cleared record equals the zero one";
}
