// The NPC entries of the lower folders' seams take any object and answer for NPCs only.
// They keep the answer of the cast per dynamic type, so these tests pass more kinds of objects
// than the hooks keep, in changing orders: every answer must be the object's own, whether it
// came from a fresh cast or from a kept one, and must reach the NPC part of subclasses too.
#include <gtest/gtest.h>

#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/TServerWeapon.h"
#include "actors/tests/NpcTestWorld.h"
#include "anim/TKaniObject.h"
#include "client/hooks.h"
#include "script/hooks.h"

// Everything below is local to this file (the tests build in unity batches).
namespace npc_cast_test {

namespace {

struct Row {
    const char* name;
    TKelnoVar* object;
    TKaniObject* kani;  // the same object as a kani object (what the client's seam takes), or null
    TServerNPC* npc;    // the same object as an NPC, null for other kinds
};

TEST(NpcCasts, HooksAnswerForEachObjectWhateverCameBefore) {
    TServerNPC npc(2001);
    TServerWeapon weapon(TString("-casttest"));
    actors_test::RecordingNpc recording(2002);
    actors_test::CountingNpc counting(2003);
    TServerPlayer player(2004);
    TKelnoVar plain(TString("plain"));
    TLevelObject levelObject;
    TKaniObject kani;
    npc.setlocalx(3);
    weapon.setlocalx(5);
    recording.setlocalx(7);
    counting.setlocalx(9);
    const std::vector<Row> rows = {
        {"npc", &npc, &npc, &npc},
        {"weapon", &weapon, &weapon, &weapon},
        {"npc subclass", &recording, &recording, &recording},
        {"second npc subclass", &counting, &counting, &counting},
        {"player", &player, &player, nullptr},
        {"plain object", &plain, nullptr, nullptr},
        {"level object", &levelObject, nullptr, nullptr},
        {"kani object", &kani, &kani, nullptr},
    };
    // Steps of 1, 3, 5 and 7 walk the eight rows in four different orders.
    for (int round = 0; round < 4; ++round) {
        const size_t step = static_cast<size_t>(2 * round + 1);
        for (size_t k = 0; k < rows.size(); ++k) {
            const Row& row = rows[(k * step) % rows.size()];
            SCOPED_TRACE(testing::Message() << row.name << ", round " << round);
            const bool blocks = (round + k) % 2 == 0;
            if (row.npc) row.npc->blocksProjectiles = blocks;
            EXPECT_EQ(clientActors().npcBlocksProjectiles(row.kani), row.npc && blocks);

            const int32_t id = 100 + round * 10 + static_cast<int32_t>(k);
            scriptActors().setNpcEventPlayerId(row.object, id);
            if (row.npc) {
                EXPECT_EQ(row.npc->eventPlayerId, id);
            }

            RectD rect{-1, -1, -1, -1};
            EXPECT_EQ(clientActors().npcShapeRect(row.kani, rect), row.npc != nullptr);
            if (row.npc) {
                EXPECT_DOUBLE_EQ(rect.x, row.npc->getShapeRectangle().x);
            }
        }
    }
    EXPECT_FALSE(clientActors().npcBlocksProjectiles(nullptr));
}

}  // namespace

}  // namespace npc_cast_test
