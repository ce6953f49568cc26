/*
 * Checks that installFileEventHooks connects the base folder's file notices to script events on
 * the current universe. A notice goes in through notifyFileUpdated, reloadFileDependants or
 * raiseLevelFileUpdated, and the resulting event is read from the queue of a catcher object.
 * Set-up resets the hooks before installing them, so nothing from an earlier test takes part.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ActorHooks.h"
#include "base/FileEventHooks.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FileUpdates.h"
#include "base/FolderScan.h"
#include "base/hooks.h"
#include "script/FileEventInstaller.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "script/tests/ScriptMachineDouble.h"
#include "testing/TempDir.h"

using script_testing::DoubleQueuedEvent;
using script_testing::ScriptMachineDouble;

namespace {

std::string str(const TString& text) {
    return std::string(text.text(), text.length());
}

// A script object that catches the universe's file events, in a universe over temporary data and
// user folders.
class FileEventInstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(currentUniverse, nullptr);
        universe = new TScriptUniverse;
        setDataFolders(TString(dir.file("data").c_str()), TString(dir.file("user").c_str()));
        clearFileIndex();
        resetFileEventHooks();
        resetActorHooks();
        installFileEventHooks();
        catcher = new TKelnoVar("catcher");
        // The two events get different function names, so a queued entry shows which one was
        // caught.
        ASSERT_TRUE(catcher->createScriptState()->catchEvent("universe", "onLevelFileUpdated", "onFile"));
        ASSERT_TRUE(catcher->createScriptState()->catchEvent("universe", "onPlayerChanges", "onPlayer"));
    }
    void TearDown() override {
        // The catcher is destroyed and deleted while the universe it catches on still exists.
        catcher->destroy();
        delete catcher;
        clearFileIndex();
        resetFileEventHooks();
        resetActorHooks();
        setDataFolders("", "");
        delete universe;
    }

    std::vector<DoubleQueuedEvent*> caught() { return machine.stateOf(catcher)->queuedEvents(); }

    ScriptMachineDouble machine;
    TScriptUniverse* universe = nullptr;
    TKelnoVar* catcher = nullptr;
    testing_support::TempDir dir;
};

TEST_F(FileEventInstallerTest, AnUpdatedFileReachesTheUniverseWithItsUserFolderPath) {
    const std::string path = dir.write("user/levels/new.nw", "level");
    // The notice carries the full path, while the event is expected to carry the part below the
    // user folder: user/levels/new.nw becomes levels/new.nw.
    notifyFileUpdated(TString(path.c_str()), false);

    ASSERT_EQ(caught().size(), 1u);
    DoubleQueuedEvent* event = caught()[0];
    EXPECT_EQ(event->function, "onFile");
    ASSERT_NE(event->params, nullptr);
    ASSERT_EQ(event->params->getArraySize(), 1);
    EXPECT_EQ(str(event->params->getArrayCellString(0)), "levels/new.nw");
}

TEST_F(FileEventInstallerTest, APlayerWhoseHeadChangedIsAnnouncedWithItsId) {
    TKelnoVar player("player");
    TKelnoVar other("other");
    player.objectKind = TKelnoVar::objectNative;  // players are referred to, not copied
    other.objectKind = TKelnoVar::objectNative;
    universe->allPlayers->add(&player);
    universe->allPlayers->add(&other);
    actorHooks().playerHeadImage = [](TKelnoVar* p) {
        // Differs from the reloaded "head5.png" in case, so the match must ignore case. The other
        // player's empty image must not match, which leaves exactly one event.
        return TString(p->name == "player" ? "Head5.png" : "");
    };
    actorHooks().playerId = [](TKelnoVar*) { return 42; };

    reloadFileDependants("head5.png");
    ASSERT_EQ(caught().size(), 1u);
    DoubleQueuedEvent* event = caught()[0];
    EXPECT_EQ(event->function, "onPlayer");
    ASSERT_EQ(event->params->getArraySize(), 2);
    EXPECT_EQ(event->params->getArrayCellObject(0), &player);
    EXPECT_EQ(event->params->getArrayCellFloat(1), 42);
    // Both players live on this test's stack, so the universe must drop its pointers before they
    // go out of scope.
    universe->allPlayers->clear();
}

TEST_F(FileEventInstallerTest, WithoutAUniverseNothingIsRaisedAndThereAreNoPlayers) {
    TScriptUniverse* saved = currentUniverse;
    // Only set aside, not deleted: the catcher stays registered, so an event raised by mistake
    // would still have somewhere to show up, and TearDown still needs the universe.
    currentUniverse = nullptr;
    raiseLevelFileUpdated("a.png");
    // The list must be non-null even without a universe, since callers use it unchecked.
    EXPECT_EQ(universePlayers()->count(), 0);
    currentUniverse = saved;
    EXPECT_TRUE(caught().empty());
}

}  // namespace
