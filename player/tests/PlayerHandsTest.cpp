// The player's hands in a real level: the sword and its frames, cutting and lifting tile
// patterns, lifting a carriable NPC (and who frees it), grabbing, hiding under what is carried,
// pushing and pulling blocks and NPCs.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actors/NpcPackets.h"
#include "actors/TServerNPC.h"
#include "anim/StandardAnimations.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "level/TileTypes.h"
#include "net/PacketIds.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/tests/RecordingClient.h"
#include "player/PlayerNpcPackets.h"
#include "player/TPlayer.h"
#include "player/hooks.h"
#include "player/tests/OneStepAnimations.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "testing/script/TestUniverse.h"
#include "vm/TVarHandle.h"

namespace hands_test {

// Tile 0 fills the board before a test and is what the two searches below return when they fail.
constexpr int16_t kGround = 0;
constexpr int16_t kWater = 264;  // type 11

// A tile of the kind-0 table with the given type.
int16_t tileOfType(int type) {
    // Takes the lowest matching tile. If there is none the test is marked as failed, but it runs
    // on with plain ground instead of stopping.
    for (int i = 0; i < tiletypes::kTableSize; ++i) {
        if (tileTypesOfKind0[static_cast<size_t>(i)] == type) return static_cast<int16_t>(i);
    }
    ADD_FAILURE() << "no tile of type " << type;
    return kGround;
}

// The n-th open tile after tile 0 (type 0 like it): ground that differs from the fill.
int16_t openTile(int n) {
    // Counts n down only on open tiles, because the right side of && is evaluated after the type
    // has matched. openTile(0) is the first open tile after tile 0, openTile(1) the second, so
    // different n give different tiles.
    for (int i = 1; i < tiletypes::kTableSize; ++i) {
        if (tileTypesOfKind0[static_cast<size_t>(i)] == 0 && n-- == 0) return static_cast<int16_t>(i);
    }
    ADD_FAILURE() << "too few open tiles";
    return kGround;
}

struct TriggerCall {
    double x;
    double y;
    std::string action;
    std::string params;
};

// The local player with the trigger action and the sword's reach recorded.
class HandsPlayer : public TPlayer {
public:
    HandsPlayer() : TPlayer(1) {}
    // Records the call and does not pass it to the base. The texts are copied, so they can be read
    // after the call has ended.
    void triggerAction(double x, double y, const TString& action, const TString& params) override {
        triggers.push_back({x, y, std::string(action.text(), static_cast<size_t>(action.length())),
                            std::string(params.text(), static_cast<size_t>(params.length()))});
    }
    // Nothing is really struck; the recorded points let a test count the strikes and check where
    // they were aimed.
    void hitNPCInFront(double x, double y) override { strikes.push_back({x, y}); }

    std::vector<TriggerCall> triggers;
    std::vector<std::pair<double, double>> strikes;
};

// The repaints the player asks of its view.
class RecordedRepaints final : public PlayerViews {
public:
    // Kept as layer, x, y, width and height in that order, which is how the expected arrays below
    // read.
    void redrawTilesArea(TPlayer&, int32_t layer, int32_t x, int32_t y, int32_t width,
                         int32_t height) override {
        redraws.push_back({layer, x, y, width, height});
    }
    std::vector<std::array<int32_t, 5>> redraws;
};

// An NPC that records the named events it hears.
class ListeningNpc : public TServerNPC {
public:
    explicit ListeningNpc(int32_t npcId) : TServerNPC(npcId) {}
    // Records only the form that takes a bare name, such as "waspushed". The using-declaration
    // keeps the other overloads reachable.
    void receiveEvent(const TString& event) override {
        events.emplace_back(event.text(), static_cast<size_t>(event.length()));
    }
    using TServerNPC::receiveEvent;
    std::vector<std::string> events;
};

// Gives a reference to the static pointer itself, so the fixture can set and clear it. The
// animation loader is a lambda without captures and can reach the fixture's animations only this
// way.
std::map<std::string, std::unique_ptr<TKelnoAni>>*& fixtureAnimations() {
    static std::map<std::string, std::unique_ptr<TKelnoAni>>* animations = nullptr;
    return animations;
}

// Puts a player on a one-layer board of open ground. It replaces several globals, namely the
// tileset type, the animation loader and the session's local player, and puts them back or clears
// them at the end. A test that deletes the player early must clear locals_ as well.
class HandsWorld : public ::testing::Test {
protected:
    HandsWorld() : savedKind_(tilesetType) {
        // The helpers above pick tiles from the kind-0 table, so the level has to be read with
        // that kind.
        tilesetType = 0;
        // Must be set before the loader can run, and so before setAni below, because the loader
        // dereferences it.
        fixtureAnimations() = &animations_;
        savedLoader_ = TKaniObject::animationLoader();
        TKaniObject::animationLoader() = [](TString& name, bool) -> TKelnoAni* {
            return oneStepAnimation(*fixtureAnimations(), name);
        };
        // The layer has to exist before fill writes to it.
        level_.setLayerCount(1);
        fill(kGround);
        player_ = std::make_unique<HandsPlayer>();
        locals_.set(player_.get());
        // Both are assigned directly, without setLevel, so a test that resets the player has to
        // assign them again before it goes on.
        player_->level = &level_;
        player_->levelGrid[4] = &level_;
        player_->setAni("idle");
        place(30, 30, kActionDown);
    }

    ~HandsWorld() override {
        // The player goes first, while the level, the animations and the loader it may use are
        // still there. The NPC handles are weak, so one whose NPC was already deleted gives null,
        // and deleting null does nothing.
        player_.reset();
        locals_.set(nullptr);
        for (TVarHandle& handle : npcHandles_) delete dynamic_cast<TServerNPC*>(handle.get());
        animations_.clear();
        TKaniObject::animationLoader() = savedLoader_;
        tilesetType = savedKind_;
        fixtureAnimations() = nullptr;
    }

    void fill(int16_t tile) {
        for (int16_t& cell : level_.layerAt(0)->tiles) cell = tile;
    }
    void setTile(int x, int y, int32_t tile) {
        // Cells lie row by row, 64 to a row: (31, 34) is cell 31 + 64 * 34 = 2207. Nothing checks
        // the range, and x = 64 would silently land in column 0 of the next row.
        level_.layerAt(0)->tiles[static_cast<size_t>(x + 64 * y)] = static_cast<int16_t>(tile);
    }
    int32_t tile(int x, int y) { return level_.layerAt(0)->tiles[static_cast<size_t>(x + 64 * y)]; }
    // A 2 x 2 block, column by column, with its top-left tile at (x, y).
    void setBlock(int x, int y, std::array<int32_t, 4> tiles) {
        // Column by column means that {2, 18, 3, 19} puts 2 above 18 on the left and 3 above 19 on
        // the right.
        setTile(x, y, tiles[0]);
        setTile(x, y + 1, tiles[1]);
        setTile(x + 1, y, tiles[2]);
        setTile(x + 1, y + 1, tiles[3]);
    }
    std::array<int32_t, 4> block(int x, int y) {
        return {tile(x, y), tile(x, y + 1), tile(x + 1, y), tile(x + 1, y + 1)};
    }

    void place(double x, double y, int dir) {
        player_->setlocalx(x);
        player_->setlocaly(y);
        player_->setdir(dir);
    }

    // An NPC of the level with a rectangle shape of width x height tiles, found by the searches.
    ListeningNpc& npcAt(double x, double y, int width = 2, int height = 2, int32_t npcId = -1) {
        // The handle added next is how the fixture finds the NPC again at the end, so a test may
        // delete it earlier without harm.
        auto* npc = new ListeningNpc(npcId);
        npcHandles_.emplace_back(npc);
        npc->shapeKind = ShapeKind::rectangle;
        // Shapes are measured in sixteenths of a tile: two tiles are 32.
        npc->shapeWidth = 16 * width;
        npc->shapeHeight = 16 * height;
        npc->setLevel(&level_);
        npc->setlocalx(x);
        npc->setlocaly(y);
        // Comes after the level, shape and position are set, because this is what files the NPC
        // where the area searches will look for it.
        npc->updateBSPPosition();
        return *npc;
    }

    std::string aniName() {
        const TString name = player_->getAniName();
        return std::string(name.text(), static_cast<size_t>(name.length()));
    }

    std::map<std::string, std::unique_ptr<TKelnoAni>> animations_;
    int32_t savedKind_;
    TKaniObject::AnimationLoader savedLoader_ = nullptr;
    TServerLevel level_{TString("hands.nw")};
    RecordedRepaints repaints_;
    ScopedSeam<PlayerViews> repaintSeam_{repaints_};
    // The session's local player: the fixture's player while it lives.
    testing_support::ScopedLocalPlayers locals_;
    std::unique_ptr<HandsPlayer> player_;
    // The fixture's NPCs, held weakly: the tests delete some, the lift frees others.
    std::vector<TVarHandle> npcHandles_;
};

// --- the sword -------------------------------------------------------------------------------

TEST_F(HandsWorld, AttackSwingsSpinsOrDoesNothing) {
    struct Case {
        const char* name;
        int32_t stateBefore;
        bool serverFlag;
        int32_t ride;
        bool carrying;
        int32_t swordPower;
        int32_t stateAfter;
        const char* animation;  // empty: unchanged
    };
    // A spin needs three things at once: a swing under way, the server's flag and no ride. The
    // rows drop the flag and the ride condition in turn, and both fall back to a new swing. While
    // carrying, the key only ends the current state, and without a sword or in the water it
    // changes nothing.
    const Case cases[] = {
        {"a swing", ActionState::normal, false, RideState::notRiding, false, 1, ActionState::swordSwing,
         "sword"},
        {"a second attack turns into a spin", ActionState::swordSwing, true, RideState::notRiding, false, 1,
         ActionState::spinAttack, "spin"},
        {"without the server's flag it swings anew", ActionState::swordSwing, false, RideState::notRiding,
         false, 1, ActionState::swordSwing, "sword"},
        {"riding it swings anew", ActionState::swordSwing, true, RideState::standing, false, 1,
         ActionState::swordSwing, "sword"},
        {"carrying against a wall only lets go of the wall", ActionState::pressing, false,
         RideState::notRiding, true, 1, ActionState::normal, ""},
        {"carrying hidden comes out", ActionState::hidden, false, RideState::notRiding, true, 1,
         ActionState::normal, ""},
        {"swimming", ActionState::swimming, false, RideState::notRiding, false, 1, ActionState::swimming, ""},
        {"no sword", ActionState::normal, false, RideState::notRiding, false, 0, ActionState::normal, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player_->setAni("idle");
        player_->actionState = c.stateBefore;
        // Any value but 0 will do: it makes visible that a new swing or spin starts its counter
        // over.
        player_->actionCounter = 3;
        player_->serverStatusFlag = c.serverFlag;
        player_->rideState = c.ride;
        player_->carrying = c.carrying;
        player_->swordpower = c.swordPower;
        // The two directions differ on purpose. A spin copies the player's direction into
        // swordDir, while a swing leaves it as it was.
        player_->setdir(kActionLeft);
        player_->swordDir = kActionDown;
        // Cleared after the setup, so that mark 10 can only come from the key press.
        player_->changedFlags.fill(false);

        player_->doGameAction(kActionAttack);

        EXPECT_EQ(player_->actionState, c.stateAfter);
        const bool swung = c.animation[0] != '\0';
        EXPECT_EQ(aniName(), swung ? c.animation : "idle");
        EXPECT_EQ(player_->isChanged(10), swung);
        if (swung) {
            EXPECT_EQ(player_->actionCounter, 0);
        }
        EXPECT_EQ(player_->swordDir, c.stateAfter == ActionState::spinAttack ? kActionLeft : kActionDown);
    }
}

TEST_F(HandsWorld, ASwingStrikesInItsSecondFrameAndEndsInItsSixth) {
    player_->doGameAction(kActionAttack);
    ASSERT_EQ(player_->actionState, ActionState::swordSwing);
    int endedIn = 0;
    // The upper limit makes a swing that never ends fail the check on endedIn, which then stays 0,
    // instead of looping forever.
    for (int frame = 1; frame <= 8 && !endedIn; ++frame) {
        player_->updateActionState();
        if (frame == 1) {
            EXPECT_TRUE(player_->strikes.empty());
        }
        if (frame == 2) {
            ASSERT_EQ(player_->strikes.size(), 1u);
            // The player stands at (30, 30), so the point is 1.5 to the right and 2 down.
            EXPECT_DOUBLE_EQ(player_->strikes[0].first, 31.5) << "the body centre";
            EXPECT_DOUBLE_EQ(player_->strikes[0].second, 32.0);
        }
        if (player_->actionState == ActionState::normal) endedIn = frame;
    }
    EXPECT_EQ(endedIn, 6);
    // Counted after the whole swing: the later frames must not strike again.
    EXPECT_EQ(player_->strikes.size(), 1u);
}

TEST_F(HandsWorld, ASpinCutsEveryFrameAndEndsInItsFourteenth) {
    // Set directly, which skips the two key presses and the server's flag a spin would otherwise
    // need.
    player_->actionState = ActionState::spinAttack;
    player_->actionCounter = 0;
    int endedIn = 0;
    for (int frame = 1; frame <= 20 && !endedIn; ++frame) {
        // A fresh bush in front each frame: the spin cuts it in that very frame.
        setBlock(31, 34, {2, 18, 3, 19});
        player_->updateActionState();
        EXPECT_EQ(block(31, 34), (std::array<int32_t, 4>{677, 693, 678, 694})) << "frame " << frame;
        if (player_->actionState == ActionState::normal) endedIn = frame;
    }
    EXPECT_EQ(endedIn, 14);
    // The bush is cut in each of the fourteen frames, but the NPC strike happens once per spin.
    EXPECT_EQ(player_->strikes.size(), 1u);
}

// --- cutting and lifting -----------------------------------------------------------------------

TEST_F(HandsWorld, TheSwordCutsTheBushPatternsCoveringTheTileInFront) {
    struct Case {
        const char* name;
        double x, y;
        int dir;
        int left, top;  // where the pattern lies
        std::array<int32_t, 4> pattern;
        std::array<int32_t, 4> after;
    };
    // The tile in front may be any tile of the pattern, so the code has to find the pattern's
    // corner from it. With the front tile at (31, 30), the first block has it at its top-left and
    // the second, whose corner is (30, 29), at its bottom-right. The block at column 63 would need
    // column 64, which the board doesn't have, so it stays.
    const Case cases[] = {
        {"facing up the tile in front is (31, 30)",
         30,
         30,
         kActionUp,
         31,
         30,
         {2, 18, 3, 19},
         {677, 693, 678, 694}},
        {"the tile is the block's bottom-right",
         30,
         30,
         kActionUp,
         30,
         29,
         {2, 18, 3, 19},
         {677, 693, 678, 694}},
        {"the second row", 30, 30, kActionLeft, 28, 32, {420, 436, 421, 437}, {679, 695, 680, 696}},
        {"a block half off the board is not cut",
         60,
         30,
         kActionRight,
         63,
         32,
         {2, 18, 3, 19},
         {2, 18, 3, 19}},
        {"a stone is no bush", 30, 30, kActionDown, 31, 34, {34, 50, 35, 51}, {34, 50, 35, 51}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(kGround);
        place(c.x, c.y, c.dir);
        // A block at the board's edge keeps only its column on the board.
        setTile(c.left, c.top, c.pattern[0]);
        setTile(c.left, c.top + 1, c.pattern[1]);
        // Writing column 64 would change column 0 of the next row, so the right half is left out
        // here and in the check below.
        if (c.left + 1 < 64) {
            setTile(c.left + 1, c.top, c.pattern[2]);
            setTile(c.left + 1, c.top + 1, c.pattern[3]);
        }
        player_->cutBushInFront();
        EXPECT_EQ(tile(c.left, c.top), c.after[0]);
        EXPECT_EQ(tile(c.left, c.top + 1), c.after[1]);
        if (c.left + 1 < 64) {
            EXPECT_EQ(block(c.left, c.top), c.after);
        }
    }
}

TEST_F(HandsWorld, LiftingTakesTheRowsTheGlovePowerReaches) {
    struct Case {
        const char* name;
        int32_t glove;
        std::array<int32_t, 4> pattern;
        bool lifted;
        int32_t sprite;
    };
    // The power is a lower bound for the rows of the lift table: power 1 fails on a stone and 2
    // lifts it. The extremes matter too. INT_MAX must still reach the last row, and -1 still
    // reaches the bush while -2 reaches nothing.
    const Case cases[] = {
        {"a bush with no glove", 0, {2, 18, 3, 19}, true, 261},
        {"a pot with no glove", 0, {512, 528, 513, 529}, true, 267},
        {"a stone needs glove power 2", 1, {34, 50, 35, 51}, false, -1},
        {"a stone with glove power 2", 2, {34, 50, 35, 51}, true, 263},
        {"the last row with any larger power", INT_MAX, {990, 1006, 991, 1007}, true, 239},
        {"a power below -1 lifts nothing", -2, {2, 18, 3, 19}, false, -1},
        {"at -1 the bush row still", -1, {2, 18, 3, 19}, true, 261},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(kGround);
        place(30, 30, kActionDown);
        setBlock(31, 34, c.pattern);
        player_->glovepower = c.glove;
        // Stands for no sprite, so a refused lift shows as a value left untouched.
        player_->carrySprite = -1;
        EXPECT_EQ(player_->liftInFront(), c.lifted);
        EXPECT_EQ(player_->getCarrySprite(), c.sprite);
        if (c.lifted) {
            // Only checks that the pattern is gone from the board; which tiles replace it is not
            // tested here.
            EXPECT_NE(block(31, 34), c.pattern);
        }
        if (!c.lifted) {
            EXPECT_EQ(block(31, 34), c.pattern);
        }
    }
}

TEST_F(HandsWorld, ALiftCarriesAfterFiveFramesAndANothingToLiftWallIsGrabbed) {
    setBlock(31, 34, {2, 18, 3, 19});
    player_->doGameAction(kActionAction);
    EXPECT_EQ(player_->actionState, ActionState::lifting);
    EXPECT_EQ(aniName(), "lift");
    // Carrying is checked before each update, so it must still be false going into the fifth frame
    // and true once that frame is done.
    for (int frame = 1; frame <= 5; ++frame) {
        EXPECT_FALSE(player_->carrying) << "frame " << frame;
        player_->updateActionState();
    }
    EXPECT_TRUE(player_->carrying);
    EXPECT_TRUE(player_->isChanged(19));
    EXPECT_EQ(player_->actionState, ActionState::normal);

    // Empty hands, a wall in front: a grab whose counter cycles 2 to 19 once walking moved it.
    player_->carrying = false;
    const int16_t wall = tileOfType(tiletypes::kWall);
    fill(kGround);
    setTile(31, 33, wall);
    player_->doGameAction(kActionAction);
    EXPECT_EQ(player_->actionState, ActionState::grabbing);
    EXPECT_EQ(aniName(), "grab");
    EXPECT_EQ(player_->actionCounter, 1);
    player_->updateActionState();
    EXPECT_EQ(player_->actionCounter, 1) << "the counter waits for the walk";
    // The counter is set by hand to just the interesting steps. From 19 it goes back to 2 and not
    // to 1, which keeps 1 for a grab that has not moved yet.
    for (auto [before, after] : std::vector<std::pair<int, int>>{{2, 3}, {18, 19}, {19, 2}}) {
        player_->actionCounter = before;
        player_->updateActionState();
        EXPECT_EQ(player_->actionCounter, after) << "from " << before;
    }

    // Open ground in front: nothing happens.
    fill(kGround);
    player_->actionState = ActionState::normal;
    player_->doGameAction(kActionAction);
    EXPECT_EQ(player_->actionState, ActionState::normal);
}

TEST_F(HandsWorld, ItemWhileCarryingHidesUnderBushesAndStonesNotPots) {
    struct Case {
        int32_t sprite;
        bool hides;
    };
    // These are the sprites a lift leaves behind: the lifting test above gets 261 from a bush, 263
    // from a stone, 239 from the last row and 267 from a pot.
    for (const Case& c :
         {Case{261, true}, Case{263, true}, Case{239, true}, Case{267, false}, Case{265, false}}) {
        SCOPED_TRACE(c.sprite);
        player_->carrying = true;
        player_->carrySprite = c.sprite;
        player_->actionState = ActionState::normal;
        player_->doGameAction(kActionItem);
        EXPECT_EQ(player_->actionState, c.hides ? ActionState::hidden : ActionState::normal);
        if (c.hides) {
            EXPECT_EQ(aniName(), "hiddenstill");
            // The same key comes out of hiding again. The object is still carried, which is why
            // the animation is the carrying one and not "idle".
            player_->doGameAction(kActionItem);
            EXPECT_EQ(player_->actionState, ActionState::normal);
            EXPECT_EQ(aniName(), "carrystill");
        }
    }
}

// The item key with weapons in a script world.
class HandsWeapons : public HandsWorld {
protected:
    // The script world has to be open before weapons are added. Their order gives the indexes used
    // below: Bow 0, Bomb 1, Hook 2.
    void SetUp() override {
        universe_.open();
        machineServices().initScripting();
        for (const char* name : {"Bow", "Bomb", "Hook"}) player_->addWeapon(TString(name), TString());
    }
    void TearDown() override {
        // The universe deletes the weapons registered in it; they leave the list as they go.
        player_.reset();
        locals_.set(nullptr);
        universe_.close();
    }
    testing_support::TestUniverse universe_;
};

TEST_F(HandsWeapons, TheAttackKeyHeldSelectsTheNextWeaponOtherwiseTheSelectedOneIsPlacedOnTheBody) {
    // The key stays held for the whole test, so the later change of behaviour comes from the
    // feature bit alone.
    player_->keys[kActionAttack] = true;
    player_->enabledFeatures = 32;
    player_->selectWeapon(1);
    player_->doGameAction(kActionItem);
    EXPECT_EQ(player_->selectedWeapon, 2);
    player_->doGameAction(kActionItem);
    EXPECT_EQ(player_->selectedWeapon, 0) << "the last wraps to the first";

    // Without the feature bit the selected weapon is fired: centred on the body.
    player_->enabledFeatures = 0;
    auto* bow = dynamic_cast<TServerNPC*>(player_->weapons->getArrayCellObject(0));
    ASSERT_NE(bow, nullptr);
    // The shape is 2 tiles by 1. With the body's centre at (31.5, 32), its corner belongs at 31.5
    // - 1 = 30.5 and 32 - 0.5 = 31.5.
    bow->shapeKind = ShapeKind::rectangle;
    bow->shapeWidth = 32;
    bow->shapeHeight = 16;
    player_->doGameAction(kActionItem);
    EXPECT_EQ(player_->selectedWeapon, 0);
    EXPECT_DOUBLE_EQ(bow->getlocalx(), 30.5);
    EXPECT_DOUBLE_EQ(bow->getlocaly(), 31.5);

    // Standing in water nothing is fired.
    bow->setlocalx(0);
    // This is the tile under the body's centre, (31.5, 32).
    setTile(31, 32, kWater);
    player_->doGameAction(kActionItem);
    EXPECT_DOUBLE_EQ(bow->getlocalx(), 0);
}

// --- the carried NPC ---------------------------------------------------------------------------

TEST_F(HandsWorld, ACarriableNpcInFrontIsLiftedOutOfItsLevel) {
    ListeningNpc& pot = npcAt(31, 34, 2, 2, 7);
    pot.canBeCarried = true;
    // Shows that the search finds the NPC before the lift, so that finding nothing there
    // afterwards means something.
    ASSERT_EQ(level_.findNPCInArea(31.5, 34.5, 0, 0, true), &pot);
    player_->changedFlags.fill(false);
    ASSERT_TRUE(player_->liftInFront());
    EXPECT_EQ(player_->carriedNPC.get(), &pot);
    EXPECT_TRUE(player_->isChanged(24));
    // The level knows an NPC in three places: its list, its table by id and its search trees. A
    // lift has to clear all three, or the level would keep pointing at an NPC that only the hands
    // hold.
    EXPECT_LT(level_.npcs.indexOf(&pot), 0);
    EXPECT_EQ(level_.npcsById.findByHash(7), nullptr);
    EXPECT_EQ(level_.findNPCInArea(31.5, 34.5, 0, 0, false), nullptr) << "out of the level's trees";

    // Packet 29 or 194 deletes it while carried: the hands are empty, nothing dangles.
    deleteNpc(&pot);
    EXPECT_EQ(player_->carriedNPC.get(), nullptr);
    // With the hands already empty, a release has to do nothing.
    player_->releaseCarriedNPC();
}

TEST_F(HandsWorld, ALiftedLevelNpcGoesWithTheHandsAGlobalOneStays) {
    ListeningNpc& pot = npcAt(31, 34, 2, 2, 7);
    pot.canBeCarried = true;
    ASSERT_TRUE(player_->liftInFront());
    // A weak handle doesn't keep the NPC alive; it only tells afterwards whether it was freed.
    TVarHandle lifted(&pot);
    player_->resetForNewWorld();
    EXPECT_TRUE(lifted.expired()) << "in no list any more, only the carry could free it";
    EXPECT_EQ(player_->carriedNPC.get(), nullptr);

    fill(kGround);
    // The reset took the player out of its level, so the setup from the fixture is repeated before
    // the second half.
    player_->level = &level_;
    player_->levelGrid[4] = &level_;
    place(30, 30, kActionDown);
    ListeningNpc& global = npcAt(31, 34, 2, 2, firstGlobalNpcId + 5);
    global.canBeCarried = true;
    // Entered in the list and the table by hand, as a global NPC is. That entry is what tells the
    // player not to free it.
    npcList().add(&global);
    npcTable().addHashed(&global, static_cast<uint32_t>(global.id));
    ASSERT_TRUE(player_->liftInFront());
    TVarHandle kept(&global);
    // Deletes the player instead of resetting it, so both ways of losing the hands are covered.
    player_.reset();
    locals_.set(nullptr);
    ASSERT_FALSE(kept.expired()) << "the global table still holds it";
    EXPECT_EQ(npcTable().findByHash(static_cast<uint32_t>(global.id)), &global);
    // The hands left it alive, so the test removes it with deleteNpc instead of leaving a global
    // NPC to the fixture's plain delete.
    deleteNpc(&global);
}

TEST_F(HandsWorld, ThePacketThatClearsEveryNpcEmptiesTheHandsAndFreesALiftedNpc) {
    const TString savedHost = server_change::targetHost;
    server_change::targetHost = TString();
    auto* client = new net_test::RecordingClient(player_.get());
    ListeningNpc& pot = npcAt(31, 34, 2, 2, 7);
    pot.canBeCarried = true;
    ASSERT_TRUE(player_->liftInFront());
    TVarHandle lifted(&pot);
    // The handler is called directly, with an empty packet body.
    onAllNpcsCleared(*client, TString());
    EXPECT_EQ(player_->carriedNPC.get(), nullptr);
    EXPECT_TRUE(lifted.expired()) << "in no list the packet walks, it goes with the hands";
    // Deleted here, before the fixture takes down the player it was made with.
    delete client;
    server_change::targetHost = savedHost;
}

// --- pushing -----------------------------------------------------------------------------------

class HandsPushing : public HandsWorld {
protected:
    // Both are written column by column, as setBlock takes them. In the tileset the tile below
    // another has a number 16 higher, hence 1764 above 1780.
    static constexpr std::array<int32_t, 4> kBlock{1764, 1780, 1765, 1781};
    static constexpr std::array<int32_t, 4> kPullable{1998, 2014, 1999, 2015};
};

TEST_F(HandsPushing, ABlockMovesAwayTakingTheGroundFromTwoTilesOn) {
    // Facing right, the push point (x + 3, y + 2) lies on the block's top-right tile.
    place(30, 30, kActionRight);
    setBlock(32, 32, kBlock);
    // Four different ground tiles, so the checks can tell exactly which cell the ground left
    // behind the block was taken from.
    setBlock(34, 32, {openTile(0), openTile(1), openTile(2), openTile(3)});
    ASSERT_TRUE(player_->push());
    EXPECT_EQ(tile(32, 32), openTile(0)) << "the left column takes the ground two tiles right";
    EXPECT_EQ(tile(32, 33), openTile(1));
    // The block has moved one column, from 32 to 33, and the player follows it from x = 30 to 31.
    EXPECT_EQ(block(33, 32), kBlock);
    EXPECT_EQ(tile(35, 32), openTile(2)) << "beyond the block nothing changes";
    EXPECT_DOUBLE_EQ(player_->getlocalx(), 31);
    ASSERT_EQ(player_->triggers.size(), 1u);
    EXPECT_EQ(player_->triggers[0].action, "pushed");
    EXPECT_EQ(player_->triggers[0].params, "3");
    // The action is announced at the push point, (30 + 3, 30 + 2), not at the player's position.
    EXPECT_DOUBLE_EQ(player_->triggers[0].x, 33);
    EXPECT_DOUBLE_EQ(player_->triggers[0].y, 32);
    ASSERT_EQ(repaints_.redraws.size(), 1u);
    // Four by four tiles from (31, 31) reach to column 34, which covers the block both before and
    // after the move.
    EXPECT_EQ(repaints_.redraws[0], (std::array<int32_t, 5>{0, 31, 31, 4, 4}))
        << "the block's area from (-1, -1)";
}

TEST_F(HandsPushing, WhatStopsAPushStillAnnouncesIt) {
    const int16_t wall = tileOfType(tiletypes::kWall);
    struct Case {
        const char* name;
        double x, y;
        int dir;
        int left, top;
        int blockX, blockY;  // a tile in the cells the block moves into
        int16_t blocker;
        size_t triggers;
    };
    // A blockX of -1 means no blocker is placed. The block at column 61 has room to move to 62,
    // but its right half would take ground from column 64, which is off the board. Where a block
    // is touched, the trigger goes out although nothing moves; a push point above the board gives
    // none.
    const Case cases[] = {
        {"water where it goes", 30, 30, kActionRight, 32, 32, 34, 33, kWater, 1},
        {"a wall where it goes", 30, 30, kActionDown, 31, 33, 32, 35, wall, 1},
        {"a block whose ground two tiles on is off the board", 58, 30, kActionRight, 61, 32, -1, -1, kGround,
         1},
        {"the same at the top edge", 30, 1, kActionUp, 31, 1, -1, -1, kGround, 1},
        {"a push point above the board", 30, -2.6, kActionUp, 31, 0, -1, -1, kGround, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(kGround);
        // The player lives through all the cases, so its recorded triggers are emptied for each.
        player_->triggers.clear();
        place(c.x, c.y, c.dir);
        setBlock(c.left, c.top, kBlock);
        if (c.blockX >= 0) setTile(c.blockX, c.blockY, c.blocker);
        EXPECT_FALSE(player_->push());
        EXPECT_EQ(block(c.left, c.top), kBlock);
        EXPECT_DOUBLE_EQ(player_->getlocalx(), c.x);
        EXPECT_DOUBLE_EQ(player_->getlocaly(), c.y);
        EXPECT_EQ(player_->triggers.size(), c.triggers);
    }
}

TEST_F(HandsPushing, AStuckBlockNeverFallsBackToTheNpcBehindIt) {
    place(30, 30, kActionRight);
    setBlock(32, 32, kBlock);
    setTile(34, 32, kWater);
    // Stands on the same cells as the block and may be pushed, so it would move if the push went
    // on to look for an NPC.
    ListeningNpc& npc = npcAt(32, 32, 2, 2);
    npc.canBePushed = true;
    EXPECT_FALSE(player_->push());
    EXPECT_TRUE(npc.events.empty());
    EXPECT_DOUBLE_EQ(npc.getlocalx(), 32);
}

TEST_F(HandsPushing, AWideNpcNeedsEveryCellOfItsEdgeFree) {
    const int16_t wall = tileOfType(tiletypes::kWall);
    // The NPC covers columns 20 to 22 from row 22 down, so moving up needs row 21 free at all
    // three. The wall is tried at each of them, and -1 leaves the way open.
    for (int wallAt : {-1, 20, 21, 22}) {
        SCOPED_TRACE(wallAt);
        fill(kGround);
        place(19.5, 23.5, kActionUp);  // push point (21, 24): inside the NPC
        ListeningNpc& npc = npcAt(20, 22, 3, 3);
        npc.canBePushed = true;
        if (wallAt >= 0) setTile(wallAt, 21, wall);
        const bool moved = player_->push();
        EXPECT_EQ(moved, wallAt < 0);
        EXPECT_DOUBLE_EQ(npc.getlocaly(), moved ? 21 : 22);
        EXPECT_EQ(npc.events, moved ? std::vector<std::string>{"waspushed"} : std::vector<std::string>{});
        EXPECT_FALSE(npc.dontBlock) << "blocking again after the test";
        // Deleted within the loop, so that the next round's NPC doesn't stand on top of this one.
        // Its handle expires and the fixture skips it.
        delete &npc;
    }
}

TEST_F(HandsPushing, PullingUpwardsMovesBlockAndPlayerDown) {
    // Facing up the grab point (x + 1.5, y + 0.9) lies on the block's bottom row.
    const int16_t wall = tileOfType(tiletypes::kWall);
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked);
        fill(kGround);
        player_->triggers.clear();
        place(30, 30, kActionUp);
        setBlock(31, 29, kPullable);
        // Two different grounds, in rows 31 and 32, show which of them ends up where the block's
        // top was.
        setTile(31, 31, openTile(0));
        setTile(31, 32, openTile(1));
        // One row down, the block would fill rows 30 and 31, so this wall is not in its way, yet
        // the pull has to stop.
        if (blocked) setTile(32, 33, wall);  // four rows below the block's top
        EXPECT_EQ(player_->pull(), !blocked);
        // Announced whether or not the block can move, as with a push.
        ASSERT_EQ(player_->triggers.size(), 1u);
        EXPECT_EQ(player_->triggers[0].action, "pulled");
        EXPECT_EQ(player_->triggers[0].params, "2");
        if (blocked) {
            EXPECT_EQ(block(31, 29), kPullable);
            EXPECT_DOUBLE_EQ(player_->getlocaly(), 30);
            continue;
        }
        EXPECT_EQ(block(31, 30), kPullable);
        EXPECT_EQ(tile(31, 29), openTile(0)) << "the top takes the ground two rows below";
        EXPECT_DOUBLE_EQ(player_->getlocaly(), 31);
    }
}

TEST_F(HandsPushing, APulledNpcHearsIt) {
    place(30, 30, kActionRight);  // grab point (33, 32)
    // Covers columns 33 and 34 and rows 31 and 32, so the grab point lies in its lower left tile.
    ListeningNpc& npc = npcAt(33, 31, 2, 2);
    npc.canBePulled = true;
    ASSERT_TRUE(player_->pull());
    // The NPC and the player both step one tile left, against the direction the player faces.
    EXPECT_DOUBLE_EQ(npc.getlocalx(), 32);
    EXPECT_DOUBLE_EQ(player_->getlocalx(), 29);
    EXPECT_EQ(npc.events, std::vector<std::string>{"waspulled"});
}

TEST_F(HandsPushing, ABlockAtTheBoardsCornerRedrawsOnlyTheBoard) {
    place(-2, 0, kActionRight);  // push point (1, 2)
    setBlock(0, 1, kBlock);
    ASSERT_TRUE(player_->push());
    EXPECT_EQ(block(1, 1), kBlock);
    ASSERT_EQ(repaints_.redraws.size(), 1u);
    // The area would start at (0 - 1, 1 - 1) with 4 by 4 tiles. Cutting off column -1 leaves x at
    // 0 and the width at 3; the height stays 4.
    EXPECT_EQ(repaints_.redraws[0], (std::array<int32_t, 5>{0, 0, 0, 3, 4}));
}

TEST_F(HandsPushing, OnlineThePushAndTheBoardInsideItGoOutAPushOffTheBoardSendsNothing) {
    const TString savedHost = server_change::targetHost;
    // No server to connect to: the client fails at once and stays current, keeping its packets.
    server_change::targetHost = TString();
    auto* client = new net_test::RecordingClient;
    ASSERT_EQ(currentClient(), client);
    // Drops anything sent while connecting, so the counts below are those of the push alone.
    client->packets.clear();

    place(-2, 0, kActionRight);  // push point (1, 2), the block's corner at (0, 1)
    setBlock(0, 1, kBlock);
    ASSERT_TRUE(player_->push());
    const std::vector<std::string> actions = client->sent(static_cast<int>(ClientPacket::triggerAction));
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_NE(actions[0].find("pushed,3"), std::string::npos);
    const std::vector<std::string> boards = client->sent(static_cast<int>(ClientPacket::boardModify));
    ASSERT_EQ(boards.size(), 1u);
    // Asserted because the next four checks read the first four bytes.
    ASSERT_GE(boards[0].size(), 4u);
    // The area at the block's corner less (1, 1), clipped to the board: x, y, width, height.
    EXPECT_EQ(boards[0][0] - 32, 0);
    EXPECT_EQ(boards[0][1] - 32, 0);
    EXPECT_EQ(boards[0][2] - 32, 3);
    EXPECT_EQ(boards[0][3] - 32, 4);

    // Emptied again, so that the second push is judged on its own: with its point above the board
    // neither the trigger nor the board may go out.
    client->packets.clear();
    place(30, -2.6, kActionUp);
    EXPECT_FALSE(player_->push());
    EXPECT_TRUE(client->packets.empty());

    delete client;
    server_change::targetHost = savedHost;
}

}  // namespace hands_test
