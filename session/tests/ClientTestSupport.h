// The client's tests run against recording fakes behind every seam the client calls: each
// fake appends one line to calls() ("loadLanguage", "respawn player1 1", ...), and the
// fakes of the players, the GUI and the sound keep the little state the tests set (remote players
// with ids and leave times, the main canvas the GUI calls answer). The network client is the real
// one: a connection is a real client (made by the tests, or by a connect of the session). The clock is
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
#include "session/Providers.h"
#include "testing/ControllableClock.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"
#include "testing/script/ForwardingScriptActors.h"

class TKelnoVar;
class TPlayer;
class TServerPlayer;

namespace client_test {

std::vector<std::string>& calls();
void record(const std::string& line);
// The recorded lines that begin with one of the prefixes, in order.
std::vector<std::string> callsStartingWith(const std::vector<std::string>& prefixes);

// The client's GUI calls: its main canvas is guiCoreCanvas.
class RecordingGuiCore : public GuiCore {
public:
    GuiCanvas* mainCanvas() override;
};

// The sound player's steps, each recorded by its name ("shutdownSound", "clearSoundCache",
// "updateMusic", "updateMicrophoneQuality"); a test derives to record one otherwise.
class RecordingShell : public PlatformShell {
public:
    void shutdownSound() override;
    void clearSoundCache() override;
    void updateMusic() override;
    void updateMicrophoneQuality() override;
};

struct FakePlayer {
    int id = 0;
};

// The server the current client was made for, as a connect names it ("Login|login1.example|0",
// with the prefix "3 " in hosted mode); empty without a current client.
std::string currentConnect();
// Remote players, by object; each one records its deletion ("remote player deleted <name>").
std::map<TKelnoVar*, FakePlayer>& remotePlayers();
// The real canvases the tests made; deleted at the end of each test.
std::vector<std::unique_ptr<GuiCanvas>>& canvases();
// The main canvas the client's GUI calls see (null: none), its dirty region.
extern GuiCanvas* guiCoreCanvas;
extern bool dirtyRegionEmpty;

// The host program as the client's tests see it: the language, window and full-screen modes, the
// end of the folder scan, opened pages and the quit are recorded, and it takes the message boxes
// ("showMessageBox title|text|0") unless told not to. Tests that watch more derive from it.
struct RecordingHost : HostProgram {
    bool takesMessageBoxes = true;
    void setLanguage(const TString& language) override;
    bool showMessageBox(const TString& title, const TString& text, bool quit) override;
    void setWindowMode(const TString& mode) override;
    void setFullScreenMode(const TString& mode) override;
    void setBusy(int flag) override;
    void openURL(const TString& url, bool flag) override;
    void quit() override;
};

class ClientFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Every seam the client calls or provides, swapped for the test and cleared to its
    // defaults before the fakes go in.
    GameSessionSteps steps_;
    ScopedSeam<SessionSteps> stepsSeam_{steps_};
    ScopedSeam<ClientLevels> level_;
    ScopedSeam<ClientActors> actors_;
    ScopedSeam<LocalPlayerWorld> localPlayer_;
    RecordingGuiCore guiCore_;
    ScopedSeam<GuiCore> guiCoreSeam_{guiCore_};
    ScopedValue<HostState> platform_{hostState()};
    ScopedValue<TString> baseNetwork_{currentServerName()};
    RecordingHost host_;
    ScopedSeam<HostProgram> hostSeam_{host_};
    RecordingShell shellRecorder_;
    ScopedSeam<PlatformShell> shell_{shellRecorder_};

    // Fills every table with the recording fakes (SetUp does it; tests of the defaults clear).
    void installFakes();
    // Puts the client back to its start-of-process state.
    static void resetClientState();

    // A local player whose frame and view only record themselves ("frameTimer player1",
    // "drawView player1"), named by its place in the local players' list, of account "account1";
    // owned by the list.
    static TPlayer* addLocalPlayer();
    // A real canvas (the main one when it is the first).
    GuiCanvas* addCanvas();
    // A real remote player in the network client's known list (net/Lookups.h).
    TServerPlayer* addRemotePlayer(const std::string& name, int id, bool inUniverse);

    testing_support::ControllableClock clock{1000.0};
    testing_support::TempDir dir;
    testing_support::LogCapture log;
    std::string dataFolder() const { return dir.path() + "App.app/"; }
    std::string userFolder() const { return dir.path() + "Documents/"; }
};

}  // namespace client_test
