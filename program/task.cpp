// The task file's reader. A line is a word, its values, and a comment; the
// numbers follow the data files' rules (read_real, read_decimal: decimal
// only, finite, bounded), and each value has its own range on top. A task
// with any fault is refused whole: a score must come from the text as
// written.
#include "program/task.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "state/kex.h"

namespace {

const double PI = 3.14159265358979323846;
const size_t LINE_MAX_CHARS = 1000;

// One of these lives for a whole task_read. The line number moves on with each line of the text,
// and the fault count decides at the end whether the task is refused. why may be null or of size
// 0, and then the faults are only reported.
struct READING {
    const char* file;
    int line;
    int faults;
    char* why;
    size_t why_size;
};

// Reports a fault and counts it, and reading goes on, so one run can tell every bad line. Only the
// first reaches why, with its line in front, as in "3: kind is given twice"; this test must come
// before the count goes up. Messages are cut at 399 characters.
void fault(READING* r, const char* format, ...) __attribute__((format(printf, 2, 3)));
void fault(READING* r, const char* format, ...) {
    char message[400];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (r->faults == 0 && r->why && r->why_size) snprintf(r->why, r->why_size, "%d: %s", r->line, message);
    r->faults++;
    report_line(r->file, r->line, "%s", message);
}

// One line's values, read from the text after its word.
struct VALUES {
    FILE* f;
    READING* r;
    const char* word;
    int bad;   // a value was refused: the line's others are not reported again
};

// '\n' is not here because task_read has already split the text at it. '\r' is, so a file with
// CRLF line ends reads like any other.
int blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// A real within min..max.
double real(VALUES* v, const char* what, double min, double max) {
    // After one refused value the later calls for the line return 0 without reading, so a case can
    // ask for all its values in a row and test bad once at the end.
    if (v->bad) return 0;
    double x = 0;
    int got = read_real(v->f, &x, VALUE_BOUND);
    if (got != REAL_OK) {
        fault(v->r, "%s: %s is not a decimal number", v->word, what);
        v->bad = 1;
        return 0;
    }
    // The character after the number must be a blank: "12m" is refused here, while "12 m" gives 12
    // and leaves the m as comment.
    int c = getc(v->f);
    if (c != EOF && !blank(c)) {
        fault(v->r, "%s: text touches %s with no blank between", v->word, what);
        v->bad = 1;
        return 0;
    }
    // Written as a negated "inside" test so that a value which compares false with everything
    // would be refused too. Both ends of the range are allowed.
    if (!(x >= min && x <= max)) {
        fault(v->r, "%s: %s is %g, not %g to %g", v->word, what, x, min, max);
        v->bad = 1;
        return 0;
    }
    return x;
}

int whole(VALUES* v, const char* what, long long min, long long max) {
    if (v->bad) return 0;
    long long x = 0;
    if (!read_decimal(v->f, &x)) {
        fault(v->r, "%s: %s is not a whole number", v->word, what);
        v->bad = 1;
        return 0;
    }
    // The same check as in real, with the message of a wrong number: "25x" is no whole number.
    int c = getc(v->f);
    if (c != EOF && !blank(c)) {
        fault(v->r, "%s: %s is not a whole number", v->word, what);
        v->bad = 1;
        return 0;
    }
    if (x < min || x > max) {
        fault(v->r, "%s: %s is %lld, not %lld to %lld", v->word, what, x, min, max);
        v->bad = 1;
        return 0;
    }
    // The cast loses nothing, as the range was checked first and the largest max passed in this
    // file is 9999999.
    return (int)x;
}

// A word value (letters, digits, '-', '_'), at most size - 1 characters.
int word(VALUES* v, const char* what, char* out, size_t size) {
    if (v->bad) return 0;
    int c;
    do c = getc(v->f);
    while (blank(c));
    size_t n = 0;
    while (c != EOF && !blank(c)) {
        // One place is kept for the ending 0: the aircraft's buffer size of 20 takes 19
        // characters, and a twentieth is refused rather than cut, so a long name can't turn into
        // another one.
        if (n + 1 >= size) {
            fault(v->r, "%s: %s is longer than %zu characters", v->word, what, size - 1);
            v->bad = 1;
            return 0;
        }
        out[n++] = (char)c;
        c = getc(v->f);
    }
    out[n] = 0;
    if (n == 0) {
        fault(v->r, "%s: %s is missing", v->word, what);
        v->bad = 1;
        return 0;
    }
    return 1;
}

// Indexed by the TASK_ kinds, which start at 1; the empty first entry stands for "no kind" and
// keeps the others in step. titles follows the same order, so a new kind needs an entry in both.
const char* const kinds[] = {"", "spot", "touch-and-go", "limbo", "duration", "circuit", "pattern"};
const char* const titles[] = {"", "Spot landing", "Touch-and-go", "Limbo", "Duration", "Circuit", "Pattern"};
// In the order of the MANOEUVRE_ enum, which is also the order of the last four words in
// read_line.
const char* const manoeuvres[MANOEUVRES] = {"loop", "roll", "stall-turn", "inverted"};
const char* const gust_levels[] = {"none", "light", "moderate", "severe"};

double units(double metres) { return metres / UNIT_M; }

// A place on the field, in metres: x across, y ahead.
int place(VALUES* v, double* x, double* y) {
    double xm = real(v, "x (metres)", -TASK_FIELD_M, TASK_FIELD_M);
    double ym = real(v, "y (metres)", -TASK_FIELD_M, TASK_FIELD_M);
    if (v->bad) return 0;
    // The range above lets y down to -300, but the field reaches only 20 m behind the pilot: y of
    // -20 passes, -21 is refused. x and y are written only when both values are good.
    if (ym < -20.0) {
        fault(v->r, "%s: %g m behind the pilot is off the field (at most 20 m behind)", v->word, -ym);
        v->bad = 1;
        return 0;
    }
    *x = units(xm);
    *y = units(ym);
    return 1;
}

// Hands out the next free slot, cleared, without counting it. The caller fills it and keep_object
// then counts it, so an object with a bad value is never counted and the next one reuses its slot.
TASK_OBJECT* new_object(VALUES* v, TASK* t, int kind) {
    if (t->count >= TASK_MAX_OBJECTS) {
        if (t->count == TASK_MAX_OBJECTS)
            fault(v->r, "%s: more than %d objects on the field", v->word, (int)TASK_MAX_OBJECTS);
        // One past the limit marks that the fault was told: a 65th object reports, a 66th does
        // not. Until task_read brings the count back, anything walking the objects must stop at
        // TASK_MAX_OBJECTS as well.
        t->count = TASK_MAX_OBJECTS + 1;   // told once
        v->bad = 1;
        return nullptr;
    }
    TASK_OBJECT* o = &t->objects[t->count];
    *o = TASK_OBJECT{};
    o->kind = kind;
    return o;
}

void keep_object(TASK* t, const VALUES* v) {
    if (!v->bad && t->count < TASK_MAX_OBJECTS) t->count++;
}

// One line: its word and values.
void read_line(READING* r, TASK* t, const char* text, size_t length, int seen[]) {
    // The line with a blank after it, so that a value at its end is ended
    // like any other.
    char copy[LINE_MAX_CHARS + 2];
    memcpy(copy, text, length);
    copy[length] = ' ';
    copy[length + 1] = 0;
    size_t at = 0;
    while (at < length && blank(copy[at])) at++;
    if (at == length) return;   // a blank line
    size_t start = at;
    while (at < length && !blank(copy[at])) at++;
    char name[24];
    // Cut to 23 characters, which is longer than any known word, so a cut word cannot match one by
    // accident.
    snprintf(name, sizeof name, "%.*s", (int)(at - start > 23 ? 23 : at - start), copy + start);
    // The values are read as a stream because read_real and read_decimal take a FILE. Its length
    // takes in the added blank but not the 0 after it. Every way out below has to close it.
    FILE* f = fmemopen(copy + at, length + 1 - at, "r");
    if (!f) {
        fault(r, "the line cannot be read");
        return;
    }
    VALUES v = {f, r, name, 0};
    // The position in this list is the case number in the switch and the index into seen: 0 to 15
    // are settings, 16 to 19 objects, 20 to 23 manoeuvres. A word put in the middle shifts all of
    // these, and seen in task_read must stay as long as the list.
    static const char* const words[] = {"kind", "aircraft", "time", "wind", "gusts", "thermals", "seed",
                                        "points", "penalty", "target", "ceiling", "height", "radius",
                                        "step", "landing", "degrees", "circle", "spot", "gate", "pylon",
                                        "loop", "roll", "stall-turn", "inverted"};
    int index = -1;
    for (int k = 0; k < (int)(sizeof words / sizeof words[0]); k++)
        if (strcmp(name, words[k]) == 0) index = k;
    if (index < 0) {
        fault(r, "\"%s\" is no word of a task file", name);
        fclose(f);
        return;
    }
    // Settings are given once; objects as often as wanted.
    if (index < 16 || index >= 20) {
        // Counted before the values are read, so a second line is refused even when the first one
        // was bad.
        if (seen[index]++) {
            fault(r, "%s is given twice", name);
            fclose(f);
            return;
        }
    }
    char w[TASK_AIRCRAFT_SIZE + 8];
    switch (index) {
    case 0:
        if (word(&v, "the kind", w, sizeof w)) {
            for (int k = TASK_SPOT; k <= TASK_PATTERN; k++)
                if (strcmp(w, kinds[k]) == 0) t->kind = k;
            // Still 0 means no kind matched, since the kinds start at 1.
            if (!t->kind)
                fault(r, "kind: \"%s\" is not spot, touch-and-go, limbo, duration, circuit or pattern", w);
        }
        break;
    case 1:
        if (word(&v, "the aircraft", w, TASK_AIRCRAFT_SIZE)) {
            for (const char* p = w; *p; p++)
                if (*p == '/' || *p == '\\' || *p == '.' || (unsigned char)*p < 0x20) {
                    fault(r, "aircraft: \"%s\" is not a plain aircraft name", w);
                    w[0] = 0;
                    break;
                }
            // "any" leaves the field empty, which is how the rest of the program knows that every
            // aircraft may fly the task.
            if (strcmp(w, "any") != 0) snprintf(t->aircraft, sizeof t->aircraft, "%.19s", w);
        }
        break;
    case 2: t->time_s = real(&v, "the time limit (s)", 1, 3600); break;
    case 3:
        // Each of wind, gusts, thermals and seed sets air, so a single one of them is enough to
        // say that the task brings its own air, with the others at their defaults.
        t->air = 1;
        t->wind_ms = real(&v, "the speed (m/s)", 0, 30);
        t->wind_from_deg = real(&v, "where it blows from (degrees)", 0, 360);
        break;
    case 4:
        t->air = 1;
        if (word(&v, "the level", w, sizeof w)) {
            int level = -1;
            for (int k = 0; k < 4; k++)
                if (strcmp(w, gust_levels[k]) == 0) level = k;
            if (level < 0) fault(r, "gusts: \"%s\" is not none, light, moderate or severe", w);
            else t->gusts = level;
        }
        break;
    case 5:
        t->air = 1;
        t->thermals = real(&v, "thermals a square kilometre", 0, 64);
        break;
    case 6:
        t->air = 1;
        t->seed = (uint32_t)whole(&v, "the seed", 0, 9999999);
        break;
    case 7: t->points = whole(&v, "the points", 0, 1000); break;
    case 8: t->penalty_s = real(&v, "the penalty (s)", 0, 3600); break;
    case 9: t->target_s = real(&v, "the target (s)", 1, 3600); break;
    case 10: t->ceiling_m = real(&v, "the ceiling (m)", 1, 300); break;
    case 11: t->height_m = real(&v, "the height (m)", 1, 300); break;
    case 12: t->radius_m = real(&v, "the radius (m)", 0.5, 100); break;
    case 13: t->step_m = real(&v, "metres a point", 0.1, 100); break;
    case 14: t->landing_points = whole(&v, "the points", 0, 1000); break;
    case 15: t->degrees = real(&v, "degrees a point", 1, 90); break;
    case 16: {
        TASK_OBJECT* o = new_object(&v, t, TASK_CIRCLE);
        // The order of the calls is the order of the values on the line: "circle 0 50 5 100" is x
        // 0, y 50, radius 5 and 100 points.
        if (!o || !place(&v, &o->x, &o->y)) break;
        o->r = units(real(&v, "the radius (m)", 0.1, 50));
        o->points = whole(&v, "the points", 0, 1000);
        keep_object(t, &v);
        break;
    }
    case 17: {
        TASK_OBJECT* o = new_object(&v, t, TASK_SPOT_MARK);
        if (!o || !place(&v, &o->x, &o->y)) break;
        keep_object(t, &v);
        break;
    }
    case 18: {
        TASK_OBJECT* o = new_object(&v, t, TASK_GATE);
        if (!o || !place(&v, &o->x, &o->y)) break;
        o->w = units(real(&v, "the width (m)", 0.5, 100));
        o->h = units(real(&v, "the ribbon's height (m)", 0.5, 50));
        // The file gives degrees and the object holds radians: 90 becomes pi/2.
        o->heading = real(&v, "the heading (degrees)", 0, 360) * PI / 180.0;
        keep_object(t, &v);
        break;
    }
    case 19: {
        TASK_OBJECT* o = new_object(&v, t, TASK_PYLON);
        if (!o || !place(&v, &o->x, &o->y)) break;
        o->h = units(real(&v, "the height (m)", 0.5, 50));
        keep_object(t, &v);
        break;
    }
    default:   // a manoeuvre and its K-factor
        // "loop" is word 20 and goes to k[0], "inverted" is word 23 and goes to k[3]. The smallest
        // factor is 0.1, so 0 can only mean that the manoeuvre was not given.
        t->k[index - 20] = real(&v, "the K-factor", 0.1, 10);
        break;
    }
    fclose(f);
}

// What the kind needs besides its lines.
void check_whole(READING* r, TASK* t, const int seen[]) {
    int circles = 0, spots = 0, gates = 0, pylons = 0;
    for (int k = 0; k < t->count && k < TASK_MAX_OBJECTS; k++) {
        circles += t->objects[k].kind == TASK_CIRCLE;
        spots += t->objects[k].kind == TASK_SPOT_MARK;
        gates += t->objects[k].kind == TASK_GATE;
        pylons += t->objects[k].kind == TASK_PYLON;
    }
    // Asks whether a kind line was there, not whether it was good: a wrong kind has been reported
    // already, leaves kind at 0 and matches no case below.
    if (!seen[0]) return fault(r, "the file gives no kind (kind spot, touch-and-go, limbo, duration, circuit or pattern)");
    switch (t->kind) {
    case TASK_SPOT:
        if (spots != 1) fault(r, "a spot landing has one spot, not %d", spots);
        if (!circles) fault(r, "a spot landing needs its rings (circle lines around the spot)");
        break;
    case TASK_TOUCH_AND_GO:
        if (!circles) fault(r, "a touch-and-go task needs a circle");
        // A setting of 0 means "not given" here and in the cases below; the ranges in read_line
        // start above 0 for all the settings tested this way.
        if (!t->time_s) fault(r, "a touch-and-go task needs a time limit");
        break;
    case TASK_LIMBO:
        if (!gates) fault(r, "a limbo needs a gate");
        if (!t->time_s) fault(r, "a limbo needs a time limit");
        break;
    case TASK_DURATION:
        if (!t->target_s || !t->ceiling_m) fault(r, "a duration task needs its target and ceiling");
        break;
    case TASK_CIRCUIT:
        if (pylons != 4) fault(r, "a circuit has four pylons, not %d", pylons);
        if (!t->height_m || !t->radius_m || !t->step_m) fault(r, "a circuit needs its height, radius and step");
        break;
    case TASK_PATTERN: {
        int any = 0;
        for (double k : t->k) any |= k > 0;
        if (!any) fault(r, "a pattern needs a manoeuvre (loop, roll, stall-turn, inverted with its K-factor)");
        if (!t->degrees) fault(r, "a pattern needs its degrees a point");
        break;
    }
    }
}

}  // namespace

const char* task_title(int kind) { return kind >= TASK_SPOT && kind <= TASK_PATTERN ? titles[kind] : "Task"; }
const char* manoeuvre_name(int m) { return m >= 0 && m < MANOEUVRES ? manoeuvres[m] : ""; }

// Every byte counts, comments and line ends too, so editing a task parts it from its stored
// scores. The cast keeps the result the same whether char is signed or not, and the product wraps
// at 64 bits.
uint64_t task_hash(const char* text, size_t length) {
    uint64_t h = 1469598103934665603ull;
    for (size_t k = 0; k < length; k++) h = (h ^ (unsigned char)text[k]) * 1099511628211ull;
    return h;
}

int task_read(const char* text, size_t length, const char* file, TASK* t, char* why, size_t why_size) {
    *t = TASK{};
    // The seed when the file gives none; it has to be set after the clearing and before the lines
    // are read.
    t->seed = 1;
    t->hash = task_hash(text, length);
    if (why && why_size) why[0] = 0;
    // The name: the file's stem.
    const char* base = strrchr(file, '/');
    base = base ? base + 1 : file;
    // The stem ends at the first dot: "data/tasks/limbo.v2.task" is named "limbo". Longer stems
    // are cut to 31 characters.
    size_t stem = strcspn(base, ".");
    snprintf(t->name, sizeof t->name, "%.*s", (int)(stem < TASK_NAME_SIZE - 1 ? stem : TASK_NAME_SIZE - 1), base);
    READING r = {file, 0, 0, why, why_size};
    int seen[24] = {};
    size_t start = 0;
    while (start < length) {
        size_t end = start;
        while (end < length && text[end] != '\n') end++;
        r.line++;
        size_t n = end - start;
        // Both checks come before read_line, which copies the line into a fixed buffer and treats
        // it as a string that a NUL would end early.
        if (memchr(text + start, 0, n)) fault(&r, "the line holds a NUL byte");
        else if (n > LINE_MAX_CHARS) fault(&r, "the line is longer than %zu characters", LINE_MAX_CHARS);
        else read_line(&r, t, text + start, n, seen);
        start = end + 1;
    }
    if (r.line == 0) r.line = 1;
    check_whole(&r, t, seen);
    if (t->count > TASK_MAX_OBJECTS) t->count = TASK_MAX_OBJECTS;
    return r.faults ? 1 : 0;
}
