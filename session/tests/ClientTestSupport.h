// The client's tests run against recording fakes behind every hook table the client calls: each
// fake appends one line to calls() ("loadURLCache", "respawn player1 1", ...), and the
// fakes of the network, the players, the GUI and the sound keep the little state the tests set
// (a connection, remote players with ids and leave times, canvases with children). The clock is
// a ControllableClock; the user and data folders are temporary. Each test starts from the
// client's start-of-process state (no session, no game, no local player).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/TString.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "graphics/hooks.h"
#include "script/hooks.h"
#include "testing/ControllableClock.h"
#include "testing/LogCapture.h"
#include "testing/ScopedHooks.h"
#include "testing/ScopedSeam.h"
#include "testing/TempDir.h"
#include "testing/script/ForwardingActors.h"

class TKelnoVar;
class TPlayer;
class TServerPlayer;

namespace client_test {

std::vector<std::string>& calls();
void record(const std::string& line);
// The recorded lines that begin with one of the prefixes, in order.
std::vector<std::string> callsStartingWith(const std::vector<std::string>& prefixes);

// A canvas of the fake GUI: the tests decide its children.
struct FakeCanvas {
    std::string name;
    int children = 0;
};

// The state behind the network fakes (the client itself is a real one, or none).
// The fake GUI's canvases step and render by recording "processTimer <name>" and
// "renderFrame <name>".
class RecordingCanvases final : public WindowCanvases {
public:
    void processTimer(GuiCanvas* canvas) override;
    void renderFrame(GuiCanvas* canvas) override;
};

struct FakeConnection {
    bool exists = false;
    std::string lastName = "Main";
    std::string lastHost = "game.example";
    int lastPort = 14802;
    // What connectToServer does: whether a connection exists afterwards.
    bool connectKeepsClient = true;
};

struct FakePlayer {
    int id = 0;
};

FakeConnection& connection();
// Remote players, by object; each one records its deletion ("remote player deleted <name>").
std::map<TKelnoVar*, FakePlayer>& remotePlayers();
std::vector<std::unique_ptr<FakeCanvas>>& canvases();
// The fake GUI's main canvas (null: none), its dirty region.
extern FakeCanvas* mainFakeCanvas;
extern bool dirtyRegionEmpty;

class ClientFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Every hook table the client calls or fills, swapped for the test and cleared to its
    // defaults before the fakes go in.
    ScopedHooks<SessionSteps> steps_{sessionSteps()};
    ScopedHooks<ClientNetworkHooks> network_{clientNetworkHooks()};
    ScopedHooks<ClientLevelHooks> level_{clientLevelHooks()};
    ScopedHooks<ClientActorHooks> actors_{clientActorHooks()};
    ScopedHooks<LocalPlayerHooks> localPlayer_{localPlayerHooks()};
    ScopedHooks<GuiCoreHooks> guiCore_{guiCoreHooks()};
    ScopedHooks<ShellHooks> shell_{shellHooks()};
    ScopedHooks<PlatformHooks> platform_{platformHooks()};
    ScopedHooks<NetworkHooks> baseNetwork_{networkHooks()};
    // The remote players' ids (remotePlayers()); the rest as before.
    struct RemotePlayerIds : testing_support::ForwardingActors {
        int32_t playerId(TKelnoVar* player) override;
    } baseActors_;
    ScopedSeam<ScriptActors> baseActorSeam_{baseActors_};
    RecordingCanvases canvases_;
    ScopedSeam<WindowCanvases> graphicsGui_{canvases_};

    // Fills every table with the recording fakes (SetUp does it; tests of the defaults clear).
    void installFakes();
    // Puts the client back to its start-of-process state.
    static void resetClientState();

    // A local player whose frame and view only record themselves ("frameTimer player1",
    // "drawView player1"), named by its place in the local players' list, of account "account1";
    // owned by the list.
    static TPlayer* addLocalPlayer();
    FakeCanvas* addCanvas(const std::string& name, int children);
    // A real remote player in the network client's known list (net/Lookups.h).
    TServerPlayer* addRemotePlayer(const std::string& name, int id, bool inUniverse);

    testing_support::ControllableClock clock{1000.0};
    testing_support::TempDir dir;
    testing_support::LogCapture log;
    std::string dataFolder() const { return dir.path() + "App.app/"; }
    std::string userFolder() const { return dir.path() + "Documents/"; }
};

}  // namespace client_test
