// Recordings as links (host/script/link.h), with zlib's raw deflate. The web page
// inflates and deflates with the browser's streams: its build keeps only the
// data hash.
#include "host/script/link.h"

#include <dirent.h>
#include <strings.h>
#ifndef KEX_WEB
#include <zlib.h>
#endif

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/datadir.h"

namespace {

#ifndef KEX_WEB
// Packs a recording into a page address and unpacks it again, and hashes the data files a flight
// depends on. link_command reads the file, hashes the data directory and hands both to link_make,
// which deflates, encodes and assembles; link_read takes the same steps backwards. Input, output
// and link are each held to a limit, and no state is kept between calls.
const char B64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Three bytes become four characters of six bits, with no '=' padding at the end: the single byte
// "f" (0x66) gives "Zg".
std::string base64url(const std::string& bytes) {
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        for (int k = 18; k >= 0; k -= 6) out += B64[(v >> k) & 63];
    }
    // One byte left over gives two characters and two give three, so the text's length alone tells
    // the decoder how many bytes end it.
    size_t left = bytes.size() - i;
    if (left) {
        unsigned v = (unsigned char)bytes[i] << 16 | (left > 1 ? (unsigned char)bytes[i + 1] << 8 : 0);
        out += B64[(v >> 18) & 63];
        out += B64[(v >> 12) & 63];
        if (left > 1) out += B64[(v >> 6) & 63];
    }
    return out;
}

int unbase64url(const std::string& text, std::string* bytes) {
    bytes->clear();
    unsigned v = 0;
    int bits = 0;
    // A single character over holds six bits, too few for a byte, so no encoder output has this
    // length.
    if (text.size() % 4 == 1) return -1;
    for (char c : text) {
        // strchr also finds the string's closing NUL, so a zero byte would decode as 64 without
        // the test.
        const char* at = c ? strchr(B64, c) : nullptr;
        if (!at) return -1;
        // Old bits run off the top of v harmlessly: at most 12 are waiting at once, and only the
        // lowest of them are read.
        v = v << 6 | (unsigned)(at - B64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *bytes += (char)((v >> bits) & 0xFF);
        }
    }
    return 0;
}

// The value of name=VALUE in a fragment "a=1&b=2"; 0 when absent.
int fragment_value(const std::string& fragment, const char* name, std::string* value) {
    size_t start = 0, n = strlen(name);
    while (start <= fragment.size()) {
        size_t end = fragment.find('&', start);
        if (end == std::string::npos) end = fragment.size();
        // The length test keeps the look at '=' inside this piece. In "replay=AB&data=12" the name
        // "data" fails at 0, then matches at 10 and gives "12".
        if (end - start > n && fragment.compare(start, n, name) == 0 && fragment[start + n] == '=') {
            *value = fragment.substr(start + n + 1, end - start - n - 1);
            return 1;
        }
        start = end + 1;
    }
    return 0;
}

#endif

// Gives up on a file past LINK_MAX_SCRIPT after at most one more buffer, so that a huge file does
// not fill memory. On -1 the text may hold part of the file.
int read_all(const char* path, std::string* text) {
    FILE* f = fopen(path, "rb");
    if (!f) return -1;
    char buffer[65536];
    size_t n;
    text->clear();
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0 && text->size() <= LINK_MAX_SCRIPT) text->append(buffer, n);
    int bad = ferror(f) || text->size() > LINK_MAX_SCRIPT;
    fclose(f);
    return bad ? -1 : 0;
}

}  // namespace

#ifndef KEX_WEB
int link_make(const std::string& recording, const std::string& page, const std::string& data_hash,
              std::string* link, std::string* why) {
    z_stream z = {};
    // Negative window bits mean raw deflate, with no header or checksum; link_read has to open its
    // stream with the same -15.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return *why = "zlib failed", -1;
    // deflateBound leaves room for the worst case, so one call with Z_FINISH must end the stream,
    // and any other result is a failure.
    std::string packed(deflateBound(&z, recording.size()), '\0');
    z.next_in = (Bytef*)recording.data();
    z.avail_in = (uInt)recording.size();
    z.next_out = (Bytef*)&packed[0];
    z.avail_out = (uInt)packed.size();
    int done = deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    if (done != Z_STREAM_END) return *why = "zlib failed", -1;
    *link = page + "#replay=" + base64url(packed) + "&data=" + data_hash;
    // The limit is on the whole link, page address and hash included. *link is already filled when
    // this refuses it, so callers must go by the status.
    if (link->size() > LINK_MAX_CHARS) {
        char text[160];
        snprintf(text, sizeof text, "the link would be %zu characters, more than the %d a link keeps whole",
                 link->size(), (int)LINK_MAX_CHARS);
        return *why = text, -1;
    }
    return 0;
}

// "#replay" without a '=' counts too; link_read then says that the link holds no recording.
int link_is_link(const char* text) { return strstr(text, "#replay") != nullptr; }

int link_read(const std::string& link, std::string* recording, std::string* data_hash, std::string* why) {
    if (link.size() > LINK_MAX_CHARS) return *why = "the link is longer than " + std::to_string((int)LINK_MAX_CHARS) + " characters", -1;
    size_t hash = link.find('#');
    std::string fragment = hash == std::string::npos ? "" : link.substr(hash + 1), data, packed;
    if (!fragment_value(fragment, "replay", &data)) return *why = "the link holds no recording (#replay=...)", -1;
    // A missing hash is no error: the caller gets it empty and the recording is still read.
    if (!fragment_value(fragment, "data", data_hash)) data_hash->clear();
    if (unbase64url(data, &packed) != 0) return *why = "the link's recording is not base64url", -1;
    z_stream z = {};
    if (inflateInit2(&z, -15) != Z_OK) return *why = "zlib failed", -1;
    z.next_in = (Bytef*)packed.data();
    z.avail_in = (uInt)packed.size();
    recording->clear();
    int got = Z_OK;
    char buffer[65536];
    while (got == Z_OK) {
        z.next_out = (Bytef*)buffer;
        z.avail_out = sizeof buffer;
        got = inflate(&z, Z_NO_FLUSH);
        recording->append(buffer, sizeof buffer - z.avail_out);
        // Checked after every buffer, so a small link that inflates enormously stops at most 64
        // KiB past the limit. Z_MEM_ERROR carries that verdict out of the loop.
        if (recording->size() > LINK_MAX_SCRIPT) got = Z_MEM_ERROR;
        if (got == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    // The stream must end exactly where the input does; bytes left after it are refused as no
    // deflate data.
    if (got == Z_STREAM_END && z.avail_in == 0) return 0;
    if (got == Z_MEM_ERROR) return *why = "the link's recording is larger than a key script may be", -1;
    // inflate reports Z_BUF_ERROR when it can get no further, here because the input ran out
    // before the stream's end.
    if (got == Z_BUF_ERROR || got == Z_OK) return *why = "the link is truncated", -1;
    return *why = "the link's recording is not deflate data", -1;
}

#endif

std::string link_data_hash(const char* dir) {
    DIR* d = opendir(dir);
    if (!d) return "";
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (datadir_reads(e->d_name)) names.push_back(e->d_name);
    closedir(d);
    if (names.empty()) return "";
    auto lower = [](std::string s) {
        for (char& c : s) c = (char)tolower((unsigned char)c);
        return s;
    };
    // readdir gives names in no fixed order, and their case may differ between copies of the same
    // data; sorting and hashing in lower case give both copies one hash.
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    uint64_t h = 14695981039346656037ull;   // FNV-1a over each name and its bytes
    auto mix = [&](const std::string& s) {
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
        // Closes each string, so that a name "ab" with the text "c" does not hash as "a" with "bc"
        // would.
        h = (h ^ 0xFF) * 1099511628211ull;
    };
    for (const std::string& n : names) {
        std::string text;
        // A file that cannot be read, or is over the limit, is left out of the hash, its name too.
        if (read_all((std::string(dir) + "/" + n).c_str(), &text) != 0) continue;
        mix(lower(n));
        mix(text);
    }
    char out[24];
    snprintf(out, sizeof out, "%016" PRIx64, h);
    return out;
}

#ifndef KEX_WEB
int link_command(int argc, char** argv) {
    // -1 tells the caller to go on with other commands; from here on the result is an exit status,
    // 2 for wrong usage and 1 for a failure.
    if (argc < 2 || strcmp(argv[1], "--link") != 0) return -1;
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "kex: usage: kex --link FILE [PAGE-URL]\n");
        return 2;
    }
    std::string recording, link, why;
    if (read_all(argv[2], &recording) != 0) {
        fprintf(stderr, "kex: cannot read the recording %s\n", argv[2]);
        return 1;
    }
    std::string dir = datadir_fallback();
    std::string hash = link_data_hash(dir.empty() ? "." : dir.c_str());
    if (link_make(recording, argc == 4 ? argv[3] : "index.html", hash, &link, &why) != 0) {
        fprintf(stderr, "kex: %s: %s\n", argv[2], why.c_str());
        return 1;
    }
    printf("%s\n", link.c_str());
    return 0;
}
#endif
