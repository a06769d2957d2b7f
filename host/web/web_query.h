// The web page's URL query as host options: the web host turns it into an
// argv for pc_boot. Only the parameters listed here are taken, each into its
// one option, so the query can ask for nothing the page's options do not
// offer: no path of the machine is named, and files go to the page's own
// downloads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Where the page keeps what it offers for download (the recording, the
// telemetry), and where the bundled data lies.
#define WEB_DOWNLOADS_DIR "/downloads"
#define WEB_DATA_DIR "/data"
// The input latency's stamps (latency=1, a developer's switch like
// KEX_LATENCY_LOG on the desktop), offered for download.
#define WEB_LATENCY_FILE WEB_DOWNLOADS_DIR "/latency.txt"

enum { WEB_MAX_STOPS = 16 };

struct WEB_QUERY {
    std::vector<std::string> args;   // argv for pc_boot, "kex" first
    int test;                        // the deterministic test mode
    int latency;                     // the input latency's stamps to WEB_LATENCY_FILE
    // Test mode: retraces at which the page stops with the picture that a
    // headless run of the script cut after that retrace ends on.
    std::vector<uint64_t> stops;
};

// Parses `query` (the part after '?', percent-encoded, '+' a blank).
// Returns 0, or -1 with the reason in *why (a parameter the page does not
// take, or one that asks for what a browser cannot do).
int web_query_parse(const char* query, WEB_QUERY* out, std::string* why);
