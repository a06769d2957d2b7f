// A recording as a link (kex --link FILE [PAGE-URL]): the page's address
// with the recording in its fragment, raw deflate then base64url, so that
// no server sees it, and the hash of the data it was flown with:
// PAGE#replay=DATA&data=HASH. `kex --replay LINK` and the web page replay
// one. Links longer than LINK_MAX_CHARS are refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// 65,536 characters: a link that mail and chat programs still carry whole
// and a browser's address bar shows and keeps at once; some ten minutes of
// a keyboard flight, under two minutes of a joystick flight that moves two
// axes every frame. Longer flights are sent as their .keys file.
enum { LINK_MAX_CHARS = 65536 };
// What a link may inflate to: the key script's own limit of 16 MiB.
enum : size_t { LINK_MAX_SCRIPT = 16u << 20 };

// The link for a recording's text; 0, or -1 with why (too long).
int link_make(const std::string& recording, const std::string& page, const std::string& data_hash,
              std::string* link, std::string* why);
// 1 when text is a link (it holds "#replay"), else 0.
int link_is_link(const char* text);
// The recording and the data hash a link holds; 0, or -1 with why (too
// long, not base64url, truncated, not deflate data).
int link_read(const std::string& link, std::string* recording, std::string* data_hash, std::string* why);
// The hash of the data a flight reads in directory dir (its aircraft,
// scenery, radio and intro files, names without case, in order), as 16 hex
// digits; "" when none is there.
std::string link_data_hash(const char* dir);

// kex --link FILE [PAGE-URL]: prints the link (default page: index.html)
// for a recording flown on the data here; the status, or -1 when argv is
// no --link command.
int link_command(int argc, char** argv);
