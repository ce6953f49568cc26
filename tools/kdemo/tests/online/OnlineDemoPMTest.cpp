// The online demo's private message, played against the whole engine as the program runs it
// online (the main window on the headless GLES context, the first GUI, every frame drawn): the
// game server gives the message window's weapon "-PMWindow", then the second player, Ann, writes
// to the player (packet 37). The weapon's script catches "onPM" and shows what she wrote in its
// conversation view; the user presses the reply input, types and presses "Send", and the game
// server receives the reply as packet 28 addressed to her; once she has left, a reply stays
// unsent; the close box of the window's frame closes it. The window with the typed reply is written as
// pm_window_online.png under $KELNO_TEST_PNG_DIR (default /tmp/kelno-test-png/).
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "actors/TServerPlayer.h"
#include "base/TList.h"
#include "base/TString.h"
#include "client/hooks.h"
#include "client/settings/InputEvent.h"
#include "client/settings/LoginInfo.h"
#include "graphics/TWindow.h"
#include "gui/GuiCanvas.h"
#include "gui/controls/GuiButtonCtrl.h"
#include "gui/shell/GuiWindowCtrl.h"
#include "net/TClient.h"
#include "net/tests/DemoPeers.h"
#include "player/TPlayer.h"
#include "richtext/GuiPMCtrl.h"
#include "script/TScriptUniverse.h"
#include "session/FirstGui.h"
#include "session/Frame.h"
#include "session/FrontEndInput.h"
#include "session/Session.h"
#include "startup/Startup.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/headless/HeadlessGles.h"
#include "testing/peer/ProtocolPeer.h"
#include "tools/kdemo/tests/online/OnlineDemo.h"

// Everything below is local to this file (the tests build in unity batches).
namespace online_demo_pm_test {

namespace {

using online_demo::named;
using online_demo::textOf;

constexpr int kGameWidth = 480;
constexpr int kGameHeight = 320;
// The second player of the scenario and what she writes (tools/kdemo/DemoSources.h): its smiley
// code is shown as the smiley's image.
constexpr int kAnnId = 7;
const char* const kAnnMessage = "Welcome to the demo! <img src=smiley_smile.png>";
// What the user types: a comma makes the message's one element a quoted token.
const char* const kReply = "Thanks, Ann!";

// A press and a release at a point of the control (its own coordinates), through the platform's
// pointer entry points: game (gx, gy) is device (320 - gy, gx).
void tap(GuiControl* control, Point2D local = {8, 8}) {
    const Point2D at = control->localToGlobal(local, true, false);
    deliverPointerMove(mainWindow(), 0, float(kGameHeight - at.y), float(at.x), 0);
    deliverPointerButton(mainWindow(), 0, 1, true, 0);
    deliverPointerButton(mainWindow(), 0, 1, false, 0);
}

// Whether Ann is among the players online ("allplayers").
bool annIsOnline() {
    TScriptUniverse* universe = currentUniverse;
    if (!universe || !universe->allPlayers) return false;
    for (int i = 0; i < universe->allPlayers->count(); ++i) {
        auto* player = dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(universe->allPlayers->get(i)));
        if (player && player->account == "ann") return true;
    }
    return false;
}

std::vector<testing_support::PeerPacket> packetsWithId(testing_support::ProtocolPeer& peer, int id) {
    std::vector<testing_support::PeerPacket> found;
    for (const testing_support::PeerPacket& packet : peer.received()) {
        if (packet.id == id) found.push_back(packet);
    }
    return found;
}

TEST(OnlineDemoPM, TheSecondPlayersMessageShowsAndTheTypedReplyReachesTheGameServer) {
    online_demo::DrawnOnlineDemo demo;
    demo_peers::DemoPeers& peers = demo.peers;
    testing_support::LogCapture log;
    ASSERT_TRUE(demo.start());

    // The weapon came with the level and is not offered for selection; Ann's message opens its
    // window with her name and her text.
    ASSERT_TRUE(online_demo::runDrawnFramesUntil(online_demo::messageWindowShows))
        << ::testing::PrintToString(log.texts());
    auto* player = dynamic_cast<TPlayer*>(localPlayer());
    ASSERT_NE(player, nullptr);
    EXPECT_NE(player->findWeapon(TString("-PMWindow")), nullptr);
    EXPECT_EQ(textOf(named<GuiPMCtrl>("PMWindow_View")), kAnnMessage);
    EXPECT_EQ(textOf(named<GuiMLTextCtrl>("PMWindow_Title")), "Message from Ann");
    EXPECT_TRUE(annIsOnline());

    // The user presses the input, types the reply and sees it there.
    auto* input = named<GuiPMEditCtrl>("PMWindow_Input");
    auto* send = named<GuiButtonCtrl>("PMWindow_Send");
    ASSERT_NE(input, nullptr);
    ASSERT_NE(send, nullptr);
    tap(input);
    online_demo::runDrawnFrame();
    deliverKeyEvent(InputEvent::actionPress, 0, TString(kReply), 0);
    online_demo::runDrawnFrame();
    EXPECT_EQ(textOf(input), kReply);
    const std::vector<uint8_t> picture = headless_gles::readGamePicture();
    ASSERT_EQ(picture.size(), size_t(kGameWidth) * kGameHeight * 4);
    EXPECT_NE(testing_support::writePng("pm_window_online", picture.data(), kGameWidth, kGameHeight, 4), "");
    EXPECT_TRUE(packetsWithId(*peers.game, 28).empty()) << "nothing is sent before the button";

    // "Send": one packet 28 to Ann alone (count 1, her id) with the typed line as one quoted
    // element; the input empties and the title says where the reply went.
    tap(send);
    ASSERT_TRUE(online_demo::runDrawnFramesUntil([&] { return !packetsWithId(*peers.game, 28).empty(); }))
        << ::testing::PrintToString(log.texts());
    const std::vector<testing_support::PeerPacket> replies = packetsWithId(*peers.game, 28);
    ASSERT_EQ(replies.size(), 1u);
    const std::string recipients =
        std::string{char(32 + 0), char(32 + 1)} + std::string{char(32 + 0), char(32 + kAnnId)};
    EXPECT_EQ(replies[0].data, recipients + "\"" + kReply + "\"");
    EXPECT_EQ(textOf(input), "");
    EXPECT_EQ(textOf(named<GuiMLTextCtrl>("PMWindow_Title")), "Reply sent to Ann");

    // Ann leaves (packet 8 with her leave record, 51): a reply typed to her now is not sent and
    // stays in the input, and the title says why.
    peers.game->send(8, std::string{char(32 + 0), char(32 + kAnnId), char(32 + 51)});
    ASSERT_TRUE(online_demo::runDrawnFramesUntil([] { return !annIsOnline(); }));
    tap(input);
    online_demo::runDrawnFrame();
    deliverKeyEvent(InputEvent::actionPress, 0, TString("Still there?"), 0);
    online_demo::runDrawnFrame();
    tap(send);
    ASSERT_TRUE(online_demo::runDrawnFramesUntil(
        [] { return textOf(named<GuiMLTextCtrl>("PMWindow_Title")) == "Not sent: the player has left"; }));
    EXPECT_EQ(textOf(input), "Still there?");
    EXPECT_EQ(packetsWithId(*peers.game, 28).size(), 1u);

    // The window turned the cursor on, so that the pointer reaches it; the close box hides it and
    // turns the cursor off again, as the game had it.
    GuiCanvas* canvas = GuiCanvas::getCanvasForWindow(mainWindow());
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->cursorOn);
    auto* window = named<GuiWindowCtrl>("PMWindow");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->canClose);
    const RectI box = window->closeButtonRect;
    ASSERT_GT(box.width, 0) << "the frame drew no close box";
    tap(window, {box.x + box.width / 2.0, box.y + box.height / 2.0});
    ASSERT_TRUE(online_demo::runDrawnFramesUntil([] { return !named<GuiWindowCtrl>("PMWindow")->visible; }));
    EXPECT_FALSE(canvas->cursorOn);
    EXPECT_EQ(log.texts("scripterrors"), std::vector<std::string>{});
    EXPECT_EQ(peers.game->failures(), std::vector<std::string>{});
}

}  // namespace

}  // namespace online_demo_pm_test
