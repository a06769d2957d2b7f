// Failures noted for the end of the run (host/fail.h).
#include "host/fail.h"

#include <cstdio>

int fail_noted = 0;

void fail_at_exit(const char* what, const char* path) {
    fprintf(stderr, "kex: %s %s\n", what, path ? path : "");
    fail_noted = 1;
}
