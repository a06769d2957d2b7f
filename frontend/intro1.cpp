// INTRO1: the intro screen (a cyan panel with the title, the keyboard
// controls and the credits, the picture from intro.raw beside it), the
// aircraft chooser in the panel, and the launch command for the main driver.
#include "frontend/intro1.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "frontend/radio.h"
#include "pc/bgi.h"
#include "pc/pc.h"
#include "pc/state.h"

const char* const intro_title_line = "  for RC model pilots";

const char* const intro_credits[INTRO_CREDIT_LINES] = {
    "Practise here first,",
    "then fly on the field.",
    "You stand, the model flies",
    "Steer with the keyboard,",
    "a joystick, or your own",
    "transmitter on LPT1-3.",
    "Each NAME.par and NAME.dat",
    "here is one more aircraft.",
    "Made by the Kestrix team.",
};

namespace {

enum {
    NAME_KEPT = 40,   // the name table keeps up to 39 characters
    KEY_ESC = 27,
    PANEL_COLOR = 3, TITLE_COLOR = 15, CREDIT_COLOR = 0, CHOOSER_COLOR = 14,
    PICTURE_LEFT = 223, PICTURE_ROWS = 480, PICTURE_ROW_BYTES = 208,
    CHOOSER_ROW = 230,
};

static_assert(PICTURE_ROWS * PICTURE_ROW_BYTES == INTRO_PICTURE_BYTES, "intro.raw's size");

char names[INTRO_MAX_NAMES][NAME_KEPT];

}  // namespace

const char* plane_not_offered(const char* file_name) {
    const char* dot = strrchr(file_name, '.');
    size_t stem = dot ? (size_t)(dot - file_name) : strlen(file_name);
    // The driver opens NAME.par and NAME.dat: a stem holding a '.' would be
    // cut at it and open other files.
    if (memchr(file_name, '.', stem)) return "its name holds a '.' before .par";
    // The launch command carries the name whole: it fits the driver's buffer
    // and has no blank, since the command is split at blanks.
    if (stem > INTRO_PLANE_SIZE - 1) return "its name is longer than 19 characters";
    for (size_t k = 0; k < stem; k++)
        if (isspace((unsigned char)file_name[k])) return "its name holds a blank";
    // A backslash separates directories in a DOS name: its files would never open.
    if (memchr(file_name, '\\', stem)) return "its name holds a '\\'";
    return nullptr;
}

namespace {

// The names of the .par files in the order the directory search gives them,
// without .par, skipping those that could not be flown; at most
// INTRO_MAX_NAMES. Returns their count.
int collect_names(void) {
    int n = 0;
    struct ffblk block;
    for (int done = findfirst("*.par", &block, FA_NORMAL); done == 0 && n < INTRO_MAX_NAMES;
         done = findnext(&block)) {
        if (plane_not_offered(block.ff_name)) continue;
        char name[sizeof block.ff_name];
        snprintf(name, sizeof name, "%s", block.ff_name);
        if (char* dot = strchr(name, '.')) *dot = 0;
        snprintf(names[n], NAME_KEPT, "%.39s", name);
        n++;
    }
    return n;
}

// A key as getch gives it; a function or cursor key (0, then its scan code)
// is read whole and comes back as 0, so its scan code is never taken for a
// character.
int read_key(void) {
    int c = getch();
    if (c == 0) getch();
    return c;
}

// The picture: 480 rows of 208 bytes, two pixels a byte, the left one in the
// high four bits. Past the end of a short file every byte reads as all ones
// (colour 15); a missing file leaves the area black.
void draw_picture(void) {
    FILE* f = dos_fopen("intro.raw", "rb");
    if (!f) return;
    for (int y = 0; y < PICTURE_ROWS; y++)
        for (int k = 0; k < PICTURE_ROW_BYTES; k++) {
            int b = fgetc(f);
            if (b == EOF) b = 0xFF;
            putpixel(PICTURE_LEFT + 2 * k, y, (b >> 4) & 15);
            putpixel(PICTURE_LEFT + 1 + 2 * k, y, b & 15);
        }
    fclose(f);
}

struct TEXT {
    int color, x, y;
    const char* text;
};

void draw_texts(void) {
    const TEXT texts[] = {
        {TITLE_COLOR, 20, 20, " Welcome to Kestrix"},
        {TITLE_COLOR, 20, 40, "   Version 2.2d"},
        {TITLE_COLOR, 20, 60, intro_title_line},
        {TITLE_COLOR, 10, 85, "Keyboard Controls are:"},
        {TITLE_COLOR, 10, 100, "'1' - '9' = throttle"},
        {TITLE_COLOR, 10, 110, "'f' 's'   = joy rate + -"},
        {TITLE_COLOR, 10, 120, "'k''j''l' = input device "},
        {TITLE_COLOR, 10, 130, "F1 F2     = Aileron rate+-"},
        {TITLE_COLOR, 10, 140, "F3 F4     = Elevator +-"},
        {TITLE_COLOR, 10, 150, "F5 F6     = Rudder rate +-"},
        {TITLE_COLOR, 10, 160, "'c'       = chase view"},
        {TITLE_COLOR, 10, 170, "'i'       = reset"},
        {TITLE_COLOR, 10, 180, "'q'       = quit"},
    };
    for (const TEXT& t : texts) {
        setcolor(t.color);
        outtextxy(t.x, t.y, t.text);
    }
    // Credits: three lines, a gap, six lines.
    setcolor(CREDIT_COLOR);
    for (int i = 0; i < INTRO_CREDIT_LINES; i++)
        outtextxy(10, i < 3 ? 360 + 10 * i : 400 + 10 * (i - 3), intro_credits[i]);
    setcolor(CHOOSER_COLOR);
    outtextxy(10, 220, "Select a plane to fly");
}

void draw_page(int column, int n, int page) {
    setfillstyle(BGI_SOLID_FILL, PANEL_COLOR);
    bar(15, column, 190, column + 100);
    int count = n - INTRO_PER_PAGE * page;
    if (count > INTRO_PER_PAGE) count = INTRO_PER_PAGE;
    char line[NAME_KEPT + 16];
    for (int i = 0; i < count; i++) {
        snprintf(line, sizeof line, "'%d' - %s", i + 1, names[INTRO_PER_PAGE * page + i]);
        outtextxy(20, column + 10 * i, line);
    }
    int y = column + 10 * count;
    if (n > INTRO_PER_PAGE) {
        outtextxy(20, y, "'9' - More choices...");
        y += 10;
    }
    outtextxy(15, y, "Enter a number...");
}

}  // namespace

int count_planes(void) { return collect_names(); }

int plane_index(const char* name) {
    int n = collect_names();
    for (int k = 0; k < n; k++)
        if (strcasecmp(names[k], name) == 0) return k;
    return -1;
}

void whatplane(char* choice, int column) {
    const int n = collect_names();
    if (n == 0) return;
    const int pages = (n + INTRO_PER_PAGE - 1) / INTRO_PER_PAGE;
    int page = 0;
    for (;;) {
        draw_page(column, n, page);
        int count = n - INTRO_PER_PAGE * page;
        if (count > INTRO_PER_PAGE) count = INTRO_PER_PAGE;
        for (;;) {
            const int c = read_key();
            if (c == KEY_ESC || c == 'q' || c == 'Q') {
                closegraph();
                exit(0);
            }
            if (c == '9') {
                page = (page + 1) % pages;
                break;
            }
            if (c >= '1' && c < '1' + count) {
                snprintf(choice, INTRO_PLANE_SIZE, "%s", names[INTRO_PER_PAGE * page + (c - '1')]);
                return;
            }
        }
    }
}

void launch_command(char* command, size_t size, const char* plane, int radio_found) {
    if (radio_found == 1)
        snprintf(command, size, "kex %s -t %d %d %d", plane, intro1::port, intro1::invert,
                 intro1::delay_val);
    else
        snprintf(command, size, "kex %s", plane);
}

char* intro(int debug_flag) {
    static char command[INTRO_COMMAND_SIZE];
    char plane[INTRO_PLANE_SIZE] = "bipe";

    int driver = BGI_VGA, mode = BGI_VGAHI;
    initgraph(&driver, &mode, "");
    if (graphresult() != BGI_OK) {
        dos_printf("Could not initialize graphics!\n");
        exit(0);
    }
    setfillstyle(BGI_SOLID_FILL, PANEL_COLOR);
    bar(0, 0, 220, 479);
    draw_picture();
    draw_texts();
    whatplane(plane, CHOOSER_ROW);
    closegraph();

    launch_command(command, sizeof command, plane, findradio());
    if (debug_flag == 2) {
        dos_printf("%s   -- Hit a key\n", command);
        read_key();
    }
    return command;
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(names);
