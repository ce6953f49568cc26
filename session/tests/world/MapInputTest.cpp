// The maps under the pointer on the real local player: remote players on its minimap and on the
// big map of its menu's map page, their names in the map hint on the real main canvas, a click on
// an icon (the map message or the scripts' "onMapClick"), the Ctrl+click warp over the map's level
// list and real map heights, and the right click that opens a profile.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "actors/TServerPlayer.h"
#include "anim/TKaniObject.h"
#include "client/SessionState.h"
#include "client/WorldViewKey.h"
#include "client/hooks.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "gui/GuiCursor.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "player/tests/PlayerLevelsTestWorld.h"
#include "script/TScriptUniverse.h"
#include "scriptlib/hooks.h"
#include "session/Game.h"
#include "session/MapInput.h"
#include "session/Providers.h"
#include "session/WorldViewInput.h"
#include "testing/ScopedSeam.h"
#include "testing/client/ForwardingClientActors.h"
#include "testing/graphics/MemoryBitmaps.h"
#include "testing/vm/VmTestWorld.h"
#include "vm/TQueuedEvent.h"
#include "vm/TScriptStateImpl.h"

// Everything below is local to this file (the tests build in unity batches).
namespace map_input_world_test {

namespace {

using player_levels_test::bytes;
using player_levels_test::str;
using Texts = std::vector<std::string>;

// The real local player with a 480 x 320 view at (0, 0) and a 1 x 1 level map whose minimap
// image is 64 x 64 (a map tile is a pixel there), the real main canvas, and remote players of the
// game universe. The remote players' map places and the pending-message choice have no provider
// yet: the test gives them.
class MapInputWorld : public player_levels_test::OfflineWorld {
protected:
    void SetUp() override {
        OfflineWorld::SetUp();
        current_ = this;
        canvas = new GuiCanvas(nullptr);
        canvas->pin();
        canvas->resize({0, 0}, {480, 320});
        localPlayers().insert(0, &player);
        world_.setLocalPlayer(&player);
        lookAtMinimap();
        images_.add("minimap.png", testing_support::MemoryBitmaps::solid(64, 64, 0x00ff00ffu));
    }
    void TearDown() override {
        removeRemotePlayers();
        localPlayers().remove(&player);
        player.candidateMap = nullptr;
        player.currentMap = nullptr;
        canvas->unpin();
        delete canvas;
        current_ = nullptr;
        OfflineWorld::TearDown();
    }

    void lookAtMinimap() {
        player.viewX = 0;
        player.viewY = 0;
        player.viewWidth = 480;
        player.viewHeight = 320;
        player.minimapColumns = 1;
        player.minimapRows = 1;
        player.minimapImage = "minimap.png";
    }

    // The minimap box's top-left on the screen.
    static constexpr int boxX = 10;
    static constexpr int boxTop = 320 - 42 - 64;

    // A remote player of the game universe with that nickname and map place.
    TServerPlayer* addRemotePlayer(const std::string& nickname, const RemotePlayerMapPlace& place) {
        auto* remote = new TServerPlayer(static_cast<int32_t>(2 + remotes_.size()));
        remote->setNick(str(nickname));
        remotes_.push_back(remote);
        currentUniverse->allPlayers->add(remote);
        places[remote] = place;
        return remote;
    }
    void removeRemotePlayers() {
        for (TServerPlayer* remote : remotes_) {
            currentUniverse->allPlayers->remove(remote);
            delete remote;
        }
        remotes_.clear();
        places.clear();
    }
    void crowdOnMinimap(int count) {
        for (int i = 0; i < count; ++i) {
            RemotePlayerMapPlace place;
            place.minimap = Point2I{20 + i % 3, 30};
            addRemotePlayer("p" + std::to_string(i), place);
        }
    }
    static int lines(const TString& text) {
        int n = text.isEmpty() ? 0 : 1;
        for (int i = 0; i < text.length(); ++i) n += text.charAt(i) == '\n';
        return n;
    }

    // The menu screen shows the map page of a world map of width x height levels.
    TServerLevel* showBigMap(int width, int height, const std::vector<std::string>& names = {}) {
        TServerLevel* map = worldMap("world.kmap", width, height, names);
        player.candidateMap = map;
        player.playState = 1;
        player.menuPage = 1;
        return map;
    }
    // The map's ground stands at that height everywhere; the player is on the map.
    void raiseMap(TServerLevel* map, float height) {
        map->hasHeightMap = true;
        map->heightGridWidth = map->mapWidth;
        map->heightGridHeight = map->mapHeight;
        const size_t corners =
            static_cast<size_t>(map->mapWidth + 1) * static_cast<size_t>(map->mapHeight + 1);
        delete[] map->heights;
        map->heights = new float[corners];
        for (size_t i = 0; i < corners; ++i) map->heights[i] = height;
        player.currentMap = map;
    }

    GuiCanvas* canvas = nullptr;
    std::map<TKaniObject*, RemotePlayerMapPlace> places;
    int pendingKind = 1000;
    TServerPlayer* pendingPlayer = nullptr;
    testing_support::VmTestWorld world_;
    testing_support::MemoryBitmaps images_;

private:
    static inline MapInputWorld* current_ = nullptr;
    std::vector<TServerPlayer*> remotes_;
    // The test's map places; a queued chat line names its player.
    class RemotePlayers final : public testing_support::ForwardingClientActors {
    public:
        bool mapPlace(TKaniObject* p, RemotePlayerMapPlace& place) override {
            auto it = current_->places.find(p);
            if (!p || it == current_->places.end()) return false;
            place = it->second;
            return true;
        }
        TString takeQueuedChatLine(TServerPlayer* p) override {
            if (!p) return {};
            return TString("hello from ") + p->nick;
        }
    } clientActors_;
    ScopedSeam<ClientActors> clientActorSeam_{clientActors_};
    // The pending message the test chose.
    struct PendingNetwork final : SessionClientNetwork {
        int findPlayerWithPendingPM(const TList&, TServerPlayer*& p) override {
            p = current_->pendingPlayer;
            return current_->pendingKind;
        }
    } clientNetwork_;
    ScopedSeam<ClientNetwork> clientNetworkSeam_{clientNetwork_};
};

TEST_F(MapInputWorld, TheMinimapHintStopsAfterTenNames) {
    struct Case {
        int players;
        int lines;
        bool dots;
    };
    for (const Case& c : std::vector<Case>{{11, 11, true}, {10, 11, true}, {9, 9, false}}) {
        removeRemotePlayers();
        crowdOnMinimap(c.players);
        const TString text = Game_getMapTooltipText(boxX + 20, boxTop + 30);
        EXPECT_EQ(lines(text), c.lines) << c.players;
        EXPECT_EQ(bytes(text).ends_with("\n..."), c.dots) << c.players;
    }
    showBigMap(2, 2);
    for (auto& [remote, place] : places) place.bigMap = Point2I{64, 64};  // icon at 56, 56
    EXPECT_EQ(lines(Game_getMapTooltipText(56, 56)), 9) << "the big map lists all";
    crowdOnMinimap(3);
    for (auto& [remote, place] : places) place.bigMap = Point2I{64, 64};
    EXPECT_EQ(lines(Game_getMapTooltipText(56, 56)), 12);
}

TEST_F(MapInputWorld, PlayersNearThePointNearestFirst) {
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
    EXPECT_EQ(bytes(Game_getMapTooltipText(boxX + 26, boxTop + 30)), "near\nfar");
    // A level map without a size and no map page: no map is shown.
    player.minimapColumns = 0;
    TList* none = Game_findPlayersAtMapPoint(boxX + 26, boxTop + 30);
    EXPECT_EQ(none, nullptr) << "no map shown";
    delete none;
}

// Scripts may put any object into their players array: one that is no player gets no icon, even
// where a map place would be known for it.
TEST_F(MapInputWorld, OnlyPlayersOfTheScriptsArrayHaveIcons) {
    RemotePlayerMapPlace place;
    place.minimap = Point2I{20, 30};
    TKaniObject ghost;
    currentUniverse->allPlayers->add(static_cast<TKelnoVar*>(&ghost));
    places[&ghost] = place;
    addRemotePlayer("real", place);
    EXPECT_EQ(bytes(Game_getMapTooltipText(boxX + 20, boxTop + 30)), "real");
    currentUniverse->allPlayers->remove(static_cast<TKelnoVar*>(&ghost));
}

TEST_F(MapInputWorld, OnAHeightMapIconsStandAtTheWorldPositionRaisedByTheHeight) {
    TServerLevel* map = showBigMap(2, 2);
    raiseMap(map, 8.7f);
    player.mapScrollX = 8;
    RemotePlayerMapPlace there;
    there.bigMap = Point2I{0, 0};
    there.onBigMap = true;
    there.worldX = 64.2;
    there.worldY = 63.99995;  // 64 with the bias
    addRemotePlayer("climber", there);
    // Tile (64, 64 - 8) at 56 pixels a level, less the scroll.
    EXPECT_EQ(bytes(Game_getMapTooltipText(56 - 8, 49)), "climber");
    EXPECT_EQ(bytes(Game_getMapTooltipText(0 - 8, 0)), "") << "not at its map position";
}

TEST_F(MapInputWorld, ClicksOnIconsGiveTheMapMessageOrTheScriptEvent) {
    RemotePlayerMapPlace place;
    place.minimap = Point2I{20, 30};
    TServerPlayer* guild = addRemotePlayer("  Knight (Guild)", place);
    pendingPlayer = guild;
    pendingKind = 4;
    EXPECT_TRUE(Game_onMapClick(boxX + 20, boxTop + 30));
    EXPECT_EQ(bytes(player.mapMessage), "Knight: hello from   Knight (Guild)");
    pendingKind = 1000;
    EXPECT_FALSE(Game_onMapClick(boxX + 20, boxTop + 30));
    EXPECT_EQ(bytes(player.mapMessage), "");
    player.mapMessage = "kept";
    EXPECT_FALSE(Game_onMapClick(300, 10)) << "no icon there";
    EXPECT_EQ(bytes(player.mapMessage), "kept");
    pendingKind = 1;
    EXPECT_TRUE(Game_onMapClick(boxX + 20, boxTop + 30)) << "a private message: the scripts open it";
    EXPECT_EQ(bytes(player.mapMessage), "kept");

    EXPECT_EQ(bytes(mapShortName("Elevenchars")), "Elevench.");
    EXPECT_EQ(bytes(mapShortName("Eightchr")), "Eightchr");
    EXPECT_EQ(bytes(mapShortName(" Bob (Staff)")), "Bob");
    EXPECT_EQ(bytes(mapShortName("")), "");
}

TEST_F(MapInputWorld, CtrlClickOnTheBigMapWarps) {
    for (const char* name : {"a.nw", "b.nw", "c.nw"}) addFile(name, player_levels_test::textLevel({}));
    TServerLevel* map = showBigMap(2, 2, {"a.nw", "b.nw", "c.nw"});
    auto ctrlClickAt = [this](int x, int y) {
        canvas->setPointerPosition(0, {x, y});
        Game_onMouseButton(0, true, 1, 0x04);
    };
    ctrlClickAt(56 + 7, 14);  // tile 72, 16: level b, local 8, 16
    EXPECT_EQ(levelOfPlayer(), "b.nw");
    EXPECT_DOUBLE_EQ(player.getlocalx(), 8);
    EXPECT_DOUBLE_EQ(player.getlocaly(), 16);
    // The warp leaves the map page as it was.
    player.playState = 1;
    player.menuPage = 1;
    ctrlClickAt(200, 10);  // column 3
    EXPECT_EQ(levelOfPlayer(), "b.nw") << "outside the grid";
    EXPECT_DOUBLE_EQ(player.getlocalx(), 8);
    ctrlClickAt(70, 70);  // level 3 of a list of three
    EXPECT_EQ(levelOfPlayer(), "b.nw") << "past the end of the level list";
    EXPECT_DOUBLE_EQ(player.getlocaly(), 16);
    EXPECT_TRUE(player.chat.isEmpty());

    goOnline();
    raiseMap(map, 1.5f);
    ctrlClickAt(7, 56);  // tile 8, 64 + 1: level c
    EXPECT_EQ(bytes(player.chat), "warpto 8 1 c.nw");
    EXPECT_EQ(player.chatCountdown, 60);
    EXPECT_EQ(levelOfPlayer(), "b.nw") << "online the server warps";
}

TEST_F(MapInputWorld, TheHintFollowsThePointer) {
    struct HintTexts final : RichText {
        std::vector<std::string> texts;
        GuiControl* newHintText() override { return new GuiControl(TString()); }
        void setHintText(GuiControl*, const TString& text) override { texts.push_back(bytes(text)); }
        Point2I hintTextExtent(GuiControl*) override { return {40, 12}; }
    } richText;
    ScopedSeam<RichText> richTextSeam(richText);
    std::vector<std::string>& hintTexts = richText.texts;
    images_.add("arrow16.png", testing_support::MemoryBitmaps::solid(8, 16, 0xffffffffu));
    GuiCursor cursor(TString("arrow"));
    canvas->setCursor(&cursor);
    cursor.setBitmap("arrow16.png");
    ASSERT_EQ(cursor.extent.y, 16);
    // A game respawns its local players in place: their view and minimap are set again after.
    TGame game;
    lookAtMinimap();
    player.showstats = 0x7ff;
    player.playerNamesOnMap = true;

    RemotePlayerMapPlace place;
    place.minimap = Point2I{20, 30};
    addRemotePlayer("Ann", place);
    canvas->setPointerPosition(0, {boxX + 20, boxTop + 30});
    Game_updateMapTooltip(&game);
    EXPECT_TRUE(game.mapTooltipShown);
    ASSERT_NE(canvas->hintContainer, nullptr);
    EXPECT_EQ(hintTexts, Texts{"Ann"});
    // At the pointer, lowered by the cursor's height less 10.
    EXPECT_EQ(canvas->hintContainer->bounds.x, 30);
    EXPECT_EQ(canvas->hintContainer->bounds.y, boxTop + 30 + 16 - 10);
    canvas->setPointerPosition(0, {400, 10});
    Game_updateMapTooltip(&game);
    Game_updateMapTooltip(&game);
    EXPECT_FALSE(game.mapTooltipShown);
    EXPECT_EQ(canvas->hintContainer, nullptr);
    EXPECT_EQ(hintTexts, Texts{"Ann"});

    // Without the names flag, or without the status bit 0x100, no hint.
    canvas->setPointerPosition(0, {boxX + 20, boxTop + 30});
    for (bool flag : {false, true}) {
        player.playerNamesOnMap = flag;
        player.showstats = flag ? 0x7ff & ~0x100 : 0x7ff;
        Game_updateMapTooltip(&game);
        EXPECT_FALSE(game.mapTooltipShown) << flag;
        EXPECT_EQ(canvas->hintContainer, nullptr) << flag;
    }
    canvas->setCursor(nullptr);
}

// Alt+3 switches the names flag of the local player, Alt+2 its minimap; a repeat changes
// nothing.
TEST_F(MapInputWorld, AltTwoAndThreeSwitchTheMinimapAndThePlayerNamesOnTheMap) {
    const struct {
        int key;
        bool TPlayer::*flag;
    } switches[] = {{'3', &TPlayer::playerNamesOnMap}, {'2', &TPlayer::minimapVisible}};
    for (const auto& [key, flag] : switches) {
        SCOPED_TRACE(char(key));
        WorldViewKeyEvent alt;
        alt.keyCode = key;
        alt.modifiers = 0x10;
        EXPECT_FALSE(player.*flag);
        EXPECT_TRUE(Game_onKeyDown(alt));
        EXPECT_TRUE(player.*flag);
        alt.repeat = true;
        EXPECT_TRUE(Game_onKeyDown(alt));
        EXPECT_TRUE(player.*flag);
        alt.repeat = false;
        EXPECT_TRUE(Game_onKeyDown(alt));
        EXPECT_FALSE(player.*flag);
    }
}

// Right clicks open the profile of the player under the pointer: the scripts get
// "onOpenProfileWindow" with it.
class ProfileClicks : public MapInputWorld {
protected:
    void SetUp() override {
        MapInputWorld::SetUp();
        catcher_ = world_.addObject("catcher");
        catcher_->createScriptState();
        state_ = dynamic_cast<TScriptStateImpl*>(catcher_->scriptState);
        state_->catchEvent("universe", "onOpenProfileWindow", TString());
        state_->clearEventQueue();
        level_ = loadedLevel("profiles.nw");
        place(level_, 10, 5, 2);
        player.setEnabledFeatures(0x800);
    }
    void TearDown() override {
        for (auto& [remote, level] : inLevel_) level->players.remove(remote);
        player.levelGrid = {};
        player.levelGridSet = false;
        MapInputWorld::TearDown();
    }

    // A remote player of a level (null: the local player's), at a position.
    TServerPlayer* addToLevel(const std::string& nickname, double x, double y,
                              TServerLevel* level = nullptr) {
        if (!level) level = level_;
        TServerPlayer* remote = addRemotePlayer(nickname, {});
        remote->setLevel(level);
        remote->setlocalx(x);
        remote->setlocaly(y);
        level->players.add(remote);
        inLevel_.emplace_back(remote, level);
        remote->setMemberString("tag", str(nickname));
        return remote;
    }

    // Names of the players the scripts were told about, in order.
    Texts opened() {
        Texts names;
        for (int i = 0; i < state_->queuedCount(); ++i) {
            TKelnoVar* params = state_->queuedAt(i)->params;
            TKelnoVar* opened = params ? params->getArrayCellObject(0) : nullptr;
            names.push_back(opened ? bytes(opened->getMemberString("tag")) : "?");
        }
        state_->clearEventQueue();
        return names;
    }
    void rightClickAt(double wx, double wy) {
        canvas->setPointerPosition(0, {static_cast<int>(wx * 16), static_cast<int>(wy * 16)});
        Game_onMouseButton(2, true, 1, 0);
    }

    TServerLevel* level_ = nullptr;
    std::vector<std::pair<TServerPlayer*, TServerLevel*>> inLevel_;
    TKelnoVar* catcher_ = nullptr;
    TScriptStateImpl* state_ = nullptr;
};

TEST_F(ProfileClicks, TheFirstBodyUnderThePointer) {
    TServerPlayer* ghost = addToLevel("ghost", 10, 5);
    TServerPlayer* other = addToLevel("other", 10, 5);
    ghost->setHidden(true);
    // Events carry copies of plain objects: a member tells them apart.
    player.setMemberString("tag", "player1");
    ghost->setMemberString("tag", "ghost");
    other->setMemberString("tag", "other");
    rightClickAt(11.5, 6);
    EXPECT_EQ(opened(), Texts{"player1"});
    goOnline();
    client->clientMode = 1;
    rightClickAt(11.5, 6);
    EXPECT_EQ(opened(), Texts{"other"}) << "the local player skipped, the hidden one passed over";
    rightClickAt(13, 6);
    EXPECT_TRUE(opened().empty()) << "beside every body";
    player.setEnabledFeatures(0);
    rightClickAt(11.5, 6);
    EXPECT_TRUE(opened().empty()) << "without the feature";

    // A hidden player that shows a show-image can be clicked.
    player.setEnabledFeatures(0x800);
    TKelnoVar image(TString("image"));
    ghost->showImgs.add(&image);
    rightClickAt(11.5, 6);
    EXPECT_EQ(opened(), Texts{"ghost"});
    ghost->showImgs.remove(&image);
}

// On a map the players of the 3 x 3 levels around the local player's count row by row: the level
// east of it (column 2, row 1) before the one south of it (column 1, row 2).
TEST_F(ProfileClicks, OnAMapTheLevelsAroundCountRowByRow) {
    TServerLevel* east = loadedLevel("east.nw");
    TServerLevel* south = loadedLevel("south.nw");
    player.levelGrid[1 * 3 + 1] = level_;
    player.levelGrid[2 * 3 + 1] = east;
    player.levelGrid[1 * 3 + 2] = south;
    player.levelGridSet = true;
    addToLevel("below", 10, 5, south);
    addToLevel("beside", 10, 5, east);
    player.setMemberString("tag", "player1");
    goOnline();
    client->clientMode = 1;
    rightClickAt(11.5, 6);
    EXPECT_EQ(opened(), Texts{"beside"});
    // Off the map only the local player's level counts.
    player.levelGridSet = false;
    rightClickAt(11.5, 6);
    EXPECT_TRUE(opened().empty());
}

}  // namespace
}  // namespace map_input_world_test
