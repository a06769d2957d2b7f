// WAV writing (as the run's other outputs: a regular file through a
// temporary file renamed into place, a device or FIFO in place) and reading.
#include "host/sound/wav.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/output.h"

namespace {

// Writes one WAV file at a time, its state in the variables here: wav_open puts out a provisional
// header, wav_write appends samples and counts them, and wav_close rewrites the header with the
// true length unless the output is a stream. A failed write sets out_failed, which makes later
// wav_write calls return -1 and decides how wav_close ends the file. wav_read uses none of this
// state: it loads a whole file, walks its chunks and converts the first channel to floats.
OUTPUT out = {};
uint64_t written = 0;   // samples
int out_failed = 0;
int out_rate = 0;

void put16(unsigned char* p, unsigned v) { p[0] = v & 0xFF, p[1] = (v >> 8) & 0xFF; }
void put32(unsigned char* p, uint32_t v) { put16(p, v & 0xFFFF), put16(p + 2, v >> 16); }

// The 44-byte header of a 16-bit mono PCM file of `samples` samples; a
// stream that cannot be gone back over claims the most the format holds.
void header(unsigned char h[44], uint64_t samples, int rate, int streamed) {
    uint64_t bytes = samples * 2;
    // The 36 leaves room for the header bytes counted in the RIFF size, so 36 + bytes still fits
    // 32 bits. 1000 samples give 2000 data bytes and a RIFF size of 2036.
    if (streamed || bytes > 0xFFFFFFFFull - 36) bytes = 0xFFFFFFFFull - 36;   // the format's limit
    memcpy(h, "RIFF", 4);
    put32(h + 4, (uint32_t)(36 + bytes));
    memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);             // PCM
    put16(h + 22, 1);             // mono
    put32(h + 24, (uint32_t)rate);
    put32(h + 28, (uint32_t)rate * 2);
    put16(h + 32, 2);
    put16(h + 34, 16);
    memcpy(h + 36, "data", 4);
    put32(h + 40, (uint32_t)bytes);
}

unsigned get16(const unsigned char* p) { return p[0] | p[1] << 8; }
uint32_t get32(const unsigned char* p) { return get16(p) | (uint32_t)get16(p + 2) << 16; }

}  // namespace

int wav_open(const char* path, int rate) {
    if (output_open(&out, path) != 0) return -1;
    unsigned char h[44];
    header(h, 0, rate, out.direct);
    out_rate = rate;
    written = 0;
    // A short header write does not fail the open; it is held here and comes out as -1 from
    // wav_write and wav_close.
    out_failed = fwrite(h, 1, sizeof h, out.file) != sizeof h;
    return 0;
}

int wav_write(const int16_t* samples, int count) {
    if (!out.file || out_failed) return -1;
    unsigned char buffer[4096];
    for (int k = 0; k < count;) {
        int n = 0;
        // The inner loop moves k on, 2048 samples to a full buffer: a count of 5000 goes out as
        // 2048, 2048 and 904.
        for (; k < count && n + 2 <= (int)sizeof buffer; k++, n += 2) put16(buffer + n, (uint16_t)samples[k]);
        if (fwrite(buffer, 1, (size_t)n, out.file) != (size_t)n) out_failed = 1;
    }
    // Counted even after a short write, since wav_close then writes no length from it.
    written += (uint64_t)count;
    if (out.direct) fflush(out.file);
    return out_failed ? -1 : 0;
}

int wav_close(void) {
    if (!out.file) return 0;
    if (!out.direct && !out_failed) {   // the header with the length, now known
        unsigned char h[44];
        header(h, written, out_rate, 0);
        // If the seek fails nothing is written, so a header never lands among the samples.
        out_failed = fseek(out.file, 0, SEEK_SET) != 0 || fwrite(h, 1, sizeof h, out.file) != sizeof h;
    }
    if (out_failed) {
        if (out.direct) output_close(&out);
        else output_discard(&out);
        return -1;
    }
    return output_close(&out);
}

void wav_discard(void) { output_discard(&out); }

int wav_read(const char* path, WAV_SAMPLES* result, char* why, size_t size) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        snprintf(why, size, "cannot read %s: %s", path, strerror(errno));
        return -1;
    }
    std::string data;
    char buffer[65536];
    size_t n;
    const size_t limit = 64u << 20;   // some minutes of any usual format
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0 && data.size() <= limit) data.append(buffer, n);
    fclose(f);
    const unsigned char* p = (const unsigned char*)data.data();
    size_t length = data.size();
    if (length > limit) {
        snprintf(why, size, "%s is larger than %zu MB", path, limit >> 20);
        return -1;
    }
    if (length < 12 || memcmp(p, "RIFF", 4) != 0 || memcmp(p + 8, "WAVE", 4) != 0) {
        snprintf(why, size, "%s is not a WAV file", path);
        return -1;
    }
    unsigned format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const unsigned char* samples = nullptr;
    size_t bytes = 0;
    for (size_t at = 12; at + 8 <= length;) {
        uint32_t chunk = get32(p + at + 4);
        size_t body = at + 8;
        // A chunk may claim more than the file holds, as a streamed header does; only the bytes
        // present are used.
        size_t avail = length - body < chunk ? length - body : chunk;
        if (memcmp(p + at, "fmt ", 4) == 0 && avail >= 16) {
            format = get16(p + body);
            channels = get16(p + body + 2);
            rate = get32(p + body + 4);
            bits = get16(p + body + 14);
            if (format == 0xFFFE && avail >= 26) format = get16(p + body + 24);   // extensible
        } else if (memcmp(p + at, "data", 4) == 0) {
            samples = p + body;
            bytes = avail;
        }
        // Chunks are padded to an even length: one of 5 bytes takes 6.
        at = body + (size_t)chunk + (chunk & 1);
        // Where size_t has 32 bits a huge chunk size can wrap round; without this the walk could
        // go back and never end.
        if (at < body) break;
    }
    int pcm = format == 1 && (bits == 8 || bits == 16 || bits == 32);
    int real = format == 3 && bits == 32;
    if (!samples || channels == 0 || rate < 8000 || rate > 384000 || (!pcm && !real)) {
        snprintf(why, size, "%s: only PCM WAV files of 8, 16 or 32 bits, or 32-bit float, at 8 to 384 kHz",
                 path);
        return -1;
    }
    // Cannot be 0, as channels and bits were checked above. 16-bit stereo has 4-byte frames, so 10
    // bytes give two samples and the last 2 are dropped.
    size_t frame = channels * (bits / 8);
    result->rate = (int)rate;
    result->samples.clear();
    result->samples.reserve(bytes / frame);
    for (size_t at = 0; at + frame <= bytes; at += frame) {
        const unsigned char* s = samples + at;
        float v;
        // 8-bit samples are unsigned around 128: 0 becomes -1 and 255 about 0.992.
        if (bits == 8) v = ((int)s[0] - 128) / 128.0f;
        else if (bits == 16) v = (int16_t)get16(s) / 32768.0f;
        else if (pcm) v = (float)((int32_t)get32(s) / 2147483648.0);
        else {
            uint32_t u = get32(s);
            memcpy(&v, &u, sizeof v);
            if (!(v >= -1 && v <= 1)) v = v > 1 ? 1 : -1;   // NaN included
        }
        result->samples.push_back(v);
    }
    return 0;
}
