// The datagram kinds of nearby players on the recording world, with the handlers the actors and
// the local player register: each kind applies what its payload carries to the sender (look,
// show-image, level name, move, chat) or reaches the combat workers; kinds without a handler
// change nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/TServerPlayer.h"
#include "actors/hooks.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "net/hooks.h"
#include "net/tests/FakeRequests.h"
#include "net/tests/RecordingWorld.h"
#include "player/TPlayer.h"
#include "script/TKelnoVar.h"
#include "testing/ScopedSeam.h"

// Everything below is local to this file (the tests build in unity batches).
namespace datagram_kinds_test {

using namespace net_test;

namespace {

TString text(const std::string& bytes) {
    return TString(bytes.data(), static_cast<int>(bytes.size()));
}

// Show-image records go to the display objects' parser, which this binary does not link: the
// world records them.
class RecordedShowImgs final : public ActorsDisplay {
public:
    void applyShowImgAttributes(TServerPlayer* object, const char* data, int length) override {
        recordShowImgAttributes(object, data, length);
    }
};

class Datagrams : public ::testing::Test {
protected:
    Datagrams() {
        localPlayer.name = TString("localplayer");
        world.useLocalPlayer(&localPlayer);
        useFakeLevelPlayers();
        EXPECT_TRUE(connectClient("Main", "127.0.0.1", 0));
        client = currentClient();
        fakeFields(world.localPlayer)->id = 5;
        fakeFields(world.localPlayer)->level = ownLevel;
        // The combat workers read the player's own level.
        localPlayer.level = &ownLevelObject;
        worldCalls().clear();
    }
    ~Datagrams() override {
        // The level goes before the players (members go last to first).
        localPlayer.level = nullptr;
        for (const auto& player : peers) player->level = nullptr;
        ownLevelObject.players.clear();
    }

    // An online player with a datagram port, in the named level and in that level's list: a real
    // one, whose chat the kinds set.
    TServerPlayer* peer(const std::string& name, const std::string& levelName, TKelnoVar* level, int32_t id) {
        FakeActor fields;
        fields.id = id;
        fields.levelName = levelName;
        fields.level = level;
        fields.datagramPort = 7000 + id;
        peers.push_back(std::make_unique<TServerPlayer>(id));
        TServerPlayer* player = peers.back().get();
        player->name = TString(name.c_str());
        world.addGivenOnlinePlayer(player, fields);
        peerFields(player).address = 0x0100007F;
        // The combat workers read the player's own level and its list (the places are both the
        // default one).
        if (level == ownLevel) {
            player->level = &ownLevelObject;
            ownLevelObject.players.add(player);
        }
        if (level) peerFields(level).players.add(player);
        return player;
    }

    // Declared before the world, which hands them back as it goes.
    TPlayer localPlayer{1};
    std::vector<std::unique_ptr<TServerPlayer>> peers;
    RecordingWorld world;
    RecordedShowImgs showImgs_;
    ScopedSeam<ActorsDisplay> showImgSeam_{showImgs_};
    TClient* client = nullptr;
    // A real level: the combat kinds hurt only a player on one.
    TServerLevel ownLevelObject{TString("Own.Kelno")};
    TKelnoVar* ownLevel = &ownLevelObject;
};

TEST_F(Datagrams, KindTableAppliesWhatItsPayloadCarries) {
    TServerPlayer* sender = peer("sender", "own.kelno", ownLevel, 3);
    const std::string look5 = "ABCDE";
    const std::string look8 = "ABCDEFGH";
    struct Row {
        const char* name;
        std::string message;
        std::vector<std::string> calls;
        bool hurts = false;
    } rows[] = {
        // The look, level name and move kinds apply what they carry to the sender itself (see the
        // test below); short ones change nothing.
        {"look with 4 bytes", chars({32}) + "ABCD", {}},
        {"look", chars({32}) + look5 + "CN", {}},
        {"map look with 7 bytes", chars({27 + 32}) + "ABCDEFG", {}},
        {"map look", chars({27 + 32}) + look8 + "WP", {}},
        {"show-image", chars({15 + 32}) + "img", {"applyShowImgAttributes sender img"}},
        {"level name", chars({23 + 32}) + "lvl", {}},
        {"move with 1 byte", chars({24 + 32}) + "A", {}},
        {"move", chars({24 + 32}) + "AB" + "x.kelno", {}},
        // Chat changes the sender's own fields (see the chat test below).
        {"chat", chars({22 + 32}) + "hello", {}},
        // Kinds without a handler, and kind 29, whose sound entry is empty here.
        {"kind 18", chars({18 + 32}), {}},
        {"kind 29", chars({29 + 32}) + "x", {}},
        {"kind 1", chars({33}) + "x", {}},
        {"kind 14", chars({14 + 32}) + "x", {}},
        {"kind 31", chars({31 + 32}) + "x", {}},
        {"byte 0", chars({0}) + "x", {}},
        {"byte 255", chars({255}) + "x", {}},
        {"empty", "", {}},
        // The combat kinds (21, 25, 26, 28, 30) reach the player packets' workers: the hit lands
        // (push 1/16 and 2/16, power capped at 1); the other payloads are too short for theirs.
        {"hit", chars({21 + 32}) + "abc", {}, true},
        {"hit objects", chars({25 + 32}) + "abc", {}},
        {"trigger", chars({26 + 32}) + "abc", {}},
        {"old shot", chars({28 + 32}) + "abc", {}},
        {"shot", chars({30 + 32}) + "abc", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        worldCalls().clear();
        localPlayer.setHP(3);
        localPlayer.hurtpower = 0;
        // Each row starts with the sender beside the local player on its level: the level-name
        // kind takes it off (to a level not loaded here), the move kind moves it away.
        if (sender->level != &ownLevelObject) {
            sender->level = &ownLevelObject;
            ownLevelObject.players.add(sender);
        }
        sender->setlocalx(localPlayer.getlocalx());
        sender->setlocaly(localPlayer.getlocaly());
        client->handleUDPMessage(sender, text(row.message));
        EXPECT_EQ(worldCalls(), row.calls);
        EXPECT_EQ(localPlayer.actionState == ActionState::hurt, row.hurts);
        if (row.hurts) {
            // The push is kept one tile long: (1, 2) / sqrt(5).
            EXPECT_EQ(localPlayer.hurtpower, 1);
            EXPECT_NEAR(localPlayer.hurtdx, 0.447214, 1e-6);
            EXPECT_NEAR(localPlayer.hurtdy, 0.894427, 1e-6);
        }
        localPlayer.actionState = ActionState::normal;
    }
    EXPECT_EQ(net_test::str(sender->chat), "hello");
    worldCalls().clear();
    client->handleUDPMessage(nullptr, text(chars({23 + 32}) + "lvl"));
    EXPECT_TRUE(worldCalls().empty());
}

TEST_F(Datagrams, LookLevelNameAndMoveReachTheSendersAttributes) {
    // Each byte is the attribute's value + 32: "A" (33) is x 16.5, "B" y 17, "C" (35) direction 3,
    // "D" (36) the male and sword-hidden status bits, "E" (37) carry code 37, not an allowed
    // sprite: the bush.
    struct Row {
        const char* name;
        std::string message;
        double x, y;
        int dir;
        int carrySprite;
        int mapColumn;
        const char* levelName;
    } rows[] = {
        {"look", chars({32}) + "ABCDE" + "CN", 16.5, 17, 3, 261, 0, ""},
        // The map form leads with the map cell and the height: "F" (38) is direction 2.
        {"map look", chars({27 + 32}) + "ABCDEFGH" + "WP", 17.5, 18, 2, 261, 33, ""},
        // A new player faces down (2).
        {"too short", chars({32}) + "ABCD", 30.5, 30, 2, -1, 0, ""},
        {"level name", chars({23 + 32}) + "Lvl.kelno", 30.5, 30, 2, -1, 0, "lvl.kelno"},
        {"move", chars({24 + 32}) + "AB" + "x.kelno", 16.5, 17, 2, -1, 0, "x.kelno"},
    };
    int id = 10;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TServerPlayer* sender = peer("sender", "own.kelno", ownLevel, ++id);
        client->handleUDPMessage(sender, text(row.message));
        EXPECT_EQ(sender->getlocalx(), row.x);
        EXPECT_EQ(sender->getlocaly(), row.y);
        EXPECT_EQ(sender->getdir(), row.dir);
        EXPECT_EQ(sender->getCarrySprite(), row.carrySprite);
        EXPECT_EQ(sender->mapX, row.mapColumn);
        EXPECT_EQ(net_test::str(sender->levelName), row.levelName);
    }
}

TEST_F(Datagrams, ChatSetsItsCountersAndAnEmptyOneRestartsOrClears) {
    TServerPlayer* sender = peer("sender", "own.kelno", ownLevel, 3);
    client->handleUDPMessage(sender, text(chars({22 + 32}) + "hi"));
    EXPECT_EQ(net_test::str(sender->chat), "hi");
    EXPECT_EQ(sender->chatCountdown, 61);
    EXPECT_EQ(sender->chatHold, 60);

    sender->chatCountdown = 3;
    client->handleUDPMessage(sender, text(chars({22 + 32})));
    EXPECT_EQ(net_test::str(sender->chat), "hi");
    EXPECT_EQ(sender->chatCountdown, 60);

    sender->chatHold = 0;
    client->handleUDPMessage(sender, text(chars({22 + 32})));
    EXPECT_EQ(net_test::str(sender->chat), "");
}

}  // namespace

}  // namespace datagram_kinds_test
