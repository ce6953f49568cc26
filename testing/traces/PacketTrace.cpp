// packet_trace SCENARIO.peer [--frames N] [--keys KEYS] -o TRACE
//
// Plays a loopback-peer scenario against the whole client as the program runs it online (every
// folder installed, the main window on the headless GLES context, the first GUI with its connect
// to the login server, frames of engineUpdate, the canvases' timers, the render and the frame's
// upkeep) and writes what the client sent: per peer, in the order of the scenario's listen lines,
// one packet a line (PacketTraceFormat.h). --keys holds keys down through the N frames (the
// player walks: left, up, right, down, joined by "+").
//
// The run is made repeatable. Every engine clock reads a fixed start time that each frame moves
// on by 50 ms; the user folder is fresh; the device identifier is a fixed text. And the frames go
// in lockstep with the peers: before each frame the client has written everything it queued
// (its connect done), and every peer has played all its steps, or nothing changed at any peer
// for a while (a peer the client has not reached yet, or one waiting for a packet; a step played
// is a change, and a peer in a pause step is never still). So what a
// peer sends in answer to a frame reaches the client in the next frame, whatever the machine's
// speed. The frames run until every peer has played its steps, then N more (default 20). At
// the end the client's connection closes and the peers read its last bytes before the trace is
// taken. The engine's log goes to standard output.
//
// Exit status 0 with the trace written; 1 when the scenario cannot be read or played (the reason
// on standard error, with every peer's failures); 2 for bad arguments.
#include <GLES/gl.h>

#include <atomic>
#include <chrono>
#include <cmath>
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
#include "base/FileSystem.h"
#include "base/SystemIdentifiers.h"
#include "base/TString.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "client/settings/InputEvent.h"
#include "graphics/TWindow.h"
#include "net/NetworkThread.h"
#include "net/TByteTransport.h"
#include "net/TClient.h"
#include "session/FirstGui.h"
#include "session/Frame.h"
#include "session/FrontEndInput.h"
#include "session/Session.h"
#include "startup/Startup.h"
#include "testing/headless/HeadlessGles.h"
#include "testing/peer/PeerScenario.h"
#include "testing/traces/PacketTraceFormat.h"

#ifndef KELNO_BUILD_DATA_DIR
#define KELNO_BUILD_DATA_DIR "data"
#endif

namespace {

// 2026-01-01 00:00:00 UTC, in seconds since 2001-01-01: the clock every run starts from.
constexpr double kStartTime = 788918400.0;
constexpr int kFrameMs = 50;
// The modification time (Unix seconds) every file of the run's data folder carries.
constexpr int kFixedFileTime = 1700000000;
constexpr int kMaxFrames = 10000;
// Before a frame: how long nothing may change at the peers before a peer that has not played
// all its steps counts as waiting for the client, and how long the wait may take at most.
constexpr double kStillSeconds = 1.0;
constexpr double kWaitSeconds = 10;
// The frames until every peer has played its steps, at most.
constexpr int kMaxExchangeFrames = 400;

const char* const kUsage = "usage: packet_trace SCENARIO.peer [--frames N] [--keys KEYS] -o TRACE\n";

// Every engine clock, standing still until the frames move it. Atomic: the network thread reads
// the clock while the game thread moves it.
class TraceClock final : public ClockSource {
public:
    explicit TraceClock(double start) : now_(start) {}
    double absoluteTime() override { return now_.load(); }
    int64_t unixTime() override { return static_cast<int64_t>(std::floor(now_.load() + kUnixTimeOf2001)); }
    void advanceMilliseconds(int milliseconds) { now_.store(now_.load() + milliseconds / 1000.0); }

private:
    std::atomic<double> now_;
};

// The default device identifier digests the machine's own id: another machine, another login.
class FixedDeviceIdentity final : public DeviceIdentity {
public:
    TString deviceUniqueIdentifier() override { return TString("packet-trace-device"); }
};

// Key names joined by "+": left, up, right, down (the player's walk).
bool parseKeys(const std::string& text, std::vector<int>& codes) {
    static const std::pair<const char*, int> named[] = {
        {"left", 37}, {"up", 38}, {"right", 39}, {"down", 40}};
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('+', start);
        if (end == std::string::npos) end = text.size();
        const std::string name = text.substr(start, end - start);
        int code = 0;
        for (const auto& [known, value] : named) {
            if (name == known) code = value;
        }
        if (!code) return false;
        codes.push_back(code);
        start = end + 1;
    }
    return !codes.empty();
}

int failWith(const std::string& message) {
    std::fprintf(stderr, "packet_trace: %s\n", message.c_str());
    return 1;
}

void runFrame() {
    engineUpdate();
    runCanvasTimers();
    RenderGUI();
    endFrame(kFrameMs);
}

// What the peers have seen and done so far.
struct Progress {
    size_t received = 0;
    size_t steps = 0;
    int pausing = 0;
    int frames = 0;
    int clients = 0;
    int done = 0;
    bool operator==(const Progress&) const = default;
};

Progress progressOf(testing_support::PeerScenario& scenario) {
    Progress progress;
    for (const auto& [name, port] : scenario.ports()) {
        testing_support::ProtocolPeer* peer = scenario.peer(name);
        progress.received += peer->received().size();
        progress.steps += peer->stepsPlayed();
        progress.pausing += peer->pausing() ? 1 : 0;
        progress.frames += peer->framesReceived();
        progress.clients += peer->clientsAccepted();
        progress.done += peer->waitDone(0) ? 1 : 0;
    }
    return progress;
}

bool everyPeerDone(testing_support::PeerScenario& scenario) {
    return progressOf(scenario).done == int(scenario.ports().size());
}

// The client has written all it queued: no packet waits between the threads, and the current
// connection (if any) has finished connecting and holds no unsent bytes. A connection that
// failed keeps what it could not send.
bool clientWroteEverything() {
    if (getOutgoingPacketCount() > 0) return false;
    TClient* client = currentClient();
    if (!client) return true;
    std::lock_guard<std::mutex> lock(connectionMutex());
    TByteTransport* socket = client->getSocket();
    if (!socket || socket->hasFailed() || client->hasFailedFlag()) return true;
    if (socket->getStatus() == TByteTransport::statusConnecting) return false;
    return client->getOutgoingLoad() == 0;
}

// Waits until the client has written everything and the peers have answered it: every peer
// done, or nothing changed at the peers for kStillSeconds. False after kWaitSeconds.
bool waitForThePeers(testing_support::PeerScenario& scenario) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(kWaitSeconds);
    Progress last = progressOf(scenario);
    auto lastChange = Clock::now();
    while (Clock::now() < deadline) {
        const bool written = clientWroteEverything();
        const Progress now = progressOf(scenario);
        // A peer in a pause is not waiting for the client: the frame waits for the pause's end,
        // so how long a pause lasts never decides in which frame what follows it arrives.
        if (!(now == last) || now.pausing > 0) {
            last = now;
            lastChange = Clock::now();
        }
        if (written && now.done == int(scenario.ports().size())) return true;
        if (written && Clock::now() - lastChange >= std::chrono::duration<double>(kStillSeconds)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::string peerFailures(testing_support::PeerScenario& scenario) {
    std::string text;
    for (const auto& [name, port] : scenario.ports()) {
        for (const std::string& failure : scenario.peer(name)->failures())
            text += "\n  " + name + ": " + failure;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string scenarioPath;
    std::string output;
    int frames = 20;
    std::string keyNames;
    std::vector<int> keys;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--frames" && hasValue) {
            const std::string value = argv[++i];
            if (value.empty() || value.size() > 5 ||
                value.find_first_not_of("0123456789") != std::string::npos)
                return std::fputs(kUsage, stderr), 2;
            frames = std::atoi(value.c_str());
            if (frames < 0 || frames > kMaxFrames) return std::fputs(kUsage, stderr), 2;
        } else if (option == "--keys" && hasValue) {
            keyNames = argv[++i];
            if (!parseKeys(keyNames, keys)) return std::fputs(kUsage, stderr), 2;
        } else if (option == "-o" && hasValue) {
            output = argv[++i];
        } else if (scenarioPath.empty() && !option.empty() && option[0] != '-') {
            scenarioPath = option;
        } else {
            return std::fputs(kUsage, stderr), 2;
        }
    }
    if (scenarioPath.empty() || output.empty()) return std::fputs(kUsage, stderr), 2;

    // Never deleted: the engine's threads and static objects may read the clock until the process
    // ends.
    TraceClock& clock = *new TraceClock(kStartTime);
    setClockSource(&clock);

    std::ifstream file(scenarioPath, std::ios::binary);
    if (!file) return failWith("cannot read " + scenarioPath);
    std::stringstream text;
    text << file.rdbuf();
    // Declared before the engine's start, so that the peers outlive the client's connection.
    testing_support::PeerScenario scenario;
    std::string error;
    if (!scenario.load(text.str(), error)) return failWith(scenarioPath + ": " + error);
    if (scenario.ports().empty()) return failWith(scenarioPath + ": no peer listens");
    if (!scenario.start()) return failWith("cannot listen on 127.0.0.1");
    int loginPort = scenario.ports().front().second;
    for (const auto& [name, port] : scenario.ports()) {
        if (name == "login") loginPort = port;
    }

    std::string userTemplate = (std::filesystem::temp_directory_path() / "packet-trace-XXXXXX").string();
    if (!mkdtemp(userTemplate.data())) return failWith("no temporary user folder");
    struct RemoveFolder {
        std::filesystem::path path;
        ~RemoveFolder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removeUser{userTemplate};

    // The client asks the server whether its files are current by their times, so the data
    // folder is a copy whose files all carry one fixed time: the build's copy has the time of
    // the build.
    std::string dataTemplate = (std::filesystem::temp_directory_path() / "packet-trace-data-XXXXXX").string();
    if (!mkdtemp(dataTemplate.data())) return failWith("no temporary data folder");
    RemoveFolder removeData{dataTemplate};
    {
        std::error_code error;
        std::filesystem::copy(KELNO_BUILD_DATA_DIR, dataTemplate, std::filesystem::copy_options::recursive,
                              error);
        if (error) return failWith("cannot copy the data folder: " + error.message());
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dataTemplate)) {
            if (entry.is_regular_file())
                setFileModificationTime(TString(entry.path().c_str()), kFixedFileTime);
        }
    }
    const std::string dataFolder = dataTemplate + "/";

    const headless_gles::Context& context = headless_gles::makeCurrent();
    if (!context.ok) return failWith(context.failure);
    glDisable(GL_DITHER);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    installEngine();
    static FixedDeviceIdentity identity;
    Seam<DeviceIdentity>::install(&identity);
    setupDataDirectories(TString(dataFolder.c_str()), TString(userTemplate.c_str()));
    setLoginServers(TString("127.0.0.1"), TString(), TString(), loginPort);
    clientStart(TString((std::string(KELNO_BUILD_DATA_DIR) + "/packet_trace").c_str()));
    if (!createMainWindow()) return failWith("no main window");

    initFirstGui(true);
    // Each frame follows the peers' answer to the one before; the count of frames until every
    // peer has played its steps is taken after that wait, so it is the same on every run.
    int exchangeFrames = 0;
    for (int frame = 0;; ++frame) {
        if (!waitForThePeers(scenario)) {
            delete currentClient();
            return failWith("the client or the peers were still busy after " +
                            std::to_string(int(kWaitSeconds)) + " s" + peerFailures(scenario));
        }
        if (frame == exchangeFrames + frames) break;
        if (frame == exchangeFrames && !everyPeerDone(scenario)) {
            if (++exchangeFrames > kMaxExchangeFrames) {
                delete currentClient();
                return failWith("the peers did not play all their steps within " +
                                std::to_string(kMaxExchangeFrames) + " frames" + peerFailures(scenario));
            }
        }
        // The keys go down as the counted frames begin, once the level and its NPCs are there.
        if (frame == exchangeFrames) {
            for (int code : keys) deliverKeyEvent(InputEvent::actionPress, code, TString(), 0);
        }
        clock.advanceMilliseconds(kFrameMs);
        runFrame();
    }
    // The connection's thread ends before the peers it talks to; what it sent last is read.
    delete currentClient();
    for (const auto& [name, port] : scenario.ports()) scenario.peer(name)->waitClientClosed(5);

    std::vector<packet_trace::PeerTrace> traces;
    for (const auto& [name, port] : scenario.ports()) {
        packet_trace::PeerTrace trace{name, {}};
        for (const testing_support::PeerPacket& packet : scenario.peer(name)->received()) {
            trace.packets.push_back({packet.id, packet.data});
        }
        traces.push_back(std::move(trace));
    }
    const std::string failures = peerFailures(scenario);
    if (!failures.empty()) return failWith("the peers failed:" + failures);
    // The login packet names the operating system's release and version, which no seam sets: the
    // trace holds it masked, as the login packet's token list writes it.
    TStringList osToken;
    osToken.add(getOSID());
    const TString osText = osToken.joinTokens();
    const std::vector<packet_trace::Mask> masks{
        {std::string(osText.text(), size_t(osText.length())), "os-id"}};
    const std::string title =
        "packets the client sent in " + std::filesystem::path(scenarioPath).filename().string() + ": " +
        std::to_string(exchangeFrames) + " frames until the peers had played their steps, then " +
        std::to_string(frames) + (keys.empty() ? "" : " holding " + keyNames);
    const std::string trace = packet_trace::formatTrace(title, traces, masks);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << trace;
    out.close();
    if (!out) return failWith("cannot write " + output);
    return 0;
}
