// The per-frame step of the show-images around the local player: its own, its weapons' and its
// emoticon's each once a frame, then those of what carries it and of what it carries.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerWeapon.h"
#include "anim/TLevelObject.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "net/tests/ServerControlledNetwork.h"
#include "player/TPlayer.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_show_images_test {

namespace {

struct ShowImageSteps : ShowImages {
    void playShowImage(TKelnoVar* showImage) override {
        played.push_back(showImage);
        ++steps[showImage];
    }
    std::vector<TKelnoVar*> played;
    std::map<TKelnoVar*, int> steps;
};

class PlayerShowImages : public ::testing::Test {
protected:
    PlayerShowImages() : platform_(hostState()) {
        hostState().hostedMode = false;
        player.setHP(3);
        localPlayers().add(&player);
        player.weapons->insertArrayCell(-1, &weapon);
    }
    ~PlayerShowImages() override { localPlayers().remove(&player); }

    // A stand-in show-image in the holder's list; the holder deletes it.
    static TLevelObject* showImgOf(TKaniObject& holder) {
        auto* image = new TLevelObject;
        holder.showImgs.add(image);
        return image;
    }

    ShowImageSteps steps;
    ScopedSeam<ShowImages> stepsSeam{steps};
    ScopedValue<HostState> platform_;
    net_test::ServerControlledNetwork serverControl_{false};
    TPlayer player{1};
    // Declared after the player, so it goes first and leaves the player's list.
    TServerWeapon weapon{TString("bow")};
};

TEST_F(PlayerShowImages, EachOfThePlayersShowImagesStepsOnceAFrame) {
    TLevelObject* own = showImgOf(player);
    TLevelObject* weapons = showImgOf(weapon);
    auto* emoticon = new TLevelObject;
    player.emoticon = emoticon;
    player.emoticonFrames = 1000;

    player.onFrame();
    EXPECT_EQ(steps.steps[own], 1) << "the base's step had it";
    EXPECT_EQ(steps.steps[weapons], 1);
    EXPECT_EQ(steps.steps[emoticon], 1);
    player.onFrame();
    EXPECT_EQ(steps.steps[own], 2);
    EXPECT_EQ(steps.steps[weapons], 2);
    EXPECT_EQ(steps.steps[emoticon], 2);
}

TEST_F(PlayerShowImages, ThenWhatCarriesThePlayerAndWhatItCarries) {
    TLevelObject* weapons = showImgOf(weapon);
    TServerNPC raft(300);
    TLevelObject* onRaft = showImgOf(raft);
    TServerPlayer passenger(7);
    TLevelObject* onPassenger = showImgOf(passenger);
    player.setAttachedTo(&raft);
    player.attachedPlayers.add(&passenger);

    player.playShowImages();
    EXPECT_EQ(steps.played, (std::vector<TKelnoVar*>{weapons, onRaft, onPassenger}));

    // Neither carried nor carrying: only the player's own.
    player.attachedPlayers.clear();
    player.setAttachedTo(nullptr);
    steps.played.clear();
    player.playShowImages();
    EXPECT_EQ(steps.played, (std::vector<TKelnoVar*>{weapons}));
}

}  // namespace

}  // namespace player_show_images_test
