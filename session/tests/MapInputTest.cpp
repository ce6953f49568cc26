/*
 * Drives the map's hints and clicks and the profile right-click through the game's entry points,
 * with players placed by hand. MapInput sets up a canvas, a local player and a one-level minimap;
 * a test adds remote players, puts the pointer somewhere and compares the returned text or the
 * calls list. ProfileClicks builds on it with a script object that catches the profile event and
 * with hooks that answer from positions the test writes.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/TStringList.h"
#include "script/TScriptUniverse.h"
#include "session/Game.h"
#include "session/MapInput.h"
#include "session/WorldViewInput.h"
#include "session/tests/InputTestSupport.h"
#include "testing/vm/VmTestWorld.h"
#include "vm/TQueuedEvent.h"
#include "vm/TScriptStateImpl.h"

namespace {

using input_test::InputWorld;
using input_test::str;
using Texts = std::vector<std::string>;

// A local player with a view at (0, 0); remote players placed on the minimap (a 64 x 64 image
// for a 1 x 1 level map, so a map tile is a pixel) or on the big map.
class MapInput : public InputWorld {
protected:
    MapInput() {
        addCanvas(nullptr);
        addLocalPlayer();
        // The height of 320 has to agree with boxTop, which is worked out from the bottom of this
        // view.
        viewArea = RectI{0, 0, 480, 320};
        mapShown = true;
        map.minimapColumns = 1;
        map.minimapRows = 1;
        map.minimapImage = "minimap.png";
    }
    // The minimap box's top-left on the screen.
    static constexpr int boxX = 10;
    // Comes to 214, so a player at minimap (20, 30) is found at screen (30, 244).
    static constexpr int boxTop = 320 - 42 - 64;

    // The x positions cycle through 20, 21 and 22, so the whole crowd is close enough to be found
    // from the one point (20, 30). Players are added to those already there; nothing is cleared.
    void crowdOnMinimap(int count) {
        for (int i = 0; i < count; ++i) {
            RemotePlayerMapPlace place;
            place.minimap = Point2I{20 + i % 3, 30};
            addRemotePlayer("p" + std::to_string(i), place);
        }
    }
    // An empty text has no lines; any other has one more than its line breaks, so "a\nb" gives 2.
    static int lines(const TString& text) {
        int n = text.isEmpty() ? 0 : 1;
        for (int i = 0; i < text.length(); ++i) n += text.charAt(i) == '\n';
        return n;
    }
};

TEST_F(MapInput, TheMinimapHintStopsAfterTenNames) {
    struct Case {
        int players;
        int lines;
        bool dots;
    };
    // The dots come with the tenth name, whether or not more players follow: 10 and 11 players
    // both give ten names and a line of dots, 11 lines, while 9 players give nine names and no
    // dots.
    for (const Case& c : std::vector<Case>{{11, 11, true}, {10, 11, true}, {9, 9, false}}) {
        // The three containers describe the same players and are emptied together, or the earlier
        // case's crowd would be counted again.
        others.clear();
        othersList.clear();
        places.clear();
        crowdOnMinimap(c.players);
        const TString text = Game_getMapTooltipText(boxX + 20, boxTop + 30);
        EXPECT_EQ(lines(text), c.lines) << c.players;
        EXPECT_EQ(str(text).ends_with("\n..."), c.dots) << c.players;
    }
    // The nine players of the last case are still there, which is why nine lines are expected.
    map.bigMapShown = true;
    for (auto& [player, place] : places) place.bigMap = Point2I{64, 64};  // icon at 56, 56
    EXPECT_EQ(lines(Game_getMapTooltipText(56, 56)), 9) << "the big map lists all";
    // Three more join the nine. Their big map places are not set yet, so the loop below runs over
    // everyone again; twelve lines then show that the limit of ten does not apply here.
    crowdOnMinimap(3);
    for (auto& [player, place] : places) place.bigMap = Point2I{64, 64};
    EXPECT_EQ(lines(Game_getMapTooltipText(56, 56)), 12);
}

// The pointer is at minimap (26, 30): "near" is 1 pixel away and "far" 6, while "outside" is 34
// across and 30 down. "far" is added first, so the expected order has to come from the distance
// and not from the order of adding.
TEST_F(MapInput, PlayersNearThePointNearestFirst) {
    RemotePlayerMapPlace far;
    far.minimap = Point2I{20, 30};
    RemotePlayerMapPlace near = far;
    near.minimap = Point2I{25, 30};
    RemotePlayerMapPlace hidden = near;
    hidden.hiddenOnMap = true;
    RemotePlayerMapPlace unknown;
    RemotePlayerMapPlace outside = near;
    outside.minimap = Point2I{60, 60};
    addRemotePlayer("far", far);
    addRemotePlayer("hidden", hidden);
    addRemotePlayer("near", near);
    addRemotePlayer("unknown", unknown);
    addRemotePlayer("outside", outside);
    EXPECT_EQ(str(Game_getMapTooltipText(boxX + 26, boxTop + 30)), "near\nfar");
    mapShown = false;
    // Without a map the result is a null pointer, not an empty list, so a caller has to check it
    // before use.
    TList* none = Game_findPlayersAtMapPoint(boxX + 26, boxTop + 30);
    EXPECT_EQ(none, nullptr) << "no map shown";
}

TEST_F(MapInput, OnAHeightMapIconsStandAtTheWorldPositionRaisedByTheHeight) {
    map.bigMapShown = true;
    map.hasHeightMap = true;
    map.scrollX = 8;
    // The fraction is dropped: 8.7 raises the icon by 8 tiles. Tile y 64 - 8 = 56 then lies at 56
    // * 56 / 64 = 49 pixels, and tile x 64 at 56 pixels.
    mapHeight = 8.7;
    RemotePlayerMapPlace there;
    // A map position that differs from the world position, so the last check can tell which of the
    // two was used.
    there.bigMap = Point2I{0, 0};
    there.onBigMap = true;
    there.worldX = 64.2;
    there.worldY = 63.99995;  // 64 with the bias
    addRemotePlayer("climber", there);
    // Tile (64, 64 - 8) at 56 pixels a level, less the scroll.
    EXPECT_EQ(str(Game_getMapTooltipText(56 - 8, 49)), "climber");
    EXPECT_EQ(str(Game_getMapTooltipText(0 - 8, 0)), "") << "not at its map position";
}

TEST_F(MapInput, ClicksOnIconsGiveTheMapMessageOrTheScriptEvent) {
    RemotePlayerMapPlace place;
    place.minimap = Point2I{20, 30};
    // The leading spaces and the bracketed part test the shortening: the message is addressed to
    // "Knight", but its text keeps the full name.
    TKelnoVar* guild = addRemotePlayer("  Knight (Guild)", place);
    pendingPlayer = guild;
    pendingKind = 4;
    EXPECT_TRUE(Game_onMapClick(boxX + 20, boxTop + 30));
    EXPECT_EQ(calls, Texts{"map message Knight: hello from   Knight (Guild)"});
    calls.clear();
    pendingKind = 1000;
    // With this kind the map message is still called, but with an empty text, and the click counts
    // as not handled.
    EXPECT_FALSE(Game_onMapClick(boxX + 20, boxTop + 30));
    EXPECT_EQ(calls, Texts{"map message "});
    calls.clear();
    EXPECT_FALSE(Game_onMapClick(300, 10)) << "no icon there";
    EXPECT_TRUE(calls.empty());
    pendingKind = 1;
    EXPECT_TRUE(Game_onMapClick(boxX + 20, boxTop + 30)) << "a private message: the scripts open it";

    // Names over eight characters keep the first eight and gain a dot; a name of exactly eight
    // stays whole.
    EXPECT_EQ(str(mapShortName("Elevenchars")), "Elevench.");
    EXPECT_EQ(str(mapShortName("Eightchr")), "Eightchr");
    EXPECT_EQ(str(mapShortName(" Bob (Staff)")), "Bob");
    EXPECT_EQ(str(mapShortName("")), "");
}

TEST_F(MapInput, CtrlClickOnTheBigMapWarps) {
    TStringList levels;
    // The list runs row by row, so a level's index is column + row * columns. With two columns,
    // c.nw at index 2 is the first level of the second row.
    for (const char* name : {"a.nw", "b.nw", "c.nw"}) levels.add(name);
    map.bigMapShown = true;
    map.columns = 2;
    map.rows = 2;
    map.levelNames = &levels;
    menuState = 1;
    menuPage = 1;
    auto ctrlClickAt = [this](int x, int y) {
        *canvases[0]->pointer(0) = Point2I{x, y};
        calls.clear();
        Game_onMouseButton(0, true, 1, 0x04);
    };
    // A level is 56 pixels wide for 64 tiles, so x 63 is tile 63 * 64 / 56 = 72, which is column 1
    // and local 8; y 14 is tile 16 in row 0.
    ctrlClickAt(56 + 7, 14);  // tile 72, 16: level b, local 8, 16
    EXPECT_EQ(calls, Texts{"warp b.nw 8 16"});
    // 200 / 56 puts the click in column 3, and the grid has columns 0 and 1.
    ctrlClickAt(200, 10);  // column 3
    EXPECT_TRUE(calls.empty()) << "outside the grid";
    // Pixel 70 is tile 80 both ways, so column 1, row 1 and index 1 + 1 * 2 = 3. That is inside
    // the grid, but the list ends at index 2.
    ctrlClickAt(70, 70);  // level 3 of a list of three
    EXPECT_TRUE(calls.empty()) << "past the end of the level list";
    // Once connected, the warp goes out as a chat command instead of being done directly. The
    // height of 1.5 adds one whole tile to y, so local y is 1 rather than 0.
    connected = true;
    mapHeight = 1.5;
    ctrlClickAt(7, 56);  // tile 8, 64 + 1: level c
    EXPECT_EQ(calls, (Texts{"chat warpto 8 1 c.nw sent", "chat counter 60"}));
}

TEST_F(MapInput, TheHintFollowsThePointer) {
    RemotePlayerMapPlace place;
    place.minimap = Point2I{20, 30};
    addRemotePlayer("Ann", place);
    TGame game;
    std::vector<std::string> hints;
    // The hooks capture nothing, so they reach the calls list through the static current pointer.
    guiCoreHooks().showHint = [](GuiCanvas*, const TString& text, int x, int y) {
        current->calls.push_back("hint " + str(text) + " " + std::to_string(x) + " " + std::to_string(y));
    };
    guiCoreHooks().hideHint = [](GuiCanvas*) { current->calls.push_back("hide"); };
    // A fixed cursor height makes the hint's y predictable: 214 + 30 + 16 - 10 = 250.
    guiCoreHooks().cursorHeight = [](GuiCanvas*) { return 16; };
    *canvases[0]->pointer(0) = Point2I{boxX + 20, boxTop + 30};
    Game_updateMapTooltip(&game);
    EXPECT_TRUE(game.mapTooltipShown);
    *canvases[0]->pointer(0) = Point2I{400, 10};
    Game_updateMapTooltip(&game);
    // The second update away from the icon must add no second "hide": the hint is already marked
    // as not shown.
    Game_updateMapTooltip(&game);
    EXPECT_FALSE(game.mapTooltipShown);
    EXPECT_EQ(calls, (Texts{"hint Ann 30 " + std::to_string(boxTop + 30 + 16 - 10), "hide"}));
}

}  // namespace

namespace {

// Right clicks open the profile of the player under the pointer: the scripts get
// "onOpenProfileWindow" with it.
class ProfileClicks : public MapInput {
protected:
    // The catcher needs its script state before it can register for the event, and the queue is
    // emptied last so a test starts from none. The position hooks read through positionsOf_, which
    // therefore has to be set before a click.
    ProfileClicks() {
        catcher_ = world_.addObject("catcher");
        catcher_->createScriptState();
        state_ = dynamic_cast<TScriptStateImpl*>(catcher_->scriptState);
        state_->catchEvent("universe", "onOpenProfileWindow", TString());
        state_->clearEventQueue();
        place.hasLevel = true;
        features = 0x800;
        positionsOf_ = &positions_;
        actorHooks().playerX = [](TKelnoVar* p) -> double { return (*positionsOf_)[p].x; };
        actorHooks().playerY = [](TKelnoVar* p) -> double { return (*positionsOf_)[p].y; };
        clientActorHooks().playersAroundLevel = [](TKelnoVar*, TList& players) {
            for (int i = 0; i < current->othersList.count(); ++i) players.add(current->othersList.get(i));
        };
        clientActorHooks().hiddenWithoutImages = [](TKelnoVar* p) { return p->name == "ghost"; };
        clientNetworkHooks().profileRestriction = [] { return restriction_; };
    }
    // Both statics outlive the fixture: a kept restriction would reach the next test, and a kept
    // pointer would refer to a destroyed map.
    ~ProfileClicks() override {
        restriction_ = 0;
        positionsOf_ = nullptr;
    }

    // Names of the players the scripts were told about, in order.
    Texts opened() {
        // Returns the events since the last call and empties the queue, so one click's result
        // cannot show up in the next check. "?" stands for an event whose first parameter is not
        // an object.
        Texts names;
        for (int i = 0; i < state_->queuedCount(); ++i) {
            TKelnoVar* params = state_->queuedAt(i)->params;
            TKelnoVar* player = params ? params->getArrayCellObject(0) : nullptr;
            names.push_back(player ? str(player->getMemberString("tag")) : "?");
        }
        state_->clearEventQueue();
        return names;
    }
    // Takes tiles and turns them into pixels at 16 a tile, so (11.5, 6) becomes (184, 96). The
    // view starts at (0, 0), so no offset is added.
    void rightClickAt(double wx, double wy) {
        *canvases[0]->pointer(0) = Point2I{static_cast<int>(wx * 16), static_cast<int>(wy * 16)};
        Game_onMouseButton(2, true, 1, 0);
    }

    std::map<TKelnoVar*, Point2F> positions_;
    static inline std::map<TKelnoVar*, Point2F>* positionsOf_ = nullptr;
    static inline int restriction_ = 0;
    testing_support::VmTestWorld world_;
    TKelnoVar* catcher_ = nullptr;
    TScriptStateImpl* state_ = nullptr;
};

TEST_F(ProfileClicks, TheFirstBodyUnderThePointer) {
    positions_[player.get()] = Point2F{10, 5};
    TKelnoVar* ghost = addRemotePlayer("ghost", {});
    TKelnoVar* other = addRemotePlayer("other", {});
    // Events carry copies of plain objects: a member tells them apart.
    for (TKelnoVar* p : {player.get(), ghost, other}) p->setMemberString("tag", p->name);
    // The three players share one spot, so the order of the search and the skipping rules decide
    // who is opened, not the distance.
    positions_[ghost] = Point2F{10, 5};
    positions_[other] = Point2F{10, 5};
    rightClickAt(11.5, 6);
    EXPECT_EQ(opened(), Texts{"player1"});
    connected = true;
    restriction_ = 1;
    rightClickAt(11.5, 6);
    EXPECT_EQ(opened(), Texts{"other"}) << "the local player skipped, the hidden one passed over";
    // The bodies stand at x 10: a point 1.5 tiles to the right hits them, and one 3 tiles to the
    // right misses.
    rightClickAt(13, 6);
    EXPECT_TRUE(opened().empty()) << "beside every body";
    features = 0;
    rightClickAt(11.5, 6);
    EXPECT_TRUE(opened().empty()) << "without the feature";
}

}  // namespace
