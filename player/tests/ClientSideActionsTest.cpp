// Client-side actions from the server on a real local player with real weapons in a test
// universe: the records made from the packet's text, waiting for their weapon and its code, the
// bound on what waits, the bomb game's filter, a filter that deletes the weapon or empties the
// queue while it hears an action, the events given to a weapon by name, and the world reset.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/TServerWeapon.h"
#include "base/TList.h"
#include "client/SessionState.h"
#include "player/ClientSideActions.h"
#include "player/TPlayer.h"
#include "player/hooks.h"
#include "player/tests/QueuedActions.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/script/TestUniverse.h"
#include "tools/kasm/Kasm.h"

// Everything below is local to this file (the tests build in unity batches).
namespace client_side_actions_test {

namespace {

std::string text(const TString& value) {
    return std::string(value.text(), static_cast<size_t>(value.length()));
}

// Code that counts in the weapon's variable "heard" each time it hears a client-side action.
TString hearingCode() {
    const kasm::AssembleResult code = kasm::assemble(R"(
            pushn 0
            ret
    heard:  this
            name "heard"
            member
            inc
            pushn 0
            ret
            .func "onActionClientSide" heard)");
    EXPECT_TRUE(code.ok) << code.error;
    return code.code();
}

std::unique_ptr<TClientSideAction> action(const char* textAfterClientSide) {
    return std::make_unique<TClientSideAction>(TString(textAfterClientSide));
}

class ClientSideActions : public ::testing::Test {
protected:
    void SetUp() override {
        universe_.open();
        machineServices().initScripting();
        localPlayers().insert(0, &player);
    }
    void TearDown() override {
        player.clearClientSideActions();
        localPlayers().remove(&player);
        // The universe deletes the weapons registered in it; they leave the list as they go.
        universe_.close();
    }

    TServerWeapon* give(const char* name, bool withCode) {
        auto* weapon = dynamic_cast<TServerWeapon*>(player.addWeapon(TString(name), TString()));
        if (weapon && withCode) weapon->loadCompiledScript(hearingCode());
        return weapon;
    }
    static double heard(TKelnoVar* weapon) {
        if (!weapon) return -1;
        weapon->processEvents();
        TKelnoVar* var = weapon->findVar(TString("heard"));
        return var ? var->readFloat() : 0;
    }
    std::vector<std::string> queued() { return queuedClientSideActions(player); }

    TPlayer player{1};

private:
    testing_support::TestUniverse universe_;
};

TEST(ClientSideActionRecord, TheTextGivesTheWeaponAndTheParameters) {
    testing_support::TestUniverse universe;
    universe.open();
    machineServices().initScripting();
    struct Row {
        const char* text;
        const char* action;
        std::vector<std::string> params;
    };
    const Row rows[] = {
        {"Bow", "Bow", {}},  // no comma: an empty array, not a missing one
        {"Bow,hello", "Bow", {"hello"}},
        {"Bow,a,b", "Bow", {"a", "b"}},
        {"", "", {}},
        {",x", "", {"x"}},
        {"Bow,", "Bow", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const TClientSideAction record{TString(row.text)};
        EXPECT_EQ(text(record.action), row.action);
        EXPECT_EQ(text(record.type), "actionclientside");
        ASSERT_NE(record.params, nullptr);
        std::vector<std::string> params;
        for (int i = 0; i < record.params->getArraySize(); ++i)
            params.push_back(text(record.params->getArrayCellString(i)));
        EXPECT_EQ(params, row.params);
    }

    // A copy owns parameters of its own.
    auto original = std::make_unique<TClientSideAction>(TString("Bow,a"));
    original->type = "other";
    const TClientSideAction copy(*original);
    ASSERT_NE(copy.params, nullptr);
    EXPECT_NE(copy.params, original->params);
    original.reset();
    EXPECT_EQ(text(copy.action), "Bow");
    EXPECT_EQ(text(copy.type), "other");
    EXPECT_EQ(text(copy.params->getArrayCellString(0)), "a");
}

TEST_F(ClientSideActions, AnActionWaitsForItsWeaponAndItsCode) {
    player.queueClientSideAction(action("Bow,early"));
    player.queueClientSideAction(action("Shield,x"));
    EXPECT_EQ(queued(),
              (std::vector<std::string>{"Bow actionclientside ['early']", "Shield actionclientside ['x']"}));

    // The weapon without code: still waiting, whatever the frames try.
    TServerWeapon* bow = give("Bow", false);
    ASSERT_NE(bow, nullptr);
    player.deliverClientSideActions();
    EXPECT_EQ(queued().size(), 2u);

    // The code arrives: the next delivery hands the action over; the other one keeps waiting.
    bow->loadCompiledScript(hearingCode());
    player.deliverClientSideActions();
    EXPECT_EQ(queued(), (std::vector<std::string>{"Shield actionclientside ['x']"}));
    EXPECT_EQ(heard(bow), 1);

    // With weapon and code here, an action is delivered as it is queued.
    player.queueClientSideAction(action("Bow"));
    EXPECT_EQ(heard(bow), 2);
    EXPECT_EQ(queued(), (std::vector<std::string>{"Shield actionclientside ['x']"}));

    // Names are compared exactly.
    player.queueClientSideAction(action("bow"));
    EXPECT_EQ(heard(bow), 2);
    EXPECT_EQ(queued().size(), 2u);
}

TEST_F(ClientSideActions, AtMost101WaitAndTheOldestGoFirst) {
    for (int i = 0; i < 101; ++i) player.queueClientSideAction(action(("W" + std::to_string(i)).c_str()));
    ASSERT_EQ(queued().size(), 101u);
    player.queueClientSideAction(action("Last"));
    const std::vector<std::string> after = queued();
    ASSERT_EQ(after.size(), 101u);
    EXPECT_EQ(after.front(), "W1 actionclientside []");
    EXPECT_EQ(after.back(), "Last actionclientside []");

    player.queueClientSideAction(nullptr);
    EXPECT_EQ(queued().size(), 101u);
}

// Records what the bomb game's filter hears; it may delete the weapon or empty the queue as it
// hears.
struct RecordingFilter : PlayerGames {
    bool filter(TServerWeapon* weapon, const TString& type, TKelnoVar* params) {
        std::string line = (weapon ? text(weapon->name) : std::string("null")) + " " + text(type);
        for (int i = 0; params && i < params->getArraySize(); ++i)
            line += " " + text(params->getArrayCellString(i));
        heard.push_back(line);
        return true;
    }
    bool filterClientSideAction(TServerWeapon* weapon, const TString& type, TKelnoVar* params) override {
        const bool taken = filter(weapon, type, params);
        if (deleteWeapon) delete weapon;
        if (clearQueue) clearQueue->clearClientSideActions();
        return taken;
    }
    std::vector<std::string> heard;
    bool deleteWeapon = false;
    TPlayer* clearQueue = nullptr;
};

TEST_F(ClientSideActions, TheBombGamesFilterTakesTheActionsInsteadOfTheScript) {
    RecordingFilter filter;
    ScopedSeam<PlayerGames> seam(filter);
    TServerWeapon* bow = give("Bow", true);
    player.queueClientSideAction(action("Bow,1,2"));
    EXPECT_EQ(filter.heard, (std::vector<std::string>{"Bow actionclientside 1 2"}));
    EXPECT_EQ(heard(bow), 0);
    EXPECT_TRUE(queued().empty());
}

TEST_F(ClientSideActions, WhatHearsAnActionMayDeleteTheWeaponOrEmptyTheQueue) {
    struct Row {
        const char* name;
        bool deleteWeapon;
        bool clearQueue;
        std::vector<std::string> heard;
        std::vector<std::string> left;
    };
    const Row rows[] = {
        // The second record for the weapon now waits for a weapon that is gone.
        {"the weapon deletes itself",
         true,
         false,
         {"Bow actionclientside 1"},
         {"Shield actionclientside ['x']", "Bow actionclientside ['2']"}},
        {"the queue is emptied", false, true, {"Bow actionclientside 1"}, {}},
        {"both", true, true, {"Bow actionclientside 1"}, {}},
        {"neither",
         false,
         false,
         {"Bow actionclientside 1", "Bow actionclientside 2"},
         {"Shield actionclientside ['x']"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingFilter filter;
        filter.deleteWeapon = row.deleteWeapon;
        filter.clearQueue = row.clearQueue ? &player : nullptr;
        ScopedSeam<PlayerGames> seam(filter);
        player.queueClientSideAction(action("Bow,1"));
        player.queueClientSideAction(action("Shield,x"));
        player.queueClientSideAction(action("Bow,2"));
        ASSERT_EQ(queued().size(), 3u);
        TServerWeapon* bow = give("Bow", true);
        player.deliverClientSideActions();
        EXPECT_EQ(filter.heard, row.heard);
        EXPECT_EQ(queued(), row.left);
        if (!row.deleteWeapon) delete bow;
        player.clearClientSideActions();
    }
}

TEST_F(ClientSideActions, AWeaponEventReachesTheFirstWeaponOfThatName) {
    TServerWeapon* first = give("Bow", false);
    // A second weapon of the same name, as a script could put it into the list.
    auto* second = new TServerWeapon(TString("Bow"));
    player.weapons->insertArrayCell(-1, second);
    ASSERT_EQ(player.weapons->getArraySize(), 2);
    player.triggerWeaponEvent(TString("Bow"), TString("fired"), nullptr);
    EXPECT_TRUE(first->hasPendingWork());
    EXPECT_FALSE(second->hasPendingWork());
    player.triggerWeaponEvent(TString("Nobody"), TString("fired"), nullptr);
    delete second;
}

TEST_F(ClientSideActions, AWorldResetKeepsTheOfflineWeaponsOnly) {
    TServerWeapon* offline = give("Offline", false);
    TServerWeapon* server = give("Server", false);
    ASSERT_NE(offline, nullptr);
    ASSERT_NE(server, nullptr);
    EXPECT_NE(offline->protectionLevel, 0) << "added without a game server";
    server->setProtectedObject(0);
    player.queueClientSideAction(action("Later,1"));

    player.resetForNewWorld();
    ASSERT_EQ(player.weapons->getArraySize(), 1);
    EXPECT_EQ(player.weapons->getArrayCellObject(0), offline);
    EXPECT_EQ(player.selectedWeapon, -1);
    EXPECT_EQ(player.selectedSword, -1);
    EXPECT_TRUE(queued().empty());
}

}  // namespace

}  // namespace client_side_actions_test
