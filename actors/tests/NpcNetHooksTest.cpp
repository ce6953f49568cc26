// The NPC packets against the entries installActors() writes, through the network client's
// dispatch: global NPCs in the real registry (made, found again, deleted, cleared, their carriers
// letting go), and kani animations read from a file in a temporary user folder taking the
// server's kani text and compiled code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/tests/PlayerTestWorld.h"
#include "anim/KaniLoader.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "base/TResourceObject.h"
#include "base/TString.h"
#include "base/hooks.h"
#include "level/TServerLevel.h"
#include "net/ServerChange.h"
#include "net/ServerState.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/hooks.h"
#include "script/TScriptUniverse.h"
#include "testing/LogCapture.h"
#include "testing/ScopedHooks.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"
#include "testing/script/TestUniverse.h"
#include "vm/TVarHandle.h"

// Everything below is local to this file (the tests build in unity batches).
namespace npc_net_hooks_test {

namespace {

using testing_support::bytes;
using testing_support::str;

// Two sprites, two single-direction steps.
const std::string walkFile =
    "GANI0001\n"
    "SPRITE 1 walk.png 0 0 16 16\n"
    "SPRITE 2 BODY 0 0 32 32\n"
    "SINGLEDIRECTION\n"
    "ANI\n"
    "1 0 0,2 0 16\n"
    "1 4 0\n"
    "ANIEND\n";

// The same text as the server sends it: the lines as a token list.
const std::string walkTokens = "GANI0001,\"SPRITE 1 walk.png 0 0 16 16\",\"SPRITE 2 BODY 0 0 32 32\","
                               "SINGLEDIRECTION,ANI,\"1 0 0,2 0 16\",\"1 4 0\",ANIEND";

std::vector<TKaniObject*>& reloadedUsers() {
    static std::vector<TKaniObject*> users;
    return users;
}

// A game-server client whose connect could not start (no target host): current all the same, so
// the engine is online and packets dispatch at once; what it would send is dropped.
class QuietClient : public TClient {
public:
    QuietClient() : TClient(nullptr) {}
    void sendPacket(int, const TString&) override {}
};

std::string shortString(const std::string& name) {
    return static_cast<char>(32 + name.size()) + name;
}

class NpcKaniPackets : public ::testing::Test {
protected:
    void SetUp() override {
        savedBase_ = getBaseFolder();
        savedUser_ = getUserFolder();
        setDataFolders(str(dir.file("base/")), str(dir.file("user/")));
        createFoldersForFile(str(dir.file("user/x")));
        clearFileIndex();
        clearCachedAnimations();
        reloadedUsers().clear();
        savedReload_ = reloadAnimationUser;
        reloadAnimationUser = [](TKaniObject* object) { reloadedUsers().push_back(object); };
        savedHost_ = server_change::targetHost;
        server_change::targetHost = TString();
        client = std::make_unique<QuietClient>();
    }
    void TearDown() override {
        client.reset();
        server_change::targetHost = savedHost_;
        clearCachedAnimations();
        clearFileIndex();
        reloadAnimationUser = savedReload_;
        setDataFolders(savedBase_, savedUser_);
    }

    // The animation read from user/kanis/<name>.kani.
    TKelnoAni* loadFromFile(const std::string& name, const std::string& content) {
        dir.write("user/kanis/" + name + ".kani", content);
        registerFile(nullptr, str(dir.file("user/kanis/")), str(name + ".kani"), static_cast<int32_t>(content.size()),
                     1000, true);
        TString key = str(name);
        return loadAnimation(key, false);
    }

    void give(int id, const std::string& data) {
        client->dispatch(id, TString(data.data(), static_cast<int>(data.size())));
    }

    testing_support::TempDir dir;
    testing_support::LogCapture log;
    std::unique_ptr<QuietClient> client;

private:
    TString savedBase_;
    TString savedUser_;
    TString savedHost_;
    void (*savedReload_)(TKaniObject*) = nullptr;
};

std::string npcId(int64_t id) {
    TString out;
    wire::appendNumber(out, id, 3);
    return bytes(out);
}

TServerNPC* registered(int32_t id) {
    return static_cast<TServerNPC*>(npcTable().findByHash(static_cast<uint32_t>(id)));
}

class NpcRegistryPackets : public ::testing::Test {
protected:
    NpcRegistryPackets() {
        savedHost_ = server_change::targetHost;
        server_change::targetHost = TString();
        client = std::make_unique<QuietClient>();
        universe.open();
    }
    ~NpcRegistryPackets() override {
        deleteAllNpcs();
        universe.close();
        client.reset();
        net_state::reset();
        server_change::targetHost = savedHost_;
    }

    void give(int id, const std::string& data) {
        client->dispatch(id, TString(data.data(), static_cast<int>(data.size())));
    }

    testing_support::LogCapture log;
    std::unique_ptr<QuietClient> client;
    testing_support::TestUniverse universe;
    TString savedHost_;
};

TEST_F(NpcRegistryPackets, GlobalNpcsAreMadeWithoutALevelFoundAgainAndDeleted) {
    give(3, npcId(5));
    EXPECT_EQ(npcList().count(), 0) << "a level NPC without a packet level";

    give(3, npcId(1005));
    TServerNPC* npc = registered(1005);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->id, 1005);
    EXPECT_EQ(npc->level, nullptr);
    EXPECT_EQ(npcList().count(), 1);
    EXPECT_EQ(globalNpcById(1005), npc);

    give(3, npcId(1005));
    EXPECT_EQ(npcList().count(), 1) << "known: found again, not made twice";
    EXPECT_EQ(registered(1005), npc);

    give(29, npcId(1005));
    EXPECT_EQ(npcList().count(), 0);
    EXPECT_EQ(registered(1005), nullptr);
    EXPECT_EQ(globalNpcById(1005), nullptr);
}

TEST_F(NpcRegistryPackets, ClearingAllNpcsDeletesGlobalNpcsInNoLevel) {
    give(3, npcId(1006));
    give(3, npcId(1007));
    currentUniverse->npcs->add(registered(1006));
    const TVarHandle first(registered(1006));
    const TVarHandle second(registered(1007));
    give(194, "");
    // Emptying the registry alone would leave both owned by nothing.
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(second.get(), nullptr);
    EXPECT_EQ(npcList().count(), 0);
    EXPECT_EQ(registered(1006), nullptr);
    EXPECT_EQ(registered(1007), nullptr);
    EXPECT_EQ(currentUniverse->npcs->count(), 0);
}

TEST_F(NpcRegistryPackets, AKnownGlobalNpcPutInALevelIsLetGoByItsCarriers) {
    actors_test::PlayerWorld players;
    TServerPlayer& carrier = players.player(1);
    TServerPlayer& bystander = players.player(2);
    give(3, npcId(1005));
    TServerNPC* npc = registered(1005);
    ASSERT_NE(npc, nullptr);
    currentUniverse->players->add(&carrier);
    currentUniverse->players->add(&bystander);
    carrier.carriedNPC = npc;
    carrier.setCarrySprite(5);
    bystander.setCarrySprite(7);
    TServerLevel level(TString("start.nw"));

    // Without a packet level the NPC is not moved and stays carried.
    give(3, npcId(1005));
    EXPECT_EQ(carrier.carriedNPC, npc);

    net_state::packetLevel = &level;
    net_state::freezeIgnored = true;
    give(3, npcId(1005));
    EXPECT_EQ(carrier.carriedNPC, npc) << "the server controls the movement";

    net_state::freezeIgnored = false;
    give(3, npcId(1005));
    EXPECT_EQ(carrier.carriedNPC, nullptr);
    EXPECT_EQ(carrier.getCarrySprite(), -1);
    EXPECT_EQ(bystander.getCarrySprite(), 7) << "carried nothing of it";

    currentUniverse->players->clear();
    net_state::packetLevel = nullptr;
}

TEST_F(NpcKaniPackets, KaniFileGivesALoadedAnimationThePacketsContentOnce) {
    TKelnoAni* walk = loadFromFile("walk", walkFile);
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->spriteCount(), 2);
    ASSERT_EQ(walk->stepCount(), 2);

    // The same content twice more: never held twice.
    for (int round = 0; round < 2; ++round) {
        give(195, shortString("Walk") + walkTokens);
        EXPECT_EQ(walk->spriteCount(), 2) << round;
        EXPECT_EQ(walk->stepCount(), 2) << round;
    }

    // An animation just made empty (online, not read yet) takes the whole content.
    give(195, shortString("run") + walkTokens);
    TKelnoAni* run = findCachedAnimation("run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->spriteCount(), 2);
    EXPECT_EQ(run->stepCount(), 2);

    // Other content replaces the old.
    give(195, shortString("walk") + "GANI0001,\"SPRITE 7 x.png 0 0 8 8\",ANI,\"7 0 0\",ANIEND");
    EXPECT_EQ(walk->spriteCount(), 1);
    EXPECT_NE(walk->getSprite(7), nullptr);
    EXPECT_EQ(walk->getSprite(1), nullptr);
}

TEST_F(NpcKaniPackets, KaniCodeIsCachedNamesTheClassAndReloadsEveryUser) {
    TKelnoAni* walk = loadFromFile("walk", walkFile);
    ASSERT_NE(walk, nullptr);
    TKaniObject first, second;
    first.setAniObject(walk);
    second.setAniObject(walk);

    give(134, shortString("walk") + "compiled bytes");
    EXPECT_EQ(bytes(walk->className), "kani::walk");
    EXPECT_TRUE(isRegularFile(str(dir.file("user/weblevels/kanis/walk.code"))));
    EXPECT_EQ(reloadedUsers(), (std::vector<TKaniObject*>{&first, &second}));

    // Online, an animation not read yet is made empty and takes the code as well.
    reloadedUsers().clear();
    give(134, shortString("run") + "code");
    TKelnoAni* run = findCachedAnimation("run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(bytes(run->className), "kani::run");
    EXPECT_TRUE(isRegularFile(str(dir.file("user/weblevels/kanis/run.code"))));
    EXPECT_TRUE(reloadedUsers().empty());

    // A name that holds a folder gets no cache file outside the cache folder.
    give(134, shortString("../escape") + "code");
    EXPECT_FALSE(isRegularFile(str(dir.file("user/weblevels/escape.code"))));

    first.setAniObject(nullptr);
    second.setAniObject(nullptr);
}

}  // namespace
}  // namespace npc_net_hooks_test
