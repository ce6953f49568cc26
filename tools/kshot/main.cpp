// kshot [--frames N] [--software] [--peer SCENARIO [--until WHAT]] [--user FOLDER] [--language NAME]
// [--automapping] [--keys KEYS [--keys-at F]] [--hold KEYS@F-G ...] [--tap KEY@F ...] [--click X,Y@F
// ...] [--right X,Y@F] [--move X,Y@F ...] [--wait MS@F ...] [--frame-ms MS] [--clock-ms MS] [--picture
// F:FILE ...] [--sound FILE.wav] -o FRAME.png
//
// Runs the offline start headless from the build tree's data folder and writes the last frame:
// the engine installed, a fresh user folder, the main window on a surfaceless GLES context (with
// --software a base window drawing in software), startOfflineGame, the keys held for N frames
// (default 1) through the client's key delivery, each frame as the program runs it (scripts,
// the canvases' steps with the game's timer, the render, the frame's upkeep), then the 480 x 320
// game picture as PNG.
//
// With --peer it plays online instead: the scenario's loopback peers listen on 127.0.0.1, the
// login host and port point at the peer called "login" (else the first), and the program's
// online start runs (the first GUI, the connect to the login server); frames run until the game
// server's level has arrived (at most 10 s), then the N frames with the keys held. --until waits
// for something else instead: a named level (after a warp), a new board of the level that
// arrived, the level and every step of the peers played, or offline play after a refused or lost connection
// (at most 30 s). --frame-ms paces the N frames by the real clock, for what the client does over time
// (re-logins); at the end each peer's accepted clients are printed, and whether it played every step of its
// scenario (or its failures).
//
// --click presses and releases the left button at game pixel (X, Y) before frame F (1 to N) runs, as
// the platform delivers a tap; it may be given more than once (buttons of windows that an earlier
// click opened).
//
// --tap queues the key's press and release into the platform's input queue before frame F, as a
// quick tap between two frames arrives; each frame drains that queue first, as the program's frame
// does. --right presses the right button at game pixel (X, Y) before frame F and holds it to the end;
// --move moves the pointer there before frame F (with a button held, a drag).
// --picture F:FILE writes the picture after frame F as well (a state before a later click);
// --sound FILE.wav listens on the loopback sound output (platform/SoundLoopback.h) in place of a
// sound card and writes what the engine played: after each frame the mix of that frame's time
// (--clock-ms MS, else a 60th of a second).
// --hold KEYS@F-G holds the keys from before frame F until frame G has run, for a play that
// needs one key after another; --clock-ms MS makes the engine's clocks stand still but for MS
// milliseconds before each frame, so a run's timers and script timeouts do not follow the
// machine's speed.
// --wait MS@F pauses MS milliseconds of the real clock before frame F, as a player who waits
// before the next tap (what runs on the real clock, such as the script objects' collection every
// 10 s, has its time then).
//
// KEYS: key names joined by "+" or ",": left, right, up, down, space, enter, escape, a letter or
// a digit, or a virtual-key number. --help prints the usage on standard output; bad arguments
// print it on standard error and end with status 2; a run that cannot draw or write, or whose
// level never arrives, ends with status 1.
//
// --keys-at F presses the keys before frame F instead of at the start (after that frame's
// clicks), so a run can first close a window and then see where the keys go.
#include <GLES/gl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Clock.h"
#include "base/Registry.h"
#include "base/TString.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/InputEvent.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TWindow.h"
#include "graphics/images/TBitmap.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "platform/InputDrain.h"
#include "platform/InputQueue.h"
#include "platform/SoundLoopback.h"
#include "player/TPlayer.h"
#include "session/FirstGui.h"
#include "session/Frame.h"
#include "session/FrontEndInput.h"
#include "session/OfflineStart.h"
#include "session/Session.h"
#include "startup/Startup.h"
#include "testing/headless/HeadlessGles.h"
#include "testing/peer/PeerScenario.h"

#ifndef KELNO_BUILD_DATA_DIR
#define KELNO_BUILD_DATA_DIR "data"
#endif

namespace {

constexpr int kGameWidth = 480;
constexpr int kGameHeight = 320;
constexpr int kMaxFrames = 100000;

// Seconds the online start may take to bring the game server's level; the fallback to offline
// play after a refused or lost connection goes through the connection's failure handling first,
// which a loaded machine (a parallel test run) slows most.
constexpr int kLevelWaitSeconds = 10;
constexpr int kOfflineWaitSeconds = 30;

// The pause between frames that --frame-ms may ask for, in milliseconds.
constexpr int kMaxFrameMs = 1000;

const char* const kUsage =
    "usage: kshot [--frames N] [--software] [--peer SCENARIO [--until WHAT]] [--user FOLDER] [--language "
    "NAME] [--automapping] [--keys KEYS [--keys-at F]] [--hold KEYS@F-G ...] [--tap KEY@F ...] [--click "
    "X,Y@F ...] [--right X,Y@F] [--move X,Y@F ...] [--wait MS@F ...] [--frame-ms MS] [--clock-ms MS] "
    "[--picture F:FILE ...] [--sound FILE.wav] -o FRAME.png\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int help() {
    std::fputs(kUsage, stdout);
    std::fputs(
        "Plays the build's demo headless and writes the last frame (480 x 320) as PNG.\n"
        "  --frames N        frames to run with the keys held, 1 to 100000 (default 1)\n"
        "  --keys KEYS       keys held: left, right, up, down, space, enter, escape, tab, a letter,\n"
        "                    a digit or a virtual-key number, joined by '+' or ','; \"alt\" among\n"
        "                    them holds Alt with them (alt+2 shows the minimap)\n"
        "  --keys-at F       press the keys before frame F (after its clicks) instead of at\n"
        "                    the start\n"
        "  --click X,Y@F     press and release the left button at game pixel (X, Y) before\n"
        "                    frame F runs; may be given more than once\n"
        "  --software        draw in software instead of on the headless GLES context\n"
        "  --automapping     draw the map's part pictures as the player explores (the user's\n"
        "                    automapping preference, off in the fresh user folder)\n"
        "  --language NAME   the language the user chose earlier (\"Deutsch\"), stored in the fresh\n"
        "                    user folder's .registry before the start\n"
        "  --user FOLDER     run in this existing user folder and keep it (default a fresh one,\n"
        "                    removed at the end): a second run finds what the first cached\n"
        "  --peer SCENARIO   play online against the scenario's loopback peers (see kpeer)\n"
        "  --until WHAT      with --peer, what the start waits for (at most 10 s; offline 30 s)\n"
        "                    before the frames:\n"
        "                    level (the default: the game server's level has arrived),\n"
        "                    level:NAME (the level NAME has arrived, e.g. after a warp),\n"
        "                    board (the level arrived, then its board changed),\n"
        "                    offline (offline play after a refused or lost connection),\n"
        "                    played (the level arrived and every peer played its steps),\n"
        "                    start (no wait: the frames follow the online start)\n"
        "  --frame-ms MS     pause MS milliseconds (0 to 1000) of the real clock after each frame\n"
        "  --tap KEY@F       press and release KEY (a --keys name) between frame F - 1 and F,\n"
        "                    through the input queue; may be given more than once\n"
        "  --right X,Y@F     press the right button at game pixel (X, Y) before frame F and hold it\n"
        "  --move X,Y@F      move the pointer to game pixel (X, Y) before frame F; may be given\n"
        "                    more than once\n"
        "  --picture F:FILE  also write the picture after frame F (1 to N); may be given more than once\n"
        "  --sound FILE.wav  play the sounds into the loopback output and write the mix (44 100 Hz\n"
        "                    stereo) of each frame's time (--clock-ms MS, else a 60th of a second)\n"
        "  --hold KEYS@F-G   hold the keys from before frame F until frame G has run; may be given\n"
        "                    more than once\n"
        "  --clock-ms MS     the engine's clocks move by MS milliseconds (1 to 1000) before each\n"
        "                    frame and stand still otherwise\n"
        "  --wait MS@F       pause MS milliseconds (0 to 60000) of the real clock before frame F\n"
        "  -o FRAME.png      the picture to write\n",
        stdout);
    return 0;
}

int failWith(const std::string& message) {
    std::fprintf(stderr, "kshot: %s\n", message.c_str());
    return 1;
}

// The modifier bit of the left Alt key in key records.
constexpr int kLeftAlt = 0x10;

// The virtual-key code of a key name; 0 for a name it does not know.
int keyCode(const std::string& name) {
    struct Named {
        const char* name;
        int code;
    };
    static const Named named[] = {{"left", 37},  {"up", 38},    {"right", 39},  {"down", 40},
                                  {"space", 32}, {"enter", 13}, {"escape", 27}, {"tab", 9}};
    for (const Named& key : named) {
        if (name == key.name) return key.code;
    }
    if (name.size() == 1 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')))
        return std::toupper(static_cast<unsigned char>(name[0]));
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return name[0];
    if (!name.empty() && name.size() <= 3 && name.find_first_not_of("0123456789") == std::string::npos) {
        const int code = std::atoi(name.c_str());
        return code > 0 && code < 256 ? code : 0;
    }
    return 0;
}

// The keys of --keys; "alt" among them holds the left Alt key with all of them.
bool parseKeys(const std::string& text, std::vector<int>& codes, int& modifiers) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("+,", start);
        if (end == std::string::npos) end = text.size();
        const std::string name = text.substr(start, end - start);
        start = end + 1;
        if (name == "alt") {
            modifiers |= kLeftAlt;
            continue;
        }
        const int code = keyCode(name);
        if (!code) return false;
        codes.push_back(code);
    }
    return !codes.empty();
}

bool parseNumber(const std::string& text, int least, int most, int& value) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::atoi(text.c_str());
    return value >= least && value <= most;
}

// A left-button tap at a game pixel before a frame.
struct Click {
    int x = 0, y = 0, frame = 1;
};

// "X,Y@F" with X, Y inside the game picture and F a frame number.
bool parseClick(const std::string& text, Click& click) {
    const size_t comma = text.find(',');
    const size_t at = text.find('@');
    if (comma == std::string::npos || at == std::string::npos || at < comma) return false;
    return parseNumber(text.substr(0, comma), 0, kGameWidth - 1, click.x) &&
           parseNumber(text.substr(comma + 1, at - comma - 1), 0, kGameHeight - 1, click.y) &&
           parseNumber(text.substr(at + 1), 1, kMaxFrames, click.frame);
}

// A key pressed and released between two frames.
struct KeyTap {
    int code = 0, frame = 1;
};

// "KEY@F" with a key name of --keys and a frame number.
bool parseTap(const std::string& text, KeyTap& tap) {
    const size_t at = text.find('@');
    if (at == std::string::npos) return false;
    tap.code = keyCode(text.substr(0, at));
    return tap.code != 0 && parseNumber(text.substr(at + 1), 1, kMaxFrames, tap.frame);
}

// Both records in the queue at once, as the desktop queues a tap that is shorter than a frame.
void queueTap(const KeyTap& tap) {
    for (const InputEventType type : {InputKeyDown, InputKeyUp}) {
        auto record = std::make_unique<TInputEvent>();
        record->type = type;
        record->key = tap.code;
        queueInputEvent(std::move(record));
    }
}

// The pointer moved to a game pixel (device pixels: the game picture turned a quarter, as for tap).
void movePointer(TWindow* window, const Click& to) {
    deliverPointerMove(window, 0, float(kGameHeight - to.y), float(to.x), 0);
}

// The right button pressed at a game pixel (button 3), and held.
void pressRight(TWindow* window, const Click& click) {
    movePointer(window, click);
    deliverPointerButton(window, 0, 3, true, 0);
}

// Keys held over a span of frames.
struct Hold {
    std::vector<int> codes;
    int modifiers = 0;
    int first = 1, last = 1;
};

// "KEYS@F-G" with 1 <= F <= G.
bool parseHold(const std::string& text, Hold& hold) {
    const size_t at = text.rfind('@');
    const size_t dash = at == std::string::npos ? at : text.find('-', at);
    if (at == std::string::npos || dash == std::string::npos) return false;
    return parseKeys(text.substr(0, at), hold.codes, hold.modifiers) &&
           parseNumber(text.substr(at + 1, dash - at - 1), 1, kMaxFrames, hold.first) &&
           parseNumber(text.substr(dash + 1), hold.first, kMaxFrames, hold.last);
}

// The engine's clocks from the moment it is installed: they move only when the run says so.
class SteppedClock : public ClockSource {
public:
    explicit SteppedClock(double now) : now_(now) {}
    double absoluteTime() override { return now_; }
    int64_t unixTime() override { return static_cast<int64_t>(now_ + kUnixTimeOf2001); }
    void advance(double seconds) { now_ += seconds; }

private:
    double now_;
};

// The tap as the platform delivers it: the window's device pixels hold the game picture turned a
// quarter, so game (x, y) is device (game height - y, x).
void tap(TWindow* window, const Click& click) {
    deliverPointerMove(window, 0, float(kGameHeight - click.y), float(click.x), 0);
    deliverPointerButton(window, 0, 1, true, 0);
    deliverPointerButton(window, 0, 1, false, 0);
}

// A picture written after frame F as well as the last.
struct FramePicture {
    int frame = 1;
    std::string path;
};

// "F:FILE" with F a frame number.
bool parseFramePicture(const std::string& text, FramePicture& picture) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 >= text.size()) return false;
    picture.path = text.substr(colon + 1);
    return parseNumber(text.substr(0, colon), 1, kMaxFrames, picture.frame);
}

// A pause of the real clock before a frame.
struct Wait {
    int ms = 0, frame = 1;
};

// "MS@F" with MS up to a minute and F a frame number.
bool parseWait(const std::string& text, Wait& wait) {
    const size_t at = text.find('@');
    if (at == std::string::npos) return false;
    return parseNumber(text.substr(0, at), 0, 60000, wait.ms) &&
           parseNumber(text.substr(at + 1), 1, kMaxFrames, wait.frame);
}

// The loopback's mix after each frame: a frame's share at the 60 frames a second the program
// draws.
constexpr int kMixFramesPerFrame = kLoopbackRate / 60;

// A canonical PCM WAV file of the interleaved 16-bit stereo mix.
bool writeMix(const std::vector<int16_t>& mix, const std::string& path) {
    std::string out = "RIFF";
    auto put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xff));
    };
    const auto bytes = uint32_t(mix.size() * 2);
    put(36 + bytes, 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(kLoopbackRate, 4);
    put(kLoopbackRate * 4, 4);
    put(4, 2);
    put(16, 2);
    out += "data";
    put(bytes, 4);
    for (int16_t sample : mix) put(uint16_t(sample), 2);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << out;
    return bool(file);
}

// What the online start waits for before the frames.
struct Until {
    enum Kind { start, level, namedLevel, board, offline, played } kind = level;
    std::string levelName;
};

bool parseUntil(const std::string& text, Until& until) {
    if (text == "start")
        until.kind = Until::start;
    else if (text == "level")
        until.kind = Until::level;
    else if (text == "board")
        until.kind = Until::board;
    else if (text == "offline")
        until.kind = Until::offline;
    else if (text == "played")
        until.kind = Until::played;
    else if (text.rfind("level:", 0) == 0 && text.size() > 6) {
        until.kind = Until::namedLevel;
        until.levelName = text.substr(6);
    } else {
        return false;
    }
    return true;
}

// The game picture of the software window: its rotation panel holds it in game orientation.
std::vector<uint8_t> readSoftwarePicture(TWindow& window) {
    std::vector<uint8_t> picture;
    auto* panel = dynamic_cast<TDrawingPanelPort*>(window.rotationPanel);
    if (!panel || panel->width != kGameWidth || panel->height != kGameHeight || !panel->getPixels())
        return picture;
    picture.resize(size_t(kGameWidth) * kGameHeight * 4);
    for (int y = 0; y < kGameHeight; ++y) {
        const uint8_t* row = panel->getPixels() + size_t(y) * size_t(panel->getPitch());
        for (int x = 0; x < kGameWidth; ++x) {
            uint8_t* to = &picture[(size_t(y) * kGameWidth + size_t(x)) * 4];
            to[0] = row[x * 4];
            to[1] = row[x * 4 + 1];
            to[2] = row[x * 4 + 2];
            to[3] = 255;
        }
    }
    return picture;
}

bool writePicture(const std::vector<uint8_t>& picture, const std::string& path) {
    TBitmap bitmap(kGameWidth, kGameHeight, false, 3);
    if (!bitmap.data || picture.size() != size_t(kGameWidth) * kGameHeight * 4) return false;
    std::copy(picture.begin(), picture.end(), bitmap.data + bitmap.levelOffsets[0]);
    return bitmap.save(TString(path.c_str()));
}

// One frame as the program's frame function runs it after pacing and input.
void runFrame() {
    handleInputEvents();
    engineUpdate();
    runCanvasTimers();
    RenderGUI();
    endFrame(50);
}

// The scenario's peers, listening; null with the reason on standard error.
std::unique_ptr<testing_support::PeerScenario> startPeers(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "kshot: cannot read %s\n", path.c_str());
        return nullptr;
    }
    std::stringstream text;
    text << file.rdbuf();
    auto scenario = std::make_unique<testing_support::PeerScenario>();
    std::string error;
    if (!scenario->load(text.str(), error)) {
        std::fprintf(stderr, "kshot: %s: %s\n", path.c_str(), error.c_str());
        return nullptr;
    }
    if (!scenario->start()) {
        std::fprintf(stderr, "kshot: cannot listen on 127.0.0.1\n");
        return nullptr;
    }
    return scenario;
}

// The port the client logs in to: the peer called "login", else the first that listens.
int loginPeerPort(const testing_support::PeerScenario& scenario) {
    const auto ports = scenario.ports();
    for (const auto& [name, port] : ports) {
        if (name == "login") return port;
    }
    return ports.front().second;
}

// The local player stands in the level the game server spoke of, with nothing more awaited:
// a level that offline play loaded does not count.
TServerLevel* arrivedLevel() {
    auto* player = dynamic_cast<TPlayer*>(localPlayer());
    const TClient* client = currentClient();
    if (!client || !player || !player->level || player->levelLoading) return nullptr;
    if (player->level != client->currentLevel) return nullptr;
    return player->level;
}

// Offline play in place of the server: no connection, the offline server, and the local player
// standing in a level it awaits no other in.
bool inOfflinePlay() {
    auto* player = dynamic_cast<TPlayer*>(localPlayer());
    return !currentClient() && isOfflineOrLoginServer() == 2 && player && player->level &&
           !player->levelLoading;
}

// The layer-0 tiles of a level, row by row.
std::vector<int32_t> boardOf(TServerLevel& level) {
    std::vector<int32_t> tiles;
    tiles.reserve(TServerLevel::kTileCount);
    for (int y = 0; y < TServerLevel::kSize; ++y) {
        for (int x = 0; x < TServerLevel::kSize; ++x) tiles.push_back(level.getTileAt(x, y));
    }
    return tiles;
}

// Frames of the online start until what `until` names has come, a few milliseconds apart while
// the peers answer; false after the wait. `what` says what came.
int waitSeconds(const Until& until) {
    return until.kind == Until::offline ? kOfflineWaitSeconds : kLevelWaitSeconds;
}

// On the GLES panel each frame ends as the program's present ends it, with the driver's work done:
// a frame the driver never finishes piles its draws onto the next.
bool finishGlFrames = false;

void runShownFrame() {
    runFrame();
    if (finishGlFrames) glFinish();
}

bool runUntil(const Until& until, testing_support::PeerScenario& peers, int& frames, std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds(until));
    frames = 0;
    TServerLevel* boardLevel = nullptr;
    std::vector<int32_t> firstBoard;
    while (std::chrono::steady_clock::now() < deadline) {
        runShownFrame();
        ++frames;
        TServerLevel* level = arrivedLevel();
        switch (until.kind) {
            case Until::start:
                return what = "the online start ran", true;
            case Until::level:
                if (level)
                    return what = std::string("the level ") + level->fileName.text() + " arrived", true;
                break;
            case Until::namedLevel:
                if (level && until.levelName == level->fileName.text()) {
                    return what = "the level " + until.levelName + " arrived", true;
                }
                break;
            case Until::board:
                // The board as the level arrived; a change later is the new board.
                if (level && level != boardLevel) {
                    boardLevel = level;
                    firstBoard = boardOf(*level);
                } else if (level && boardOf(*level) != firstBoard) {
                    return what = std::string("the board of ") + level->fileName.text() + " changed", true;
                }
                break;
            case Until::offline:
                if (inOfflinePlay()) return what = "offline play began", true;
                break;
            case Until::played: {
                bool done = level != nullptr;
                for (const auto& [name, port] : peers.ports()) done = done && peers.peer(name)->waitDone(0);
                if (done) return what = "the peers played every step", true;
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// What the wait was for, in the line that tells it never came.
std::string awaited(const Until& until) {
    switch (until.kind) {
        case Until::namedLevel:
            return "no level " + until.levelName + " arrived from the peers";
        case Until::board:
            return "no new board came from the peers";
        case Until::offline:
            return "no offline play began";
        case Until::played:
            return "the peers did not play every step";
        case Until::start:
        case Until::level:
            break;
    }
    return "no level arrived from the peers";
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 1;
    int frameMs = 0;
    Until until;
    bool untilGiven = false;
    std::vector<int> keys;
    int keysAt = 1;
    std::vector<Click> clicks;
    std::vector<KeyTap> taps;
    Click right;
    std::vector<Click> moves;
    bool rightGiven = false;
    std::vector<Hold> holds;
    int clockMs = 0;
    std::vector<Wait> waits;
    int keyModifiers = 0;
    bool software = false;
    bool automapping = false;
    std::string language;
    std::string output;
    std::string scenarioPath;
    std::vector<FramePicture> framePictures;
    std::string soundPath;
    std::string userPath;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--help" || option == "-h") {
            return help();
        } else if (option == "--software") {
            software = true;
        } else if (option == "--automapping") {
            automapping = true;
        } else if (option == "--language" && hasValue) {
            language = argv[++i];
            if (language.empty()) return usage();
        } else if (option == "--user" && hasValue) {
            userPath = argv[++i];
            std::error_code error;
            if (userPath.empty() || !std::filesystem::is_directory(userPath, error)) return usage();
        } else if (option == "--peer" && hasValue) {
            scenarioPath = argv[++i];
            if (scenarioPath.empty()) return usage();
        } else if (option == "--frames" && hasValue) {
            if (!parseNumber(argv[++i], 1, kMaxFrames, frames)) return usage();
        } else if (option == "--frame-ms" && hasValue) {
            if (!parseNumber(argv[++i], 0, kMaxFrameMs, frameMs)) return usage();
        } else if (option == "--until" && hasValue) {
            if (!parseUntil(argv[++i], until)) return usage();
            untilGiven = true;
        } else if (option == "--click" && hasValue) {
            Click click;
            if (!parseClick(argv[++i], click)) return usage();
            clicks.push_back(click);
        } else if (option == "--tap" && hasValue) {
            KeyTap tap;
            if (!parseTap(argv[++i], tap)) return usage();
            taps.push_back(tap);
        } else if (option == "--right" && hasValue) {
            if (!parseClick(argv[++i], right)) return usage();
            rightGiven = true;
        } else if (option == "--move" && hasValue) {
            Click move;
            if (!parseClick(argv[++i], move)) return usage();
            moves.push_back(move);
        } else if (option == "--wait" && hasValue) {
            Wait wait;
            if (!parseWait(argv[++i], wait)) return usage();
            waits.push_back(wait);
        } else if (option == "--keys" && hasValue) {
            if (!parseKeys(argv[++i], keys, keyModifiers)) return usage();
        } else if (option == "--picture" && hasValue) {
            FramePicture picture;
            if (!parseFramePicture(argv[++i], picture)) return usage();
            framePictures.push_back(picture);
        } else if (option == "--hold" && hasValue) {
            Hold hold;
            if (!parseHold(argv[++i], hold)) return usage();
            holds.push_back(hold);
        } else if (option == "--clock-ms" && hasValue) {
            if (!parseNumber(argv[++i], 1, kMaxFrameMs, clockMs)) return usage();
        } else if (option == "--sound" && hasValue) {
            soundPath = argv[++i];
            if (soundPath.empty()) return usage();
        } else if (option == "--keys-at" && hasValue) {
            if (!parseNumber(argv[++i], 1, kMaxFrames, keysAt)) return usage();
        } else if (option == "-o" && hasValue) {
            output = argv[++i];
        } else {
            return usage();
        }
    }
    if (output.empty() || (untilGiven && scenarioPath.empty())) return usage();
    for (const FramePicture& picture : framePictures)
        if (picture.frame > frames) return usage();

    // Declared before the engine's start, so that the peers outlive the client's connection.
    std::unique_ptr<testing_support::PeerScenario> peers;
    if (!scenarioPath.empty()) {
        peers = startPeers(scenarioPath);
        if (!peers) return 1;
    }

    // Installed before the engine's start, so that the sound player opens the loopback in place of
    // the system's output.
    std::unique_ptr<SoundLoopback> loopback;
    std::vector<int16_t> mix;
    if (!soundPath.empty()) {
        if (!SoundLoopback::available()) return failWith("this OpenAL has no loopback sound output");
        loopback = std::make_unique<SoundLoopback>();
    }

    // A user folder of this run's own, so that nothing of a user's settings or caches changes
    // the picture; removed at the end. With --user the given one, kept, as a user's own is
    // between two runs of the program.
    std::string userTemplate = (std::filesystem::temp_directory_path() / "kshot-XXXXXX").string();
    if (userPath.empty() && !mkdtemp(userTemplate.data())) return failWith("no temporary user folder");
    const std::filesystem::path userFolder =
        userPath.empty() ? std::filesystem::path(userTemplate) : std::filesystem::absolute(userPath);
    struct RemoveFolder {
        std::filesystem::path path;
        ~RemoveFolder() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    } removeUser{userPath.empty() ? userFolder : std::filesystem::path()};

    if (!software) {
        finishGlFrames = true;
        const headless_gles::Context& context = headless_gles::makeCurrent();
        if (!context.ok) return failWith(context.failure);
        glDisable(GL_DITHER);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    installEngine();
    setupDataDirectories(TString(KELNO_BUILD_DATA_DIR), TString(userFolder.c_str()));
    // As a user who chose the language in an earlier run: the start reads it from ".registry".
    if (!language.empty() && !setRegistryValue("language", TString(language.data(), int(language.size())))) {
        return failWith("the language could not be stored");
    }
    if (peers) setLoginServers(TString("127.0.0.1"), TString(), TString(), loginPeerPort(*peers));
    clientStart(TString((std::string(KELNO_BUILD_DATA_DIR) + "/kshot").c_str()));
    // The user's choice of map pictures, which the fresh user folder would leave off.
    if (automapping) clientOptions().automapping = true;
    TWindow* window = nullptr;
    if (software) {
        window = new TWindow;
        setMainWindow(window);
        initMainWindow(window);
    } else {
        if (!createMainWindow()) return failWith("no main window");
        window = mainWindow();
    }

    if (peers) {
        // The program's online start: the first GUI, then the connect to the login server,
        // which sends the client on to the game server and its level.
        initFirstGui(true);
        int waited = 0;
        std::string what;
        if (!runUntil(until, *peers, waited, what)) {
            delete currentClient();
            return failWith(awaited(until) + " within " + std::to_string(waitSeconds(until)) + " s");
        }
        std::printf("kshot: %s after %d frames\n", what.c_str(), waited);
        std::fflush(stdout);
    } else {
        // The shipped offline weapon places the player in the start level and shows the status
        // elements again (respawn offline clears them).
        if (!startOfflineGame()) return failWith("the offline start found no offline scripts");
    }

    std::unique_ptr<SteppedClock> clock;
    ClockSource* realClock = nullptr;
    if (clockMs > 0) {
        clock = std::make_unique<SteppedClock>(getAbsoluteTime());
        realClock = setClockSource(clock.get());
    }
    auto pressKeys = [&] {
        for (int code : keys) deliverKeyEvent(InputEvent::actionPress, code, TString(), keyModifiers);
    };
    if (keysAt == 1) pressKeys();
    for (int frame = 0; frame < frames; ++frame) {
        for (const Hold& hold : holds) {
            if (hold.first != frame + 1) continue;
            for (int code : hold.codes)
                deliverKeyEvent(InputEvent::actionPress, code, TString(), hold.modifiers);
        }
        for (const Wait& wait : waits) {
            if (wait.frame == frame + 1) std::this_thread::sleep_for(std::chrono::milliseconds(wait.ms));
        }
        for (const Click& click : clicks) {
            if (click.frame == frame + 1) tap(window, click);
        }
        for (const KeyTap& key : taps) {
            if (key.frame == frame + 1) queueTap(key);
        }
        if (rightGiven && right.frame == frame + 1) pressRight(window, right);
        for (const Click& move : moves) {
            if (move.frame == frame + 1) movePointer(window, move);
        }
        if (clock) clock->advance(clockMs / 1000.0);
        if (keysAt > 1 && keysAt == frame + 1) pressKeys();
        runShownFrame();
        if (loopback)
            loopback->render(clockMs > 0 ? kLoopbackRate * clockMs / 1000 : kMixFramesPerFrame, mix);
        for (const FramePicture& wanted : framePictures) {
            if (wanted.frame != frame + 1) continue;
            const std::vector<uint8_t> picture =
                software ? readSoftwarePicture(*window) : headless_gles::readGamePicture();
            if (picture.empty() || !writePicture(picture, wanted.path))
                return failWith(wanted.path + ": the PNG could not be written");
        }
        for (const Hold& hold : holds) {
            if (hold.last != frame + 1) continue;
            for (int code : hold.codes)
                deliverKeyEvent(InputEvent::actionRelease, code, TString(), hold.modifiers);
        }
        if (frameMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(frameMs));
    }
    if (loopback && !writeMix(mix, soundPath))
        return failWith(soundPath + ": the sound could not be written");
    const std::vector<uint8_t> picture =
        software ? readSoftwarePicture(*window) : headless_gles::readGamePicture();
    for (int code : keys) deliverKeyEvent(InputEvent::actionRelease, code, TString(), keyModifiers);
    // The connection's thread ends before the peers it talks to.
    delete currentClient();
    if (clock) setClockSource(realClock);
    if (peers) {
        for (const auto& [name, port] : peers->ports()) {
            testing_support::ProtocolPeer* peer = peers->peer(name);
            std::printf("kshot: peer %s accepted %d clients\n", name.c_str(), peer->clientsAccepted());
            // Whether the scenario's own checks (expect, await) held: a scenario may wait for what
            // the keys make the player do.
            const std::vector<std::string> failures = peer->failures();
            for (const std::string& failure : failures)
                std::printf("kshot: peer %s: %s\n", name.c_str(), failure.c_str());
            if (failures.empty())
                std::printf(peer->waitDone(0) ? "kshot: peer %s played every step\n"
                                              : "kshot: peer %s has steps left\n",
                            name.c_str());
        }
    }
    if (picture.empty()) return failWith("the frame could not be read");
    if (!writePicture(picture, output)) return failWith(output + ": the PNG could not be written");
    return 0;
}
