#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "anim/StandardAnimations.h"
#include "base/FileSystem.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/LoginInfo.h"
#include "client/settings/TControlBinding.h"
#include "graphics/TWindow.h"
#include "level/TileDefinitions.h"
#include "net/UrlCache.h"
#include "player/TPlayer.h"
#include "script/hooks.h"
#include "session/Frame.h"
#include "session/Game.h"
#include "session/Session.h"
#include "session/tests/ClientTestSupport.h"
#include "testing/ScopedSeam.h"
#include "testing/StringHelpers.h"
#include "view/PlayerView.h"
#include "vm/Install.h"

namespace {

using client_test::calls;
using client_test::ClientFixture;
using testing_support::bytes;

class Folders : public ClientFixture {};

TEST_F(Folders, DocumentsBesideTheApplicationFolder) {
    struct Case {
        const char* given;
        const char* data;
        const char* documents;
    };
    const Case cases[] = {
        {"/a/b/App.app", "/a/b/App.app/", "/a/b/Documents/"},
        {"/a/b/App.app/", "/a/b/App.app/", "/a/b/Documents/"},
        {"C:\\games\\App.app", "C:/games/App.app/", "C:/games/Documents/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        log.clear();
        setupDataDirectories(c.given);
        EXPECT_EQ(bytes(getBaseFolder()), c.data);
        EXPECT_EQ(bytes(getUserFolder()), c.documents);
        EXPECT_EQ(log.texts("files"),
                  (std::vector<std::string>{std::string("Data directory: ") + c.data,
                                            std::string("User data directory: ") + c.documents}));
    }
}

TEST_F(Folders, APassedUserFolderIsKeptAndEqualFoldersLogOneLine) {
    setupDataDirectories("/opt/kelno", "/home/u/.local/share/kelno");
    EXPECT_EQ(bytes(getUserFolder()), "/home/u/.local/share/kelno/");

    log.clear();
    setupDataDirectories("/srv/same/", "/srv/same");
    EXPECT_EQ(log.texts("files"), (std::vector<std::string>{"Data directory: /srv/same/"}));
}

class Session : public ClientFixture {
protected:
    std::vector<std::string> sessionSteps() {
        return client_test::callsStartingWith({"scanFolderStructure", "URL cache", "newLocalPlayer",
                                               "loadLanguage", "host_setWindowMode",
                                               "host_setFullScreenMode"});
    }
};

TEST_F(Session, FirstCallRunsTheStepsInOrder) {
    // What the key bindings, the options file and the login record start from, written by their
    // own writers: an options file whose window mode and first binding differ from the defaults,
    // and a stored nickname.
    initDefaultControlBindings();
    const int firstKey = findControlBinding(1, 0)->keycode;
    setControlBinding(0, 0, firstKey);
    clientOptions().windowMode = "1024x768";
    TStringList options;
    writeGameConfigLines(options);
    const TString optionsFile = getUserFolder() + "game_config.txt";
    createFoldersForFile(optionsFile);
    ASSERT_TRUE(options.saveToFile(optionsFile, 0));
    removeAllControlBindings();
    clientOptions() = ClientOptions();
    loadLoginInfo();
    setLoginNickname("Nick");
    resetLoginInfo();

    setLoginServers("login1.example", "login2.example", "", 14900);
    // The URL cache's file, read by the start-up before the language.
    TStringList cacheLines;
    cacheLines.add("http://example.com/a.png,\"Mon, 01 Jan 2024 00:00:00 GMT\"");
    ASSERT_TRUE(cacheLines.saveToFile(getUserFolder() + "URLCACHE.txt", 0));
    // The local player is made before the language: the language's step, which tells the host the
    // language, sees it.
    struct OrderHost final : client_test::RecordingHost {
        TString told;
        void setLanguage(const TString& language) override {
            told = language;
            if (!TURLCache::getLastModified("http://example.com/a.png").isEmpty())
                client_test::record("URL cache loaded");
            if (localPlayers().count() == 1 && dynamic_cast<TPlayer*>(localPlayer()))
                client_test::record("newLocalPlayer");
            client_test::record("loadLanguage");
        }
    } orderHost;
    ScopedSeam<HostProgram> orderSeam(orderHost);
    ASSERT_TRUE(sessionInit("/opt/kelno/kelno"));

    EXPECT_EQ(bytes(loginHosts[0]), "login1.example");
    EXPECT_EQ(bytes(loginHosts[1]), "login2.example");
    EXPECT_EQ(bytes(loginHosts[2]), "");
    EXPECT_EQ(loginPort, 14900);
    // The options were read before the window mode was set.
    EXPECT_EQ(sessionSteps(), (std::vector<std::string>{
                                  "scanFolderStructure", "URL cache loaded", "newLocalPlayer", "loadLanguage",
                                  "host_setWindowMode 1024x768", "host_setFullScreenMode 640x480"}));
    // The default bindings came first and the options file's line over them.
    EXPECT_EQ(controlBindings().count(), 16);
    ASSERT_NE(findControlBinding(0, 0), nullptr);
    EXPECT_EQ(findControlBinding(0, 0)->keycode, firstKey);
    EXPECT_TRUE(sessionInitialised);
    EXPECT_EQ(bytes(programPath), "/opt/kelno/kelno");
    ASSERT_NE(localPlayer(), nullptr);
    // The player takes the loaded language (no stored choice: the desktop's, the default shell's
    // "en") and the stored nickname: the login record was read before the nickname was given.
    auto* player = dynamic_cast<TPlayer*>(localPlayer());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(bytes(orderHost.told), "en");
    EXPECT_EQ(bytes(player->language), "en");
    EXPECT_EQ(bytes(player->nick), "Nick");
    EXPECT_EQ(scriptLocalPlayers().localPlayer(), localPlayer());
    EXPECT_EQ(scriptLocalPlayers().localPlayerList(), &localPlayers());
}

TEST_F(Session, DefaultLoginServersComeWithoutARealServerName) {
    sessionInit("/opt/kelno/kelno");
    EXPECT_EQ(bytes(loginHosts[0]), "127.0.0.1");
    EXPECT_EQ(bytes(loginHosts[1]), "");
    EXPECT_EQ(loginPort, 14900);
}

TEST_F(Session, ASecondCallRepeatsOnlyTheWindowModesAndScripting) {
    sessionInit("/opt/kelno/kelno");
    calls().clear();
    loginHosts[0] = "kept";
    clientOptions().windowMode = "1024x768";
    // The machine's services, the script start-ups counted instead of run.
    struct CountingServices : VmMachineServices {
        void initScripting() override { ++calls; }
        int calls = 0;
    } services;
    ScopedSeam<MachineServices> seam(services);

    ASSERT_TRUE(sessionInit("/other/path"));
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"host_setWindowMode 1024x768", "host_setFullScreenMode 640x480"}));
    EXPECT_EQ(services.calls, 1);
    EXPECT_EQ(bytes(loginHosts[0]), "kept");
    EXPECT_EQ(bytes(programPath), "/opt/kelno/kelno");
    EXPECT_EQ(localPlayers().count(), 1);
}

TEST_F(Session, ProgramPathIsSetOnlyWhileEmpty) {
    programPath = "/given/earlier";
    sessionInit("/opt/kelno/kelno");
    EXPECT_EQ(bytes(programPath), "/given/earlier");
}

TEST_F(Session, CreatingTheLocalPlayerStampsTheFrameClockAndItsView) {
    // The screen the view takes: 480 x 320.
    TWindow window;
    window.width = 480;
    window.height = 320;
    window.landscape = false;
    setMainWindow(&window);
    clock.setAbsoluteTime(5000.25);
    createLocalPlayer();
    setMainWindow(nullptr);
    EXPECT_EQ(currentFrameTime, 5000.25);
    ASSERT_EQ(localPlayers().count(), 1);
    auto* player = dynamic_cast<TPlayer*>(localPlayer());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ((std::vector<int>{player->viewX, player->viewY, player->viewWidth, player->viewHeight}),
              (std::vector<int>{0, 0, 480, 320}));
}

TEST_F(Session, GameDefaults) {
    struct Case {
        bool hosted;
        const char* bomb;
    };
    for (const Case& c : {Case{false, "bomb1.png"}, Case{true, ""}}) {
        SCOPED_TRACE(c.hosted);
        calls().clear();
        tiledefs::mainTileset = TString();
        spritesimage = statusimage = bombImage1 = bombImage2 = "";
        setStandardAniReplacement(0, TString("stand"));
        tiledefs::groundHeights[0] = -7;
        hostState().hostedMode = c.hosted;
        initGameDefaults();
        // The standard animation names and the ground heights are back to their defaults.
        EXPECT_TRUE(standardAniReplacement(0) == standardAniName(0));
        EXPECT_NE(tiledefs::groundHeights[0], -7);
        EXPECT_EQ(bytes(spritesimage), "sprites.png");
        EXPECT_EQ(bytes(statusimage), "state.png");
        EXPECT_EQ(bytes(bombImage1), c.bomb);
        // Offline the main tileset of the player's level is chosen (here the default one).
        EXPECT_EQ(bytes(tiledefs::mainTileset), c.hosted ? "" : bytes(tiledefs::defaultTileset()));
    }
}

TEST_F(Session, PathTextsLiveUntilTheEndOfTheFrame) {
    TString path = "levels/start.nw";
    const char* internal = toInternalPath(path);
    const char* native = toNativePath("maps/world.kmap");
    path = "changed";
    // Both are still readable (the sanitizers watch these reads) and unchanged.
    EXPECT_STREQ(internal, "levels/start.nw");
    EXPECT_STREQ(native, "maps/world.kmap");
    const char* again = toInternalPath("other");
    EXPECT_STREQ(internal, "levels/start.nw");
    EXPECT_STREQ(again, "other");
    endFrame(50);
    // After endFrame the texts are gone; a new one is independent.
    EXPECT_STREQ(toInternalPath("next"), "next");
}

TEST_F(Session, PlayerViewsOnlyWhileAGameExists) {
    TPlayer* player = addLocalPlayer();
    // A tile buffer for the views' freeing to take; a rebuild would ask for a redraw.
    PlayerView::of(*player).initTileBuffers();
    PlayerView::of(*player).redrawPending = false;
    calls().clear();
    rebuildPlayerViewsIfWorldView();
    freePlayerViewsIfWorldView();
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(PlayerView::of(*player).tileBufferCount(), 1);
    EXPECT_FALSE(PlayerView::of(*player).redrawPending);

    createGame();
    PlayerView::of(*player).freeTileBuffers();
    calls().clear();
    rebuildPlayerViewsIfWorldView();
    EXPECT_EQ(PlayerView::of(*player).tileBufferCount(), 1);
    EXPECT_TRUE(PlayerView::of(*player).redrawPending);
    freePlayerViewsIfWorldView();
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(PlayerView::of(*player).tileBufferCount(), 0);
}

}  // namespace
