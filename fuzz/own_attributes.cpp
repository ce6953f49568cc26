// The server's own-attribute runs (packet 9) applied by a real local player on the net tests'
// recording world, online (a current client made with port 0, which sends nothing), carrying an
// NPC so that a carried-NPC attribute may put it down.
//
// Input: the run itself, read from the fuzzer's buffer in place (so a read past its end is the
// sanitizer's to see).
//
// Properties: nothing crashes, leaks or reads outside the run; the run always ends; every
// attribute handed to the base reader lies inside the run, after the previous one, and holds its
// id byte and at least one more.
//
// Seeds (corpus/own_attributes/): the own-attribute tests' runs, written by player_tests with
// KELNO_OWN_ATTRIBUTES_CORPUS=<folder>.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "actors/NpcPackets.h"
#include "actors/TServerNPC.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "fuzz/FuzzSupport.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "net/tests/RecordingWorld.h"
#include "player/TPlayer.h"
#include "startup/EngineList.h"

namespace {

class FixedClock : public ClockSource {
public:
    double absoluteTime() override { return 5000; }
    int64_t unixTime() override { return 1700000000; }
};

// Keeps where each piece handed to the base reader starts and how long it is.
class WatchedPlayer : public TPlayer {
public:
    WatchedPlayer() : TPlayer(1) {}
    void passAttributes(const char* data, int length) override {
        pieces.push_back({data, length});
        TPlayer::passAttributes(data, length);
    }
    struct Piece {
        const char* data;
        int length;
    };
    std::vector<Piece> pieces;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        setLogToConsole(false);
        // The login record the nickname reaches writes into the scratch folder.
        fuzz_support::scratchFolder();
        installEngineThrough<EngineFolder::player>();
        return true;
    }();
    (void)installed;
    if (size > 1 << 20) return 0;

    FixedClock clock;
    ClockSource* previousClock = setClockSource(&clock);
    auto* world = new net_test::RecordingWorld;
    auto* player = new WatchedPlayer;
    player->name = TString("localplayer");
    world->useLocalPlayer(player);
    if (!net_test::connectClient("Main", "127.0.0.1", 0) || !currentClient())
        fuzz_support::fail("no client for port 0", "");
    auto* carried = new TServerNPC(1000);
    player->carriedNPC = carried;
    player->carrying = true;

    const char* run = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);
    player->applyAttributes(run, length);

    const char* previousEnd = run;
    for (const WatchedPlayer::Piece& piece : player->pieces) {
        if (piece.data < previousEnd || piece.length < 2 || piece.data + piece.length > run + length)
            fuzz_support::fail("pieces", "a piece outside the run, overlapping another or too short");
        previousEnd = piece.data + piece.length;
    }

    player->carriedNPC = nullptr;
    deleteNpc(carried);
    delete world;
    delete player;
    clearLevelLists();
    setClockSource(previousClock);
    return 0;
}
