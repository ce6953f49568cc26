// The demo's tennis weapon (data/demo/offline/Tennis.kasm) against the engine: opengame() builds
// the window with the court, the trail and the tennis control once and serves; a click near the
// ball as it comes to the near side returns it, a click beside it does not; the far player
// returns the ball at its bounce on the far half.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/FileIndex.h"
#include "base/FolderScan.h"
#include "base/hooks.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "games/GuiTennisCtrl.h"
#include "graphics/DrawOperations.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "gui/GuiControl.h"
#include "gui/controls/GuiShowImgCtrl.h"
#include "script/TScriptUniverse.h"
#include "testing/TempDir.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/vm/VmTestWorld.h"
#include "tools/kasm/Kasm.h"

namespace tennis_demo_test {
namespace {

class TennisDemo : public ::testing::Test {
public:
    void SetUp() override {
        const kasm::AssembleResult code =
            kasm::assemble(testing_support::readFileBytes(std::string(KELNO_TEST_SOURCE_DIR) +
                                                          "/../../data/demo/offline/Tennis.kasm"),
                           "Tennis.kasm");
        ASSERT_TRUE(code.ok) << code.error;
        weapon = world.addWeapon(TString("games/Tennis"));
        weapon->loadCompiledScript(code.code());
        world.universe()->tick();
    }

    template <typename T>
    T* named(const char* name) const {
        return dynamic_cast<T*>(world.universe()->findVar(TString(name)));
    }

    void openGame() {
        delete weapon->callFunction(TString("opengame"), nullptr);
        world.universe()->tick();
    }

    // Frames until the ball has bounced on the given side of the net, or up to a limit.
    bool stepUntilBounceOn(GuiTennisCtrl& ball, bool nearHalf) {
        for (int frame = 0; frame < 400; ++frame) {
            const int32_t before = ball.bounced;
            ball.onPreRender();
            if (ball.bounced != before && (ball.ballY > 0) == nearHalf) return true;
            world.universe()->tick();
        }
        return false;
    }

    // A press of the pointer at the ball's centre moved by (dx, dy), as the canvas raises it.
    void clickNearBall(GuiTennisCtrl& ball, double dx, double dy) {
        const Point2D at = ball.clientToGlobal({ball.realX + 6 + dx, ball.realY + 6 + dy}, true, false);
        ball.triggerEvent("onMouseDown", "iiiii", 0, int(at.x), int(at.y), 1, 0);
        world.universe()->tick();
    }

    testing_support::VmTestWorld world;
    TKelnoVar* weapon = nullptr;
};

TEST_F(TennisDemo, OpenGameBuildsTheCourtOnceAndServesTowardTheNearHalf) {
    openGame();
    auto* window = named<GuiControl>("Tennis_Window");
    auto* ball = named<GuiTennisCtrl>("Tennis_Ball");
    auto* trail = named<GuiShowImgCtrl>("Game_Tennis_BallEffect");
    ASSERT_NE(window, nullptr);
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(ball->getParent(), window);
    EXPECT_NE(trail->getShowImg()->emitter, nullptr);
    ASSERT_NE(named<GuiShowImgCtrl>("Tennis_Court"), nullptr);
    EXPECT_EQ(ball->side, 1);
    EXPECT_TRUE(ball->inFlight);
    EXPECT_GT(ball->velocityY, 0) << "the far player serves";
    EXPECT_FLOAT_EQ(ball->screenCenterX, 230);
    EXPECT_TRUE(ball->slowDown);

    const int children = window->childCount();
    openGame();
    EXPECT_EQ(named<GuiControl>("Tennis_Window"), window) << "a second call shows the same window";
    EXPECT_EQ(window->childCount(), children);
}

TEST_F(TennisDemo, AClickNearTheBallReturnsItAndTheFarPlayerPlaysItBack) {
    openGame();
    auto* ball = named<GuiTennisCtrl>("Tennis_Ball");
    ASSERT_NE(ball, nullptr);
    ASSERT_TRUE(stepUntilBounceOn(*ball, true)) << "the serve lands on the near half";
    world.universe()->tick();
    ASSERT_EQ(ball->side, 1);
    ball->onPreRender();

    clickNearBall(*ball, 30, 0);
    EXPECT_EQ(ball->side, 1) << "30 pixels beside the ball is a miss";
    clickNearBall(*ball, 10, -12);
    EXPECT_EQ(ball->side, 0) << "a click near the ball returns it";
    EXPECT_LT(ball->velocityY, 0);
    EXPECT_EQ(ball->bounced, 0);

    ASSERT_TRUE(stepUntilBounceOn(*ball, false)) << "the return lands on the far half";
    world.universe()->tick();
    EXPECT_EQ(ball->side, 1) << "the far player plays it back";
    EXPECT_GT(ball->velocityY, 0);
    EXPECT_TRUE(ball->inFlight);
}

TEST_F(TennisDemo, ABallThatBouncesTwiceOnTheNearHalfIsServedAgain) {
    openGame();
    auto* ball = named<GuiTennisCtrl>("Tennis_Ball");
    ASSERT_NE(ball, nullptr);
    ASSERT_TRUE(stepUntilBounceOn(*ball, true));
    world.universe()->tick();
    ASSERT_TRUE(stepUntilBounceOn(*ball, true));
    world.universe()->tick();
    EXPECT_EQ(ball->bounced, 0) << "a new serve";
    EXPECT_LT(ball->ballY, -300);
    EXPECT_EQ(ball->side, 1);
}

// The window as a player sees it, drawn from the pictures kdemo generated (written as
// tennis_demo.png): the court, the ball in the air over its shadow on the near half.
TEST_F(TennisDemo, TheWindowShowsTheGeneratedCourtBallAndShadow) {
    const std::string data = KELNO_BUILD_DATA_DIR;
    if (!std::filesystem::exists(data + "/skilltennis_court.png"))
        GTEST_SKIP() << "the demo set is not built";
    const TString previousBase = getBaseFolder(), previousUser = getUserFolder();
    testing_support::TempDir user;
    setDataFolders(TString(data.c_str()), TString(user.path().c_str()));
    scanFolderStructure();
    openGame();
    auto* window = named<GuiControl>("Tennis_Window");
    auto* ball = named<GuiTennisCtrl>("Tennis_Ball");
    ASSERT_NE(ball, nullptr);
    for (int frame = 0; frame < 70 && ball->ballY < 60; ++frame) {
        ball->onPreRender();
        world.universe()->tick();
    }
    TDrawingPanelPixelBuffer panel(nullptr, 480, 320, 2, 0);
    TPanelInterface* saved = currentDrawingPanel();
    setCurrentDrawingPanel(&panel);
    // The window's frame, then its children where they lie (outside a canvas they are not awake,
    // and the window would pass them over). A show-image draws through the local player's view,
    // which this world has not: the court's picture is drawn where its control lies instead.
    window->onRender(window->getPosition());
    auto* court = named<GuiControl>("Tennis_Court");
    ASSERT_NE(court, nullptr);
    const Point2D corner = court->clientToGlobal({0, 0}, true, false);
    Draw_Image(TString("skilltennis_court.png"), corner.x, corner.y, 460, 260, 0, 0, 460, 260);
    for (int i = 0; i < window->childCount(); ++i) {
        GuiControl* child = window->childAt(i);
        const Point2D at = child->clientToGlobal({0, 0}, true, false);
        child->onRender({int(at.x), int(at.y)});
    }
    setCurrentDrawingPanel(saved);
    testing_support::writePanelPng("tennis_demo", panel, 480, 320);
    // The ball's yellow at its centre, in the window's client area.
    const Point2D centre = ball->clientToGlobal({ball->realX + 6, ball->realY + 6}, true, false);
    const uint32_t rgb = testing_support::panelRgbAt(panel, int(centre.x), int(centre.y));
    EXPECT_GT((rgb >> 8) & 0xff, 200u) << std::hex << rgb;
    clearFileIndex();
    setDataFolders(previousBase, previousUser);
}

}  // namespace
}  // namespace tennis_demo_test
