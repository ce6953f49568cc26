// The online demo's connection lost after Ann's private message was shown, played against the
// whole engine drawn as the program runs it online: the game server closes the connection, the
// login server no longer listens, so the re-login is refused and the client falls back to
// offline play. Nothing the online game made stays: the message window and its controls leave
// the GUI (no dead control stays drawn without its script and profile), and the status bar
// shows the hearts of an offline start, not the game server's five. The picture after the
// fall-back is written as online_drop_after_pm.png under $KELNO_TEST_PNG_DIR (default
// /tmp/kelno-test-png/).
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/hooks.h"
#include "client/hooks.h"
#include "client/settings/LoginInfo.h"
#include "graphics/TWindow.h"
#include "gui/GuiCanvas.h"
#include "gui/shell/GuiWindowCtrl.h"
#include "net/TClient.h"
#include "net/tests/DemoPeers.h"
#include "player/TPlayer.h"
#include "richtext/GuiPMCtrl.h"
#include "script/TScriptUniverse.h"
#include "session/Connection.h"
#include "session/FirstGui.h"
#include "session/Frame.h"
#include "session/Session.h"
#include "startup/Startup.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/headless/HeadlessGles.h"
#include "testing/peer/ProtocolPeer.h"
#include "tools/kdemo/tests/online/OnlineDemo.h"

// Everything below is local to this file (the tests build in unity batches).
namespace online_drop_after_pm_test {

namespace {

using online_demo::named;
using online_demo::textOf;

constexpr int kGameWidth = 480;
constexpr int kGameHeight = 320;
// The game server's hearts and an offline start's (tools/kdemo/DemoSources.h, player/TPlayer.h).
constexpr int kServerHearts = 5;
constexpr int kOfflineHearts = 3;

// Every control below `control` in the GUI's tree.
void collectTree(const GuiControl* control, std::vector<const GuiControl*>& out) {
    for (int i = 0; i < control->controls->count(); ++i) {
        if (const GuiControl* child = control->childAt(i)) {
            out.push_back(child);
            collectTree(child, out);
        }
    }
}

// The controls of the tree named like the message window's ("PMWindow..."), and those that the
// scripts no longer reach (destroyed but still in the tree, so still drawn).
std::vector<std::string> leftovers(const GuiCanvas& canvas) {
    std::vector<const GuiControl*> tree;
    collectTree(&canvas, tree);
    std::vector<std::string> found;
    for (const GuiControl* control : tree) {
        const std::string name(control->name.text(), size_t(control->name.length()));
        if (name.rfind("PMWindow", 0) == 0) found.push_back(name);
        if (control->destroyed) found.push_back("destroyed " + name);
    }
    return found;
}

bool inOfflinePlay() {
    auto* player = dynamic_cast<TPlayer*>(localPlayer());
    return !currentClient() && isOfflineOrLoginServer() == 2 && player && player->level &&
           !player->levelLoading;
}

TEST(OnlineDropAfterPM, TheFallBackLeavesNoOnlineWindowAndTheOfflineHearts) {
    online_demo::DrawnOnlineDemo demo;
    demo_peers::DemoPeers& peers = demo.peers;
    testing_support::LogCapture log;
    resetPacedRelogin();
    ASSERT_TRUE(demo.start());
    GuiCanvas* canvas = GuiCanvas::getCanvasForWindow(mainWindow());
    ASSERT_NE(canvas, nullptr);

    // Online: Ann's message shows in its window, and the game server gave five hearts.
    ASSERT_TRUE(online_demo::runDrawnFramesUntil(online_demo::messageWindowShows))
        << ::testing::PrintToString(log.texts());
    auto* player = dynamic_cast<TPlayer*>(localPlayer());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getMaxHP(), kServerHearts);
    EXPECT_EQ(player->getHP(), kServerHearts);
    EXPECT_FALSE(leftovers(*canvas).empty()) << "the message window is not in the GUI";

    // The connection goes and the login server with it: the re-login is refused, offline play
    // begins.
    peers.login->stopListening();
    peers.game->close();
    ASSERT_TRUE(online_demo::runDrawnFramesUntil(inOfflinePlay)) << ::testing::PrintToString(log.texts());
    for (int i = 0; i < 5; ++i) online_demo::runDrawnFrame();
    const std::vector<uint8_t> picture = headless_gles::readGamePicture();
    ASSERT_EQ(picture.size(), size_t(kGameWidth) * kGameHeight * 4);
    EXPECT_NE(testing_support::writePng("online_drop_after_pm", picture.data(), kGameWidth, kGameHeight, 4),
              "");

    EXPECT_EQ(leftovers(*canvas), std::vector<std::string>{});
    EXPECT_EQ(named("PMWindow"), nullptr);
    EXPECT_EQ(named("PMWindowInputProfile"), nullptr);
    EXPECT_EQ(player->getMaxHP(), kOfflineHearts);
    EXPECT_EQ(player->getHP(), kOfflineHearts);
    EXPECT_EQ(log.texts("scripterrors"), std::vector<std::string>{});
}

}  // namespace

}  // namespace online_drop_after_pm_test
