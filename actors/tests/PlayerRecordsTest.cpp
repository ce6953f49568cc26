// Another player's attribute records: what the ids set, how much each consumes, the records cut
// short or ended by an id the reader leaves alone, the two events, and the placement in levels and
// world maps that the level name and the map cell bring.
//
// With KELNO_PLAYER_RECORDS_CORPUS set to a folder, the records of the tables below are also
// written there as seeds of fuzz/player_attributes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/tests/NpcTestWorld.h"
#include "actors/tests/ServerRulesSwitch.h"
#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "base/TStringList.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "level/TServerLevel.h"
#include "net/ServerChange.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "net/tests/RecordingClient.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/StringHelpers.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_records_test {
namespace {

using testing_support::bytes;

char num(int value) {
    return static_cast<char>(value + 32);
}
// One entry: the id character and the value characters as given.
std::string entry(int id, const std::string& value = std::string()) {
    return std::string(1, num(id)) + value;
}
// A text value: its length character, then the text.
std::string text(const std::string& value) {
    return std::string(1, num(static_cast<int>(value.size()))) + value;
}
std::string number3(int value) {
    return std::string{num(value / 16384), num(value / 128 % 128), num(value % 128)};
}
std::string pixels(int value) {
    const int n = value < 0 ? (-value) * 2 + 1 : value * 2;
    return std::string{num(n / 128), num(n % 128)};
}

// Writes a record as a seed of fuzz/player_attributes when KELNO_PLAYER_RECORDS_CORPUS names a
// folder.
void writeSeed(const std::string& name, const std::string& record) {
    const char* folder = std::getenv("KELNO_PLAYER_RECORDS_CORPUS");
    if (!folder || !*folder) return;
    std::string file;
    for (char c : name) file += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
    std::ofstream out(std::string(folder) + "/" + file, std::ios::binary);
    out << record;
}

// A universe object that keeps the player events with their parameters: "name(id or text)".
class EventCatcher : public TKelnoVar {
public:
    EventCatcher() : TKelnoVar(TString("catcher")) {}
    using TKelnoVar::receiveEvent;
    void receiveEvent(const TString& objectName, const TString& event, TKelnoVar* params) override {
        if (params && params->getArraySize() >= 2) {
            const bool chat = event.toLower() == TString("onremoteplayerchats");
            std::string value = chat ? bytes(params->getArrayCellString(1))
                                     : std::to_string(static_cast<int>(params->getArrayCellFloat(1)));
            caught.push_back(std::string(chat ? "chats" : "changes") + "(" + value + ")");
            objects.push_back(params->getArrayCellObject(0));
        }
        TKelnoVar::receiveEvent(objectName, event, params);
    }
    std::vector<std::string> caught;
    std::vector<TKelnoVar*> objects;
};

// The sounds played at a position: "file x y".
class SoundRecorder final : public PlatformShell {
public:
    void playSoundAtPosition(const TString& file, double x, double y) override {
        played.push_back(bytes(file) + " " + TKelnoVar::numberText(x).text() + " " +
                         TKelnoVar::numberText(y).text());
    }
    std::vector<std::string> played;
};

// A world with a local player (in "start.kelno") and the remote player 7 whose records the
// tests apply, a universe whose events are caught, and the local player's seam recorded.
class PlayerRecords : public ::testing::Test {
protected:
    PlayerRecords() {
        current() = this;
        universe_.open();
        machineServices().initScripting();
        TScriptState* state = catcher.createScriptState();
        EXPECT_TRUE(state->catchEvent(TString("universe"), TString("onPlayerChanges"), TString("onChanges")));
        EXPECT_TRUE(
            state->catchEvent(TString("universe"), TString("onRemotePlayerChats"), TString("onChats")));
        local.level = &start;
        start.players.add(&local);
        currentUniverse->allPlayers->add(static_cast<TKelnoVar*>(&bob));
    }
    ~PlayerRecords() override {
        for (TServerPlayer* p : {&bob, &local})
            currentUniverse->allPlayers->remove(static_cast<TKelnoVar*>(p));
        catcher.destroy();
        currentUniverse->activeList->remove(&catcher);
        catcher.inActiveList = 0;
        current() = nullptr;
    }

    void apply(TServerPlayer& player, const std::string& record) {
        player.applyAttributes(record.data(), static_cast<int>(record.size()));
    }
    void apply(const std::string& record) { apply(bob, record); }

    // A map of the given levels, width wide; listed.
    TServerLevel& map(const char* name, int width, int height, const std::vector<const char*>& levels) {
        TServerLevel& m = world_.level(name, true, true);
        m.mapWidth = width;
        m.mapHeight = height;
        m.levelNames->clear();
        for (const char* level : levels) m.levelNames->add(TString(level));
        return m;
    }
    // A client that connects nowhere: the steps that need one run.
    void makeClient() {
        const TString savedHost = server_change::targetHost;
        server_change::targetHost = TString();
        client_ = std::make_unique<net_test::RecordingClient>();
        server_change::targetHost = savedHost;
    }

    actors_test::NpcWorld world_;
    testing_support::TestUniverse universe_;
    EventCatcher catcher;
    TServerLevel& start = world_.level("start.kelno", true);
    TServerPlayer& local = world_.makeLocalPlayer();
    TServerPlayer& bob = world_.player(7);
    // What the local player's seam was asked: "look <id>", "carrying <0/1>", "hurt", "sword <id>".
    std::vector<std::string> localCalls;
    TServerLevel* viewerMap = nullptr;
    TStringList minimapNames;
    int minimapWidth = 0;
    SoundRecorder sounds;
    actors_test::ServerRulesSwitch serverRules;

private:
    static PlayerRecords*& current() {
        static PlayerRecords* instance = nullptr;
        return instance;
    }

    struct LocalCalls final : ForwardingPlayerWorld {
        void sendLook(TPlayer* player, TServerPlayer* receiver) override {
            if (player)
                current()->localCalls.push_back("look " + std::to_string(receiver ? receiver->id : -1));
        }
        void setCarrying(TPlayer* player, bool carrying) override {
            if (player) current()->localCalls.push_back(carrying ? "carrying 1" : "carrying 0");
        }
        void hurtByServer(TPlayer* player) override {
            if (player) current()->localCalls.push_back("hurt");
        }
        void testSwordHitBy(TPlayer* player, TServerPlayer* attacker) override {
            if (player && attacker) current()->localCalls.push_back("sword " + std::to_string(attacker->id));
        }
        TServerLevel* currentMap(TPlayer* player) override { return player ? current()->viewerMap : nullptr; }
        const TStringList* minimapLevelNames(TPlayer* player) override {
            return player ? &current()->minimapNames : nullptr;
        }
        int minimapWidth(TPlayer* player) override { return player ? current()->minimapWidth : 0; }
        TKaniObject* playerObject(TPlayer* player) override {
            return player && player == current()->world_.localToken ? &current()->local : nullptr;
        }
    } localRecorder_;
    ScopedSeam<LocalPlayerWorld> localSeam_{localRecorder_};
    ScopedSeam<PlatformShell> soundSeam_{sounds};

protected:
    std::unique_ptr<net_test::RecordingClient> client_;
};

// --- the record's frame ---------------------------------------------------------------------------

TEST_F(PlayerRecords, ALoneLeaveMakesThePlayerLeaveAnyOtherLoneIdIsDropped) {
    start.players.add(&bob);
    bob.level = &start;
    apply(entry(11));
    EXPECT_EQ(bytes(bob.headimg), "head26.png");
    EXPECT_FALSE(bob.destroyed);
    EXPECT_TRUE(bob.attributesReceived);

    apply(entry(51));
    EXPECT_TRUE(bob.destroyed);
    EXPECT_EQ(bob.level, nullptr);
    EXPECT_LT(start.players.indexOf(&bob), 0);
    EXPECT_LT(currentUniverse->allPlayers->indexOf(&bob), 0);
    EXPECT_GT(bob.leaveTime, 0);
}

TEST_F(PlayerRecords, AnIdItLeavesAloneEndsTheRecordAndTheEventsStillRun) {
    struct Row {
        const char* name;
        int stopper;
    } rows[] = {{"unknown 90", 90},   {"below 0", -1},        {"own hearts 1", 1}, {"kelnats 3", 3},
                {"player id 14", 14}, {"horse image 22", 22}, {"magic 26", 26},    {"id 77", 77}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bob.language = "English";
        catcher.caught.clear();
        const std::string record =
            entry(11, std::string(1, num(7))) + entry(row.stopper) + entry(52, text("Dutch"));
        writeSeed(std::string("stop ") + row.name, record);
        apply(record);
        EXPECT_EQ(bytes(bob.headimg), "head7.png");
        EXPECT_EQ(bytes(bob.language), "English");
        EXPECT_EQ(catcher.caught, (std::vector<std::string>{"changes(7)"}));
        bob.headimg = "head26.png";
    }
}

TEST_F(PlayerRecords, GuardedNumbersShortOfCharactersDropTwoAndGoOn) {
    // Each guarded id with one character and then an entry that the record goes on with: a lone
    // 51 (the player leaves) or an alignment of 7, so that the whole stays short of the guard.
    const std::string leave = entry(51);
    const std::string alignment = entry(32, std::string(1, num(7)));
    struct Row {
        int id;
        const std::string& tail;
    } rows[] = {{24, leave}, {30, alignment}, {31, leave}, {36, leave}, {42, alignment}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        TServerPlayer& p = world_.player(20 + row.id);
        const std::string record = entry(row.id, std::string(1, num(1))) + row.tail;
        writeSeed("guard " + std::to_string(row.id), record);
        apply(p, record);
        EXPECT_EQ(p.destroyed, &row.tail == &leave);
        EXPECT_EQ(p.getAlignment(), &row.tail == &leave ? 50 : 7);
        EXPECT_EQ(p.rating, 1500);
        EXPECT_EQ(p.udpAddress, 0);
        EXPECT_EQ(p.udpPort, 0);
        EXPECT_EQ(p.attachId, -1);
    }
}

TEST_F(PlayerRecords, ValuesCutShortReadWithinTheRecord) {
    struct Row {
        const char* name;
        std::string record;
        void (*check)(TServerPlayer&);
    } rows[] = {
        // The text's length runs past the end: what is there.
        {"long nick", entry(0, std::string(1, num(50)) + "Bob"),
         [](TServerPlayer& p) { EXPECT_EQ(bytes(p.nick), "Bob"); }},
        // A length below 32 is an empty text and takes only its own character.
        {"negative length", entry(52, std::string(1, num(-5))) + entry(75, text("web")),
         [](TServerPlayer& p) {
             EXPECT_EQ(bytes(p.language), "");
             EXPECT_EQ(bytes(p.platform), "web");
         }},
        // Fewer than five colours are passed over: the colours stay, the record is done.
        {"colours short", entry(13, std::string{num(1), num(2), num(3)}),
         [](TServerPlayer& p) { EXPECT_EQ(p.colors->getArrayCellFloat(0), p.colors->getArrayCellFloat(4)); }},
        {"precise x short", entry(78, std::string(1, num(3))),
         [](TServerPlayer& p) { EXPECT_EQ(p.getlocalx(), 0); }},
        {"attribute 76 short", entry(76, std::string{num(1), num(1)}),
         [](TServerPlayer& p) { EXPECT_EQ(p.attribute76Value, 1250); }},
        {"number5", entry(30, std::string{num(127), num(0), num(0), num(1), num(1)}),
         [](TServerPlayer& p) { EXPECT_EQ(static_cast<uint32_t>(p.udpAddress), (127u << 28) + 129u); }},
        {"port and rating", entry(31, number3(14900)) + entry(36, number3(1500 * 512 + 100)),
         [](TServerPlayer& p) {
             EXPECT_EQ(p.udpPort, 14900);
             EXPECT_EQ(p.rating, 1500);
             EXPECT_EQ(p.ratingDeviation, 100);
         }},
        // Upper 12 bits: 1501 shows the rating for 60 frames when the deviation is below 350.
        {"rating shown", entry(36, number3(1501 * 512 + 349)),
         [](TServerPlayer& p) { EXPECT_EQ(p.ratingShowFrames, 60); }},
        {"rating not shown", entry(36, number3(1501 * 512 + 350)),
         [](TServerPlayer& p) { EXPECT_EQ(p.ratingShowFrames, 0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TServerPlayer& p = world_.player(50);
        p.setColorValue(0, 9);
        p.setColorValue(4, 9);
        p.setlocalx(5);
        writeSeed(std::string("short ") + row.name, row.record);
        apply(p, row.record);
        row.check(p);
        EXPECT_FALSE(p.destroyed);
    }
}

// --- what the ids set -------------------------------------------------------------------------------

TEST_F(PlayerRecords, HeartsPlayTheHurtSoundOnlyWhenTheyFall) {
    struct Row {
        const char* name;
        double before;
        int value;  // half hearts
        bool male;
        bool serverRules;
        std::vector<std::string> sounds;
        int frames;
    } rows[] = {
        {"equal", 1.5, 3, true, false, {}, 5},
        {"rise", 1.0, 6, true, false, {}, 60},
        {"fall", 3.0, 2, true, false, {"lift.wav 76.5 158"}, 60},
        {"fall to 0", 3.0, 0, false, false, {"lift2.wav 76.5 158"}, 5},
        {"server rules", 3.0, 2, true, true, {}, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        serverRules.set(row.serverRules);
        sounds.played.clear();
        bob.setHP(row.before);
        bob.hpShowFrames = 5;
        bob.male = row.male;
        bob.setlocalx(11);
        bob.setlocaly(28);
        bob.mapX = 1;
        bob.mapY = 2;
        const std::string record = entry(2, std::string(1, num(row.value)));
        writeSeed(std::string("hearts ") + row.name, record);
        apply(record);
        EXPECT_EQ(sounds.played, row.sounds);
        EXPECT_EQ(bob.hpShowFrames, row.frames);
        EXPECT_EQ(bob.getHP(), row.value / 2.0);
    }
}

TEST_F(PlayerRecords, SwordShieldAndHeadImages) {
    struct Row {
        const char* name;
        std::string record;
        const char* sword;
        int swordPower;
        const char* shield;
        int shieldPower;
        const char* head;
    } rows[] = {
        {"sword 2", entry(8, std::string(1, num(2))), "sword2.png", 2, "shield1.png", 1, "head26.png"},
        {"sword 7 has no image", entry(8, std::string(1, num(7))), "", 7, "shield1.png", 1, "head26.png"},
        {"long form, empty name", entry(8, std::string(1, num(35)) + text("")), "", 5, "shield1.png", 1,
         "head26.png"},
        {"long form gets .gif", entry(8, std::string(1, num(31)) + text("katana")), "katana.gif", 1,
         "shield1.png", 1, "head26.png"},
        {"capital kept", entry(8, std::string(1, num(31)) + text("Katana")), "Katana", 1, "shield1.png", 1,
         "head26.png"},
        {"extension kept", entry(8, std::string(1, num(31)) + text("k.png")), "k.png", 1, "shield1.png", 1,
         "head26.png"},
        {"shield 3", entry(9, std::string(1, num(3))), "sword1.png", 1, "shield3.png", 3, "head26.png"},
        {"shield 4 has no image", entry(9, std::string(1, num(4))), "sword1.png", 1, "", 4, "head26.png"},
        {"shield long form", entry(9, std::string(1, num(12)) + text("wall")), "sword1.png", 1, "wall.gif", 2,
         "head26.png"},
        {"head 7", entry(11, std::string(1, num(7))), "sword1.png", 1, "shield1.png", 1, "head7.png"},
        {"head code below 32", entry(11, std::string(1, num(-1))), "sword1.png", 1, "shield1.png", 1,
         "head0.png"},
        {"head by name", entry(11, std::string(1, num(104)) + "hero"), "sword1.png", 1, "shield1.png", 1,
         "hero.gif"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TServerPlayer& p = world_.player(60);
        writeSeed(std::string("look ") + row.name, row.record);
        apply(p, row.record);
        EXPECT_EQ(bytes(p.sword), row.sword);
        EXPECT_EQ(p.getSwordPower(), row.swordPower);
        EXPECT_EQ(bytes(p.shield), row.shield);
        EXPECT_EQ(p.getShieldPower(), row.shieldPower);
        EXPECT_EQ(bytes(p.headimg), row.head);
    }
}

TEST_F(PlayerRecords, SpriteCodeSetsDirectionHurtAndTheDefaultAnimationsStep) {
    TKelnoAni* def = world_.animation("def", standard_type::def, 40);
    struct Row {
        const char* name;
        TServerPlayer* player;
        int code;
        int dir;
        bool hurt;
        int step;
        std::vector<std::string> calls;
    } rows[] = {
        {"hurt", &bob, 130, 2, true, 0, {"sword 7"}},
        {"the local player is hurt", &local, 129, 1, true, 0, {"hurt"}},
        // Sprite 5 is shown by step 2 first.
        {"step of sprite 5", &bob, 4 * 5 + 3, 3, false, 2, {"sword 7"}},
        // Sprite 43 sits only in the last entry, which the search leaves out.
        {"sprite 43", &bob, 4 * 43, 0, false, 0, {"sword 7"}},
        {"negative", &bob, -3, 0, false, 0, {"sword 7"}},
    };
    bob.level = &start;
    start.players.add(&bob);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        localCalls.clear();
        row.player->setAniObject(def);
        row.player->anistep = 0;
        const std::string record = entry(17, std::string(1, num(row.code)));
        writeSeed(std::string("sprite ") + row.name, record);
        apply(*row.player, record);
        EXPECT_EQ(row.player->getdir(), row.dir);
        EXPECT_EQ(row.player->getIsHurt(), row.hurt);
        EXPECT_EQ(row.player->anistep, row.step);
        EXPECT_EQ(localCalls, row.calls);
    }
    // The sword reaches only a player on the local player's layer.
    localCalls.clear();
    bob.layer = 1;
    apply(entry(17, std::string(1, num(8))));
    EXPECT_TRUE(localCalls.empty());
}

TEST_F(PlayerRecords, CarrySpritesAreMappedAndLimitedToTheAllowedOnes) {
    struct Row {
        int value;
        int sprite;
    } rows[] = {{0, 65}, {200, 66}, {201, 239}, {1, 261}, {50, 261}, {3, 263}, {61, 321}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const std::string record = entry(19, std::string(1, num(row.value)));
        writeSeed("carry " + std::to_string(row.value), record);
        apply(record);
        EXPECT_EQ(bob.getCarrySprite(), row.sprite);
    }
    // Nothing carried: the local player also stops carrying and stands.
    world_.animation("idle", standard_type::def);
    apply(local, entry(19, std::string(1, num(-1))));
    EXPECT_EQ(local.getCarrySprite(), -1);
    EXPECT_EQ(localCalls, (std::vector<std::string>{"carrying 0"}));
    ASSERT_NE(local.getAni(), nullptr);
    EXPECT_EQ(bytes(local.getAni()->name), "idle");
    // The server runs the rules: ignored.
    serverRules.set(true);
    apply(entry(19, std::string(1, num(0))));
    EXPECT_EQ(bob.getCarrySprite(), 321);
}

TEST_F(PlayerRecords, StatusOptionsFlagsAndHeights) {
    apply(entry(18, std::string(1, num(1 | 2 | 8 | 32))) + entry(33, std::string(1, num(2 | 8))) +
          entry(81, std::string(1, num(1 | 4))) + entry(45, std::string(1, num(221))));
    EXPECT_TRUE(bob.getPaused());
    EXPECT_TRUE(bob.getHidden());
    EXPECT_FALSE(bob.male);
    EXPECT_TRUE(bob.getDead());
    EXPECT_TRUE(bob.getSwordHidden());
    EXPECT_TRUE(bob.dontConnectLevels);
    EXPECT_TRUE(bob.voiceOff);
    EXPECT_TRUE(bob.external);
    EXPECT_FALSE(bob.channel);
    EXPECT_TRUE(bob.channelUser);
    EXPECT_FALSE(bob.zGiven);

    apply(entry(45, std::string(1, num(0))));
    EXPECT_TRUE(bob.zGiven);
    EXPECT_EQ(bob.getz(), -50);
    apply(entry(80, pixels(-3 * 16)));
    EXPECT_EQ(bob.getz(), -3);
    apply(entry(32, std::string(1, num(150))));
    EXPECT_EQ(bob.getAlignment(), 100);
    apply(entry(32, std::string(1, num(-2))));
    EXPECT_EQ(bob.getAlignment(), 0);
}

TEST_F(PlayerRecords, PositionsFollowTheCarrierAndCountAsMoves) {
    bob.setlocalx(4);
    bob.setDead(true);
    apply(entry(15, std::string(1, num(21))) + entry(79, pixels(-40)));
    EXPECT_EQ(bob.getlocalx(), 10.5);
    EXPECT_EQ(bob.getlocaly(), -2.5);
    EXPECT_FALSE(bob.getDead());
    EXPECT_TRUE(bob.movedFlag);
    EXPECT_EQ(bob.stepParity, 0);  // two moves

    actors_test::RecordingNpc& raft = world_.npcAt(20, 30, 900);
    bob.attachToObject(&raft);
    apply(entry(16, std::string(1, num(4))));
    EXPECT_EQ(bob.getlocaly(), 32);
}

// --- chat and events ----------------------------------------------------------------------------------

TEST_F(PlayerRecords, ChatRaisesItsEventOnlyWhenItChangesAndAnEmptyOneHoldsIt) {
    apply(entry(12, text("hi")));
    EXPECT_EQ(bytes(bob.chat), "hi");
    EXPECT_EQ(bob.chatCountdown, 61);
    bob.chatCountdown = 10;
    apply(entry(12, text("")));
    EXPECT_EQ(bytes(bob.chat), "hi");
    EXPECT_EQ(bob.chatCountdown, 60);
    apply(entry(12, text("hi")));
    EXPECT_EQ(catcher.caught, (std::vector<std::string>{"chats(hi)"}));
    ASSERT_EQ(catcher.objects.size(), 1u);
    EXPECT_EQ(catcher.objects[0], &bob);

    // Nothing held: an empty chat clears it.
    bob.chatHold = 0;
    apply(entry(12, text("")));
    EXPECT_EQ(bytes(bob.chat), "");

    // NPCs chat without the event.
    catcher.caught.clear();
    TServerNPC& npc = world_.npc(40);
    const std::string boo = entry(12, text("boo"));
    npc.TServerPlayer::applyAttributes(boo.data(), static_cast<int>(boo.size()));
    EXPECT_EQ(bytes(npc.chat), "boo");
    EXPECT_TRUE(catcher.caught.empty());
}

TEST_F(PlayerRecords, PlayerChangesComesOnceARecordAndNeverForAnNpc) {
    apply(entry(11, std::string(1, num(3))) + entry(37, text("a")) + entry(81, std::string(1, num(0))) +
          entry(53, std::string(1, num(2))));
    EXPECT_EQ(catcher.caught, (std::vector<std::string>{"changes(7)"}));

    // An unchanged list icon and a second attribute change nothing scripts hear of.
    catcher.caught.clear();
    apply(entry(53, std::string(1, num(2))) + entry(38, text("b")));
    EXPECT_TRUE(catcher.caught.empty());

    TServerNPC& npc = world_.npc(41);
    const std::string head = entry(11, std::string(1, num(3)));
    npc.TServerPlayer::applyAttributes(head.data(), static_cast<int>(head.size()));
    EXPECT_TRUE(catcher.caught.empty());
}

TEST_F(PlayerRecords, AccountSetsTheTextValueAndTheListFlags) {
    struct Row {
        const char* name;
        TStringList& list;
        bool buddy, ignored, muted;
        std::vector<std::string> sent;
    } rows[] = {
        {"buddy", buddyAccounts(), true, false, false, {}},
        {"ignored", ignoredAccounts(), false, true, false, {}},
        // A changed mute of another player goes to the server (packet 43: the id, then 1).
        {"muted", mutedAccounts(), false, false, true, {std::string{num(0), num(7), num(1)}}},
    };
    makeClient();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TServerPlayer& p = world_.player(7);
        p.toallMessages->add(TString("hello all"));
        p.pmText = "hi";
        // The lists keep their accounts in lower case; a record's account is compared so.
        row.list.add(TString("bob"));
        client_->packets.clear();
        apply(p, entry(34, text("Bob")));
        row.list.clear();
        EXPECT_EQ(bytes(p.account), "Bob");
        EXPECT_EQ(bytes(p.text), "Bob");
        EXPECT_EQ(p.buddy, row.buddy);
        EXPECT_EQ(p.ignored, row.ignored);
        EXPECT_EQ(p.muted, row.muted);
        // An ignored player's messages are dropped.
        EXPECT_EQ(p.toallMessages->count(), row.ignored ? 0 : 1);
        EXPECT_EQ(bytes(p.pmText), row.ignored ? "" : "hi");
        EXPECT_EQ(client_->sent(43), row.sent);
    }
}

// --- carried NPCs, attachments and presence --------------------------------------------------------

TEST_F(PlayerRecords, ACarriedNpcLeavesTheLevelsAndEveryOtherCarrier) {
    TServerNPC& pot = world_.npc(1001);
    npcTable().addHashed(&pot, 1001);
    pot.setLevel(&start);
    TServerPlayer& ann = world_.player(8);
    currentUniverse->allPlayers->add(static_cast<TKelnoVar*>(&ann));
    ann.carriedNPC = &pot;
    ann.setCarrySprite(261);
    world_.localCarries = &pot;
    makeClient();

    const std::string record = entry(24, number3(1001));
    writeSeed("carried npc", record);
    apply(record);
    EXPECT_EQ(bob.carriedNPC, &pot);
    EXPECT_LT(start.npcs.indexOf(&pot), 0);
    EXPECT_EQ(start.npcsById.findByHash(1001), nullptr);
    EXPECT_EQ(ann.carriedNPC, nullptr);
    EXPECT_EQ(ann.getCarrySprite(), -1);
    EXPECT_EQ(world_.localCarries, nullptr);
    EXPECT_EQ(localCalls, (std::vector<std::string>{"carrying 0"}));

    // Another id that is no NPC: nothing carried.
    apply(entry(24, number3(1002)));
    EXPECT_EQ(bob.carriedNPC, nullptr);

    // Leaving puts a carried NPC back a little lower.
    bob.carriedNPC = &pot;
    const double y = pot.getlocaly();
    apply(entry(51));
    EXPECT_EQ(bob.carriedNPC, nullptr);
    EXPECT_EQ(pot.getlocaly(), y + 2);
    npcTable().removeHashed(&pot, 1001);
    currentUniverse->allPlayers->remove(static_cast<TKelnoVar*>(&ann));
}

TEST_F(PlayerRecords, AnAttachmentWaitsForItsNpcAndIdZeroDetaches) {
    // The NPC is not there yet: its id is kept.
    apply(entry(42, std::string(1, num(0)) + number3(1200)));
    EXPECT_EQ(bob.getAttachedTo(), nullptr);
    EXPECT_EQ(bob.attachId, 1200);

    // A level NPC of the local player's level.
    TServerNPC& raft = world_.npc(1200);
    raft.setLevel(&start);
    apply(entry(42, std::string(1, num(0)) + number3(1200)));
    EXPECT_EQ(bob.getAttachedTo(), &raft);

    // Another kind changes nothing; id 0 detaches.
    apply(entry(42, std::string(1, num(1)) + number3(5)));
    EXPECT_EQ(bob.getAttachedTo(), &raft);
    apply(entry(42, std::string(1, num(0)) + number3(0)));
    EXPECT_EQ(bob.getAttachedTo(), nullptr);
    EXPECT_EQ(bob.attachId, -1);
}

TEST_F(PlayerRecords, PresenceOnTheLocalPlayersLevelPlacesThePlayerThere) {
    makeClient();
    bob.chat = "old";
    // The last level the server spoke of is another: nothing.
    apply(entry(50, std::string(1, num(1))));
    EXPECT_EQ(bob.level, nullptr);
    EXPECT_EQ(bytes(bob.chat), "old");

    currentClient()->currentLevel = &start;
    apply(entry(50, std::string(1, num(1))));
    EXPECT_EQ(bob.level, &start);
    EXPECT_EQ(bytes(bob.levelName), "start.kelno");
    EXPECT_EQ(bytes(bob.chat), "");
    EXPECT_TRUE(bob.isActive());

    apply(entry(50, std::string(1, num(0))));
    EXPECT_FALSE(bob.isActive());
}

// --- levels and maps ---------------------------------------------------------------------------------

TEST_F(PlayerRecords, ALevelNameMovesThePlayerBetweenLoadedLevelsOnce) {
    TServerLevel& cave = world_.level("cave.kelno", true);
    cave.isSparringZone = true;
    bob.level = &start;
    start.players.add(&bob);
    const std::string record = entry(20, text("Levels/Cave.kelno"));
    writeSeed("level name", record);
    apply(record);
    apply(record);
    EXPECT_EQ(bytes(bob.levelName), "cave.kelno");
    EXPECT_EQ(bob.level, &cave);
    EXPECT_LT(start.players.indexOf(&bob), 0);
    EXPECT_EQ(cave.players.count(), 1);
    EXPECT_EQ(bob.ratingShowFrames, 60);
    EXPECT_TRUE(bob.offViewerMap);
    EXPECT_TRUE(bob.offViewerMinimap);

    // A level that is not loaded leaves the player in none.
    apply(entry(20, text("far.kelno")));
    EXPECT_EQ(bob.level, nullptr);
    EXPECT_EQ(cave.players.count(), 0);
}

TEST_F(PlayerRecords, ALevelNearTheLocalPlayerGetsItsLookOnline) {
    apply(entry(20, text("start.kelno")));
    EXPECT_TRUE(localCalls.empty());  // offline
    makeClient();
    apply(entry(20, text("start.kelno")));
    EXPECT_EQ(localCalls, (std::vector<std::string>{"look 7"}));
    EXPECT_EQ(start.players.indexOf(&bob), 1);
}

TEST_F(PlayerRecords, AMapNameClampsTheCellAndJoinsMapAndLevel) {
    std::vector<const char*> names(80, "sea.kelno");
    names[9] = "corner.kelno";
    TServerLevel& world = map("world.kmap", 10, 8, names);
    TServerLevel& corner = world_.level("corner.kelno", true);
    apply(entry(43, std::string(1, num(12))) + entry(44, std::string(1, num(-3))) +
          entry(20, text("World.KMAP")));
    EXPECT_EQ(bytes(bob.mapName), "world.kmap");
    EXPECT_EQ(bob.mapLevel, &world);
    EXPECT_EQ(bob.mapX, 9);
    EXPECT_EQ(bob.mapY, 0);
    EXPECT_EQ(bob.level, &corner);
    EXPECT_EQ(world.players.count(), 1);
    EXPECT_EQ(corner.players.count(), 1);
    // Not the local player's map.
    EXPECT_TRUE(bob.offViewerMap);

    // A new cell on the map moves it there (clamped to the map).
    apply(entry(44, std::string(1, num(20))));
    EXPECT_EQ(bob.mapY, 7);
    EXPECT_LT(corner.players.indexOf(&bob), 0);
    EXPECT_EQ(world.players.count(), 1);
}

TEST_F(PlayerRecords, AMapNameOfTheMapTheViewerIsOnPlacesThePlayerOnIt) {
    TServerLevel& world = map("world.kmap", 2, 2, {"a.kelno", "b.kelno", "c.kelno", "d.kelno"});
    viewerMap = &world;
    apply(entry(43, std::string(1, num(1))) + entry(44, std::string(1, num(1))) +
          entry(20, text("world.kmap")));
    EXPECT_FALSE(bob.offViewerMap);
    // Its next move places it: level (1, 1) of the map, 10 and 20 tiles in.
    apply(entry(15, std::string(1, num(20))) + entry(16, std::string(1, num(40))));
    EXPECT_EQ(bob.worldMapX, 64 + 10);
    EXPECT_EQ(bob.worldMapY, 64 + 20);
}

TEST_F(PlayerRecords, MapPositionsOnTheViewersMapAndMinimap) {
    TServerLevel& viewer = map("overview.txt", 3, 3, {"a", "b", "c", "d", "cave.kelno", "f"});
    viewer.isMap = false;
    viewerMap = &viewer;
    minimapNames.add(TString("x.kelno"));
    minimapNames.add(TString("cave.kelno"));
    minimapWidth = 2;
    world_.level("cave.kelno", true);
    apply(entry(20, text("cave.kelno")));
    EXPECT_FALSE(bob.offViewerMap);
    EXPECT_FALSE(bob.offViewerMinimap);
    apply(entry(15, std::string(1, num(20))) + entry(16, std::string(1, num(40))));
    EXPECT_EQ(bob.worldMapX, 74);
    EXPECT_EQ(bob.worldMapY, 84);
    EXPECT_EQ(bob.minimapX, 74);
    EXPECT_EQ(bob.minimapY, 20);

    // A border position stays on its tile.
    bob.setlocalx(3.99999);
    bob.updateMapPosition(world_.localToken, true);
    EXPECT_EQ(bob.worldMapX, 64 + 4);

    // A level the map does not name: (-1, -1) when asked; after a level change the old place
    // stays while the player is off the map.
    bob.levelName = "elsewhere.kelno";
    bob.updateMapPosition(world_.localToken, true);
    EXPECT_EQ(bob.worldMapX, -1);
    EXPECT_EQ(bob.worldMapY, -1);
    bob.worldMapX = 5;
    apply(entry(20, text("elsewhere.kelno")));
    EXPECT_TRUE(bob.offViewerMap);
    bob.updateMapPosition(world_.localToken, true);
    EXPECT_EQ(bob.worldMapX, 5);
    // No viewer, or a minimap without width: nothing, and (-1, -1).
    bob.offViewerMinimap = false;
    bob.levelName = "cave.kelno";
    minimapWidth = 0;
    bob.updateMapPosition(world_.localToken, false);
    EXPECT_EQ(bob.minimapX, -1);
    bob.updateMapPosition(nullptr, false);
    EXPECT_EQ(bob.minimapX, -1);
}

// The levels and the map input read a player's map place through the client's seam: the places
// its records gave on the viewer's map and minimap, and the flag that hides it from both. The
// player orders of the levels follow them.
TEST_F(PlayerRecords, MapPlacesAndThePlayerOrdersFollowTheRecords) {
    viewerMap = &map("overview.txt", 3, 3, {"a", "b", "c", "d", "cave.kelno", "f"});
    viewerMap->isMap = false;
    for (const char* name : {"x", "cave.kelno", "a"}) minimapNames.add(TString(name));
    minimapWidth = 1;
    TServerPlayer& ann = world_.player(8);
    TServerPlayer& cid = world_.player(3);
    // Bob in the middle of the map and second on the minimap, Ann top left on the map and third
    // on the minimap; Cid where Bob is.
    apply(entry(20, text("cave.kelno")) + entry(15, std::string(1, num(20))) +
          entry(16, std::string(1, num(40))));
    apply(ann, entry(20, text("a")) + entry(15, std::string(1, num(60))) + entry(16, std::string(1, num(8))));
    apply(cid, entry(20, text("cave.kelno")) + entry(15, std::string(1, num(20))) +
                   entry(16, std::string(1, num(40))));

    using XY = std::pair<int, int>;
    auto xy = [](Point2I p) { return XY{p.x, p.y}; };
    RemotePlayerMapPlace place;
    ASSERT_TRUE(clientActors().mapPlace(&bob, place));
    EXPECT_EQ(xy(place.bigMap), (XY{74, 84}));
    EXPECT_EQ(xy(place.minimap), (XY{10, 84}));
    EXPECT_FALSE(place.hiddenOnMap);
    EXPECT_DOUBLE_EQ(place.worldX, bob.getWorldX());
    EXPECT_DOUBLE_EQ(place.worldY, bob.getWorldY());
    ASSERT_TRUE(clientActors().mapPlace(&ann, place));
    EXPECT_EQ(xy(place.bigMap), (XY{30, 4}));
    EXPECT_EQ(xy(place.minimap), (XY{30, 132}));

    EXPECT_LT(compareByMapPosition(&ann, &bob), 0);
    EXPECT_GT(compareByMinimapPosition(&ann, &bob), 0);
    EXPECT_LT(compareByMapPosition(&cid, &bob), 0) << "one place: the lower id first";
    EXPECT_LT(compareByMinimapPosition(&cid, &bob), 0);

    // The second of the flags hides the player from the maps; an NPC has no map place.
    apply(ann, entry(81, std::string(1, num(2))));
    ASSERT_TRUE(clientActors().mapPlace(&ann, place));
    EXPECT_TRUE(place.hiddenOnMap);
    TServerNPC npc(-1);
    EXPECT_FALSE(clientActors().mapPlace(&npc, place));
}

}  // namespace
}  // namespace player_records_test
