// The change of server and the clearing of the game world as the session drives them, over the
// real levels, animations, tile definitions, ground heights and a real local player, on the
// network tests' recording world and a real main canvas whose window records the cursor (the
// client's GUI calls, the sound, the host and the remote players stay the world's recording fakes). The
// clients made here have port 0: they fail at once and nothing touches the network. Where no recording sees a
// step of the world, the step is pinned by what the world holds at the recorded step before and after it.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "actors/TServerPlayer.h"
#include "anim/KaniLoader.h"
#include "anim/StandardAnimations.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/ConnectMessage.h"
#include "client/SessionState.h"
#include "client/TextMeasure.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/LoginInfo.h"
#include "client/settings/hooks.h"
#include "graphics/TWindow.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "level/TServerLevel.h"
#include "level/TileDefinitions.h"
#include "net/CachedStreams.h"
#include "net/FileTransfers.h"
#include "net/Lookups.h"
#include "net/ServerChange.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "net/tests/RecordingWorld.h"
#include "player/TPlayer.h"
#include "player/tests/PlayerEnvironment.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "session/ServerChange.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"
#include "view/PlayerView.h"
#include "vm/EngineSetup.h"

// Everything below is local to this file (the tests build in unity batches).
namespace server_change_test {

using namespace net_test;

namespace {

// The level the local player's neighbourhood gives for a slot (null when it keeps none).
TServerLevel* neighbourhoodSlot(TPlayer* player, int column, int row) {
    TServerLevel* level = nullptr;
    localPlayerWorld().neighbourhoodLevel(player, column, row, level);
    return level;
}

TScriptProperty* global(const char* name) {
    return TScriptUniverseProperties::get()->findProperty(name);
}

// A value no respawn gives: the hearts a respawn sets are whole.
constexpr double kHeartsBefore = 1.5;

class ServerChange : public ::testing::Test {
protected:
    ServerChange() {
        // The start scripts' event bodies read the event's flag through the scripts' true object;
        // without it they build no game GUI, and these tests pin the session's own steps without
        // that GUI. An earlier test of the same program (any script world) leaves the object made:
        // it is put aside here and back afterwards, so the steps are the same whatever ran before.
        trueObject = nullptr;
        recordUniverseEvents(true);
        player.name = TString("localplayer");
        player.setHP(kHeartsBefore);
        world.useLocalPlayer(&player);
        current = this;
        // The real main canvas with a content control and the server list as a dialog of the game
        // universe; its window records the cursor.
        canvas = new GuiCanvas(new CursorWindow);
        EXPECT_EQ(mainCanvas(), canvas) << "a canvas left over from another test";
        canvas->pin();
        canvas->setContentControl(new GuiControl(TString("Content")));
        showServerList();
    }
    ~ServerChange() override {
        dropServerList();
        dropCanvas();
        current = nullptr;
        PlayerView::of(player).freeTileBuffers();
    }

    // A new "ServerListGui" of the game universe, pushed on the canvas (the test holds it).
    void showServerList() {
        dropServerList();
        serverList = new GuiControl(TString("ServerListGui"));
        serverList->pin();
        currentUniverse->addObject(serverList);
        canvas->pushDialog(serverList, 0);
    }
    void dropCanvas() {
        if (!canvas) return;
        canvas->unpin();
        delete canvas;
        canvas = nullptr;
    }
    void dropServerList() {
        if (!serverList) return;
        if (serverList->parentControl) serverList->parentControl->removeObject(serverList);
        if (currentUniverse) currentUniverse->removeObject(serverList);
        serverList->unpin();
        delete serverList;
        serverList = nullptr;
    }
    static std::string serverListShown() {
        return std::to_string(current->serverList && current->serverList->parentControl == current->canvas);
    }

    // Whether the tile definitions of a server were loaded (their one log line).
    bool tilesLogged() const { return !log.texts("tiles").empty(); }

    // What the world holds, as one line, at a recorded step of the clearing.
    static std::string worldState(const char* step) {
        TClient* client = currentClient();
        return std::string(step) + ": player in a level " + std::to_string(current->player.level != nullptr) +
               ", levels " + std::to_string(levelList().count()) + ", client state " +
               std::to_string(client && client->freezeIgnored) + ", animations " +
               std::to_string(animationCache().count()) + ", standard replaced " +
               std::to_string(!(standardAniReplacement(0) == standardAniName(0))) + ", heights " +
               std::to_string(static_cast<int>(tiledefs::groundHeights[0]));
    }

    static inline ServerChange* current = nullptr;
    ScopedValue<TKelnoVar*> trueObject_{trueObject};
    testing_support::LogCapture log;
    TPlayer player{1};
    RecordingWorld world;
    GuiCanvas* canvas = nullptr;
    GuiControl* serverList = nullptr;
    // The scripts' tick shows up as "tick".
    struct TickingHost : WorldHost {
        void beforeScriptTick() override { worldCalls().push_back("tick"); }
    } host_;
    ScopedSeam<HostProgram> hostSeam_{host_};

    // The main canvas's window: "setCursorVisible <on>, server list shown <0|1>".
    struct CursorWindow final : TWindow {
        void setCursorVisible(bool visible) override {
            worldCalls().push_back("setCursorVisible " + std::to_string(visible) + ", server list shown " +
                                   serverListShown());
        }
    };
    // The client's GUI calls (the connect message) see the real main canvas.
    struct CanvasGui : RecordingGuiCore {
        GuiCanvas* mainCanvas() override { return current->canvas; }
    };

private:
    // The view asked for the size of the world view: the player makes its tile buffers. What was
    // loaded before it and whether the respawn came yet go with the line.
    struct TileBufferViews final : SettingsWorldView {
        GuiControl* worldView2D() override {
            if (current) {
                worldCalls().push_back("initTileBuffers " + str(current->player.name) + " tiles " +
                                       std::to_string(current->tilesLogged()) + " hearts " +
                                       std::to_string(current->player.getHP()));
            }
            return nullptr;
        }
    } views_;
    ScopedSeam<SettingsWorldView> view_{views_};
    CanvasGui gui_;
    ScopedSeam<GuiCore> guiSeam_{gui_};
};

TEST_F(ServerChange, NamePrefixesThreeDeeAndANewClientEachTime) {
    struct Case {
        const char* given;
        const char* stored;
        bool threeD;
    } cases[] = {
        {"3 Main", "Main", true}, {"a Main", "Main", false}, {"Main", "Main", false},
        {"M", "M", false},        {"3Main", "3Main", false}, {"  x", "x", false},
    };
    for (const Case& c : cases) {
        // The old client is marked: a new one starts unmarked (it may take the old one's address).
        if (TClient* before = currentClient()) before->storedNumber = 12345;
        worldCalls().clear();
        log.clear();
        PlayerView::of(player).freeTileBuffers();
        player.setHP(kHeartsBefore);
        player.setlocalx(7);
        player.setlocaly(9);
        ASSERT_TRUE(server_change::connectToServer(c.given, "127.0.0.1", 0)) << c.given;
        ASSERT_NE(currentClient(), nullptr) << c.given;
        EXPECT_EQ(currentClient()->storedNumber, 0) << c.given;
        EXPECT_EQ(str(currentServerName()), c.stored) << c.given;
        EXPECT_EQ(server_change::server3D, c.threeD) << c.given;
        EXPECT_EQ(hostedMode(), c.threeD) << c.given;
        if (c.threeD) {
            EXPECT_EQ(server_change::port3D, 1);
            EXPECT_EQ(worldCallsStartingWith({"host_connect"}),
                      std::vector<std::string>{"host_connect 127.0.0.1 1 0"});
            // No tile definitions, no tile buffers, no respawn. The buffers are counted on the
            // player: once an earlier test in the process loaded a GUI, more than the tile
            // buffers asks for the world view.
            EXPECT_FALSE(tilesLogged()) << c.given;
            EXPECT_EQ(PlayerView::of(player).tileBufferCount(), 0) << c.given;
            EXPECT_EQ(player.getHP(), kHeartsBefore) << c.given;
        } else {
            // The tile definitions, then the local player's tile buffers, then its respawn in place.
            EXPECT_EQ(log.texts("tiles"), std::vector<std::string>{"Loading tile definitions for server " +
                                                                   std::string(c.stored)})
                << c.given;
            EXPECT_EQ(worldCallsStartingWith({"initTileBuffers", "host_connect"}),
                      std::vector<std::string>{"initTileBuffers localplayer tiles 1 hearts 1.500000"})
                << c.given;
            EXPECT_GT(PlayerView::of(player).tileBufferCount(), 0) << c.given;
            EXPECT_EQ(player.getHP(), 3.0) << c.given;
            EXPECT_EQ(player.getlocalx(), 7.0) << c.given;
            EXPECT_EQ(player.getlocaly(), 9.0) << c.given;
        }
    }
}

TEST_F(ServerChange, AnEmptyHostLeavesTheWorldAlone) {
    ASSERT_TRUE(server_change::connectToServer("Main", "127.0.0.1", 0));
    TClient* client = currentClient();
    client->freezeIgnored = true;
    worldCalls().clear();
    log.clear();
    EXPECT_FALSE(server_change::connectToServer("Other", "", 14900));
    EXPECT_TRUE(worldCalls().empty());
    EXPECT_TRUE(log.texts().empty());
    EXPECT_EQ(currentClient(), client);
    EXPECT_EQ(str(currentServerName()), "Main");
    EXPECT_TRUE(client->freezeIgnored);
}

TEST_F(ServerChange, StepsInOrder) {
    // A player online, whom the clearing deletes.
    currentUniverse->allPlayers->add(static_cast<TServerPlayer*>(new TServerPlayer(2)));
    ASSERT_TRUE(server_change::connectToServer("Login", "127.0.0.1", 0));
    worldCalls().clear();
    log.clear();
    player.setHP(kHeartsBefore);
    // The clearing's last step resets the ground heights, before the tile definitions load.
    tiledefs::groundHeights[0] = -7;
    // The server list leaves the canvas after the scripts' tick, before the cursor is hidden.
    struct StepsHost : WorldHost {
        void onGameWorldCleared() override {
            worldCalls().push_back("host_onGameWorldCleared heights " +
                                   std::to_string(static_cast<int>(tiledefs::groundHeights[0])));
        }
        void beforeScriptTick() override {
            worldCalls().push_back("tick, server list shown " + serverListShown());
        }
    } host;
    ScopedSeam<HostProgram> hostSeam(host);
    showServerList();
    // The first connection hid the cursor: shown again, so that hiding it shows.
    canvas->setCursorVisible(true);
    worldCalls().clear();
    ASSERT_TRUE(server_change::connectToServer("a Main", "game.invalid", 0));
    const std::vector<std::string> steps =
        worldCallsStartingWith({"event onConnectingToServer", "tick", "setCursorVisible",
                                "host_onGameWorldCleared", "initTileBuffers"});
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "event onConnectingToServer(\"a Main\",game.invalid,0)", "tick, server list shown 1",
                         "setCursorVisible 0, server list shown 0", "host_onGameWorldCleared heights -7",
                         "initTileBuffers localplayer tiles 1 hearts 1.500000"}));
    EXPECT_NE(tiledefs::groundHeights[0], -7);
    EXPECT_EQ(log.texts("tiles"), std::vector<std::string>{"Loading tile definitions for server Main"});
    EXPECT_EQ(str(server_change::targetHost), "game.invalid");
    EXPECT_EQ(server_change::targetPort, 0);
    EXPECT_EQ(str(server_change::lastServerName), "Main");
}

TEST_F(ServerChange, WithoutCanvasOrServerListNothingIsPopped) {
    // Without a server list the dialog on top stays.
    dropServerList();
    auto* other = new GuiControl(TString("OtherDialog"));
    canvas->pushDialog(other, 0);
    ASSERT_TRUE(server_change::connectToServer("Main", "127.0.0.1", 0));
    EXPECT_EQ(worldCallsStartingWith({"setCursorVisible"}),
              std::vector<std::string>{"setCursorVisible 0, server list shown 0"});
    EXPECT_FALSE(canvas->cursorOn);
    EXPECT_EQ(other->parentControl, canvas);
    // Without a canvas nothing pops the server list; a control of the old server, it leaves its
    // holder with the world.
    dropCanvas();
    ASSERT_EQ(mainCanvas(), nullptr);
    GuiControl holder(TString("Holder"));
    serverList = new GuiControl(TString("ServerListGui"));
    serverList->pin();
    currentUniverse->addObject(serverList);
    holder.addObject(serverList);
    ASSERT_TRUE(server_change::connectToServer("Main", "127.0.0.1", 0));
    EXPECT_EQ(serverList->parentControl, nullptr);
    dropServerList();
}

// A remote player whose deletion the world's calls show.
class DeletedPlayer final : public TServerPlayer {
public:
    DeletedPlayer(int id, const char* name) : TServerPlayer(id), name_(name) {}
    ~DeletedPlayer() override { worldCalls().push_back(std::string("deletePlayer ") + name_); }

private:
    const char* name_;
};

TEST_F(ServerChange, ClearGameWorldInOrderAndItsValues) {
    currentUniverse->allPlayers->add(static_cast<TServerPlayer*>(new DeletedPlayer(2, "online")));
    knownPlayers().add(static_cast<TServerPlayer*>(new DeletedPlayer(3, "gone")));
    auto* level = new TServerLevel(TString("level.nw"));
    levelList().add(level);
    player.setLevel(level);
    auto* animation = new TKelnoAni(TString("walk"));
    animationCache().add(animation);
    ASSERT_TRUE(setStandardAniReplacement(0, TString("myidle")));
    tiledefs::groundHeights[0] = -7;
    // A client that could not connect (no host): current all the same, it holds the state.
    TClient* client = new TClient(&player);
    client->currentLevel = level;
    client->currentLevelName = "level.nw";
    client->packetLevel = level;
    client->freezeIgnored = true;
    client->loginStage = 5;
    screenEffectColour = ColorF{1, 0.5f, 0.25f, 1};
    gravity = 7;
    statusimage = "x.png";
    spritesimage = "y.png";
    currentServerName() = "Main";
    setStaffTags("Mods)");
    struct SoundWithTheWorld final : RecordingSound {
        void stopAllSoundEffects() override { worldCalls().push_back(worldState("stopAllSoundEffects")); }
    } sound;
    ScopedSeam<SettingsSound> soundSeam(sound);
    struct ClearingHost : TickingHost {
        void onGameWorldCleared() override { worldCalls().push_back(worldState("host_onGameWorldCleared")); }
    } host;
    ScopedSeam<HostProgram> hostSeam(host);
    worldCalls().clear();

    server_change::clearGameWorld(false);
    // The local player leaves the world (its reset tells the scripts) before the sound stops; the client's
    // state, the levels, the animations and the standard animation names go between the sound and the host's
    // note; the ground heights are reset last.
    EXPECT_EQ(
        worldCalls(),
        (std::vector<std::string>{
            "setCursorVisible 0, server list shown 1", "deletePlayer gone", "deletePlayer online",
            "event onPlayerChanges(\"\",1)",
            "stopAllSoundEffects: player in a level 0, levels 1, client state 1, animations 1, standard "
            "replaced 1, heights -7",
            "stopMidi",
            "host_onGameWorldCleared: player in a level 0, levels 0, client state 0, animations 0, standard "
            "replaced 0, heights -7"}));
    EXPECT_NE(tiledefs::groundHeights[0], -7);
    EXPECT_EQ(knownPlayers().count(), 0);
    EXPECT_EQ(currentUniverse->allPlayers->count(), 0);
    EXPECT_EQ(client->currentLevel, nullptr);
    EXPECT_EQ(str(client->currentLevelName), "");
    EXPECT_EQ(client->packetLevel, nullptr);
    EXPECT_FALSE(client->freezeIgnored);
    EXPECT_EQ(client->loginStage, 0);
    EXPECT_EQ(screenEffectColour.r, 0);
    EXPECT_EQ(screenEffectColour.a, 0);
    EXPECT_EQ(gravity, 2.0);
    EXPECT_EQ(str(statusimage), "state.png");
    EXPECT_EQ(str(spritesimage), "sprites.png");
    EXPECT_EQ(str(currentServerName()), "Offline");
    // The server's staff tags give way to the defaults.
    EXPECT_TRUE(isStaffGuild("RC"));
    EXPECT_FALSE(isStaffGuild("Mods"));
}

// What a server said at login and its clock outlive its client, through a change of server and
// through a lost connection cleared before the next one; the state the packets set for the world
// starts afresh with each client, and a file half received is forgotten with its announced size
// and its stream, while the other received files stay in the download list.
TEST_F(ServerChange, LoginNumberAndServerTimeOutliveTheClientAHalfReceivedFileDoesNot) {
    // Packet 102: time 0, the name's length + 32, the name, the bytes.
    auto chunk = [](const std::string& name, const std::string& bytes) {
        const std::string data = "     " + std::string(1, static_cast<char>(32 + name.size())) + name + bytes;
        return TString(data.data(), static_cast<int>(data.size()));
    };
    for (bool lost : {false, true}) {
        ASSERT_TRUE(server_change::connectToServer("Main", "127.0.0.1", 0));
        currentClient()->dispatch(25, "#");
        currentClient()->dispatch(42, "!   ");
        currentClient()->dispatch(176, "");
        currentClient()->dispatch(102, chunk("keep.txt", "kept"));
        currentClient()->dispatch(68, "big.png");
        currentClient()->dispatch(84, "    !");
        currentClient()->dispatch(102, chunk("big.png", "half"));
        ASSERT_NE(findCachedStream("big.png"), nullptr);
        if (lost) {
            delete currentClient();
            server_change::clearGameWorld(true);
        }
        ASSERT_TRUE(server_change::connectToServer("Other", "127.0.0.1", 0)) << lost;
        int32_t time = 0;
        EXPECT_TRUE(gameServer().clientServerTime(time)) << lost;
        EXPECT_EQ(time, 2097152) << lost;
        EXPECT_EQ(server_change::serverLoginNumber, 3) << lost;
        EXPECT_EQ(server_change::largeFileSize, 0) << lost;
        EXPECT_TRUE(largeFileName.isEmpty()) << lost;
        EXPECT_EQ(findCachedStream("big.png"), nullptr) << lost;
        EXPECT_NE(findCachedStream("keep.txt"), nullptr) << lost;
        EXPECT_FALSE(currentClient()->freezeIgnored) << lost;
        EXPECT_FALSE(serverControlsMovement()) << lost;
    }
    downloadList().clear(true);
}

TEST_F(ServerChange, ClearingKeepsObjectsByRightsAfterADisconnectOnlyFromLevelTwo) {
    for (bool disconnect : {false, true}) {
        auto* one = new TKelnoVar("rights1");
        one->protectionLevel = 1;
        auto* two = new TKelnoVar("rights2");
        two->protectionLevel = 2;
        currentUniverse->addObject(one);
        currentUniverse->addObject(two);
        server_change::clearGameWorld(disconnect);
        EXPECT_EQ(currentUniverse->findVar("rights1") != nullptr, !disconnect) << disconnect;
        EXPECT_NE(currentUniverse->findVar("rights2"), nullptr) << disconnect;
        currentUniverse->removeObjectsBelowRights(3);
    }
}

// A server's window in the GUI goes with its world: it leaves the tree and is deleted, with its
// children, instead of staying drawn without its script. A control that outlives the clearing
// but sat in that window leaves the tree and lives on; one of its own in the content stays.
TEST_F(ServerChange, ClearingTakesTheControlsItDeletesOutOfTheGui) {
    GuiControl* content = canvas->getContentControl();
    ASSERT_NE(content, nullptr);
    auto control = [](const char* name, int rights, GuiControl* parent) {
        auto* made = new GuiControl(TString(name));
        made->protectionLevel = uint8_t(rights);
        currentUniverse->addObject(made);
        parent->addObject(made);
        return made;
    };
    for (bool disconnect : {false, true}) {
        SCOPED_TRACE(disconnect ? "disconnect" : "change of server");
        GuiControl* window = control("ServerWindow", 1, content);
        control("ServerWindow_Entry", 1, window);
        GuiControl* kept = control("KeptInWindow", 2, window);
        GuiControl* stays = control("StaysShown", 2, content);
        server_change::clearGameWorld(disconnect);
        if (disconnect) {
            EXPECT_EQ(currentUniverse->findVar("ServerWindow"), nullptr);
            EXPECT_EQ(currentUniverse->findVar("ServerWindow_Entry"), nullptr);
            EXPECT_EQ(content->controls->indexOf(window), -1);
            EXPECT_EQ(currentUniverse->findVar("KeptInWindow"), kept);
            EXPECT_EQ(kept->getParent(), nullptr);
        } else {
            EXPECT_EQ(currentUniverse->findVar("ServerWindow"), window);
            EXPECT_EQ(window->getParent(), content);
            EXPECT_EQ(kept->getParent(), window);
        }
        EXPECT_EQ(stays->getParent(), content);
        EXPECT_EQ(currentUniverse->findVar("StaysShown"), stays);
        for (const char* name : {"ServerWindow_Entry", "KeptInWindow", "ServerWindow", "StaysShown"}) {
            if (auto* left = dynamic_cast<GuiControl*>(currentUniverse->findVar(name)))
                left->removeFromParent();
        }
        currentUniverse->removeObjectsBelowRights(3);
    }
}

TEST_F(ServerChange, OfflineLoginOrGameServer) {
    EXPECT_EQ(isOfflineOrLoginServer(), 2);
    struct Case {
        const char* name;
        int kind;
    } cases[] = {{"Login", 1}, {"LOGIN2", 1}, {"loginx", 1}, {"Main", 0}, {"a Login", 1}, {"Offline", 2}};
    for (const Case& c : cases) {
        ASSERT_TRUE(server_change::connectToServer(c.name, "127.0.0.1", 0));
        EXPECT_EQ(isOfflineOrLoginServer(), c.kind) << c.name;
        EXPECT_EQ(isLoginServer(), c.kind == 1) << c.name;
    }
}

TEST_F(ServerChange, ScriptNames) {
    ASSERT_TRUE(server_change::connectToServer("a Main", "127.0.0.1", 0));
    TScriptProperty* name = global("servername");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(str(name->readString(nullptr)), "Main");
    name->writeString(nullptr, "Hacked");
    EXPECT_EQ(str(currentServerName()), "Main");
    ASSERT_NE(global("getServerName"), nullptr);
    EXPECT_EQ(str(global("getServerName")->function({}).asText()), "Main");

    global("serverstartconnect")->writeString(nullptr, "Elsewhere");
    global("serverstartparams")->writeString(nullptr, "level1");
    EXPECT_EQ(str(serverstartconnect), "Elsewhere");
    EXPECT_EQ(str(global("serverstartparams")->readString(nullptr)), "level1");
    serverstartconnect = serverstartparams = "";
}

// --- the local player after the world is cleared ----------------------------------------------------

std::set<int> changedIds(const TPlayer& player) {
    std::set<int> ids;
    for (int id = 0; id < TPlayer::kAttributeCount; ++id)
        if (player.isChanged(id)) ids.insert(id);
    return ids;
}

// Local players made as the client makes them, over temporary folders with a known login record,
// an animation loader that knows "idle" only when asked to, and no universe.
class ClearedWorld : public ::testing::Test, public player_test::PlayerEnvironment {};

TEST_F(ClearedWorld, AfterTheWorldIsClearedThePlayerHoldsNothingOfItAndShowsEverything) {
    TPlayer* p = makePlayer();
    ASSERT_NE(p, nullptr);
    auto* map = new TServerLevel(TString("world.kmap"));
    auto* here = new TServerLevel(TString("here.kelno"));
    auto* east = new TServerLevel(TString("east.kelno"));
    mapList().add(map);
    levelList().add(here);
    levelList().add(east);
    p->setLevel(here);
    p->currentMap = map;
    p->candidateMap = map;
    p->mapLevel = map;
    p->levelGrid[4] = here;
    p->levelGrid[7] = east;
    p->minimapLevels = new TStringList;
    p->minimapLevels->add(TString("here.kelno"));
    p->minimapName = "minimap";
    p->respawnLevel = "here.kelno";
    p->respawnX = 12.5;
    p->setHP(1.5);
    p->showstats = 0;
    p->setEnabledFeatures(0);
    p->setDefaultMovement(false);
    p->setCarrying(true);
    p->setCarrySprite(3);
    p->setz(4.0);
    p->letters = "big.png";
    p->defaultwalkspeed = 3;
    p->zoom = 2;
    p->setParamOrAttr(false, true, 3, TString("cape.png"));
    p->setNick(TString("changed"));
    setLoginNickname(TString("Kel2"));

    localPlayers().add(p);
    server_change::clearGameWorld(false);
    localPlayers().remove(p);

    EXPECT_EQ(p->level, nullptr);
    EXPECT_EQ(p->currentMap, nullptr);
    EXPECT_EQ(p->candidateMap, nullptr);
    EXPECT_EQ(p->mapLevel, nullptr);
    for (TServerLevel* cell : p->levelGrid) EXPECT_EQ(cell, nullptr);
    EXPECT_EQ(levelList().count(), 0);
    // What the level code asks afterwards finds nothing of the old world.
    EXPECT_EQ(neighbourhoodSlot(p, 1, 1), nullptr);
    EXPECT_EQ(neighbourhoodSlot(p, 2, 1), nullptr);
    EXPECT_EQ(localPlayerWorld().currentMap(p), nullptr);

    EXPECT_EQ(p->showstats, 2047);
    EXPECT_EQ(p->getEnabledFeatures(), 65535);
    EXPECT_TRUE(p->getDefaultMovement());
    EXPECT_EQ(p->minimapLevels->count(), 0);
    EXPECT_TRUE(p->minimapName.isEmpty());
    EXPECT_TRUE(p->minimapListFile.isEmpty());
    EXPECT_TRUE(p->respawnLevel.isEmpty());
    EXPECT_FALSE(p->carrying);
    EXPECT_EQ(p->getCarrySprite(), -1);
    EXPECT_EQ(p->z, 0.0);
    EXPECT_EQ(p->letters, TString("letters.png"));
    EXPECT_EQ(p->defaultwalkspeed, 0.5);
    EXPECT_EQ(p->zoom, 1.0f);
    EXPECT_TRUE(p->getParamOrAttr(false, 3).isEmpty());
    EXPECT_EQ(p->nick, TString("Kel2"));
    // The respawn point and the hearts wait for the new server.
    EXPECT_EQ(p->respawnX, 12.5);
    EXPECT_EQ(p->getHP(), 1.5);
    // The first message to the new server introduces the player; the cleared attribute (id 39) goes
    // with it.
    EXPECT_EQ(changedIds(*p), (std::set<int>{0, 18, 31, 33, 39, 52, 75, 76}));
}

TEST_F(ClearedWorld, AnAnimationDeletedWithTheWorldIsSelectedAgainInTheNextFrame) {
    TPlayer* p = makePlayer();
    ASSERT_NE(p, nullptr);
    idleLoads = true;
    // The world's animation cache owns the animation the player plays; clearing the world
    // deletes it, which leaves the player without one.
    auto* walking = new TKelnoAni(TString("walk"));
    walking->insertStep(-1);
    TKaniObject::AnimationLoader idleOnly = TKaniObject::animationLoader();
    static TKelnoAni* offered = nullptr;
    offered = walking;
    TKaniObject::animationLoader() = [](TString& name, bool) -> TKelnoAni* {
        return name == TString("walk") ? offered : &idleAnimation();
    };
    p->setAni(TString("walk"));
    ASSERT_EQ(p->getAni(), walking);
    TKaniObject::animationLoader() = idleOnly;

    localPlayers().add(p);
    server_change::clearGameWorld(false);
    delete walking;
    ASSERT_EQ(p->getAni(), nullptr);
    p->onFrame();
    localPlayers().remove(p);

    EXPECT_EQ(p->getAni(), &idleAnimation());
}

}  // namespace

}  // namespace server_change_test
