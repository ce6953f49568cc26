// The player objects and the social lists: the flags an account gives a player, the user's mute
// switch and its file, the server's buddy list reaching the players, and the staff flag of a
// nickname.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "actors/PlayerSocialLists.h"
#include "actors/TServerPlayer.h"
#include "actors/tests/PlayerTestWorld.h"
#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "net/ServerChange.h"
#include "net/SocialLists.h"
#include "net/tests/RecordingClient.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"
#include "testing/vm/VmTestWorld.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_social_lists_test {

namespace {

using actors_test::PlayerWorld;
using net_test::RecordingClient;
using testing_support::bytes;

class PlayerSocialLists : public ::testing::Test {
protected:
    PlayerSocialLists() {
        setDataFolders(TString((dir_.path() + "data/").c_str()), TString((dir_.path() + "user/").c_str()));
        createFoldersForFile(TString((dir_.path() + "user/").c_str()));
        clearLists();
    }
    ~PlayerSocialLists() override {
        vm_.universe()->allPlayers->clear();
        clearLists();
        setDataFolders(savedBase_, savedUser_);
    }
    static void clearLists() {
        for (TStringList* list : {&buddyAccounts(), &mutedAccounts(), &ignoredAccounts(), &staffTags()})
            list->clear();
    }

    // An online player of the world (its allplayers), of that account.
    TServerPlayer& player(int id, const char* account) {
        TServerPlayer& p = world_.player(id);
        p.account = account;
        vm_.universe()->allPlayers->add(static_cast<TKelnoVar*>(&p));
        return p;
    }
    std::string mutedFile() const { return dir_.read("user/mutedaccounts.txt"); }

    testing_support::TempDir dir_;
    PlayerWorld world_;
    testing_support::VmTestWorld vm_;
    // No server: a client fails at once and stays current.
    ScopedValue<TString> host_{server_change::targetHost};

private:
    TString savedBase_ = getBaseFolder();
    TString savedUser_ = getUserFolder();
};

TEST_F(PlayerSocialLists, AnAccountSetsTheFlagsFromTheLists) {
    buddyAccounts().loadTokens("bob,dan");
    ignoredAccounts().loadTokens("bob,eve,dan");
    mutedAccounts().loadTokens("eve,dan");
    struct Case {
        const char* account;
        bool buddyBefore;
        bool buddy;
        bool ignored;
        bool muted;
        bool messagesKept;
    };
    const Case cases[] = {
        // A buddy is never ignored, whatever the ignored list says.
        {"Bob", false, true, false, false, true},
        {"DAN", false, true, false, true, true},
        // An ignored player keeps its buddy flag and loses what it sent.
        {"eve", true, true, true, true, false},
        {"zed", true, false, false, false, true},
        // Before the account is known nothing changes.
        {"", true, true, true, true, true},
    };
    server_change::targetHost = TString();
    auto* client = new RecordingClient;
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        TServerPlayer& p = world_.player(id++);
        p.buddy = c.buddyBefore;
        p.ignored = p.muted = c.account[0] == '\0';
        p.toallMessages->add("hi all");
        p.pmText = "\"hello\"";
        p.account = c.account;
        client->packets.clear();
        applyAccountLists(p);
        EXPECT_EQ(p.buddy, c.buddy);
        EXPECT_EQ(p.ignored, c.ignored);
        EXPECT_EQ(p.muted, c.muted);
        EXPECT_EQ(p.toallMessages->count(), c.messagesKept ? 1 : 0);
        EXPECT_EQ(p.pmText.isEmpty(), !c.messagesKept);
        // The server hears of a changed mute.
        EXPECT_EQ(client->sent(43).size(), c.muted && c.account[0] != '\0' ? 1u : 0u);
    }
    // The local player's own mute is not the server's business.
    TServerPlayer& local = world_.player(2);
    local.isLocalPlayer = true;
    local.account = "eve";
    client->packets.clear();
    applyAccountLists(local);
    EXPECT_TRUE(local.muted);
    EXPECT_TRUE(client->packets.empty());
    delete client;
}

TEST_F(PlayerSocialLists, MutingAPlayerOfTheWorldKeepsTheFile) {
    TServerPlayer& ann = player(5, "Ann");
    TServerPlayer& stranger = world_.player(6);
    stranger.account = "stranger";
    setPlayerMuted(&ann, true);
    EXPECT_TRUE(ann.muted);
    EXPECT_EQ(mutedFile(), "ann\n");
    // A player outside the world's list, or none, changes nothing.
    setPlayerMuted(&stranger, true);
    setPlayerMuted(nullptr, true);
    EXPECT_FALSE(stranger.muted);
    EXPECT_EQ(mutedFile(), "ann\n");

    // The script function takes a player and the switch; anything else is let go.
    TScriptProperty* function = TScriptUniverseProperties::get()->findProperty("Zerazuzev_updatePlayerMuted");
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->signature, "ob");
    std::vector<TNativeValue> args = {TNativeValue::ofObject(static_cast<TKelnoVar*>(&ann)),
                                      TNativeValue::ofBool(false)};
    function->function(args);
    EXPECT_FALSE(ann.muted);
    EXPECT_EQ(mutedFile(), "") << "an empty list";
    TKelnoVar plain(TString("plain"));
    for (std::vector<TNativeValue> bad :
         {std::vector<TNativeValue>{}, std::vector<TNativeValue>{TNativeValue::ofBool(true)},
          std::vector<TNativeValue>{TNativeValue::ofObject(&plain), TNativeValue::ofBool(true)},
          std::vector<TNativeValue>{TNativeValue::ofText("Ann"), TNativeValue::ofBool(true)}}) {
        function->function(bad);
    }
    EXPECT_EQ(mutedAccounts().count(), 0);
}

TEST_F(PlayerSocialLists, TheServersBuddyListReachesThePlayers) {
    TServerPlayer& ann = player(5, "Ann");
    TServerPlayer& bob = player(6, "bob");
    bob.buddy = true;
    TStringList list(TString("ANN,carl"));
    setBuddyAccounts(&list);
    EXPECT_TRUE(ann.buddy);
    EXPECT_FALSE(bob.buddy);
    EXPECT_EQ(dir_.read("user/buddyaccounts.txt"), "ann\ncarl\n");
}

TEST_F(PlayerSocialLists, TheNicknamesGuildGivesTheStaffFlag) {
    initStaffTags();
    struct Case {
        const char* nick;
        bool external;
        bool staff;
    };
    for (const Case& c :
         {Case{"Ann (RC)", false, true}, Case{"Ann (Senior GP)", false, true}, Case{"Ann (GPX)", false, true},
          Case{"Ann (Admins)", false, false}, Case{"Ann (Coders)", false, false}, Case{"Ann", false, false},
          Case{"Ann (Admin)", true, false}}) {
        TServerPlayer& p = world_.player(7);
        p.external = c.external;
        p.setNick(TString(c.nick));
        EXPECT_EQ(p.isStaff, c.staff) << c.nick;
        EXPECT_EQ(actors_test::playerEntry("isadmin")->readFloat(&p), c.staff ? 1 : 0) << c.nick;
    }
}

}  // namespace

}  // namespace player_social_lists_test
