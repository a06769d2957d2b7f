// INTRO1, for now: the first flight starts at once with "bipe"; after it, a
// text-screen chooser lists the aircraft whose .par files lie in the current
// directory and returns the launch command for the one picked. The intro
// screen, its paging chooser and the radio interface detection replace it.
#include "frontend/intro1.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/radio.h"
#include "pc/pc.h"

enum { MAX_CHOICES = 9, NAME_SIZE = 40, KEY_ESC = 27 };

int count_planes(void) {
    int n = 0;
    struct ffblk block;
    for (int done = findfirst("*.par", &block, FA_NORMAL); done == 0; done = findnext(&block)) n++;
    return n;
}

char* intro(int debug_flag) {
    static char command[50];
    static int calls = 0;
    char plane[NAME_SIZE] = "bipe";
    char names[MAX_CHOICES][NAME_SIZE];
    int n = 0;

    struct ffblk block;
    for (int done = findfirst("*.par", &block, FA_NORMAL); done == 0 && n < MAX_CHOICES;
         done = findnext(&block)) {
        snprintf(names[n], NAME_SIZE, "%.39s", block.ff_name);
        char* dot = strchr(names[n], '.');
        if (dot) *dot = 0;
        n++;
    }

    if (n > 0 && calls++ > 0) {
        dos_printf("Select a plane to fly\n");
        for (int k = 0; k < n; k++) dos_printf("'%d' - %s\n", k + 1, names[k]);
        dos_printf("Enter a number...\n");
        for (;;) {
            int c = getch();
            if (c == KEY_ESC || c == 'q' || c == 'Q') exit(0);
            if (c >= '1' && c < '1' + n) {
                snprintf(plane, NAME_SIZE, "%s", names[c - '1']);
                break;
            }
            if (c == 0) getch();  // a function or cursor key: ignored whole
        }
    }

    if (findradio() == 1)
        snprintf(command, sizeof command, "kex %s -t %d %d %d", plane, intro1::port,
                 intro1::invert, intro1::delay_val);
    else
        snprintf(command, sizeof command, "kex %s", plane);
    if (debug_flag == 2) {
        dos_printf("%s   -- Hit a key\n", command);
        getch();
    }
    return command;
}
