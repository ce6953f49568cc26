// What the game-server client's targets share: the engine up to the local player installed
// once, through the local player (those folders register the packet and datagram handlers; the
// recording world's tables stand in for the GUI core's while a run lasts), and one run's
// set-up: a fixed clock, a fresh recording world (net/tests/RecordingWorld.h) with a real local
// player, and a current client made as every change of server makes it, with port 0 (failed for
// want of a socket, no network thread, so every packet and datagram is handled at once); the
// level and map lists are emptied after each input.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/Clock.h"
#include "base/Log.h"
#include "fuzz/FuzzSupport.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "net/tests/RecordingWorld.h"
#include "player/TPlayer.h"
#include "startup/EngineList.h"

namespace fuzz_support {

class FixedNetClock : public ClockSource {
public:
    double absoluteTime() override { return 5000; }
    int64_t unixTime() override { return 1700000000; }
};

class NetFuzzRun {
public:
    NetFuzzRun() {
        static const bool installed = [] {
            setLogToConsole(false);
            // The folders above the network client register the packet and datagram handlers;
            // every table they fill is the recording world's while a run lasts.
            installEngineThrough<EngineFolder::player>();
            return true;
        }();
        (void)installed;
        previous_ = setClockSource(&clock_);
        world_ = new net_test::RecordingWorld;
        // A real local player: the packets that change it take nothing else.
        localPlayer_ = new TPlayer(1);
        localPlayer_->name = TString("localplayer");
        world_->useLocalPlayer(localPlayer_);
        if (!net_test::connectClient("Main", "127.0.0.1", 0) || !currentClient()) {
            fail("no client for port 0", "");
        }
    }
    ~NetFuzzRun() {
        delete world_;
        delete localPlayer_;
        clearLevelLists();
        setClockSource(previous_);
    }
    NetFuzzRun(const NetFuzzRun&) = delete;
    NetFuzzRun& operator=(const NetFuzzRun&) = delete;

    net_test::RecordingWorld& world() { return *world_; }
    TClient& client() { return *currentClient(); }

private:
    FixedNetClock clock_;
    ClockSource* previous_ = nullptr;
    net_test::RecordingWorld* world_ = nullptr;
    TPlayer* localPlayer_ = nullptr;
};

// Fails unless the run's temporary folder holds only "user" and "data" and "data" stayed empty:
// what a server sends is written into the user folder or nowhere.
inline void checkOnlyUserFolderWritten(const std::string& root) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
        const std::string name = entry.path().filename().string();
        if (name != "user" && name != "data") fail("a file was written outside the user folder", name);
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root + "data", error)) {
        fail("a file was written into the data folder", entry.path().string());
    }
}

}  // namespace fuzz_support
