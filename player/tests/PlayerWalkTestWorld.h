// Test support for walking and jumping: a real level with a board of open ground, a local player
// standing in it (the level code sees it as the local player), animations made on demand with
// their standard types, the sounds played, and a keyboard that the world view has the focus of.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "anim/StandardAnimations.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/settings/GameKeys.h"
#include "client/settings/TControlBinding.h"
#include "client/settings/hooks.h"
#include "client/settings/tests/FocusedWorldView.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "level/TileTypes.h"
#include "player/TPlayer.h"
#include "player/tests/OneStepAnimations.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"

namespace walk_test {

// Tile numbers of the kind-0 table.
constexpr int16_t kOpen = 0;
constexpr int16_t kWall = 2;     // type 20
constexpr int16_t kWater = 264;  // type 11

// A tile of the ledge type (21), looked up in the kind-0 table.
inline int16_t ledgeTile() {
    for (int i = 0; i < tiletypes::kTableSize; ++i) {
        if (tileTypesOfKind0[static_cast<size_t>(i)] == 21) return static_cast<int16_t>(i);
    }
    ADD_FAILURE() << "no ledge tile in the kind-0 table";
    return kWall;
}

// The local player with the steps of later work replaced by recorders.
class WalkingPlayer : public TPlayer {
public:
    WalkingPlayer() : TPlayer(1) {}
    bool push() override {
        ++pushes;
        return pushSucceeds;
    }
    bool pull() override {
        ++pulls;
        return false;
    }
    void doGameAction(int action) override { gameActions.push_back(action); }
    void navigateWeaponList(int action) override { listMoves.push_back(action); }

    int pushes = 0;
    bool pushSucceeds = false;
    int pulls = 0;
    std::vector<int> gameActions;
    std::vector<int> listMoves;
};

struct Sound {
    std::string file;
    double x;
    double y;
};

struct Recorded {
    std::vector<Sound> sounds;
    std::map<std::string, std::unique_ptr<TKelnoAni>> animations;
};

inline Recorded*& recorded() {
    static Recorded* instance = nullptr;
    return instance;
}

class WalkWorld : public ::testing::Test {
protected:
    WalkWorld() : savedKind_(tilesetType) {
        recorded() = &recorded_;
        tilesetType = 0;
        savedLoader_ = TKaniObject::animationLoader();
        TKaniObject::animationLoader() = [](TString& name, bool) -> TKelnoAni* {
            return oneStepAnimation(recorded()->animations, name);
        };
        level_.setLayerCount(1);
        fill(kOpen);
        player_ = std::make_unique<WalkingPlayer>();
        locals_.set(player_.get());
        player_->level = &level_;
        // The level is the middle of the player's neighbourhood, as entering it makes it.
        player_->levelGrid[4] = &level_;
        player_->setAni("idle");
    }

    ~WalkWorld() override {
        player_.reset();
        recorded_.animations.clear();
        TKaniObject::animationLoader() = savedLoader_;
        tilesetType = savedKind_;
        recorded() = nullptr;
    }

    void fill(int16_t tile) {
        for (int16_t& cell : level_.layerAt(0)->tiles) cell = tile;
    }
    void setTile(int x, int y, int16_t tile) {
        level_.layerAt(0)->tiles[static_cast<size_t>(x + 64 * y)] = tile;
    }

    void place(double x, double y, int dir) {
        player_->setlocalx(x);
        player_->setlocaly(y);
        player_->setdir(dir);
    }

    std::vector<std::string> soundFiles() const {
        std::vector<std::string> files;
        for (const Sound& sound : recorded_.sounds) files.push_back(sound.file);
        return files;
    }

    bool played(const std::string& file) const {
        for (const Sound& sound : recorded_.sounds) {
            if (sound.file == file) return true;
        }
        return false;
    }

    TString aniName() { return player_->getAniName(); }

    Recorded recorded_;
    struct RecordingSounds : PlatformShell {
        void playSoundAtPosition(const TString& file, double x, double y) override {
            recorded()->sounds.push_back(
                {std::string(file.text(), static_cast<size_t>(file.length())), x, y});
        }
    } sounds_;
    ScopedSeam<PlatformShell> shell_{sounds_};
    int32_t savedKind_;
    TKaniObject::AnimationLoader savedLoader_ = nullptr;
    TServerLevel level_{TString("walk.nw")};
    // The session's local player: the fixture's player.
    testing_support::ScopedLocalPlayers locals_;
    std::unique_ptr<WalkingPlayer> player_;
};

// The world view holds the keyboard, the game actions are bound to keys of their own, and the
// player is the first local player. Bindings and the local player list are put back afterwards.
class Keyboard {
public:
    static constexpr int kFirstCode = 200;

    explicit Keyboard(TKelnoVar* player) {
        for (int i = 0; i < controlBindings().count(); ++i) {
            const auto* binding = static_cast<const TControlBinding*>(controlBindings().get(i));
            saved_.push_back({binding->action, binding->slot, binding->keycode});
        }
        removeAllControlBindings();
        for (int action = 0; action < kGameActionCount; ++action)
            setControlBinding(action, 0, kFirstCode + action);
        clearKeyAndActionStates();
        localPlayers().insert(0, player);
    }

    ~Keyboard() {
        localPlayers().removeAt(0);
        clearKeyAndActionStates();
        removeAllControlBindings();
        for (const Saved& binding : saved_) setControlBinding(binding.action, binding.slot, binding.keycode);
    }

    static void press(int action, bool down) { dispatchGameKey(kFirstCode + action, down); }

private:
    struct Saved {
        int action;
        int slot;
        int keycode;
    };
    FocusedWorldView focusedView_;
    std::vector<Saved> saved_;
};

}  // namespace walk_test
