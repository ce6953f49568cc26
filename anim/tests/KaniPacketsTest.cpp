// The kani packets through the network client's dispatch: kani animations read from a file in a
// temporary user folder (or made empty, online, when not read yet) taking the server's kani text
// and compiled code, and the main universe's class of the animation taking the code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "anim/KaniLoader.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/TResourceObject.h"
#include "base/TString.h"
#include "base/hooks.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "script/TScriptUniverse.h"
#include "testing/LogCapture.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kani_packets_test {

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
const std::string walkTokens =
    "GANI0001,\"SPRITE 1 walk.png 0 0 16 16\",\"SPRITE 2 BODY 0 0 32 32\","
    "SINGLEDIRECTION,ANI,\"1 0 0,2 0 16\",\"1 4 0\",ANIEND";

std::vector<TKaniObject*>& reloadedUsers() {
    static std::vector<TKaniObject*> users;
    return users;
}

// A game-server client whose connect could not start (no target host): current all the same, so
// the engine is online and packets dispatch at once; what it would send is dropped.
class QuietClient : public TClient {
public:
    QuietClient() : TClient(nullptr, nullptr) {}
    void sendPacket(int, const TString&) override {}
};

std::string shortString(const std::string& name) {
    return static_cast<char>(32 + name.size()) + name;
}

class KaniPackets : public ::testing::Test {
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
        registerFile(nullptr, str(dir.file("user/kanis/")), str(name + ".kani"),
                     static_cast<int32_t>(content.size()), 1000, true);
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

TEST_F(KaniPackets, KaniFileGivesALoadedAnimationThePacketsContentOnce) {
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

TEST_F(KaniPackets, KaniCodeIsCachedNamesTheClassAndReloadsEveryUser) {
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

TEST_F(KaniPackets, KaniCodeGoesToTheUniverseAndTheAnimation) {
    testing_support::TestUniverse universe;
    universe.open();
    // A name no other test gives: the script world's classes outlive a test.
    ASSERT_EQ(currentUniverse->findClass("kani::wave"), nullptr);
    give(134, shortString("wave") + "CODE");
    EXPECT_NE(currentUniverse->findClass("kani::wave"), nullptr);
    TKelnoAni* wave = findCachedAnimation("wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(bytes(wave->className), "kani::wave");

    // An empty name still names a class; the animation side gives nothing for it.
    ASSERT_EQ(currentUniverse->findClass("kani::"), nullptr);
    give(134, std::string(1, ' '));
    EXPECT_NE(currentUniverse->findClass("kani::"), nullptr);
    EXPECT_EQ(findCachedAnimation(""), nullptr);
    universe.close();
}

TEST_F(KaniPackets, KaniFileHandsTheLinesToTheAnimation) {
    give(195, shortString("door") + "GANI0001,SETBACKTO idle");
    TKelnoAni* door = findCachedAnimation("door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(bytes(door->setbackto), "idle");
}

// A name whose length runs past the data, or a length character below 32, makes the packet do
// nothing: no class, no animation. (The script world's classes outlive a test: the name is one
// no other test uses.)
TEST_F(KaniPackets, NamesPastTheEndChangeNothing) {
    testing_support::TestUniverse universe;
    universe.open();
    const struct Case {
        int id;
        std::string data;
    } cases[] = {
        {134, ""}, {134, std::string(1, char(40)) + "nope"}, {134, std::string(1, char(31)) + "nope"},
        {195, ""}, {195, std::string(1, char(40)) + "nope"}, {195, std::string(1, char(0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " '" << c.data << "'");
        give(c.id, c.data);
        EXPECT_EQ(findCachedAnimation("nope"), nullptr);
        EXPECT_EQ(findCachedAnimation(""), nullptr);
        EXPECT_EQ(currentUniverse->findClass("kani::nope"), nullptr);
    }
    universe.close();
}

}  // namespace
}  // namespace kani_packets_test
