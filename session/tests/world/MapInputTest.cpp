// The maps under the pointer on the real local player: remote players on its minimap and on the
// big map of its menu's map page, their names in the map hint on the real main canvas, a click on
// an icon (the map message or the scripts' "onMapClick"), the Ctrl+click warp over the map's level
// list and real map heights, and the right click that opens a profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/ChatPackets.h"
#include "actors/RemotePlayerPackets.h"
#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "anim/TKaniObject.h"
#include "base/TStringList.h"
#include "client/SessionState.h"
#include "client/WorldViewKey.h"
#include "client/hooks.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "gui/GuiCursor.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "player/TPlayer.h"
#include "player/tests/PlayerLevelsTestWorld.h"
#include "script/TScriptUniverse.h"
#include "scriptlib/hooks.h"
#include "session/Game.h"
#include "session/MapInput.h"
#include "session/WorldViewInput.h"
#include "testing/ScopedSeam.h"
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

// The real local player with a 480 x 320 view at (0, 0) and a 1 x 1 level map of "town.nw" whose
// minimap image is 64 x 64 (a map tile is a pixel there), the real main canvas, and remote players
// as the server's packets make them: their map places and messages are the actors' own.
class MapInputWorld : public player_levels_test::OfflineWorld {
protected:
    void SetUp() override {
        OfflineWorld::SetUp();
        canvas = new GuiCanvas(nullptr);
        canvas->pin();
        canvas->resize({0, 0}, {480, 320});
        localPlayers().insert(0, &player);
        world_.setLocalPlayer(&player);
        lookAtMinimap();
        images_.add("minimap.png", testing_support::MemoryBitmaps::solid(64, 64, 0x00ff00ffu));
        catcher_ = world_.addObject("catcher");
        catcher_->createScriptState();
        state_ = dynamic_cast<TScriptStateImpl*>(catcher_->scriptState);
    }
    void TearDown() override {
        removeRemotePlayers();
        localPlayers().remove(&player);
        player.candidateMap = nullptr;
        player.currentMap = nullptr;
        player.mapLevel = nullptr;
        canvas->unpin();
        delete canvas;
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
        if (!player.minimapLevels) player.minimapLevels = new TStringList();
        player.minimapLevels->clear();
        player.minimapLevels->add(TString("town.nw"));
    }

    // The minimap box's top-left on the screen.
    static constexpr int boxX = 10;
    static constexpr int boxTop = 320 - 42 - 64;

    // Attribute records as the server writes them: an id, then its value.
    static std::string num(int value) { return std::string(1, static_cast<char>(value + 32)); }
    static std::string text(const std::string& value) { return num(static_cast<int>(value.size())) + value; }
    static std::string levelName(const std::string& name) { return num(20) + text(name); }
    // Whole and half tiles.
    static std::string at(double x, double y) {
        return num(15) + num(static_cast<int>(x * 2)) + num(16) + num(static_cast<int>(y * 2));
    }
    static std::string mapCell(int column, int row) { return num(43) + num(column) + num(44) + num(row); }
    static std::string flags(int bits) { return num(81) + num(bits); }
    // The second flag: a player the maps do not show.
    static constexpr int hiddenOnMaps = 2;

    std::string idOf(const TServerPlayer* remote) const {
        TString id;
        wire::appendNumber(id, remote->id, 2);
        return bytes(id);
    }
    // Packet 8 of a player the server announces (nickname, then the record); the connection
    // starts with the first one.
    TServerPlayer* arrive(const std::string& nickname, const std::string& record) {
        if (!client) {
            goOnline();
            client->loginStage = 1;
        }
        const int32_t id = nextId_++;
        TString data;
        wire::appendNumber(data, id, 2);
        onPlayerProperties(*client, data + str(num(0) + text(nickname) + record));
        TServerPlayer* remote = nullptr;
        for (int i = 0; i < currentUniverse->allPlayers->count() && !remote; ++i) {
            auto* p =
                dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(currentUniverse->allPlayers->get(i)));
            if (p && p->id == id) remote = p;
        }
        if (remote) remote->setMemberString("tag", str(nickname));
        return remote;
    }
    // A later packet 8 of that player.
    void update(TServerPlayer* remote, const std::string& record) {
        onPlayerProperties(*client, str(idOf(remote) + record));
    }
    // Packet 13: a message to everybody; packet 37: a private message.
    void toall(TServerPlayer* remote, const std::string& line) {
        onToall(*client, str(idOf(remote) + text(line)));
    }
    void privateMessage(TServerPlayer* remote, const std::string& line) {
        onPrivateMessage(*client, str(idOf(remote) + line));
    }
    // A player made by the test itself, outside any map.
    TServerPlayer* addRemotePlayer(const std::string& nickname) {
        auto* remote = new TServerPlayer(nextId_++);
        remote->setNick(str(nickname));
        currentUniverse->allPlayers->add(remote);
        remote->setMemberString("tag", str(nickname));
        return remote;
    }
    void removeRemotePlayers() {
        TList* players = currentUniverse->allPlayers;
        for (int i = players->count() - 1; i >= 0; --i) {
            auto* p = dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(players->get(i)));
            if (!p || p == &player) continue;
            players->removeAt(i);
            delete p;
        }
        nextId_ = 2;
    }
    void crowdOnMinimap(int count) {
        for (int i = 0; i < count; ++i)
            arrive("p" + std::to_string(i), levelName("town.nw") + at(20 + i % 3, 30));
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

    // The tags of the players the scripts heard of by that event since the last call, in order.
    Texts heard(const char* event) {
        Texts names;
        for (int i = 0; i < state_->queuedCount(); ++i) {
            const TQueuedEvent* queued = state_->queuedAt(i);
            if (queued->eventName.toLower() != str(event).toLower()) continue;
            TKelnoVar* params = queued->params;
            TKelnoVar* object = params ? params->getArrayCellObject(0) : nullptr;
            names.push_back(object ? bytes(object->getMemberString("tag")) : "?");
        }
        state_->clearEventQueue();
        return names;
    }

    GuiCanvas* canvas = nullptr;
    testing_support::VmTestWorld world_;
    testing_support::MemoryBitmaps images_;
    TKelnoVar* catcher_ = nullptr;
    TScriptStateImpl* state_ = nullptr;

private:
    int32_t nextId_ = 2;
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
    // On the big map, where town.nw is the last of 2 x 2 levels, every name is listed.
    TServerLevel* map = showBigMap(2, 2, {"a.nw", "b.nw", "c.nw", "town.nw"});
    // A map of level files: the level names place the players.
    map->isMap = false;
    player.currentMap = map;
    crowdOnMinimap(3);
    TList* players = currentUniverse->allPlayers;
    for (int i = 0; i < players->count(); ++i) {
        auto* p = dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(players->get(i)));
        if (p && p != &player) update(p, levelName("town.nw") + at(0, 0));  // tile 64, 64: icon at 56, 56
    }
    EXPECT_EQ(lines(Game_getMapTooltipText(56, 56)), 12);
}

// A player the server announces on a level of the minimap is found at its marker, nearest first;
// its place follows its moves, and the flag that hides it from the maps takes it off.
TEST_F(MapInputWorld, PlayersOfThePacketsNearThePointNearestFirst) {
    TServerPlayer* far = arrive("far", levelName("town.nw") + at(20, 30));
    arrive("hidden", levelName("town.nw") + at(25, 30) + flags(hiddenOnMaps));
    TServerPlayer* near = arrive("near", levelName("town.nw") + at(25, 30));
    arrive("elsewhere", levelName("cave.nw") + at(25, 30));
    arrive("outside", levelName("town.nw") + at(60, 60));
    ASSERT_NE(far, nullptr);
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->minimapX, 25);
    TList* found = Game_findPlayersAtMapPoint(boxX + 26, boxTop + 30);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->count(), 2);
    EXPECT_EQ(found->get(0), near);
    EXPECT_EQ(found->get(1), far);
    delete found;
    EXPECT_EQ(bytes(Game_getMapTooltipText(boxX + 26, boxTop + 30)), "near\nfar");

    update(far, at(26, 30));
    EXPECT_EQ(bytes(Game_getMapTooltipText(boxX + 26, boxTop + 30)), "far\nnear")
        << "far moved onto the point";
    update(far, flags(hiddenOnMaps));
    EXPECT_EQ(bytes(Game_getMapTooltipText(boxX + 26, boxTop + 30)), "near");

    // A level map without a size and no map page: no map is shown.
    player.minimapColumns = 0;
    TList* none = Game_findPlayersAtMapPoint(boxX + 26, boxTop + 30);
    EXPECT_EQ(none, nullptr) << "no map shown";
    delete none;
}

// Scripts may put any object into their players array: an NPC gets no icon, even where its own
// map fields would place one.
TEST_F(MapInputWorld, OnlyPlayersOfTheScriptsArrayHaveIcons) {
    TServerNPC npc(-1);
    npc.minimapX = 20;
    npc.minimapY = 30;
    currentUniverse->allPlayers->add(static_cast<TKelnoVar*>(&npc));
    TKaniObject ghost;
    currentUniverse->allPlayers->add(static_cast<TKelnoVar*>(&ghost));
    arrive("real", levelName("town.nw") + at(20, 30));
    EXPECT_EQ(bytes(Game_getMapTooltipText(boxX + 20, boxTop + 30)), "real");
    currentUniverse->allPlayers->remove(static_cast<TKelnoVar*>(&ghost));
    currentUniverse->allPlayers->remove(static_cast<TKelnoVar*>(&npc));
}

// A player on the local player's own world map stands at its world position there, raised by the
// ground's height; off that map it stands at the place the map keeps for it.
TEST_F(MapInputWorld, OnAHeightMapIconsStandAtTheWorldPositionRaisedByTheHeight) {
    TServerLevel* map = showBigMap(2, 2);
    raiseMap(map, 30.7f);
    player.mapLevel = map;
    player.mapScrollX = 8;
    TServerPlayer* climber = arrive("climber", mapCell(1, 1) + levelName("world.kmap") + at(0.5, 0));
    ASSERT_NE(climber, nullptr);
    ASSERT_EQ(climber->mapLevel, map);
    ASSERT_EQ(climber->worldMapY, 64);
    // Tile (64, 64 - 30) at 56 pixels a level, less the scroll.
    EXPECT_EQ(bytes(Game_getMapTooltipText(56 - 8, 29)), "climber");
    EXPECT_EQ(bytes(Game_getMapTooltipText(56 - 8, 56)), "") << "the ground raises it";

    // Without heights the map's own place of the player counts.
    map->hasHeightMap = false;
    EXPECT_EQ(bytes(Game_getMapTooltipText(56 - 8, 56)), "climber");
}

TEST_F(MapInputWorld, ClicksOnIconsGiveTheQueuedLineOrTheScriptEvent) {
    state_->catchEvent("universe", "onMapClick", TString());
    TServerPlayer* knight = arrive("  Knight (Guild)", levelName("town.nw") + at(20, 30));
    ASSERT_NE(knight, nullptr);
    EXPECT_FALSE(Game_onMapClick(boxX + 20, boxTop + 30)) << "nothing waits";
    toall(knight, "hello");
    toall(knight, "again");
    player.mapMessage = "old";
    EXPECT_TRUE(Game_onMapClick(boxX + 20, boxTop + 30));
    EXPECT_EQ(bytes(player.mapMessage), "Knight: hello");
    EXPECT_TRUE(Game_onMapClick(boxX + 20, boxTop + 30));
    EXPECT_EQ(bytes(player.mapMessage), "Knight: again");
    EXPECT_FALSE(Game_onMapClick(boxX + 20, boxTop + 30)) << "the queue is used up";
    EXPECT_EQ(bytes(player.mapMessage), "");
    player.mapMessage = "kept";
    toall(knight, "more");
    EXPECT_FALSE(Game_onMapClick(300, 10)) << "no icon there";
    EXPECT_EQ(bytes(player.mapMessage), "kept");
    EXPECT_TRUE(heard("onMapClick").empty());

    // A private message of a player at the point comes before the queued lines: the scripts
    // open it.
    TServerPlayer* elevenchars = arrive("Elevenchars", levelName("town.nw") + at(21, 30));
    privateMessage(elevenchars, "psst");
    EXPECT_TRUE(Game_onMapClick(boxX + 20, boxTop + 30));
    EXPECT_EQ(heard("onMapClick"), Texts{"Elevenchars"});
    EXPECT_EQ(bytes(player.mapMessage), "kept");
    EXPECT_EQ(knight->toallMessages->count(), 1) << "the queued line stays";

    // Once read, the other player's queued line shows; a long name is cut.
    elevenchars->clearPMWaiting();
    toall(elevenchars, "hi");
    EXPECT_TRUE(Game_onMapClick(boxX + 21, boxTop + 30));
    EXPECT_EQ(bytes(player.mapMessage), "Elevench.: hi");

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

    arrive("Ann", levelName("town.nw") + at(20, 30));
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
        TServerPlayer* remote = addRemotePlayer(nickname);
        remote->setLevel(level);
        remote->setlocalx(x);
        remote->setlocaly(y);
        level->players.add(remote);
        inLevel_.emplace_back(remote, level);
        remote->setMemberString("tag", str(nickname));
        return remote;
    }

    // Names of the players the scripts were told about, in order.
    Texts opened() { return heard("onOpenProfileWindow"); }
    void rightClickAt(double wx, double wy) {
        canvas->setPointerPosition(0, {static_cast<int>(wx * 16), static_cast<int>(wy * 16)});
        Game_onMouseButton(2, true, 1, 0);
    }

    TServerLevel* level_ = nullptr;
    std::vector<std::pair<TServerPlayer*, TServerLevel*>> inLevel_;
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
