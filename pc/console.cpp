// The text screen of mode 3 as the BIOS teletype keeps it: characters go to
// the cursor, which wraps at the right edge and scrolls the screen at the
// bottom. Tabs are expanded to spaces as DOS expands them.
#include "pc/console.h"

#include <cstring>

#include "pc/vga_dirty.h"
#include "pc/state.h"

char con_text[CON_ROWS][CON_COLS];
int con_row, con_col;

void console_clear(void) {
    memset(con_text, ' ', sizeof con_text);
    con_row = con_col = 0;
    vga_dirty = 1;
}

// The screen starts blank, before any mode set.
static const int console_ready = (console_clear(), 1);

static void new_line(void) {
    con_col = 0;
    if (++con_row < CON_ROWS) return;
    memmove(con_text[0], con_text[1], sizeof con_text - sizeof con_text[0]);
    memset(con_text[CON_ROWS - 1], ' ', CON_COLS);
    con_row = CON_ROWS - 1;
}

static void put(char c) {
    con_text[con_row][con_col] = c;
    if (++con_col == CON_COLS) new_line();
}

void console_write(const char* text, size_t length) {
    (void)console_ready;
    // Keep the cursor on the screen whatever a caller left in it.
    if (con_row < 0 || con_row >= CON_ROWS) con_row = CON_ROWS - 1;
    if (con_col < 0 || con_col >= CON_COLS) con_col = 0;
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        switch (c) {
        case '\n': new_line(); break;
        case '\r': con_col = 0; break;
        case '\t':
            do put(' '); while (con_col % 8 != 0);
            break;
        case '\b':
            if (con_col > 0) con_col--;
            break;
        case '\a': break;
        default: put(c); break;
        }
    }
    if (length) vga_dirty = 1;
}

// What a flight changes here, for the states the replay keeps (pc/state.h).
PC_STATE(con_text);
PC_STATE(con_col);
PC_STATE(con_row);
