// The player packets on the recording world: other players arriving, changing and leaving, the
// server's changes to the local player, and the combat workers (hits, the sword test, shots,
// trigger actions). A client that could not connect (port 0) dispatches at once and sends
// nothing; the packets the local player's death sends are checked against the loopback peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/hooks.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "level/TProjectile.h"
#include "level/TServerLevel.h"
#include "net/Dispatch.h"
#include "net/Lookups.h"
#include "net/TClient.h"
#include "net/hooks.h"
#include "net/tests/NetTestSupport.h"
#include "net/tests/RecordingWorld.h"
#include "player/LocalPlayerPackets.h"
#include "player/TPlayer.h"
#include "player/tests/QueuedActions.h"
#include "script/TScriptUniverse.h"
#include "testing/ControllableClock.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"

using namespace net_test;

namespace {

// --- packet bytes, written here rather than with the client's own codec ------------------------

std::string id2(int id) {
    return chars({32 + (id >> 7), 32 + (id & 127)});
}

std::string id3(int id) {
    return chars({32 + (id >> 14), 32 + ((id >> 7) & 127), 32 + (id & 127)});
}

// A signed two-character number in sixteenths: the magnitude shifted left by 1, the sign below.
std::string signed2(int sixteenths) {
    const int v = sixteenths < 0 ? (-sixteenths << 1) | 1 : sixteenths << 1;
    return id2(v);
}

TString t(const std::string& text) {
    return TString(text.data(), static_cast<int>(text.size()));
}

// An animation of that standard type, made once and kept for the process.
TKelnoAni* standardAnimation(int type) {
    static auto* animations = new std::map<int, std::unique_ptr<TKelnoAni>>;
    std::unique_ptr<TKelnoAni>& animation = (*animations)[type];
    if (!animation) {
        animation = std::make_unique<TKelnoAni>(TString("standard"));
        animation->setStandardType(type);
    }
    return animation.get();
}

// The object plays an animation of that standard type at that step: type 1 ("def") shows the
// step as its sprite number, type 3 ("kick") sprite 9, type 4 ("sword") the swing's sprites
// 9 + step % 5.
void play(TKaniObject& object, int type, int step) {
    object.setAniObject(standardAnimation(type));
    object.anistep = step;
}

// The players of the local player's level, as the network's player lookup sees them.
TList* g_levelPlayers = nullptr;

// The world's levels, but every level's players are g_levelPlayers.
class LevelPlayersOfTheTest : public WorldLevels {
public:
    TList* levelPlayers(TServerLevel* level) override { return level ? g_levelPlayers : nullptr; }
};

// The handlers read the players' own places, alignments and levels; the world's fields of the
// same object answer the network's lookups. Both are set alike.
void place(TServerPlayer& object, const FakeActor& fields, TServerLevel* level) {
    object.setlocalx(fields.x);
    object.setlocaly(fields.y);
    object.mapX = fields.mapColumn;
    object.mapY = fields.mapRow;
    object.setAlignment(fields.alignment);
    object.level = level;
}

// A row of a table of cases: named in the test's name and when printed.
struct NamedRow {
    std::string name;
};

template <typename Row>
requires std::is_base_of_v<NamedRow, Row>
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

template <typename Case>
std::string rowName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// A real local player whose looks, hurts, sword tests and trigger actions are recorded in the
// world's calls: "sendLook <player> null" for the players near by; "hurt <player> <power> <push x>
// <push y>" (the push as the player keeps it, one tile long), after which the player may be hurt
// again at once; "testSwordHit <player> <sprite> <dir> <x> <y> <power>", which takes the power
// from the hearts while swordReaches holds; "triggerAction <player> <x> <y> <parameters> <action>
// <sender> <to NPCs>".
class LookRecordingPlayer : public TPlayer {
public:
    using TPlayer::TPlayer;
    void sendLook(TServerPlayer* target) override {
        worldCalls().push_back("sendLook " + text(name) + " " +
                               (target ? text(target->name) : std::string("null")));
    }
    bool testSwordHitFrom(int sprite, int dir, double x, double y, double power) override {
        worldCalls().push_back("testSwordHit " + text(name) + " " + std::to_string(sprite) + " " +
                               std::to_string(dir) + " " + number(x) + " " + number(y) + " " + number(power));
        if (swordReaches) setHP(getHP() - power);
        return swordReaches;
    }
    void receiveEvent(const TString& function, script_event event, TKelnoVar* params) override {
        if (event == kHurtEvent) {
            worldCalls().push_back("hurt " + text(name) + " " + number(hurtpower) + " " + number(hurtdx) +
                                   " " + number(hurtdy));
            actionState = ActionState::normal;
        }
        TPlayer::receiveEvent(function, event, params);
    }
    void triggerAction(double x, double y, const TString& action, TKelnoVar* params, TServerPlayer* sender,
                       bool toNPCs) override {
        worldCalls().push_back("triggerAction " + text(name) + " " + number(x) + " " + number(y) + " " +
                               describe(params) + " " + text(action) + " " +
                               (sender ? text(sender->name) : std::string("null")) + " " +
                               std::to_string(toNPCs));
    }
    using TPlayer::triggerAction;

    bool swordReaches = true;

private:
    // The event a hurt ends with.
    static constexpr auto kHurtEvent = static_cast<script_event>(4);
    // Spelled out: the unity batches put other test files' str() helpers beside this one.
    static std::string text(const TString& t) {
        return std::string(t.text(), static_cast<size_t>(t.length()));
    }
    static std::string number(double value) {
        std::ostringstream out;
        out << value;
        return out.str();
    }
    // Arrays as [a,b].
    static std::string describe(TKelnoVar* value) {
        if (!value) return "null";
        std::string out = "[";
        for (int i = 0; i < value->getArraySize(); ++i)
            out += (i ? "," : "") + text(value->getArrayCellString(i));
        return out + "]";
    }
};

// A client without socket, the local player (a real one, whose freeze, hurt direction and ghosts
// the packets set) on the current level, a second's clock.
// Show-image records go to the display objects' parser, which this binary does not link: the
// world records them.
class RecordedShowImgs final : public ActorsDisplay {
public:
    void applyShowImgAttributes(TServerPlayer* object, const char* data, int length) override {
        recordShowImgAttributes(object, data, length);
    }
};

class PlayerPackets : public ::testing::Test {
public:
    PlayerPackets() {
        player.name = TString("localplayer");
        world.useLocalPlayer(&player);
        player.setHP(3);
        recordUniverseEvents(true);
        EXPECT_TRUE(connectClient("Main", "127.0.0.1", 0));
        client = currentClient();
        g_levelPlayers = &levelObject.players;
        local()->level = level;
        place(player, FakeActor(), level);
        client->currentLevel = level;
        client->loginStage = 1;
        worldCalls().clear();
    }
    ~PlayerPackets() override {
        // The level goes before the players (members go last to first): nobody stands in it then.
        player.level = nullptr;
        for (const auto& remote : remotePlayers) remote->level = nullptr;
        for (const auto& made : npcs) made->level = nullptr;
        levelObject.players.clear();
        g_levelPlayers = nullptr;
    }

    FakeActor* local() { return fakeFields(world.localPlayer); }
    TList& online() { return *currentUniverse->allPlayers; }

    // A player online on the local player's level: a real one, whose muting, chat, guild, layer
    // and last hit the packets read and set.
    TServerPlayer* levelPlayer(const std::string& name, FakeActor fields) {
        fields.level = level;
        remotePlayers.push_back(std::make_unique<TServerPlayer>(fields.id));
        TServerPlayer* player = remotePlayers.back().get();
        player->name = TString(name.c_str());
        world.addGivenOnlinePlayer(player, fields);
        place(*player, fields, level);
        level->players.add(player);
        return player;
    }
    // An NPC of the universe: a real one, placed by the fields.
    TServerNPC* npc(const std::string& name, FakeActor fields) {
        npcs.push_back(std::make_unique<TServerNPC>(fields.id));
        TServerNPC* made = npcs.back().get();
        made->name = TString(name.c_str());
        world.addGivenObject(made, fields);
        place(*made, fields, nullptr);
        currentUniverse->npcs->add(made);
        return made;
    }
    std::vector<std::string> calls(const std::vector<std::string>& prefixes) {
        return worldCallsStartingWith(prefixes);
    }
    // Events with their parameters: the player (a plain object here, shown by its empty text)
    // and its id.
    std::vector<std::string> events() { return calls({"event "}); }

    testing_support::ControllableClock clock{5000.0};
    // The actors' own player entries, as installed, kept before the world swaps them for fakes.
    ScriptActors& actorEntries = scriptActors();
    ClientActors& clientActorEntries = clientActors();
    // Declared before the world, which hands them back as it goes.
    LookRecordingPlayer player{1};
    std::vector<std::unique_ptr<TServerPlayer>> remotePlayers;
    std::vector<std::unique_ptr<TServerNPC>> npcs;
    RecordingWorld world;
    LevelPlayersOfTheTest levels_;
    ScopedSeam<NetLevels> levelSeam_{levels_};
    RecordedShowImgs showImgs_;
    ScopedSeam<ActorsDisplay> showImgSeam_{showImgs_};
    TClient* client = nullptr;
    // The local player's level: a real one, which the hits and shots ask and shoot into.
    TServerLevel levelObject{TString("level")};
    TServerLevel* level = &levelObject;
};

// --- the dispatch table --------------------------------------------------------------------------

TEST_F(PlayerPackets, TableNamesTheHandlers) {
    const std::vector<std::pair<int, std::string>> names = {
        {8, "onPlayerProperties"}, {9, "onOwnAttributes"}, {32, "onPlayerShowImgs"}, {38, "onHurtDirection"},
        {40, "onPlayerHit"},       {46, "onPlayerHit"},    {48, "onTriggerAction"},  {154, "onFreeze"},
        {155, "onUnfreeze"},       {174, "onGhostsNear"},  {175, "onShot"},          {181, "onPlayerMuting"},
        {191, "onPreciseShot"},
    };
    for (const auto& [id, name] : names) {
        EXPECT_EQ(dispatchEntry(id).name, name) << id;
        EXPECT_NE(dispatchEntry(id).handler, nullptr) << id;
    }
}

// --- packet 8: players arrive, change and leave ---------------------------------------------------

// Player records as the server writes them: the account (id 34), x in half tiles (id 15) and the
// lone id that says the player left (51).
std::string account(const std::string& name) {
    return chars({34 + 32, static_cast<int>(name.size()) + 32}) + name;
}
std::string xAt(double x) {
    return chars({15 + 32, static_cast<int>(x * 2) + 32});
}
std::string leaves() {
    return chars({51 + 32});
}

// Packet 8 makes real remote players and sets their ids, messages and times itself: the player
// entries it and these tests read are the actors' own, and the players a test lists are real.
// The world deletes them all as it goes.
class PlayerArrivals : public PlayerPackets {
public:
    PlayerArrivals() {}

    static TServerPlayer* makePlayer(const std::string& name, int32_t id, const std::string& account,
                                     const std::string& levelName = "") {
        auto* made = new TServerPlayer(id);
        made->name = TString(name.c_str());
        made->account = TString(account.c_str());
        made->levelName = TString(levelName.c_str());
        return made;
    }
    // A player online (in the universe's allplayers) or known after leaving.
    TServerPlayer* addOnlinePlayer(const std::string& name, int32_t id, const std::string& account,
                                   const std::string& levelName = "") {
        TServerPlayer* made = makePlayer(name, id, account, levelName);
        online().add(made);
        return made;
    }
    TServerPlayer* addKnownPlayer(const std::string& name, int32_t id, const std::string& account) {
        TServerPlayer* made = makePlayer(name, id, account);
        knownPlayers().add(made);
        return made;
    }
    // Empties the all-players list, deleting the players in it the way the packets do: the fakes'
    // state of each goes with it, so a player made later at the same address starts clean.
    void dropKnownPlayers() {
        while (knownPlayers().count() > 0) {
            // The list holds players (and the world's stand-ins for them).
            auto* entry = static_cast<TServerPlayer*>(knownPlayers().get(0));
            knownPlayers().remove(entry);
            netActors().deletePlayer(entry);
        }
    }
    static TServerPlayer* real(void* entry) {
        return dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(entry));
    }

private:
    // The actors' own unread messages; the rest stays at the defaults the world put behind it.
    struct OwnMessages final : ClientActors {
        explicit OwnMessages(ClientActors& actors) : actors(actors) {}
        TString waitingPMText(TServerPlayer* player) override { return actors.waitingPMText(player); }
        ClientActors& actors;
    } messages_{clientActorEntries};
    ScopedSeam<ClientActors> messageSeam_{messages_};
    // The actors' own player fields in place of the world's fakes.
    ScopedSeam<ScriptActors> scriptActorSeam_{actorEntries};
    // The actors' own player fields in place of the world's fakes.
};

TEST_F(PlayerArrivals, PlayerPropertiesWaitForTheLoginAndIgnoreShortOrZeroIds) {
    client->loginStage = 0;
    client->dispatch(8, t(id2(5) + account("bob")));
    EXPECT_TRUE(worldCalls().empty());
    EXPECT_EQ(client->loginStage, 0);

    client->loginStage = 1;
    client->dispatch(8, t(chars({32})));
    EXPECT_EQ(client->loginStage, 1);
    client->dispatch(8, t(id2(0) + account("bob")));
    EXPECT_EQ(client->loginStage, 4);
    EXPECT_TRUE(worldCalls().empty());
    EXPECT_EQ(online().count(), 0);

    // Raised, never lowered.
    client->loginStage = 5;
    client->dispatch(8, t(id2(5) + account("bob")));
    EXPECT_EQ(client->loginStage, 5);
    EXPECT_EQ(online().count(), 1);
}

TEST_F(PlayerArrivals, ANewPlayerIsMadeOnlineListedAndAnnounced) {
    client->dispatch(8, t(id2(300) + account("bob") + xAt(3)));
    ASSERT_EQ(online().count(), 1);
    TServerPlayer* player = real(online().get(0));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(scriptActors().playerId(player), 300);
    EXPECT_TRUE(player->loggedIn);
    EXPECT_EQ(player->pmTime, clock.unixTime());
    EXPECT_EQ(net_test::str(player->account), "bob");
    EXPECT_EQ(player->getlocalx(), 3);
    EXPECT_EQ(events(), (std::vector<std::string>{"event onPlayerLogin(bob,300)"}));

    // The same id again only changes it.
    worldCalls().clear();
    client->dispatch(8, t(id2(300) + xAt(4)));
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(online().count(), 1);
    EXPECT_EQ(player->getlocalx(), 4);
}

TEST_F(PlayerArrivals, APlayerThatArrivesLoggedOffIsDeletedUnannounced) {
    client->dispatch(8, t(id2(7) + account("bob") + leaves()));
    // In no list, so deleted: the leak check of the sanitized build would report it otherwise.
    EXPECT_EQ(online().count(), 0);
    EXPECT_EQ(knownPlayers().count(), 0);
    EXPECT_TRUE(events().empty());
}

TEST_F(PlayerArrivals, ANewPlayerTakesOverTheMessageOfItsAccountsFirstOfflineEntry) {
    TServerPlayer* offline = addKnownPlayer("offline", 100009, "bob");
    TServerPlayer* second = addKnownPlayer("second", 100010, "bob");
    offline->pmText = "hello";
    offline->leaveTime = 1234;
    second->pmText = "later";

    client->dispatch(8, t(id2(9) + account("bob")));
    ASSERT_EQ(online().count(), 1);
    TServerPlayer* player = real(online().get(0));
    EXPECT_EQ(net_test::str(clientActors().waitingPMText(player)), "hello");
    EXPECT_EQ(net_test::str(clientActors().waitingPMText(offline)), "");
    EXPECT_EQ(offline->leaveTime, 0);
    EXPECT_EQ(net_test::str(clientActors().waitingPMText(second)), "later");

    // An entry without a message hands nothing over and keeps its time.
    TServerPlayer* quiet = addKnownPlayer("quiet", 0, "ann");
    quiet->leaveTime = 99;
    client->dispatch(8, t(id2(10) + account("ann")));
    EXPECT_EQ(quiet->leaveTime, 99);
    EXPECT_EQ(net_test::str(clientActors().waitingPMText(real(online().get(1)))), "");
}

TEST_F(PlayerArrivals, ALeaverWithoutMessageStaysKnownUnderItsId) {
    client->dispatch(8, t(id2(5) + account("bob")));
    TServerPlayer* player = real(online().get(0));
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->loggedIn);
    worldCalls().clear();
    client->dispatch(8, t(id2(5) + leaves()));
    EXPECT_EQ(online().count(), 0);
    ASSERT_EQ(knownPlayers().count(), 1);
    EXPECT_EQ(knownPlayers().get(0), player);
    EXPECT_EQ(scriptActors().playerId(player), 5);
    EXPECT_FALSE(player->loggedIn);
    EXPECT_EQ(events(), (std::vector<std::string>{"event onPlayerLogout(bob,5)"}));
}

TEST_F(PlayerArrivals, ALeaversMassMessageIsDroppedAndItsIdKept) {
    client->dispatch(8, t(id2(5) + account("bob")));
    TServerPlayer* player = real(online().get(0));
    ASSERT_NE(player, nullptr);
    player->pmText = "\"Mass message:\" come to the arena";
    worldCalls().clear();
    client->dispatch(8, t(id2(5) + leaves()));
    EXPECT_EQ(net_test::str(clientActors().waitingPMText(player)), "");
    EXPECT_EQ(scriptActors().playerId(player), 5);
    EXPECT_EQ(events(), (std::vector<std::string>{"event onPlayerLogout(bob,5)"}));

    // Without the quotes it is an ordinary message.
    client->dispatch(8, t(id2(6) + account("ann")));
    TServerPlayer* ann = real(online().get(0));
    ASSERT_NE(ann, nullptr);
    ann->pmText = "Mass message: hi";
    client->dispatch(8, t(id2(6) + leaves()));
    EXPECT_EQ(net_test::str(clientActors().waitingPMText(ann)), "Mass message: hi");
    EXPECT_EQ(scriptActors().playerId(ann), 100006);
}

TEST_F(PlayerArrivals, ALeaversMessageGoesToAnotherOnlinePlayerOfItsAccount) {
    TServerPlayer* absent = addOnlinePlayer("absent", 20, "bob");
    TServerPlayer* present = addOnlinePlayer("present", 21, "bob", "elsewhere.nw");
    addOnlinePlayer("absent2", 22, "bob");
    present->pmText = "first";

    client->dispatch(8, t(id2(5) + account("bob")));
    TServerPlayer* leaver = real(online().get(3));
    ASSERT_NE(leaver, nullptr);
    leaver->pmText = "second";
    worldCalls().clear();
    client->dispatch(8, t(id2(5) + leaves()));
    // The present one is taken at once; its text gets the leaver's after a comma.
    EXPECT_EQ(net_test::str(clientActors().waitingPMText(present)), "first,second");
    EXPECT_EQ(net_test::str(clientActors().waitingPMText(absent)), "");
    EXPECT_EQ(net_test::str(clientActors().waitingPMText(leaver)), "");
    EXPECT_EQ(scriptActors().playerId(leaver), 5);
    EXPECT_EQ(events(), (std::vector<std::string>{"event onPlayerLogout(bob,5)"}));
}

TEST_F(PlayerArrivals, WithNobodyPresentTheLastOnlinePlayerOfTheAccountTakesTheMessage) {
    TServerPlayer* first = addOnlinePlayer("first", 20, "bob");
    TServerPlayer* last = addOnlinePlayer("last", 21, "bob");
    client->dispatch(8, t(id2(5) + account("bob")));
    TServerPlayer* leaver = real(online().get(2));
    ASSERT_NE(leaver, nullptr);
    leaver->pmText = "note";
    client->dispatch(8, t(id2(5) + leaves()));
    EXPECT_EQ(net_test::str(clientActors().waitingPMText(last)), "note");
    EXPECT_EQ(net_test::str(clientActors().waitingPMText(first)), "");
}

TEST_F(PlayerArrivals, AnUnreadMessageKeepsTheLeaverAsAnOfflineEntryUnderAFreeId) {
    struct Case {
        const char* name;
        std::vector<int32_t> knownIds;
        int32_t expected;
    } cases[] = {
        {"nothing in the way", {}, 100005},
        {"an entry at 100000 does not matter", {100000}, 100005},
        // Checking only k would give 100005 again: two offline entries under one id.
        {"old id + 100000 taken", {100005}, 100006},
        {"a run taken", {100006, 100005, 100007}, 100008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dropKnownPlayers();
        for (int32_t id : c.knownIds) addKnownPlayer("entry" + std::to_string(id), id, "someone");
        client->dispatch(8, t(id2(5) + account("bob")));
        TServerPlayer* leaver = real(online().get(0));
        ASSERT_NE(leaver, nullptr);
        leaver->pmText = "unread";
        worldCalls().clear();
        client->dispatch(8, t(id2(5) + leaves()));
        EXPECT_EQ(scriptActors().playerId(leaver), c.expected);
        EXPECT_EQ(knownPlayers().get(knownPlayers().count() - 1), leaver);
        EXPECT_EQ(net_test::str(clientActors().waitingPMText(leaver)), "unread");
        const std::string id = std::to_string(c.expected);
        EXPECT_EQ(events(), (std::vector<std::string>{"event onPlayerLogout(bob,5)",
                                                      "event onPlayerLogin(bob," + id + ")"}));
    }
}

TEST_F(PlayerArrivals, AFullAllPlayersListDeletesTheLeaver) {
    for (int i = 0; i < 1000; ++i) knownPlayers().add(world.makeObject("filler"));
    client->dispatch(8, t(id2(5) + account("bob")));
    ASSERT_EQ(online().count(), 1);
    // A deleted player leaves its level's list: the leaver stands in one to show it.
    TServerPlayer* bob = real(online().get(0));
    ASSERT_NE(bob, nullptr);
    bob->level = level;
    level->players.add(bob);
    worldCalls().clear();
    client->dispatch(8, t(id2(5) + leaves()));
    EXPECT_EQ(online().count(), 0);
    EXPECT_EQ(knownPlayers().count(), 1000);
    EXPECT_EQ(level->players.indexOf(bob), -1);
    EXPECT_TRUE(events().empty());
}

TEST(PlayerPacketsWithoutUniverse, NobodyIsMadeThatNoListWouldHold) {
    RecordingWorld world(false);
    ASSERT_TRUE(connectClient("Main", "127.0.0.1", 0));
    currentClient()->loginStage = 1;
    worldCalls().clear();
    currentClient()->dispatch(8, t(id2(5) + account("bob")));
    EXPECT_EQ(currentClient()->loginStage, 4);
    EXPECT_TRUE(worldCalls().empty());
}

// --- the other players' show-images and muting ------------------------------------------------------

TEST_F(PlayerPackets, ShowImagesAndMutingNeedAPlayerOfTheLevel) {
    // The local player stands on the level the server speaks of.
    ScopedValue<TServerLevel*> onLevel(player.level);
    player.level = level;
    FakeActor fields;
    fields.id = 5;
    TServerPlayer* bob = levelPlayer("bob", fields);
    client->dispatch(32, t(id2(5) + "imgdata"));
    EXPECT_EQ(worldCalls(), (std::vector<std::string>{"applyShowImgAttributes bob imgdata"}));
    client->dispatch(181, t(id2(5) + chars({33})));
    EXPECT_TRUE(bob->muting);
    client->dispatch(181, t(id2(5) + chars({32})));
    EXPECT_FALSE(bob->muting);
    bob->muting = true;
    client->dispatch(181, t(id2(5) + chars({31})));
    EXPECT_FALSE(bob->muting);

    worldCalls().clear();
    client->dispatch(32, t(id2(6) + "imgdata"));  // nobody
    client->dispatch(32, t(id2(0) + "imgdata"));
    client->dispatch(32, t(chars({32})));
    bob->muting = false;
    client->dispatch(181, t(id2(5)));  // no flag byte
    client->dispatch(181, t(id2(6) + chars({33})));
    EXPECT_FALSE(bob->muting);
    // Show-images only while the local player is on the current level.
    client->currentLevel = nullptr;
    client->dispatch(32, t(id2(5) + "imgdata"));
    EXPECT_TRUE(worldCalls().empty());
    client->dispatch(32, t(id2(5)));
    EXPECT_TRUE(worldCalls().empty());
    client->currentLevel = level;
    client->dispatch(32, t(id2(5)));
    EXPECT_EQ(worldCalls(), (std::vector<std::string>{"applyShowImgAttributes bob "}));
}

// --- the local player --------------------------------------------------------------------------------

TEST_F(PlayerPackets, OwnAttributesRaiseTheLoginStageAndEndTheFirstAttributesWait) {
    client->loginStage = 0;
    ASSERT_TRUE(client->firstAttributesPending);
    // Alignment 77 and magic points 12, applied by the local player itself.
    client->dispatch(9, t(chars({32 + 32, 32 + 77, 32 + 26, 32 + 12})));
    EXPECT_EQ(client->loginStage, 1);
    EXPECT_FALSE(client->firstAttributesPending);
    EXPECT_EQ(player.getAlignment(), 77);
    EXPECT_EQ(player.getMagicPoints(), 12);
    client->loginStage = 4;
    client->dispatch(9, "");
    EXPECT_EQ(client->loginStage, 4);
}

TEST_F(PlayerPackets, ClientModeSetsTheStatusMaskUnlessOneSideIsOne) {
    struct Step {
        int mode;
        bool mask;
    } steps[] = {{2, true}, {1, false}, {3, false}, {0, true}, {0, true}, {1, false}, {1, false}};
    for (const Step& s : steps) {
        player.showstats = 5;
        client->dispatch(170, t(chars({32 + s.mode, 40})));
        EXPECT_EQ(client->clientMode, s.mode);
        EXPECT_EQ(player.showstats, s.mask ? 2047 : 5) << s.mode;
    }
    player.showstats = 5;
    client->dispatch(170, "");
    EXPECT_EQ(client->clientMode, 1);
    EXPECT_EQ(player.showstats, 5);
}

TEST_F(PlayerPackets, LevelFailedShowsTheFailureForFortyFrames) {
    ASSERT_FALSE(player.levelFailed);
    client->dispatch(15, "");
    EXPECT_TRUE(player.levelFailed);
    EXPECT_EQ(player.levelFailedFrames, 40);
}

TEST_F(PlayerPackets, HurtDirectionAndGhostsNear) {
    client->dispatch(38, t(chars({32, 96})));
    EXPECT_EQ(player.hurtdx, -4);
    EXPECT_EQ(player.hurtdy, 0);
    client->dispatch(38, t(chars({104, 200, 1})));
    EXPECT_EQ(player.hurtdx, 0.5);
    EXPECT_EQ(player.hurtdy, 6.5);
    // One byte, or away from the current level: nothing changes.
    client->dispatch(38, t(chars({96})));
    client->currentLevel = nullptr;
    client->dispatch(38, t(chars({32, 96})));
    EXPECT_EQ(player.hurtdx, 0.5);
    EXPECT_EQ(player.hurtdy, 6.5);

    client->dispatch(174, t(chars({33})));
    EXPECT_TRUE(player.ghostsNear);
    client->dispatch(174, "");
    EXPECT_TRUE(player.ghostsNear);
    client->dispatch(174, t(chars({32, 99})));
    EXPECT_FALSE(player.ghostsNear);
    EXPECT_TRUE(worldCalls().empty());
}

TEST_F(PlayerPackets, FreezeSendsTheLookOnceAndUnfreezeRestartsTheDefaultAnimation) {
    player.actionState = 3;
    client->dispatch(154, "");
    EXPECT_EQ(player.freezetime, 600);
    EXPECT_EQ(player.actionState, 0);
    EXPECT_TRUE(player.frozenByServer);
    player.freezetime = 100;
    player.actionState = 3;
    client->dispatch(154, "ignored data");
    EXPECT_EQ(player.freezetime, 600);
    EXPECT_EQ(player.actionState, 0);
    EXPECT_EQ(worldCalls(), (std::vector<std::string>{"sendLook localplayer null"}));

    worldCalls().clear();
    play(player, 1, 5);
    client->dispatch(155, "");
    EXPECT_EQ(player.freezetime, -1);
    EXPECT_FALSE(player.frozenByServer);
    EXPECT_EQ(player.anistep, 0);
    player.freezetime = 100;
    play(player, 2, 5);
    client->dispatch(155, "");
    EXPECT_EQ(player.freezetime, -1);
    EXPECT_EQ(player.anistep, 5);
    // The unfreeze cleared the flag: the next freeze sends the look again.
    worldCalls().clear();
    client->dispatch(154, "");
    EXPECT_EQ(calls({"sendLook"}), (std::vector<std::string>{"sendLook localplayer null"}));
}

TEST_F(PlayerPackets, WhileTheServerControlsMovementFreezeAndUnfreezeChangeNothing) {
    client->dispatch(176, "");
    play(player, 1, 5);
    worldCalls().clear();
    player.actionState = 3;
    client->dispatch(154, "");
    EXPECT_EQ(player.freezetime, -1);
    EXPECT_EQ(player.actionState, 3);
    EXPECT_FALSE(player.frozenByServer);
    player.freezetime = 100;
    client->dispatch(155, "");
    EXPECT_EQ(player.freezetime, 100);
    EXPECT_EQ(player.anistep, 5);
    EXPECT_TRUE(worldCalls().empty());
}

// --- hits ---------------------------------------------------------------------------------------------

// Player 5 ("bob", guild "red") and the local player, both at (10, 10) on the level.
class PlayerHits : public PlayerPackets {
public:
    PlayerHits() {
        FakeActor fields;
        fields.id = 5;
        fields.x = 10;
        fields.y = 10;
        bob = levelPlayer("bob", fields);
        bob->guild = "red";
        player.setlocalx(10);
        player.setlocaly(10);
        worldCalls().clear();
    }
    std::vector<std::string> hurts() { return calls({"hurt "}); }

    TServerPlayer* bob = nullptr;
};

TEST_F(PlayerHits, PushAndPowerOfBothKinds) {
    struct Case {
        const char* name;
        int id;
        std::string data;
        std::string hurt;  // empty: no hurt
    } cases[] = {
        // The push (1, -0.5), one tile long.
        {"40: push from 96, power halved", 40, chars({112, 88, 34}), "hurt localplayer 1 0.894427 -0.447214"},
        // No push pushes to the right.
        {"40: power byte 37 hurts with 1, not 2.5", 40, chars({96, 96, 37}), "hurt localplayer 1 1 0"},
        {"40: a power byte below 32 hurts with none", 40, chars({96, 96, 20}), "hurt localplayer 0 1 0"},
        // The centre is (11.5, 12).
        {"46: from 1 tile left of the centre", 46, chars({34, 32 + 21, 32 + 24}), "hurt localplayer 1 1 0"},
        {"46: from 3 tiles left does nothing", 46, chars({34, 32 + 17, 32 + 24}), ""},
        {"46: from 2 tiles above does nothing", 46, chars({34, 32 + 23, 32 + 20}), ""},
        // The push (1.5, -0.5).
        {"46: just inside 2 tiles", 46, chars({34, 32 + 20, 32 + 25}),
         "hurt localplayer 1 0.948683 -0.316228"},
        {"two bytes", 40, chars({96, 96}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        worldCalls().clear();
        player.setHP(3);
        clock.advance(1);
        client->dispatch(c.id, t(id2(5) + c.data));
        EXPECT_EQ(hurts(), c.hurt.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.hurt});
    }
}

struct RuleCase : NamedRow {
    void (*arrange)(PlayerHits&);
    bool applies;
};

class PlayerHitRules : public PlayerHits, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(PlayerHitRules, APlayersHitLandsOnlyUnderTheRulesOfPlayerKilling) {
    GetParam().arrange(*this);
    client->dispatch(40, t(id2(5) + chars({96, 96, 34})));
    EXPECT_EQ(hurts().size(), GetParam().applies ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Players, PlayerHitRules,
    ::testing::Values(
        RuleCase{{"Plain"}, [](PlayerHits&) {}, true},
        RuleCase{{"Alignment99"}, [](PlayerHits& f) { f.player.setAlignment(99); }, true},
        RuleCase{{"Alignment100"}, [](PlayerHits& f) { f.player.setAlignment(100); }, false},
        RuleCase{{"NoPKLevel"}, [](PlayerHits& f) { f.levelObject.noPKZone = true; }, false},
        RuleCase{{"SameGuild"}, [](PlayerHits& f) { f.player.guild = "red"; }, false},
        RuleCase{{"OtherGuild"}, [](PlayerHits& f) { f.player.guild = "blue"; }, true},
        RuleCase{{"OtherLayer"}, [](PlayerHits& f) { f.bob->layer = 1; }, false},
        RuleCase{{"TenTilesAway"},
                 [](PlayerHits& f) {
                     f.bob->setlocalx(16);
                     f.bob->setlocaly(18);
                 },
                 true},
        RuleCase{{"BeyondTenTiles"}, [](PlayerHits& f) { f.bob->setlocalx(20.01); }, false},
        // Positions are within their levels: the same x on the next level of the map is 64 tiles
        // away.
        RuleCase{{"NextLevelOfTheMap"}, [](PlayerHits& f) { f.bob->mapX = 1; }, false},
        RuleCase{{"BothOnTheNextLevel"},
                 [](PlayerHits& f) {
                     f.bob->mapX = 1;
                     f.player.mapX = 1;
                 },
                 true},
        RuleCase{{"Waiting"}, [](PlayerHits& f) { f.player.levelLoading = true; }, false},
        RuleCase{{"FrozenByTheServer"}, [](PlayerHits& f) { f.player.frozenByServer = true; }, false},
        RuleCase{{"NoLevel"}, [](PlayerHits& f) { f.player.level = nullptr; }, false},
        RuleCase{{"SenderNotOnTheLevel"}, [](PlayerHits& f) { f.levelObject.players.clear(); }, false}),
    rowName<RuleCase>);

TEST_F(PlayerHits, OneHitPerPlayerAndSecond) {
    FakeActor fields;
    fields.id = 6;
    fields.x = 10;
    fields.y = 10;
    levelPlayer("ann", fields);
    clock.setUnixTime(1700000000.2);
    const TString hit = t(id2(5) + chars({96, 96, 34}));
    client->dispatch(40, hit);
    clock.advance(0.5);
    client->dispatch(40, hit);
    client->dispatch(40, t(id2(6) + chars({96, 96, 34})));  // another player's counts
    clock.advance(0.5);
    client->dispatch(40, hit);
    EXPECT_EQ(hurts().size(), 3u);
    // The datagram path shares the worker and the second.
    applyHit(*client, bob, t(chars({96, 96, 34})), 0);
    EXPECT_EQ(hurts().size(), 3u);
}

TEST_F(PlayerHits, AnNpcsHitNeedsTheNpcWithinReachOfTheCentre) {
    FakeActor fields;
    fields.id = 1200;
    fields.x = 18;
    fields.y = 12;
    TServerNPC* guard = npc("guard", fields);
    // 3 x 4 tiles.
    guard->shapeKind = ShapeKind::rectangle;
    guard->shapeWidth = 48;
    guard->shapeHeight = 64;
    // NPC centre (19.5, 14), player centre (11.5, 12).
    const TString fromGuard = t(chars({96, 96, 40}) + id3(1200));
    applyHit(*client, nullptr, fromGuard, 0);
    client->dispatch(40, t(id2(0) + chars({96, 96, 40}) + id3(1200)));
    EXPECT_EQ(hurts(), (std::vector<std::string>{"hurt localplayer 1 1 0", "hurt localplayer 1 1 0"}));

    worldCalls().clear();
    guard->setlocalx(28);
    applyHit(*client, nullptr, fromGuard, 0);
    applyHit(*client, nullptr, t(chars({96, 96, 40}) + id3(1201)), 0);  // no such NPC
    // The rules of player killing are not an NPC's.
    guard->setlocalx(18);
    player.setAlignment(100);
    applyHit(*client, nullptr, fromGuard, 0);
    EXPECT_EQ(hurts(), (std::vector<std::string>{"hurt localplayer 1 1 0"}));
}

// --- the sword test -------------------------------------------------------------------------------------

TEST_F(PlayerHits, TheSwordTestHandsTheSwordToTheLocalPlayer) {
    play(*bob, 4, 1);
    bob->setdir(3);
    bob->setSwordPower(2);
    bob->mapX = 1;
    bob->mapY = 2;
    player.mapX = 1;
    player.mapY = 2;
    testSwordHitByPlayer(*client, bob);
    EXPECT_EQ(calls({"testSwordHit"}), (std::vector<std::string>{"testSwordHit localplayer 10 3 74 138 1"}));

    worldCalls().clear();
    testSwordHitByPlayer(*client, nullptr);
    testSwordHitByPlayer(*client, &player);
    EXPECT_TRUE(calls({"testSwordHit"}).empty());
}

// The swordsman's animation (standard type and step) and what else the case changes.
struct SwordCase : NamedRow {
    int type;
    int step;
    void (*arrange)(PlayerHits&);
    bool applies;
};

class SwordRules : public PlayerHits, public ::testing::WithParamInterface<SwordCase> {};

TEST_P(SwordRules, TheSwordTestNeedsASwungVisibleSwordAndTheRules) {
    play(*bob, GetParam().type, GetParam().step);
    if (GetParam().arrange) GetParam().arrange(*this);
    testSwordHitByPlayer(*client, bob);
    EXPECT_EQ(calls({"testSwordHit"}).size(), GetParam().applies ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Players, SwordRules,
    ::testing::Values(
        // "def" at step n shows sprite n.
        SwordCase{{"Sprite8"}, 1, 8, nullptr, false}, SwordCase{{"Sprite9"}, 1, 9, nullptr, true},
        SwordCase{{"Sprite13"}, 1, 13, nullptr, true}, SwordCase{{"Sprite14"}, 1, 14, nullptr, false},
        SwordCase{{"Hidden"}, 4, 1, [](PlayerHits& f) { f.bob->setHidden(true); }, false},
        SwordCase{{"SwordHidden"}, 4, 1, [](PlayerHits& f) { f.bob->setSwordHidden(true); }, false},
        // A kick shows sprite 9 and still swings no sword.
        SwordCase{{"Kicking"}, 3, 0, nullptr, false}, SwordCase{{"AnotherAnimation"}, 1, 10, nullptr, true},
        SwordCase{{"ServerControlsMovement"},
                  4,
                  1,
                  [](PlayerHits&) { currentClient()->freezeIgnored = true; },
                  false},
        SwordCase{{"ClientMode1"}, 4, 1, [](PlayerHits& f) { f.client->clientMode = 1; }, false},
        SwordCase{{"Alignment100"}, 4, 1, [](PlayerHits& f) { f.player.setAlignment(100); }, false},
        SwordCase{{"NoPKLevel"}, 4, 1, [](PlayerHits& f) { f.levelObject.noPKZone = true; }, false},
        SwordCase{{"SameGuild"}, 4, 1, [](PlayerHits& f) { f.player.guild = "red"; }, false},
        SwordCase{{"NoLevel"}, 4, 1, [](PlayerHits& f) { f.player.level = nullptr; }, false},
        SwordCase{{"Waiting"}, 4, 1, [](PlayerHits& f) { f.player.levelLoading = true; }, false},
        SwordCase{{"FrozenByTheServer"}, 4, 1, [](PlayerHits& f) { f.player.frozenByServer = true; }, false}),
    rowName<SwordCase>);

// --- shots ---------------------------------------------------------------------------------------------

// Every animation a shot names loads (an empty one, kept by the fixture), so the projectiles
// show the name they were given.
class PlayerShots : public PlayerHits {
public:
    PlayerShots() {
        savedLoader_ = TKaniObject::animationLoader();
        TKaniObject::animationLoader() = [](TString& name, bool) -> TKelnoAni* {
            std::unique_ptr<TKelnoAni>& animation = loadedAnimations()[net_test::str(name)];
            if (!animation) animation = std::make_unique<TKelnoAni>(name);
            return animation.get();
        };
    }
    ~PlayerShots() override { TKaniObject::animationLoader() = savedLoader_; }

    // Shot fields after the shooter id: x 3, y 4.5, z 2, a quarter turn, level, speed 1.
    static std::string fields() { return chars({32 + 6, 32 + 9, 84, 32 + 55, 32 + 110, 32 + 44}); }

    // The projectiles shot into the local player's level, in order: where they are after their
    // first step, their flight, animation, shoot parameters and shooter.
    std::vector<std::string> shots() {
        std::vector<std::string> out;
        for (int i = 0; i < levelObject.projectiles.count(); ++i) {
            out.push_back(describe(static_cast<TProjectile*>(levelObject.projectiles.get(i))));
        }
        return out;
    }
    // What TServerLevel::shoot makes of these arguments (a received shot: not reported) in a
    // level like the local player's, with that shooter.
    std::string expected(double x, double y, double z, double angle, double zangle, double speed,
                         double gravity, bool precise, const char* ani, const char* aniParams,
                         const char* params, TKelnoVar* shooter) {
        TProjectile* p = reference.shoot(x, y, z, angle, zangle, speed, gravity, precise, TString(ani),
                                         TString(aniParams), TString(params), false);
        if (shooter) p->setFromPlayer(shooter);
        return describe(p);
    }
    static constexpr double quarterTurn = std::numbers::pi / 2;

private:
    // Made on first use and kept for the process: projectiles of every test play them.
    static std::map<std::string, std::unique_ptr<TKelnoAni>>& loadedAnimations() {
        static auto* animations = new std::map<std::string, std::unique_ptr<TKelnoAni>>;
        return *animations;
    }
    static std::string describe(TProjectile* p) {
        std::ostringstream out;
        out << p->getlocalx() << " " << p->getlocaly() << " " << p->getz() << " " << p->angle << " "
            << p->speed << " " << p->zspeed << " " << p->gravity << " " << p->hasOwnGravity << " ["
            << net_test::str(p->getAniName()) << "] [" << net_test::str(p->aniparams) << "] [";
        for (int i = 0; p->params && i < p->params->getArraySize(); ++i) {
            if (i) out << ",";
            out << net_test::str(p->params->getArrayCellObject(i)->readString());
        }
        TKelnoVar* shooter = p->getFromPlayer();
        out << "] " << (shooter ? net_test::str(shooter->name) : std::string("null"));
        return out.str();
    }
    TServerLevel reference{TString("reference")};
    TKaniObject::AnimationLoader savedLoader_ = nullptr;
};

TEST_F(PlayerShots, ASendersShotIsPlacedOnItsMapLevelAndCountsAsItsOwn) {
    bob->mapX = 1;
    bob->mapY = 2;
    client->dispatch(175,
                     t(id2(5) + id3(0) + fields() + chars({32 + 9}) + "arrow,1,2" + chars({32 + 3}) + "abc"));
    EXPECT_EQ(shots(), (std::vector<std::string>{
                           expected(67, 132.5, 2, quarterTurn, 0, 1, 0, false, "arrow", "1,2", "abc", bob)}));
}

TEST_F(PlayerShots, AnNpcsShotIsPlacedOnTheNpcsMapLevel) {
    FakeActor turret;
    turret.id = 1500;
    turret.mapColumn = 2;
    npc("turret", turret);
    client->dispatch(175, t(id2(0) + id3(1500) + fields() + chars({32 + 4}) + "ball"));
    EXPECT_EQ(shots(), (std::vector<std::string>{
                           expected(131, 4.5, 2, quarterTurn, 0, 1, 0, false, "ball", "", "", nullptr)}));
}

TEST_F(PlayerShots, ShotTextsAreCutToTheData) {
    struct Case {
        const char* name;
        std::string texts;
        // The animation, its parameters and the shoot parameters.
        const char* animation;
        const char* animationParameters;
        const char* shootParameters;
    } cases[] = {
        {"length 0", chars({32}), "", "", ""},
        // A length below 0 counts as 0: the shoot parameters follow at once.
        {"negative length", chars({20}) + "$y", "", "", "y"},
        {"animation past the end", chars({32 + 50}) + "bolt,3", "bolt", "3", ""},
        {"shoot parameters past the end", chars({32 + 4}) + "bolt" + chars({32 + 9}) + "abc", "bolt", "",
         "abc"},
        {"comma first", chars({32 + 3}) + ",ab", "", "ab", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = shots().size();
        applyShot(*client, bob, t(id3(0) + fields() + c.texts));
        const std::vector<std::string> made = shots();
        ASSERT_EQ(made.size(), before + 1);
        EXPECT_EQ(made.back(), expected(3, 4.5, 2, quarterTurn, 0, 1, 0, false, c.animation,
                                        c.animationParameters, c.shootParameters, bob));
    }
}

struct ShotCase : NamedRow {
    bool fromBob;
    std::string data;
    void (*arrange)(PlayerShots&);
};

class ShotsNotMade : public PlayerShots, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(ShotsNotMade, NoProjectile) {
    if (GetParam().arrange) GetParam().arrange(*this);
    applyShot(*client, GetParam().fromBob ? bob : nullptr, t(GetParam().data));
    EXPECT_TRUE(shots().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Players, ShotsNotMade,
    ::testing::Values(ShotCase{{"SenderOnAnotherLayer"},
                               true,
                               id3(0) + PlayerShots::fields() + chars({32}),
                               [](PlayerShots& f) { f.bob->layer = 2; }},
                      ShotCase{{"NoSender"}, false, id3(0) + PlayerShots::fields() + chars({32}), nullptr},
                      ShotCase{{"NoSuchNpc"}, true, id3(1501) + PlayerShots::fields() + chars({32}), nullptr},
                      ShotCase{{"NineBytes"}, true, id3(0) + PlayerShots::fields(), nullptr},
                      ShotCase{{"NotOnTheCurrentLevel"},
                               true,
                               id3(0) + PlayerShots::fields() + chars({32}),
                               [](PlayerShots&) { currentClient()->currentLevel = nullptr; }}),
    rowName<ShotCase>);

TEST_F(PlayerShots, ASenderIdThatNamesNobodyIsNoShooter) {
    client->dispatch(175, t(id2(9) + id3(0) + fields() + chars({32})));
    EXPECT_TRUE(shots().empty());
}

TEST_F(PlayerShots, APreciseShotReadsSignedSixteenthsAndTheMapCell) {
    // x 1.5 on column 1, y -2.25 on row 0, z 0.5, the extra value -3/16 divided by 16.
    const std::string data = signed2(24) + signed2(-36) + signed2(8) +
                             chars({33, 32, 32 + 55, 32 + 110, 32 + 44}) + signed2(-3) + chars({32 + 5}) +
                             "arrow" + chars({32 + 2}) + "p1";
    client->dispatch(191, t(id2(5) + data));
    applyPreciseShot(*client, nullptr, t(data));
    const double extra = -3.0 / 16 / 16;
    EXPECT_EQ(shots(),
              (std::vector<std::string>{
                  expected(65.5, -2.25, 0.5, quarterTurn, 0, 1, extra, true, "arrow", "", "p1", bob),
                  expected(65.5, -2.25, 0.5, quarterTurn, 0, 1, extra, true, "arrow", "", "p1", nullptr)}));

    applyPreciseShot(*client, bob, t(data.substr(0, 13)));
    client->currentLevel = nullptr;
    applyPreciseShot(*client, bob, t(data));
    EXPECT_EQ(shots().size(), 2u);
}

// --- trigger actions -----------------------------------------------------------------------------------

TEST_F(PlayerHits, ClientSideActionsComeOnlyFromTheServer) {
    const std::string action = id3(0) + chars({40, 40}) + "clientside,a,b";
    client->dispatch(48, t(id2(0) + action));
    client->dispatch(48, t(id2(5) + action));
    // A sender id that names nobody here is no sign of the server.
    client->dispatch(48, t(id2(9) + action));
    applyTriggerAction(*client, bob, t(action));
    // Away from the current level too.
    client->currentLevel = nullptr;
    applyTriggerAction(*client, nullptr, t(id3(0) + chars({40, 40}) + "clientside"));
    EXPECT_TRUE(calls({"triggerAction"}).empty());
    // No weapon of either name is here: both wait.
    EXPECT_EQ(queuedClientSideActions(player),
              (std::vector<std::string>{"a actionclientside ['b']", " actionclientside []"}));
}

TEST_F(PlayerHits, ActionsAtThePlayersOrAnNpcsPlace) {
    FakeActor door;
    door.id = 1300;
    door.mapColumn = 1;
    door.mapRow = 1;
    npc("door", door);
    bob->mapY = 1;
    player.mapY = 1;
    client->dispatch(48, t(id2(5) + id3(0) + chars({40, 41}) + "open,1,2"));
    client->dispatch(48, t(id2(0) + id3(1300) + chars({40, 41}) + "open"));
    applyTriggerAction(*client, bob, t(id3(1300) + chars({32, 32}) + "knock,x"));
    EXPECT_EQ(calls({"triggerAction"}),
              (std::vector<std::string>{"triggerAction localplayer 4 68.5 [1,2] open bob 0",
                                        "triggerAction localplayer 68 68.5 [] open null 1",
                                        "triggerAction localplayer 64 64 [x] knock null 0"}));
}

struct ActionCase : NamedRow {
    bool fromBob;
    std::string data;
    void (*arrange)(PlayerHits&);
};

class ActionsDropped : public PlayerHits, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ActionsDropped, NothingIsDelivered) {
    if (GetParam().arrange) GetParam().arrange(*this);
    applyTriggerAction(*client, GetParam().fromBob ? bob : nullptr, t(GetParam().data));
    EXPECT_TRUE(calls({"triggerAction"}).empty());
    EXPECT_TRUE(queuedClientSideActions(player).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Players, ActionsDropped,
    ::testing::Values(
        ActionCase{{"TheLevelsFromTheServer"}, false, id3(0) + chars({40, 40}) + "open", nullptr},
        ActionCase{{"SenderOnAnotherLayer"},
                   true,
                   id3(0) + chars({40, 40}) + "open",
                   [](PlayerHits& f) { f.bob->layer = 1; }},
        ActionCase{{"SenderBeyondTenTiles"},
                   true,
                   id3(0) + chars({40, 40}) + "open",
                   [](PlayerHits& f) { f.bob->setlocaly(20.5); }},
        ActionCase{{"SenderOnTheNextLevelOfTheMap"},
                   true,
                   id3(0) + chars({40, 40}) + "open",
                   [](PlayerHits& f) { f.bob->mapX = 1; }},
        ActionCase{{"NoSuchNpc"}, true, id3(1301) + chars({40, 40}) + "open", nullptr},
        ActionCase{{"NotOnTheCurrentLevel"},
                   true,
                   id3(0) + chars({40, 40}) + "open",
                   [](PlayerHits&) { currentClient()->currentLevel = nullptr; }},
        ActionCase{{"Waiting"},
                   true,
                   id3(0) + chars({40, 40}) + "open",
                   [](PlayerHits& f) { f.player.levelLoading = true; }},
        ActionCase{{"FiveBytes"}, true, id3(0) + chars({40, 40}), nullptr},
        ActionCase{{"NoLevel"},
                   false,
                   id3(0) + chars({40, 40}) + "clientside",
                   [](PlayerHits& f) { f.player.level = nullptr; }}),
    rowName<ActionCase>);

// --- hostile data ----------------------------------------------------------------------------------------

// Every player packet with short, truncated and arbitrary data, from a sender, an NPC and nobody:
// the sanitizers watch every read; the world stays consistent.
TEST_F(PlayerHits, ArbitraryDataIsReadSafely) {
    FakeActor fields;
    fields.id = 1;  // the NPC every three-character id 1 names
    npc("npc", fields);
    const int ids[] = {8, 9, 32, 38, 40, 46, 48, 154, 155, 174, 175, 181, 191};
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0xFF);
    };
    std::vector<std::string> samples = {"",
                                        chars({0}),
                                        chars({255}),
                                        id2(5),
                                        id2(5) + chars({0}),
                                        std::string(300, '\xFF'),
                                        std::string(300, '\0')};
    for (int i = 0; i < 400; ++i) {
        std::string data = i % 2 ? id2(5) : (i % 3 ? id2(0) : std::string());
        const int length = next() % 40;
        for (int j = 0; j < length; ++j) data += static_cast<char>(next());
        samples.push_back(data);
    }
    for (const std::string& data : samples) {
        for (int id : ids) {
            clock.advance(1);
            client->dispatch(id, t(data));
        }
        applyHit(*client, bob, t(data), 0);
        applyHit(*client, nullptr, t(data), 1);
        applyShot(*client, bob, t(data));
        applyPreciseShot(*client, nullptr, t(data));
        applyTriggerAction(*client, bob, t(data));
        applyTriggerAction(*client, nullptr, t(data));
    }
    // Every player the packets made is in exactly one of the two lists.
    for (int i = 0; i < online().count(); ++i) EXPECT_LT(knownPlayers().indexOf(online().get(i)), 0);
    EXPECT_LE(knownPlayers().count(), 1000);
    EXPECT_LE(client->loginStage, 4);
}

// --- the local player's death, against the loopback peer ------------------------------------------------

class PlayerDeath : public ::testing::Test {
protected:
    PlayerDeath() {
        player.name = TString("localplayer");
        world.useLocalPlayer(&player);
        peer.expectPackets(2);
        EXPECT_TRUE(peer.listen());
        EXPECT_TRUE(connectClient("Main", "127.0.0.1", peer.port()));
        client = currentClient();
        g_levelPlayers = &levelObject.players;
        TServerLevel* level = &levelObject;
        fakeFields(world.localPlayer)->level = level;
        place(player, FakeActor(), level);
        client->currentLevel = level;
        FakeActor fields;
        fields.id = 300;
        fields.level = level;
        bob.name = TString("bob");
        world.addGivenOnlinePlayer(&bob, fields);
        place(bob, fields, level);
        levelObject.players.add(&bob);
    }
    ~PlayerDeath() override {
        player.level = nullptr;
        bob.level = nullptr;
        levelObject.players.clear();
        g_levelPlayers = nullptr;
    }

    size_t calls(const std::string& prefix) { return worldCallsStartingWith({prefix}).size(); }

    // The data of every packet 14 the peer received: a marker is sent last and waited for, so
    // everything sent before it has arrived.
    std::vector<std::string> sentDeaths() {
        client->sendPacket(16, "marker");
        const bool arrived = runUntil(
            [] {
                if (TClient* current = currentClient()) current->dispatchReceivedPackets();
                if (TClient* current = currentClient()) current->flush();
            },
            [this] {
                for (const auto& p : peer.received()) {
                    if (p.id == 16) return true;
                }
                return false;
            });
        EXPECT_TRUE(arrived);
        std::vector<std::string> deaths;
        for (const auto& p : peer.received()) {
            if (p.id == 14) deaths.push_back(p.data);
        }
        return deaths;
    }

    testing_support::ControllableClock clock{5000.0};
    // Declared before the world, which hands them back as it goes.
    LookRecordingPlayer player{1};
    TServerPlayer bob{300};
    RecordingWorld world;
    LevelPlayersOfTheTest levels_;
    ScopedSeam<NetLevels> levelSeam_{levels_};
    testing_support::ProtocolPeer peer{peerOptions()};
    TServerLevel levelObject{TString("level")};
    TClient* client = nullptr;
};

TEST_F(PlayerDeath, AHitThatEmptiesTheHeartsNamesThePlayer) {
    ASSERT_NE(client, nullptr);
    // An NPC's hit that empties the hearts names nobody.
    FakeActor guard;
    guard.id = 1200;
    TServerNPC guardNpc(guard.id);
    world.addGivenObject(&guardNpc, guard);
    place(guardNpc, guard, nullptr);
    // 2 x 2 tiles on the player's place: within reach of its centre.
    guardNpc.shapeKind = ShapeKind::rectangle;
    guardNpc.shapeWidth = 32;
    guardNpc.shapeHeight = 32;
    currentUniverse->npcs->add(&guardNpc);
    player.setHP(1);
    applyHit(*client, nullptr, t(chars({96, 96, 34}) + id3(1200)), 0);
    EXPECT_EQ(player.playState, PlayState::dead);

    // Alive again: a player's hit that empties them names the player.
    player.playState = PlayState::playing;
    player.setHP(1.5);
    client->dispatch(40, t(id2(300) + chars({96, 96, 34})));
    clock.advance(1);
    applyHit(*client, &bob, t(chars({96, 96, 34})), 0);
    EXPECT_EQ(calls("hurt"), 3u);
    EXPECT_EQ(sentDeaths(), (std::vector<std::string>{id2(300)}));
}

TEST_F(PlayerDeath, OnlyASwordThatReachedNamesThePlayer) {
    ASSERT_NE(client, nullptr);
    player.setHP(0.5);
    play(bob, 4, 1);
    testSwordHitByPlayer(*client, &bob);
    // Without hearts the player cannot be hurt: no sword is tested.
    testSwordHitByPlayer(*client, &bob);
    EXPECT_EQ(calls("testSwordHit"), 1u);
    // With hearts again, a sword that misses names nobody.
    player.setHP(0.5);
    player.swordReaches = false;
    testSwordHitByPlayer(*client, &bob);
    EXPECT_EQ(calls("testSwordHit"), 2u);
    EXPECT_EQ(sentDeaths(), (std::vector<std::string>{id2(300)}));
}

}  // namespace
