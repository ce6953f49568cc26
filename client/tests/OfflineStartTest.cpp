// The offline start as the shell runs it, against the client's recording hooks: the first GUI
// without a connect, one universe pass, the game GUI, then every local player's tile buffers and
// respawn in place, and offline mode last.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "client/FirstGui.h"
#include "client/OfflineStart.h"
#include "client/Session.h"
#include "client/Shutdown.h"
#include "client/tests/ClientTestSupport.h"
#include "script/TKelnoVar.h"
#include "script/TObjectCreator.h"
#include "script/TScriptUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace offline_start_test {

using namespace client_test;

namespace {

// Starts the client on recording hooks, runs the offline start with two local players and compares
// the recorded calls with a fixed sequence. Plain script variables stand in for the GUI controls:
// the creators make them, the universe finds them by name, and the hooks write their names into
// the record. The fixture notes each name it made so that the objects can be taken out of the
// universe again before the client is shut down.
std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

std::vector<std::string>& madeNames() {
    static std::vector<std::string> names;
    return names;
}

TKelnoVar* makeRecorded(const TString& name) {
    record("new " + str(name));
    madeNames().push_back(str(name));
    return new TKelnoVar(name);
}

// The cast holds only because the controls in this fixture are TKelnoVar objects behind a
// GuiControl pointer, as findNamedControl below hands them out. A real control must not come here.
std::string nameOf(GuiControl* control) {
    return control ? str(reinterpret_cast<TKelnoVar*>(control)->name) : "null";
}

class OfflineStart : public ClientFixture {
protected:
    // The client has to be up before the hooks are replaced and the tick count is read. The record
    // is cleared last, so calls made while starting up do not show among the steps a test
    // compares.
    void SetUp() override {
        ClientFixture::SetUp();
        ASSERT_TRUE(clientStart("/opt/kelno/kelno"));
        ASSERT_NE(currentUniverse, nullptr);
        madeNames().clear();
        setKelnoControlRecreate(false);
        GuiCoreHooks& g = *guiCore_;
        // The list of canvases owns the new one; the global and the returned pointer only refer to
        // it.
        g.createMainCanvas = [] {
            mainFakeCanvas = canvases().emplace_back(std::make_unique<FakeCanvas>(FakeCanvas{"main", 0})).get();
            return reinterpret_cast<GuiCanvas*>(mainFakeCanvas);
        };
        g.findNamedControl = [](const TString& name) {
            return reinterpret_cast<GuiControl*>(currentUniverse->findVar(name));
        };
        g.setContentControl = [](GuiCanvas*, GuiControl* c) { record("content " + nameOf(c)); };
        g.addChildControl = [](GuiControl* p, GuiControl* c) { record("add " + nameOf(p) + " " + nameOf(c)); };
        universeTicks_ = currentUniverse->tickCount;
        calls().clear();
    }
    void TearDown() override {
        for (TKelnoVar* player : players_) localPlayers().remove(player);
        // These three objects are not made by makeRecorded, so their names are added by hand to be
        // removed with the others.
        madeNames().insert(madeNames().end(), {"StartScript_MessageBoxDialog", "StartScript_SelectFileDialog",
                                               "StartScript_KelnoGui"});
        for (const std::string& name : madeNames()) {
            // A name may be listed twice. The object leaves the universe before it is deleted, so
            // a second lookup finds nothing and it is not deleted again.
            if (TKelnoVar* object = currentUniverse->findVar(name.c_str())) {
                currentUniverse->removeObject(object);
                object->destroy();
                delete object;
            }
        }
        // The players left the local player list at the top of this function, so nothing there
        // still points to them when they are deleted.
        for (TKelnoVar* player : players_) delete player;
        ClientFixture::TearDown();
    }

    TKelnoVar* addLocalPlayer(const char* name) {
        auto* player = new TKelnoVar(TString(name));
        players_.push_back(player);
        localPlayers().add(player);
        return player;
    }

    int universeTicks_ = 0;
    std::vector<TKelnoVar*> players_;
    // Members are built before SetUp runs, so the creators already exist when the client starts
    // and its scripts make their first objects.
    TObjectCreator profiles_{"GuiControlProfile", makeRecorded};
    std::unique_ptr<TObjectCreator> controls_ = std::make_unique<TObjectCreator>("GuiControl", makeRecorded);
    TObjectCreator world2D_{"GuiKelnoCtrl", makeRecorded};
    TObjectCreator world3D_{"GuiKelno3DCtrl", makeRecorded};
};

TEST_F(OfflineStart, GameGuiThenEveryPlayersBuffersAndRespawnInPlaceThenOfflineMode) {
    // The session made the first local player; a second one plays split-screen.
    ASSERT_EQ(localPlayers().count(), 1);
    addLocalPlayer("second");
    currentServerName() = "Offline";

    // No offline scripts here: the start says so, and the shell's alert follows.
    EXPECT_FALSE(startOfflineGame());
    EXPECT_EQ(currentUniverse->tickCount, universeTicks_ + 1);
    // Keeps the recorded order but only calls with these beginnings. "connectToServer" is among
    // them although it is not expected below: a connect would show up as an extra step. Both
    // players' buffers come before the first respawn, so the players are gone through twice.
    const std::vector<std::string> steps =
        callsStartingWith({"connectToServer", "new KelnoControl", "content ", "add ", "initTileBuffers ", "respawn "});
    const std::vector<std::string> expected = {
        "new KelnoControl",       "content GUIContainer",     "add GUIContainer KelnoControl",
        "initTileBuffers player1", "initTileBuffers second",  "respawn player1 1",
        "respawn second 1"};
    EXPECT_EQ(steps, expected);
    bool told = false;
    for (const std::string& line : log.texts()) told = told || line == "No offline scripts found.";
    EXPECT_TRUE(told);
}

}  // namespace

}  // namespace offline_start_test
