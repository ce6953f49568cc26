// The local player's conversion is asked with all kinds of objects (the searches pass whatever the
// local player hook gives) and keeps whether a dynamic type is a local player. These rows pass
// more kinds than it keeps, in changing orders: each object must come back as itself or as none,
// and its current map must be its own.
#include <gtest/gtest.h>

#include <vector>

#include "anim/TKaniObject.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"

// Everything below is local to this file (the tests build in unity batches).
namespace world_viewer_map_test {

namespace {

class DerivedPlayer : public TPlayer {
public:
    DerivedPlayer() : TPlayer(2) {}
};

class OtherDerivedPlayer : public TPlayer {
public:
    OtherDerivedPlayer() : TPlayer(3) {}
};

struct Row {
    const char* name;
    TKelnoVar* object;
    TPlayer* player;  // the same object as a local player, null for other kinds
};

TEST(LocalPlayerCast, EachObjectGetsItsOwnPlayerAndMapWhateverCameBefore) {
    TServerLevel mapA(TString("a.kmap"));
    TServerLevel mapB(TString("b.kmap"));
    TPlayer player(1);
    DerivedPlayer derived;
    OtherDerivedPlayer otherDerived;
    TKelnoVar plain(TString("plain"));
    TLevelObject levelObject;
    TKaniObject kani;
    const std::vector<Row> rows = {
        {"player", &player, &player},
        {"plain object", &plain, nullptr},
        {"derived player", &derived, &derived},
        {"level object", &levelObject, nullptr},
        {"second derived player", &otherDerived, &otherDerived},
        {"kani object", &kani, nullptr},
    };
    // Steps of 1 and 5 walk the six rows forwards and backwards; the map changes between rounds.
    for (int round = 0; round < 4; ++round) {
        const size_t step = round % 2 == 0 ? 1 : 5;
        for (size_t k = 0; k < rows.size(); ++k) {
            const Row& row = rows[(k * step) % rows.size()];
            SCOPED_TRACE(testing::Message() << row.name << ", round " << round);
            TServerLevel* map = (round + k) % 3 == 0 ? nullptr : (round + k) % 3 == 1 ? &mapA : &mapB;
            if (row.player) row.player->currentMap = map;
            TPlayer* const local = localPlayerWorld().asLocalPlayer(row.object);
            EXPECT_EQ(local, row.player);
            EXPECT_EQ(localPlayerWorld().currentMap(local), row.player ? map : nullptr);
        }
    }
    EXPECT_EQ(localPlayerWorld().asLocalPlayer(nullptr), nullptr);
    EXPECT_EQ(localPlayerWorld().currentMap(nullptr), nullptr);
}

}  // namespace

}  // namespace world_viewer_map_test
