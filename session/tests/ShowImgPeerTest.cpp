// A weapon of the local player shows an image, and the server (the loopback peer) receives the
// show-image message as packet 24 on a real game-server client.
#include <gtest/gtest.h>

#include <vector>

#include "actors/TServerWeapon.h"
#include "base/hooks.h"
#include "display/NpcShowImgFunctions.h"
#include "display/TShowImg.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "session/tests/PeerClient.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace showimg_peer_test {

namespace {

constexpr int kShowImgPacket = 24;

// Folders of the test's own: the login writes the system identifier's seed into the user folder.
class TestFolders {
public:
    TestFolders() : previousBase_(getBaseFolder()), previousUser_(getUserFolder()) {
        setDataFolders(TString(data_.path().c_str()), TString(user_.path().c_str()));
    }
    ~TestFolders() { setDataFolders(previousBase_, previousUser_); }
    TestFolders(const TestFolders&) = delete;
    TestFolders& operator=(const TestFolders&) = delete;

private:
    testing_support::TempDir data_;
    testing_support::TempDir user_;
    TString previousBase_;
    TString previousUser_;
};

TEST(ShowImgPeer, AWeaponsNewImageReachesTheServerAsPacket24) {
    TestFolders folders;
    TPlayer player(1);
    TServerWeapon weapon(TString("bow"));
    player.weapons->insertArrayCell(-1, &weapon);
    player.selectedWeapon = 0;

    client_test::PeerClient server;
    ASSERT_NE(server.open(&player, 1), nullptr);

    // What "showimg" does for the weapon's script: the show-image of index 0 in its list.
    TShowImg* image = findOrAddShowImg(weapon, 0, &player);
    ASSERT_NE(image, nullptr);
    image->writeString(TString("a.png"));
    image->setlocalx(30.5);
    image->setlocaly(40);
    image->layer = TShowImg::kDefaultLayer;
    EXPECT_TRUE(player.sendShowImgChanges());

    const std::vector<testing_support::PeerPacket> sent = server.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, kShowImgPacket);
    EXPECT_EQ(sent[0].data, ")* %a.png!]\"p");
}

}  // namespace

}  // namespace showimg_peer_test
