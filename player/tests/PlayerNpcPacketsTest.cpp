// Packet 194 on a real local player and real NPCs: the local player's hands and server weapons
// empty, every NPC goes, the universe's "npcs" array is emptied.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "player/PlayerNpcPackets.h"
#include "player/TPlayer.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"
#include "testing/script/TestUniverse.h"
#include "vm/TVarHandle.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_npc_packets_test {

namespace {

std::string bytes(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// A game-server client whose connect could not start (no target host), for the player: current
// all the same, so packets dispatch at once; what it would send is dropped.
class QuietClient : public TClient {
public:
    explicit QuietClient(TPlayer* player) : TClient(player) {}
    void sendPacket(int, const TString&) override {}
};

class PlayerNpcPackets : public ::testing::Test {
protected:
    void SetUp() override {
        savedServer_ = currentServerName();
        savedHost_ = server_change::targetHost;
        server_change::targetHost = TString();
        universe_.open();
        machineServices().initScripting();
        localPlayers().insert(0, &player);
        client = std::make_unique<QuietClient>(&player);
    }
    void TearDown() override {
        client.reset();
        localPlayers().remove(&player);
        // The universe deletes the weapons registered in it; they leave the list as they go.
        universe_.close();
        server_change::targetHost = savedHost_;
        currentServerName() = savedServer_;
    }

    std::vector<std::string> weaponNames() {
        std::vector<std::string> out;
        for (int i = 0; i < player.weapons->getArraySize(); ++i) {
            out.push_back(bytes(player.weapons->getArrayCellObject(i)->name));
        }
        return out;
    }

    testing_support::LogCapture log;
    TPlayer player{1};
    std::unique_ptr<QuietClient> client;

private:
    TString savedServer_;
    TString savedHost_;
    testing_support::TestUniverse universe_;
};

TEST_F(PlayerNpcPackets, ClearingAllNpcsEmptiesTheWeaponsTheUniverseArrayAndTheCarriedNpc) {
    // A weapon the server gave, and one added offline (protected).
    currentServerName() = "game.example";
    player.addWeapon(TString("Bow"), TString());
    currentServerName() = "Offline";
    player.addWeapon(TString("Map"), TString());
    const TVarHandle bow(player.findWeapon(TString("Bow")));

    auto* carried = new TServerNPC(1005);
    npcList().add(carried);
    npcTable().addHashed(carried, 1005);
    currentUniverse->npcs->add(carried);
    const TVarHandle npc(carried);
    localPlayerWorld().setCarriedNPC(&player, carried);
    ASSERT_EQ(player.carriedNPC, carried);
    ASSERT_TRUE(player.carrying);

    client->dispatch(194, TString());
    EXPECT_EQ(weaponNames(), std::vector<std::string>{"Map"});
    EXPECT_EQ(bow.get(), nullptr);
    EXPECT_EQ(player.carriedNPC, nullptr);
    EXPECT_FALSE(player.carrying);
    EXPECT_EQ(npc.get(), nullptr);
    EXPECT_EQ(npcList().count(), 0);
    EXPECT_EQ(currentUniverse->npcs->count(), 0);
}

}  // namespace
}  // namespace player_npc_packets_test
