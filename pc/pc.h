// The emulated PC as the flight code sees it: ports, video memory, BIOS and
// DOS services. Everything here advances the PC's own clock (pc/clock.h);
// nothing here touches the host directly.
#pragma once
#include <cstdint>
#include <cstdio>

// I/O ports (one ISA bus cycle each). Ports without a device read FFh.
unsigned char inportb(unsigned port);
void outportb(unsigned port, unsigned char value);
// The joystick loop's reads in runs: inportb(201h) then inportb(3DAh), pass
// after pass, for as long as both would read what the first pass read and
// that game-port value has a bit of `busy` set; at least one pass, at most
// `most`. Gives the two values and returns the passes; emulated time and
// every value read are those of the passes one by one (no deadline falls
// inside a run).
unsigned game_port_run(unsigned char busy, unsigned most, unsigned char* game, unsigned char* status);

// Video memory: the 64 KiB window at segment A000h (four planes behind it).
// Offsets are taken modulo 65536, so no access can leave the planes.
// A read loads the four latches and returns the plane chosen by the read map.
unsigned char vmem_read(unsigned offset);
void vmem_write(unsigned offset, unsigned char value);
// The same as `count` vmem_write(offset + i, value) in turn.
void vmem_fill(unsigned offset, unsigned count, unsigned char value);
// The same as, for each i below count in turn: vmem_read(source + i),
// vmem_write(source + i, 0xFF), vmem_write(dest + i, 0).
void vmem_copy_clear(unsigned source, unsigned dest, unsigned count);
// The same as vmem_read(offset), vmem_write(offset, value).
void vmem_read_write(unsigned offset, unsigned char value);
// A span's bytes at once: the same as vmem_read_write(offset, first),
// vmem_fill(offset + 1, count, 0xFF), vmem_read_write(offset + 1 + count, last).
void vmem_span(unsigned offset, unsigned char first, unsigned count, unsigned char last);
// The same as vmem_read(source), vmem_write(source, 0xFF),
// vmem_write(dest, value).
void vmem_copy_edge(unsigned source, unsigned dest, unsigned char value);

// BIOS video interrupt 10h: AH = 00h sets mode AL (12h graphics, 03h text)
// and clears all video memory; AX = 1000h sets palette register BL to BH.
void bios_int10(unsigned ax, unsigned bx);

// A word of the BIOS data area at segment 0040h (offsets 8, 10, 12: LPT1..3).
unsigned bios_peekw(unsigned offset);

// BIOS timer ticks since the PC was switched on, 18.2 a second.
// (The DOS name is clock; ours keeps clear of the C library's.)
long dos_clock(void);

// Keyboard: a key waiting?  getch returns it without echo, blocking until
// one comes; function and cursor keys come as 0 followed by the scan code.
int kbhit(void);
int getch(void);

// The PC's time since power-on in nanoseconds, read without cost (as the
// timer chip's count would be): the bound of a polling wait.
uint64_t pc_time_ns(void);

// Waits ms milliseconds of PC time.
void delay(unsigned ms);

// Directory search in the current directory; the pattern's wildcards match
// case-insensitively. Returns 0 while a name was found, -1 at the end.
enum { FA_NORMAL = 0 };
struct ffblk {
    char ff_name[256];
    long ff_fsize;
    int ff_search;  // which search this block belongs to (private)
    int ff_next;    // next match to hand out (private)
};
int findfirst(const char* pattern, struct ffblk* block, int attrib);
int findnext(struct ffblk* block);

// Opens a plain file name in the current directory, matching it
// case-insensitively as DOS did: the name itself when it is a regular file,
// else the first in byte order of the regular files whose names differ from
// it only in case. Names with a path separator are refused.
FILE* dos_fopen(const char* name, const char* mode);
// The number of dos_fopen calls so far: a stream seen before the latest may
// since have been closed and another opened at its address.
extern unsigned dos_opens;
// While held (hold 1), dos_fopen looks for names of another case in one
// listing of the current directory, taken now, instead of reading the
// directory at each call: for a reader of many names in a directory that
// stays as it is (the data checker). dos_hold_listing(0) lets it go.
void dos_hold_listing(int hold);

// Text output: to the text screen and to standard output.
int dos_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
