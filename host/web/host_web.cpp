// The web host: the emulated screen on the page's canvas, keys from the
// page's keyboard events, the Gamepad API on the game port, and emulated
// time paced against the page's clock. The program's blocking loop stays as
// it is: built with Asyncify, every wait yields to the browser through
// emscripten_sleep. Emscripten (html5.h and a few lines of page script) is
// included here only.
//
// Test mode (test=1 in the query): time runs as in the headless host, the
// script comes from the query, and at each of the query's stops the canvas
// shows what a headless run of the script cut after that retrace ends on,
// until the page's test lets the program go on.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/run.h"
#include "host/web/host_web.h"
#include "host/latency.h"
#include "host/script/link.h"
#include "host/script/pace.h"
#include "host/script/replay.h"
#include "host/states.h"
#include "host/picture/png.h"
#include "host/radio/radio.h"
#include "host/script/script.h"
#include "host/script/switches.h"
#include "host/shaping.h"
#include "host/sound/sound.h"
#include "host/picture/strip.h"
#include "host/web/web_query.h"
#include "host/picture/picture.h"
#include "host/script/tokens.h"
#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/speaker.h"
#include "pc/vga.h"

namespace {

const uint64_t MS = 1000000;
// A link's recording, and the recording of a flight that names none.
#define SHARE_DIR "/share"
#define LINK_FILE SHARE_DIR "/link.keys"
#define SHARE_FILE SHARE_DIR "/flight.keys"
#define SCORES_DIR "/scores"
#define PAD_SETTINGS_DIR "/settings"
#define PAD_SETTINGS_FILE PAD_SETTINGS_DIR "/gamepad.cfg"
// As in the window host: a picture at a retrace after RETRACE_GAP, else
// after ANY_GAP; a PC further behind the page clock than MAX_LAG does not
// race to catch up.
const uint64_t RETRACE_GAP_NS = 8 * MS;
const uint64_t ANY_GAP_NS = 34 * MS;
const int INPUT_WAIT_MS = 16;
const uint64_t MAX_LAG_NS = 250 * MS;
const uint64_t SLEEP_MIN_NS = 4 * MS;
// The PC's frame, and how much later than due a page's frame may come
// before the PC goes on without it.
const uint64_t FRAME_NS = 16666667;
const int FRAME_MS = 17;
const int FRAME_SLACK_MS = 50;

extern PC_HOST host_web;

uint32_t pixels[SCREEN_W * PICTURE_H_MAX];   // the screen and the strip under it
uint8_t rgba[SCREEN_W * PICTURE_H_MAX * 4];
double start_ms;          // page clock when the host opened, less the PC's time then
uint64_t last_show_ns;
int shown_w, shown_h;     // the canvas's size
uint64_t last_yield_ns;
int picture_waiting;      // a picture handed to the page that it has not drawn yet

// The input latency's stamps (latency=1): the sticks' uses so far, and
// those the picture handed to the page shows. A present is stamped when the
// page has drawn a picture made after every use not yet presented.
unsigned latency_uses, latency_rendered, latency_presented;

WEB_QUERY query;
std::vector<std::string> arg_text;
std::vector<char*> arg_pointers;

// Test mode: the stops not yet reached, and whether the test let go.
size_t next_stop;
int stopped;
int end_requested;   // the page's "End the run"
int (*script_pending_events)(void);

// The page's side: draws the picture and notes the test's stops.
// The page reads the picture from the heap when it draws it.
EM_JS(void, page_picture, (const uint8_t* data, int w, int h, double retrace, int now), {
    if (Module.kexPicture)
        Module.kexPicture(function() { return HEAPU8.subarray(data, data + w * h * 4); }, w, h, retrace, now);
});
EM_JS(void, page_unchanged, (double retrace), {
    if (Module.kexUnchanged) Module.kexUnchanged(retrace);
});
// The speaker's samples (with the variometer's tone that
// host/sound/sound.cpp mixes in) to the page's audio.
EM_JS(void, page_sound, (const int16_t* samples, int count), {
    if (Module.kexSound) Module.kexSound(HEAP16.subarray(samples >> 1, (samples >> 1) + count));
});
EM_JS(void, page_stop, (int index, double retrace), {
    if (Module.kexStopped) Module.kexStopped(index, retrace);
});
// Sleeps until the page has drawn the picture at its next animation frame
// (or at most ms milliseconds, where a hidden page draws none).
EM_ASYNC_JS(void, page_next_frame, (int ms), {
    await new Promise(function(resolve) { Module.kexAfterFrame(resolve, ms); });
});
// A recording in the page's address, as kex --link makes it (or, with
// #picked, the one picked on the page, kept in the tab's session storage):
// #replay=DATA&data=HASH, DATA raw deflate in base64url. The page inflates
// it with the browser's DecompressionStream into file `path` and returns
// "R" and the data hash it holds; "E" and why it cannot; null when the
// address holds no recording. A link longer than max_chars, or one that
// inflates to more than max_bytes, is refused.
EM_ASYNC_JS(char*, page_link, (const char* path_c, int max_chars, double max_bytes), {
    var path = UTF8ToString(path_c);
    var answer = function(t) {
        var n = lengthBytesUTF8(t) + 1, p = _malloc(n);
        stringToUTF8(t, p, n);
        return p;
    };
    var fragment = location.hash || "";
    if (fragment === "#picked") {   // a recording picked on the page ("Replay a recording...")
        var picked = null;
        try { picked = sessionStorage.getItem("kex.picked"); } catch (e) {}
        if (picked === null) return answer("Ethe picked recording is no longer kept by the browser: pick it again");
        var bytes = new TextEncoder().encode(picked);
        if (bytes.length > max_bytes)
            return answer("Ethe picked recording is larger than a key script may be (" + max_bytes + " bytes)");
        FS.writeFile(path, bytes);
        return answer("R");
    }
    if (fragment.indexOf("#replay") !== 0 && fragment.indexOf("&replay") < 0) return 0;
    if (location.href.length > max_chars)
        return answer("Ethe link is " + location.href.length + " characters, more than the " + max_chars +
                      " a link may be (mail and chat programs cut longer ones): send the flight's recording file");
    var params = new URLSearchParams(fragment.substring(1));
    var data = params.get("replay");
    if (!data) return answer("Ethe link holds no recording (#replay=...)");
    if (!/^[A-Za-z0-9_-]*$/.test(data) || data.length % 4 === 1)
        return answer("Ethe link's recording is not base64url (letters, digits, - and _): the link was changed or cut");
    var binary = atob(data.replace(/-/g, "+").replace(/_/g, "/") + "===".substring(0, (4 - data.length % 4) % 4));
    var packed = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) packed[i] = binary.charCodeAt(i);
    var chunks = [], total = 0;
    try {
        var reader = new Blob([packed]).stream().pipeThrough(new DecompressionStream("deflate-raw")).getReader();
        for (;;) {
            var got = await reader.read();
            if (got.done) break;
            total += got.value.length;
            if (total > max_bytes) {
                reader.cancel();
                return answer("Ethe link's recording is larger than a key script may be (" + max_bytes + " bytes)");
            }
            chunks.push(got.value);
        }
    } catch (e) {
        return answer(/truncat|end of|incomplete/i.test(String(e)) ? "Ethe link is truncated: part of it was cut off"
                                                               : "Ethe link's recording is not deflate data");
    }
    var text = new Uint8Array(total), at = 0;
    for (var c of chunks) { text.set(c, at); at += c.length; }
    FS.writeFile(path, text);
    return answer("R" + (params.get("data") || ""));
});
// The page's stick settings (local storage) as settings-file lines for the
// gamepad: shaping, a mode or channel-order preset, buttons as switches;
// empty when the page sets none.
EM_JS(char*, page_pad_settings, (void), {
    var t = Module.kexPadSettings ? Module.kexPadSettings() : "";
    var n = lengthBytesUTF8(t) + 1;
    var p = _malloc(n);
    stringToUTF8(t, p, n);
    return p;
});
EM_JS(char*, page_query, (void), {
    var q = location.search || "";
    var n = lengthBytesUTF8(q) + 1;
    var p = _malloc(n);
    stringToUTF8(q, p, n);
    return p;
});

uint64_t web_wall_ns(void) {
    double ms = emscripten_get_now() - start_ms;
    return ms > 0 ? (uint64_t)(ms * 1e6) : 0;
}

// The clock emulated time is paced against: the page's, at the replay's
// speed, set back by holds and forgiven lags.
uint64_t pace_clock_ns(void) { return pace_now(web_wall_ns()); }

// The replay's player runs at full speed, without pictures, to a seek's time.
int seeking(void) { return replay.on && replay.seek_ns != UINT64_MAX; }

// The picture area to the page: the emulated screen with the status strip
// under it, as the window shows it (in test mode as a headless screenshot
// does: with strip only). `now` draws it at once (test mode), else at the
// page's next animation frame.
void render_and_show(int now) {
    int w = SCREEN_W, h = SCREEN_H;
    if (replay.on) replay_note(pc_ns, strip_note, sizeof strip_note);
    picture_render(pixels, &w, &h, query.test ? run_options.strip : 1);
    vga_dirty = 0;
    if (w < 1 || w > SCREEN_W || h < 1 || h > PICTURE_H_MAX) return;
    for (int i = 0; i < w * h; i++) {
        uint32_t p = pixels[i];
        rgba[4 * i] = (uint8_t)(p >> 16);
        rgba[4 * i + 1] = (uint8_t)(p >> 8);
        rgba[4 * i + 2] = (uint8_t)p;
        rgba[4 * i + 3] = 255;
    }
    if (w != shown_w || h != shown_h) {   // resizing clears the canvas: only on a mode change
        emscripten_set_canvas_element_size("#screen", w, h);
        shown_w = w;
        shown_h = h;
    }
    page_picture(rgba, w, h, (double)pc_retrace_index(pc_ns), now);
    latency_rendered = latency_uses;
    picture_waiting = !now;
    last_show_ns = web_wall_ns();
}

// Lets the browser run (events, drawing) for ms milliseconds.
void yield(int ms) {
    emscripten_sleep(ms);
    last_yield_ns = web_wall_ns();
}

// Lets the browser run until the page has drawn the waiting picture.
void yield_to_frame(int ms) {
    page_next_frame(ms);
    picture_waiting = 0;
    last_yield_ns = web_wall_ns();
    if (latency_rendered != latency_presented && latency_rendered == latency_uses) {
        latency_present((uint64_t)(emscripten_get_now() * 1e6));
        latency_presented = latency_rendered;
    }
}

// The page's keys arrive while the program sleeps, which may be in the
// middle of a wait for input, before emulated time has caught up with the
// page's clock: they are held here and given to the PC where the window host
// takes its events, so that a recording replays as the page flew.
const int QUEUE_CAPACITY = 64;
int queued[QUEUE_CAPACITY];
int queued_count;

void queue_key(int code) {
    if (queued_count < QUEUE_CAPACITY) queued[queued_count++] = code;
}

// The player's state to the page (its status line, and the browser test),
// with the count of seeks that have arrived.
int seeks_arrived;
void page_player_state(void) {
    EM_ASM({
        if (Module.kexPlayer) Module.kexPlayer($0 / 1e9, $1, $2, $3, $4, $5);
    }, (double)pc_ns, replay.paused, replay.speed, seeking(), replay.ended, seeks_arrived);
}

// A key of the replay's player (DOS codes, as the window's). A seek
// backwards is made from the nearest kept state; before the first one of
// the flight (the flight's start: the chooser before it holds nothing to
// watch, and the page cannot start the program again without reloading)
// it lands on that first state.
void player_key(int key) {
    uint64_t at = 0;
    REPLAY_ACTION action = replay_key(key, pc_ns, &at);
    if (action == REPLAY_LEAVE) end_requested = 1;
    if (action == REPLAY_RESTART) {
        if (!states_seek(at)) {
            if (states_kept() == 0 || states_kept_ns(0) > pc_ns || !states_seek(states_kept_ns(0))) return;
            at = states_kept_ns(0);
        }
        replay.seek_ns = at, replay.seek_began_ns = replay_monotonic_ns(), replay.ended = 0;
    } else if (replay.seek_ns != UINT64_MAX) {
        states_seek(replay.seek_ns);   // forward: from a kept state nearer the target
    }
    if (!replay_holds()) pace_set_rate(replay.speed, web_wall_ns());
    sound_hushed = replay.speed != PACE_REAL || seeking();
    page_player_state();
}

// The page's names of the player's keys; 0 for a key that is none of them.
int player_key_named(const char* key) {
    int code = 0;
    if (strcmp(key, " ") == 0 || strcmp(key, ".") == 0) code = key[0];
    else if (strcmp(key, "Escape") == 0) code = 27;
    for (size_t i = 0; !code && i < token_keys_count; i++)
        if (token_keys[i].browser && strcmp(key, token_keys[i].browser) == 0) code = token_keys[i].key;
    const int ext = KEY_EXTENDED;
    int wanted = code == ' ' || code == '.' || code == 27 || code == (ext | SCAN_UP) || code == (ext | SCAN_DOWN) ||
                 code == (ext | SCAN_LEFT) || code == (ext | SCAN_RIGHT) || code == (ext | SCAN_HOME);
    if (wanted) player_key(code);
    return wanted;
}

// A key of the page: a printable character as itself (the layout has
// applied shift), the named keys as DOS reports them. Keys with Ctrl, Alt or
// Meta stay the browser's. Returns 1 when the key was taken.
EM_BOOL on_key(int, const EmscriptenKeyboardEvent* e, void*) {
    if (e->ctrlKey || e->altKey || e->metaKey) return 0;
    const char* key = e->key;
    if (run_options.replay) {   // no key reaches a replayed flight: the player's keys, and m mutes
        if (strcmp(key, "m") == 0 || strcmp(key, "M") == 0) sound_toggle_mute();
        else if (!player_key_named(key)) return 0;
        return 1;
    }
    if (key[0] && !key[1]) {
        unsigned char c = (unsigned char)key[0];
        if (c < 0x20 || c >= 0x7F) return 0;
        if (c == 'd') shape_set_chosen ^= 1;   // the dual rate's other set, as in the window
        if (c == 'm' || c == 'M') sound_toggle_mute();   // and its mute; the key reaches the PC too
        queue_key(c);
        return 1;
    }
    for (size_t i = 0; i < token_keys_count; i++)
        if (token_keys[i].browser && strcmp(key, token_keys[i].browser) == 0) {
            queue_key(token_keys[i].key);
            return 1;
        }
    return 0;
}

// The queued keys reach the PC at the emulated time it then has.
void take_keys(void) {
    for (int i = 0; i < queued_count; i++) key_push(queued[i]);
    queued_count = 0;
}

// The page asked to end the run: it ends as when a window is closed.
int act_on_end(void) {
    if (!end_requested) return 0;
    end_requested = 0;
    pc_request_close();
    return 1;
}

void web_idle(uint64_t until_ns) {
    if (act_on_end()) return;
    if (seeking()) {   // no sleep, no picture; the page's events now and then
        if (web_wall_ns() - last_yield_ns >= 100 * MS) yield(0);
        return;
    }
    if (vga_dirty && web_wall_ns() - last_show_ns >= ANY_GAP_NS) render_and_show(0);
    if (until_ns == 0) {
        // --no-vsync: no pacing, but the page must still draw and take keys.
        if (web_wall_ns() - last_yield_ns >= 16 * MS) yield(0);
        take_keys();
        return;
    }
    // The page's animation frames pace the pictures: with a new picture
    // waiting and the PC not behind the page's clock, it sleeps until the
    // page has drawn it (and for another frame while still more than a frame
    // ahead), then computes the next frame at once, between two of the
    // page's frames, so that none is lost. It may so lead the page's clock
    // by up to a frame; further ahead (a delay, an unchanged picture) it
    // sleeps on a timer, which wakes no sooner than about 4 ms after a chain
    // of them, early rather than late.
    uint64_t now = pace_clock_ns();
    if (picture_waiting && until_ns >= now) {
        yield_to_frame((int)((until_ns - now) / MS) + FRAME_SLACK_MS);
        while (!end_requested && pace_clock_ns() + FRAME_NS < until_ns) yield_to_frame(FRAME_MS + FRAME_SLACK_MS);
        take_keys();
        act_on_end();
    } else if (until_ns >= now + FRAME_NS + SLEEP_MIN_NS) {
        yield((int)((until_ns - now - FRAME_NS) / MS));
        take_keys();
        act_on_end();
    }
    now = pace_clock_ns();
    if (now > until_ns + MAX_LAG_NS) pace_rebase(web_wall_ns(), until_ns + MAX_LAG_NS);
}

// Normal mode: the clock's slow path also runs at every retrace, where the
// program has finished its frame (it waits for the retrace before it copies
// the next one), so the page gets each frame whole: the picture is taken
// there, once per retrace, at most every RETRACE_GAP of the page's clock.
uint64_t (*script_next_due)(void);
void (*script_deliver_due)(uint64_t now_ns);
uint64_t shown_retrace = UINT64_MAX;

uint64_t retrace_next_due_ns(void) {
    uint64_t next = pc_retrace_start(pc_retrace_index(pc_ns) + 1);
    uint64_t due = script_next_due();
    return due < next ? due : next;
}

void retrace_deliver(uint64_t now_ns) {
    script_deliver_due(now_ns);
    sound_flush();   // the sound up to this retrace, as the window's audio takes it
    uint64_t index = pc_retrace_index(now_ns);
    if (seeking() || pc_host != &host_web || index == shown_retrace || now_ns - pc_retrace_start(index) >= RETRACE_NS)
        return;
    shown_retrace = index;
    if (vga_dirty && web_wall_ns() - last_show_ns >= RETRACE_GAP_NS) {
        render_and_show(0);
    } else if (!vga_dirty) {
        // Nothing was drawn since the last picture: the page shows this
        // frame by keeping it, and the PC waits for the page's frame as for
        // a new picture.
        page_unchanged((double)index);
        picture_waiting = 1;
    }
}

void catch_up(void) {
    uint64_t now = pace_clock_ns();
    if (now > pc_ns) pc_ns = now;
}

// The machine stands (the replay paused or at its end): the page takes its
// events and shows the strip's note as it changes until the player runs
// again; the pacing clock then goes on from where emulated time stands.
// The program sees nothing of it.
void hold(void) {
    sound_hushed = 1;
    page_player_state();
    std::string shown;
    while (replay_holds() && !end_requested && !pc_closing) {
        replay_note(pc_ns, strip_note, sizeof strip_note);
        if (shown != strip_note) {
            shown = strip_note;
            vga_changed_all();
            render_and_show(0);
        }
        yield(20);
    }
    act_on_end();
    pace_rebase(web_wall_ns(), pc_ns);
    pace_set_rate(replay.speed, web_wall_ns());
    sound_hushed = replay.speed != PACE_REAL || seeking();
    page_player_state();
}

// The replay is used up once nothing is left to type and the program has
// taken every key: the player holds there (Esc leaves, a seek goes back).
void check_end(void) {
    if (replay.on && !replay.ended && !script_pending_events() && !key_pending()) {
        replay.ended = 1;
        page_player_state();
    }
}

// The program's picture timing, for the player: a seek ends at its time's
// first moment between pictures, whose picture is whole (a headless run of
// the recording cut there shows it); the player holds at such a moment.
void web_picture(int moment) {
    if (!replay.on || moment != PC_BETWEEN_PICTURES) return;
    if (seeking()) {
        if (pc_ns < replay.seek_ns || states_pending()) return;
        replay.seek_ns = UINT64_MAX;
        seeks_arrived++;
        check_end();
        char note[96];   // on the browser's console, as the window tells it on standard error
        snprintf(note, sizeof note, "kex: replay at %s%s (the seek took %.0f ms)", replay_clock(pc_ns, 1).c_str(),
                 replay.paused ? ", paused" : "", (replay_monotonic_ns() - replay.seek_began_ns) / 1e6);
        EM_ASM({ console.log(UTF8ToString($0)); }, note);
        vga_changed_all();
        render_and_show(0);
        pace_rebase(web_wall_ns(), pc_ns);
        page_player_state();
    }
    check_end();
    if (replay_holds()) hold();
}

// As the window host: time catches up before input is taken, so that a
// recorded key replays at the time the program read it.
void web_wait_input(void) {
    if (run_options.replay) {
        // A replay waits for the recording's next key as headless does,
        // paced by the page's clock at the player's speed (at once while
        // seeking), and never catches up past it.
        check_end();
        if (replay_holds()) {
            if (vga_dirty) render_and_show(0);
            hold();
        }
        uint64_t due = pc_events_next_due_ns();
        if (seeking()) {
            if (due != UINT64_MAX && due > pc_ns) pc_ns = due;
            act_on_end();
            return;
        }
        if (vga_dirty) render_and_show(0);
        uint64_t now = pace_clock_ns();
        if (due > now) yield(due - now < INPUT_WAIT_MS * MS ? (int)((due - now) / MS) + 1 : INPUT_WAIT_MS);
        if (due != UINT64_MAX && pace_clock_ns() >= due && due > pc_ns && !replay_holds()) pc_ns = due;
        act_on_end();
        return;
    }
    catch_up();
    if (!key_pending()) {
        if (vga_dirty) render_and_show(0);
        yield(INPUT_WAIT_MS);
        catch_up();
    }
    take_keys();
    act_on_end();
}

// The page's touch sticks, while it shows them: a two-stick pad's axes (left X,
// left Y, right X, right Y; -1..1, up and left negative), mapped to the game
// port by the mode's preset and shaped as the desktop shapes a joystick's
// axes (the page's expo, dual rate and dead band on all but the throttle).
int touch_on;
double touch_raw[4];
int touch_map[4] = {2, 3, 0, 1};   // mode 2
SHAPE_AXIS touch_shape[4] = {shape_axis_plain(), shape_axis_plain(), shape_axis_plain(), shape_axis_plain()};

int touch_axes(int axes[4]) {
    int raw[4];
    for (int k = 0; k < 4; k++) raw[k] = token_axis(touch_raw[k]);
    int set = shape_set_now();
    for (int g = 0; g < 4; g++) axes[g] = shape_value(touch_shape[g], set, raw[touch_map[g]], 0);
    return 1;
}

// The gamepad --joystick names (or the first connected one), as the
// browser has it now; 0 when there is none.
int find_pad(EmscriptenGamepadEvent* pad) {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return 0;
    int count = emscripten_get_num_gamepads();
    for (int i = 0; i < count; i++) {
        if (run_options.joystick >= 0 && i != run_options.joystick) continue;
        if (emscripten_get_gamepad_status(i, pad) == EMSCRIPTEN_RESULT_SUCCESS && pad->connected) return 1;
    }
    return 0;
}

// The gamepad's buttons and axes for the switches (host/script/switches.h);
// a replay's keys are its recording's.
int web_switch_read(int kind, int index) {
    EmscriptenGamepadEvent pad;
    if (run_options.replay || touch_on || !find_pad(&pad)) return SWITCH_UNREAD;
    if (kind == SWITCH_BUTTON) return index < pad.numButtons ? pad.digitalButton[index] != 0 : SWITCH_UNREAD;
    return index < pad.numAxes ? token_axis(pad.axis[index]) : SWITCH_UNREAD;
}

// The game port's four axes from the touch sticks while shown (the program
// looks for its joystick at the start: they stand at rest then), else from
// the gamepad, through --joystick-axes (or the page's preset) and the
// page's shaping as the desktop shapes a joystick's; an axis the pad lacks
// rests at its centre. Axis values -1..1 map as the key script's joy:
// values do. A replay's sticks are its recording's.
int web_joystick(int axes[4]) {
    if (run_options.replay) return 0;
    if (touch_on) return touch_axes(axes);
    EmscriptenGamepadEvent pad;
    if (!find_pad(&pad)) return 0;
    // The latency's stamps on the page's clock: the pad's data arrived at its
    // timestamp, and the program used it when a sampled axis changed.
    static double pad_timestamp;
    static int sampled[4];
    if (pad.timestamp != pad_timestamp) {
        pad_timestamp = pad.timestamp;
        latency_event(LATENCY_JOYSTICK, (uint64_t)(pad.timestamp * 1e6));
    }
    int raw[64];
    int n = pad.numAxes < 64 ? pad.numAxes : 64;
    for (int a = 0; a < n; a++) raw[a] = token_axis(pad.axis[a]);
    shape_game_axes(raw, n, run_options.joy_axis, run_options.joy_reversed, axes);
    for (int k = 0; k < 4; k++) {
        if (axes[k] != sampled[k]) {
            sampled[k] = axes[k];
            latency_used(LATENCY_JOYSTICK, (uint64_t)(emscripten_get_now() * 1e6));
            latency_uses++;
        }
    }
    return 1;
}

void web_close(void) { latency_close(); }

// Test mode: the script's pending groups as the PC asks for them. When
// every group due by the next stop has been delivered and the program looks
// for a key with none waiting, a headless run of the script cut there ends:
// the canvas shows the picture and the program waits for the test.
int stop_pending(void) {
    int pending = script_pending_events();
    while (next_stop < query.stops.size()) {
        uint64_t stop_ns = pc_retrace_start(query.stops[next_stop]);
        // The script's own groups: the switches' looks once a retrace
        // (the page's gamepad buttons) are due at every retrace.
        if (pending && script_next_due_ns() <= stop_ns) break;
        render_and_show(1);
        stopped = 1;
        page_stop((int)next_stop, (double)pc_retrace_index(pc_ns));
        next_stop++;
        while (stopped) emscripten_sleep(5);
    }
    return pending;
}

void headless_idle(uint64_t) {}
void headless_wait_input(void) {}

PC_HOST host_web = {"web", 0, web_idle, web_wait_input, web_wall_ns, web_joystick, web_close, web_picture};
// Headless time (never idle, never waiting for input) with the page's gamepad.
PC_HOST host_web_test = {"web test", 1, headless_idle, headless_wait_input, web_wall_ns, web_joystick,
                         web_close, nullptr};

}  // namespace

void host_web_arguments(int* argc, char*** argv) {
    // Emscripten's C library starts with a umask of 0777, under which the
    // outputs (made with the umask's permissions) could not be read back
    // for download.
    umask(022);
    mkdir(WEB_DOWNLOADS_DIR, 0777);
    char* text = page_query();
    std::string why;
    int status = web_query_parse(text, &query, &why);
    free(text);
    if (status != 0) {
        fprintf(stderr, "kex: %s\n", why.c_str());   // the page shows it
        exit(PC_EXIT_USAGE);
    }
    // The bundled data's hash, which the links the page makes hold and the
    // links it replays must hold.
    static std::string data_hash = link_data_hash(WEB_DATA_DIR);
    EM_ASM({ Module.kexDataHash = UTF8ToString($0); Module.kexLinkMax = $1; }, data_hash.c_str(),
           (int)LINK_MAX_CHARS);
    mkdir(SHARE_DIR, 0777);
    char* link = page_link(LINK_FILE, LINK_MAX_CHARS, (double)LINK_MAX_SCRIPT);
    int replaying = link != nullptr;
    if (link) {
        std::string got = link;
        free(link);
        if (got[0] != 'R') {
            fprintf(stderr, "kex: %s\n", got.c_str() + 1);
            exit(PC_EXIT_USAGE);
        }
        std::string hash = got.substr(1);
        if (!hash.empty() && hash != data_hash) {
            fprintf(stderr,
                    "kex: the link was flown on other data (%s) than this page's (%s): it would not fly the same\n",
                    hash.c_str(), data_hash.c_str());
            exit(PC_EXIT_USAGE);
        }
        query.args.insert(query.args.begin() + 2, "--replay=" LINK_FILE);
    } else if (!query.test) {
        // Every flight of the page is recorded, so that the page can offer a
        // link to it; record= names the file to download as well.
        int recorded = 0;
        for (const std::string& a : query.args) recorded |= a.rfind("--record=", 0) == 0;
        if (!recorded) query.args.insert(query.args.begin() + 2, "--record=" SHARE_FILE);
    }
    // A task's best scores live in the browser's local storage: the page
    // puts them into SCORES_DIR for the run and takes them back at its end.
    // Test mode keeps none, as headless.
    int task = 0;
    for (const std::string& a : query.args) task |= a.rfind("--task=", 0) == 0;
    if (task && !query.test && !replaying) {
        mkdir(SCORES_DIR, 0777);
        EM_ASM({
            var dir = UTF8ToString($0);
            Module.kexScores = dir;
            try {
                for (var i = 0; i < localStorage.length; i++) {
                    var key = localStorage.key(i);
                    if (key.indexOf("kex.scores/") === 0)
                        FS.writeFile(dir + "/" + key.substring(11), localStorage.getItem(key));
                }
            } catch (e) {}
        }, SCORES_DIR);
        query.args.insert(query.args.begin() + 2, "--scores=" SCORES_DIR);
    }
    // The page's stick settings for the gamepad reach the program as a
    // settings file does on the desktop (a replay's sticks and keys are
    // its recording's).
    char* pad = page_pad_settings();
    int configured = 0;
    for (const std::string& a : query.args) configured |= a.rfind("--config", 0) == 0;
    if (pad[0] && !replaying && !configured) {
        mkdir(PAD_SETTINGS_DIR, 0777);
        if (FILE* f = fopen(PAD_SETTINGS_FILE, "w")) {
            fputs(pad, f);
            fclose(f);
            query.args.insert(query.args.begin() + 2, "--config=" PAD_SETTINGS_FILE);
        }
    }
    free(pad);
    if (query.latency) setenv("KEX_LATENCY_LOG", WEB_LATENCY_FILE, 1);
    arg_text = query.args;
    for (std::string& a : arg_text) arg_pointers.push_back(a.data());
    arg_pointers.push_back(nullptr);
    *argc = (int)arg_text.size();
    *argv = arg_pointers.data();
}

PC_HOST* host_web_open(int scale, int) {
    EM_ASM({ Module.kexZoom = $0; }, scale);
    start_ms = emscripten_get_now() - (double)pc_ns / 1e6;
    pace_start(web_wall_ns(), pc_ns);
    last_show_ns = last_yield_ns = 0;
    if (!query.test) latency_open();
    // The sound plays on the page (test mode keeps every sample for the test).
    EM_ASM({ Module.kexSoundRate = $0; Module.kexKeepSound = $1; }, (int)SPEAKER_RATE, query.test);
    sound_set_player(page_sound);
    switches_joystick = web_switch_read;
    if (query.test) {
        script_pending_events = pc_events.pending;
        pc_events.pending = stop_pending;
        next_stop = 0;
        render_and_show(1);
        return &host_web_test;
    }
    EM_ASM({ Module.kexRecording = $0 ? UTF8ToString($0) : ""; Module.kexReplaying = $1; },
           run_options.record, run_options.replay != nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, 1, on_key);
    // A replay in the page has the window's player; its kept states serve
    // the seeks.
    replay_setup(run_options.replay != nullptr, {});
    if (replay.on) states_start(nullptr);
    script_pending_events = pc_events.pending;
    script_next_due = pc_events.next_due_ns;
    script_deliver_due = pc_events.deliver;
    pc_events.next_due_ns = retrace_next_due_ns;
    pc_events.deliver = retrace_deliver;
    render_and_show(0);
    return &host_web;
}

extern "C" EMSCRIPTEN_KEEPALIVE void kex_web_end(void) { end_requested = 1; }

// The current frame: retraces since power-on.
extern "C" EMSCRIPTEN_KEEPALIVE double kex_web_retrace(void) { return (double)pc_retrace_index(pc_ns); }

// The test lets the program go on from a stop.
extern "C" EMSCRIPTEN_KEEPALIVE void kex_web_resume(void) { stopped = 0; }

// The page's choice of gamepad axes: game-port axis 0..3 from host axis
// 0..15, reversed or not; and the choice as it stands, axis * 2 + reversed.
extern "C" EMSCRIPTEN_KEEPALIVE void kex_web_set_axis(int port_axis, int host_axis, int reversed) {
    if (port_axis < 0 || port_axis > 3 || host_axis < 0 || host_axis > 15) return;
    run_options.joy_axis[port_axis] = host_axis;
    run_options.joy_reversed[port_axis] = reversed != 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE int kex_web_get_axis(int port_axis) {
    if (port_axis < 0 || port_axis > 3) return -1;
    return run_options.joy_axis[port_axis] * 2 + run_options.joy_reversed[port_axis];
}

// The page shows its touch sticks, with these settings: the mode (1..4),
// and the expo, the dual rate (the first set; `d` picks full travel) and
// the dead band of the aileron, elevator and rudder. Returns the pad axis (0..3) that holds the
// throttle, which keeps its place when let go; -1 for a mode there is no
// preset for.
extern "C" EMSCRIPTEN_KEEPALIVE int kex_web_touch_setup(int mode, double expo, double rate, double dead) {
    int map[4];
    if (shape_mode_preset(mode, map) != 0) return -1;
    touch_on = 1;
    auto within = [](double v, double low, double high) { return v >= low ? (v <= high ? v : high) : low; };
    for (int g = 0; g < 4; g++) {
        touch_map[g] = map[g];
        touch_shape[g] = shape_axis_plain();
        if (g == 3) continue;
        touch_shape[g].dead = within(dead, 0, 0.5);
        touch_shape[g].expo[0] = touch_shape[g].expo[1] = within(expo, 0, 1);
        touch_shape[g].rate[0] = within(rate, 0.1, 1);
    }
    return map[3];
}

// The touch sticks' positions (-1..1 each), from the page's touch events.
extern "C" EMSCRIPTEN_KEEPALIVE void kex_web_touch(double lx, double ly, double rx, double ry) {
    touch_raw[0] = lx, touch_raw[1] = ly, touch_raw[2] = rx, touch_raw[3] = ry;
}

// A key of the page's touch key bar, typed as the keyboard's.
extern "C" EMSCRIPTEN_KEEPALIVE void kex_web_key(int code) {
    if (run_options.replay) {
        if (code == 27) end_requested = 1;
        return;
    }
    if (code == 'd') shape_set_chosen ^= 1;
    queue_key(code);
}

// The replay's kept states: how many, and the bytes each costs (the page
// shows neither; docs/replay.md gives the figures).
extern "C" EMSCRIPTEN_KEEPALIVE int kex_web_states_kept(void) { return (int)states_kept(); }
extern "C" EMSCRIPTEN_KEEPALIVE double kex_web_state_bytes(void) { return (double)states_bytes_each(); }
