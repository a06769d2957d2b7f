// A real parallel port through Linux's ppdev interface: every read of the
// status register is one ioctl, and the PC's time advances by the real time
// it took, so that the program's polling loops count real durations.
#include "host/radio/radio.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/clock.h"
#include "pc/lpt.h"

namespace {

int device = -1;

uint64_t monotonic_ns(void) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
}

unsigned char read_status(void) {
    unsigned char value = 0xFF;
    uint64_t start = monotonic_ns();
    if (ioctl(device, PPRSTATUS, &value) != 0) value = 0xFF;
    uint64_t took = monotonic_ns() - start;
    pc_spend(took > 0 ? took : 1);
    return value;
}

void write_control(unsigned char value) { ioctl(device, PPWCONTROL, &value); }

void release(void) {
    if (device < 0) return;
    ioctl(device, PPRELEASE);
    close(device);
    device = -1;
}

}  // namespace

int radio_ppdev_attach(const char* path, char* error, size_t size) {
    int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        snprintf(error, size, "cannot open the parallel port %s: %s", path, strerror(errno));
        return -1;
    }
    if (ioctl(fd, PPCLAIM) != 0) {
        snprintf(error, size, "cannot claim the parallel port %s (is it a ppdev device, and free?): %s",
                 path, strerror(errno));
        close(fd);
        return -1;
    }
    device = fd;
    atexit(release);
    LPT_SOURCE source{};
    source.read_status = read_status;
    source.write_control = write_control;
    lpt_attach(0, LPT_BASE_1, source);
    return 0;
}
