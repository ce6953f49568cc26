// Players attached to a player: they follow its moves, are drawn on its 1/16-tile grid, and a
// move through a cycle of attachments visits each player once.
#include <gtest/gtest.h>

#include <vector>

#include "actors/TServerPlayer.h"
#include "actors/tests/PlayerTestWorld.h"
#include "testing/LogCapture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_attachment_test {

namespace {

using actors_test::PlayerWorld;

// Counts the moves that reach the player.
class CountingPlayer : public TServerPlayer {
public:
    using TServerPlayer::TServerPlayer;
    void setlocalx(double value) override {
        ++calls;
        TServerPlayer::setlocalx(value);
    }
    int calls = 0;
};

void attach(TServerPlayer& passenger, TServerPlayer& carrier) {
    passenger.setAttachedTo(&carrier);
    carrier.attachedPlayers.add(&passenger);
}

class PlayerAttachmentTest : public ::testing::Test {
protected:
    PlayerWorld world_;
};

TEST_F(PlayerAttachmentTest, AttachedPlayersFollowTheCarrierOnBothAxes) {
    TServerPlayer& carrier = world_.player(1);
    TServerPlayer& passenger = world_.player(2);
    attach(passenger, carrier);
    passenger.setlocalx(carrier.getlocalx() + 1.25);
    passenger.setlocaly(carrier.getlocaly() - 2.5);
    EXPECT_DOUBLE_EQ(passenger.attachOffsetX, 1.25);
    EXPECT_DOUBLE_EQ(passenger.attachOffsetY, -2.5);

    carrier.setlocalx(10.0);
    carrier.setlocaly(20.0);
    EXPECT_DOUBLE_EQ(passenger.getlocalx(), 11.25);
    EXPECT_DOUBLE_EQ(passenger.getlocaly(), 17.5);
    EXPECT_DOUBLE_EQ(passenger.drawX, 11.25);
    EXPECT_DOUBLE_EQ(passenger.drawY, 17.5);
    // The carrier itself is attached to nothing: it draws where it stands.
    EXPECT_EQ(carrier.drawX, 10.0);
    EXPECT_EQ(carrier.attachOffsetX, 0.0);
}

TEST_F(PlayerAttachmentTest, AnAttachedPlayerIsDrawnOnTheCarriersSixteenthTileGrid) {
    struct Row {
        double offset;
        double drawnOffset;
    };
    const Row rows[] = {
        {0.99, 0.9375}, {1.0, 1.0}, {0.0624, 0.0}, {0.0625, 0.0625}, {-0.5, -0.5}, {-0.51, -0.5625},
    };
    TServerPlayer& carrier = world_.player(1);
    TServerPlayer& passenger = world_.player(2);
    attach(passenger, carrier);
    for (const Row& row : rows) {
        carrier.setlocalx(20.0);
        carrier.setlocaly(20.0);
        passenger.setlocalx(20.0 + row.offset);
        passenger.setlocaly(20.0 + row.offset);
        EXPECT_DOUBLE_EQ(passenger.drawX, 20.0 + row.drawnOffset) << row.offset;
        EXPECT_DOUBLE_EQ(passenger.drawY, 20.0 + row.drawnOffset) << row.offset;
        // Moving the carrier keeps the passenger's exact offset and its snapped drawing.
        carrier.setlocalx(25.0);
        EXPECT_DOUBLE_EQ(passenger.getlocalx(), 25.0 + row.offset) << row.offset;
        EXPECT_DOUBLE_EQ(passenger.drawX, 25.0 + row.drawnOffset) << row.offset;
    }
}

TEST_F(PlayerAttachmentTest, AMoveThroughACycleVisitsEachPlayerOnce) {
    // Cycles of one, two and three players, each player its predecessor's passenger.
    for (int size : {1, 2, 3}) {
        std::vector<CountingPlayer*> ring;
        for (int i = 0; i < size; ++i) {
            auto* p = new CountingPlayer(i + 1);
            ring.push_back(p);
        }
        for (int i = 0; i < size; ++i) attach(*ring[(i + 1) % size], *ring[i]);
        for (CountingPlayer* p : ring) p->attachOffsetX = 1.0;

        ring[0]->setlocalx(10.0);
        for (int i = 0; i < size; ++i) {
            EXPECT_EQ(ring[i]->calls, i == 0 ? 2 : 1)
                << size << " player " << i;  // the first is reached again
            if (i > 0) {
                EXPECT_DOUBLE_EQ(ring[i]->getlocalx(), 10.0 + i) << size;
            }
        }
        EXPECT_DOUBLE_EQ(ring[0]->getlocalx(), 10.0) << size;

        // A second move is a new visit.
        for (CountingPlayer* p : ring) p->calls = 0;
        ring[0]->setlocalx(11.0);
        for (int i = 0; i < size; ++i) EXPECT_EQ(ring[i]->calls, i == 0 ? 2 : 1) << size << " player " << i;
        EXPECT_DOUBLE_EQ(ring[size - 1]->getlocalx(), 11.0 + (size - 1)) << size;
        for (auto it = ring.rbegin(); it != ring.rend(); ++it) delete *it;
    }
}

TEST_F(PlayerAttachmentTest, APlayerListedTwiceMovesOnce) {
    auto* carrier = new CountingPlayer(1);
    auto* passenger = new CountingPlayer(2);
    attach(*passenger, *carrier);
    carrier->attachedPlayers.add(passenger);
    passenger->attachOffsetX = 2.0;
    carrier->setlocalx(5.0);
    EXPECT_EQ(passenger->calls, 2);
    EXPECT_DOUBLE_EQ(passenger->getlocalx(), 7.0);
    delete passenger;
    EXPECT_EQ(carrier->attachedPlayers.count(), 0) << "both entries of the deleted passenger are gone";
    delete carrier;
}

TEST_F(PlayerAttachmentTest, AVeryLongChainStopsAtTheAttachmentDepthWithOneLogLine) {
    testing_support::LogCapture log;
    std::vector<TServerPlayer*> chain;
    for (int i = 0; i < 40; ++i) chain.push_back(&world_.player(i + 1));
    for (int i = 0; i + 1 < 40; ++i) {
        attach(*chain[i + 1], *chain[i]);
        chain[i + 1]->attachOffsetX = 0.5;
    }
    for (int move = 0; move < 2; ++move) chain[0]->setlocalx(1.0 + move);
    const int reached = TLevelObject::kMaxAttachmentHosts;
    EXPECT_DOUBLE_EQ(chain[reached]->getlocalx(), 2.0 + 0.5 * reached);
    EXPECT_DOUBLE_EQ(chain[reached + 1]->getlocalx(), 30.5);  // never moved
    EXPECT_EQ(log.texts("players").size(), 1u);
}

}  // namespace

}  // namespace player_attachment_test
