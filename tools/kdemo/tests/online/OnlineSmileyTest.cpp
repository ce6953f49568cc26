// The online demo's smiley, played against the whole engine as the program runs it online, drawn:
// the game server sends its smiley table and the smiley's image before the second player writes,
// and her message, which ends in the table's code, shows the image in the message window's
// conversation view. The frame is written as pm_smiley_online.png under $KELNO_TEST_PNG_DIR.
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/TString.h"
#include "client/hooks.h"
#include "client/settings/LoginInfo.h"
#include "gui/shell/GuiWindowCtrl.h"
#include "net/TClient.h"
#include "net/tests/DemoPeers.h"
#include "richtext/GuiPMCtrl.h"
#include "script/TScriptUniverse.h"
#include "session/FirstGui.h"
#include "session/Session.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/headless/HeadlessGles.h"
#include "tools/kdemo/DemoSources.h"
#include "tools/kdemo/tests/online/OnlineDemo.h"

// Everything below is local to this file (the tests build in unity batches).
namespace online_smiley_test {

namespace {

using online_demo::named;
using online_demo::textOf;

constexpr int kGameWidth = 480;
constexpr int kGameHeight = 320;

// The smiley's face colour (DemoSources.h's sheet: #f2c12e), as the 5-6-5 screen keeps it.
bool isSmileyYellow(const uint8_t* pixel) {
    auto near = [](int value, int wanted) { return value >= wanted - 12 && value <= wanted + 12; };
    return near(pixel[0], 0xf2) && near(pixel[1], 0xc1) && near(pixel[2], 0x2e);
}

TEST(OnlineSmiley, TheMessagesSmileyCodeShowsTheServersSmileyImage) {
    online_demo::DrawnOnlineDemo demo;
    demo_peers::DemoPeers& peers = demo.peers;
    testing_support::LogCapture log;
    ASSERT_TRUE(demo.start());

    // Ann's message, its code replaced by the image.
    ASSERT_TRUE(online_demo::runDrawnFramesUntil(online_demo::messageWindowShows))
        << ::testing::PrintToString(log.texts());
    const std::string image = std::string("<img src=") + kdemo::demoSmileyImage + ">";
    EXPECT_EQ(textOf(named<GuiPMCtrl>("PMWindow_View")), "Welcome to the demo! " + image);

    // The image in the view on screen.
    for (int i = 0; i < 3; ++i) online_demo::runDrawnFrame();
    const std::vector<uint8_t> picture = headless_gles::readGamePicture();
    ASSERT_EQ(picture.size(), size_t(kGameWidth) * kGameHeight * 4);
    EXPECT_NE(testing_support::writePng("pm_smiley_online", picture.data(), kGameWidth, kGameHeight, 4), "");
    GuiPMCtrl* view = named<GuiPMCtrl>("PMWindow_View");
    ASSERT_NE(view, nullptr);
    const Point2D at = view->localToGlobal({0, 0}, true, false);
    int yellow = 0;
    for (int y = std::max(0, int(at.y)); y < std::min(kGameHeight, int(at.y) + view->bounds.height); ++y) {
        for (int x = std::max(0, int(at.x)); x < std::min(kGameWidth, int(at.x) + view->bounds.width); ++x) {
            if (isSmileyYellow(&picture[(size_t(y) * kGameWidth + size_t(x)) * 4])) ++yellow;
        }
    }
    // The 16 x 16 face less its eyes and mouth.
    EXPECT_GT(yellow, 120) << "no smiley in the conversation view";
    EXPECT_EQ(log.texts("scripterrors"), std::vector<std::string>{});
    EXPECT_EQ(peers.game->failures(), std::vector<std::string>{});
}

}  // namespace

}  // namespace online_smiley_test
