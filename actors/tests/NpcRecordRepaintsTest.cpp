// What an NPC attribute record repaints: the area the NPC was drawn in and the area it ends up
// in, once each, however many of its setters ran; and a record that changes nothing repaints
// nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/tests/NpcRecordsWorld.h"
#include "client/hooks.h"
#include "testing/ScopedHooks.h"

namespace npc_record_repaints_test {
namespace {

using namespace npc_records_world;

std::vector<RectD>* repainted = nullptr;

class NpcRecordRepaints : public NpcRecordsWorld {
protected:
    NpcRecordRepaints() : players_(localPlayerHooks()) {
        repainted = &rects;
        // The repaints go to the local player the animation objects know.
        kani_test::world()->localPlayers.push_back(&localPlayer);
        players_->repaintLevelRect = [](TKelnoVar*, RectD rect) { repainted->push_back(rect); };
        players_->repaintScreenRect = [](TKelnoVar*, RectD rect) { repainted->push_back(rect); };
        // Drawn in the world view before: its repaints are in level tiles.
        npc.viewContext.layerBase = 0;
        npc.imagePart[2] = 32;
        npc.imagePart[3] = 32;
        npc.setlocalx(10);
        npc.setlocaly(12);
        npc.bspPending = false;
        rects.clear();
    }
    ~NpcRecordRepaints() override {
        kani_test::world()->localPlayers.clear();
        repainted = nullptr;
    }

    static RectD asRect(const RectF& r) { return RectD{r.x, r.y, r.width, r.height}; }
    static void expectRect(const RectD& seen, const RectD& expected) {
        EXPECT_DOUBLE_EQ(seen.x, expected.x);
        EXPECT_DOUBLE_EQ(seen.y, expected.y);
        EXPECT_DOUBLE_EQ(seen.width, expected.width);
        EXPECT_DOUBLE_EQ(seen.height, expected.height);
    }

    std::vector<RectD> rects;

private:
    ScopedHooks<LocalPlayerHooks> players_;
};

TEST_F(NpcRecordRepaints, AMoveRepaintsTheOldAndTheNewAreaOnce) {
    const struct Case {
        const char* what;
        std::string record;
        double x, y, z;
    } cases[] = {
        {"half tiles", entry(2, std::string(1, num(41))) + entry(3, std::string(1, num(30))), 20.5, 15, 0},
        {"pixels and a height", entry(75, pixels(96)) + entry(76, pixels(160)) + entry(43, std::string(1, num(52))),
         6, 10, 2},
        {"half tiles then pixels", entry(2, std::string(1, num(30))) + entry(75, pixels(400)), 25, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        npc.setlocalx(10);
        npc.setlocaly(12);
        npc.setz(0);
        npc.zGiven = false;
        rects.clear();
        const RectD before = asRect(npc.getVisibleRectangle());
        apply(c.record);
        EXPECT_DOUBLE_EQ(npc.getlocalx(), c.x);
        EXPECT_DOUBLE_EQ(npc.getlocaly(), c.y);
        EXPECT_DOUBLE_EQ(npc.z, c.z);
        EXPECT_FALSE(npc.bspPending);
        ASSERT_EQ(rects.size(), 2u);
        expectRect(rects[0], before);
        expectRect(rects[1], asRect(npc.getVisibleRectangle()));
    }
}

TEST_F(NpcRecordRepaints, WhatChangesNoPlaceRepaintsNothingAndAnAreaChangeOnce) {
    apply(entry(20, text("bob")) + entry(2, std::string(1, num(20))) + entry(33, std::string(1, num(40))));
    EXPECT_TRUE(rects.empty()) << "the same x, a name and an alignment";

    // A new image part re-places the NPC, which repaints the area it now has.
    apply(entry(34, number2(0) + number2(0) + std::string{num(48), num(48)}));
    ASSERT_EQ(rects.size(), 1u);
    expectRect(rects[0], asRect(npc.getVisibleRectangle()));
    EXPECT_FLOAT_EQ(npc.getVisibleRectangle().width, 3.0f);
}

TEST_F(NpcRecordRepaints, AWeaponAndMovesOutsideRecordsStillRepaint) {
    // A weapon is not re-placed, but its move is repainted where it was and where it is.
    npc.isWeapon = true;
    const RectD before = asRect(npc.getVisibleRectangle());
    apply(entry(2, std::string(1, num(41))) + entry(3, std::string(1, num(30))));
    ASSERT_EQ(rects.size(), 2u);
    expectRect(rects[0], before);
    expectRect(rects[1], asRect(npc.getVisibleRectangle()));

    // Outside a record every setter repaints before and after, as always.
    rects.clear();
    npc.setlocalx(3);
    npc.setlocaly(4);
    EXPECT_EQ(rects.size(), 4u);
}

}  // namespace
}  // namespace npc_record_repaints_test
