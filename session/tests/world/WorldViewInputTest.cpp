// The keys and buttons the world-view control hands back, on a real local player: the script
// events they raise on it, the menu pages that keep them, the details flag, emoticons, the weapon
// grid, and the trigger actions of presses (online also sent to the loopback peer).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/TServerLevel.h"
#include "session/WindowKeys.h"
#include "session/WorldViewInput.h"
#include "session/tests/PeerClient.h"
#include "session/tests/WorldViewKeyEvents.h"
#include "session/tests/world/LocalPlayerInput.h"

namespace session_world_view_input_test {
namespace {

using Texts = std::vector<std::string>;
using world_input_test::LocalPlayerInput;

using session_test::key;

// Key, button and wheel calls go straight into the Game_ handlers, and their effects are read from
// a local player that records each script event, action and menu operation as a text in its calls
// list. The order of that list matters, so steps clear it before the next input. Besides the
// player, the handlers change shared state: the key table, middleButtonDown and mouseWheelDelta. A
// local player has to be added before any input, which the key tests do themselves and the mouse
// fixture does in its constructor.
class WorldViewKeys : public LocalPlayerInput {};

TEST_F(WorldViewKeys, ReleasesClearTheKeyStateAndTheDetailsFlag) {
    addLocalPlayer();
    // Key and flag are set by hand, without a key-down, so the release alone has to clear both,
    // even though no feature was enabled for the flag.
    setKeyState('R', true);
    player->detailsFlag = true;
    EXPECT_FALSE(Game_onKeyUp(key('R')));
    EXPECT_FALSE(isKeyDown('R'));
    EXPECT_FALSE(player->detailsFlag);
}

TEST_F(WorldViewKeys, KeyDownRaisesKeyPressedAndRecordsTheKey) {
    addLocalPlayer();
    struct Case {
        const char* name;
        WorldViewKeyEvent event;
        Texts calls;
    };
    // The event code is the key plus its modifiers: 'A' is 65 and modifier 0x01 adds 256, giving
    // 321; '2' is 50 and 0x04 adds 512, giving 562. A tab leaves the text field empty, and with
    // code 0 as well there is nothing to report, so no event is raised.
    const std::vector<Case> cases = {
        {"Shift+A with its text", key('A', 0x01, "A"), {"event 16 321,A,-1"}},
        {"a control character is no text", key('X', 0, "\t"), {"event 16 88,,-1"}},
        {"code 0 with a control character", key(0, 0, "\t"), {}},
        {"code 0 with printable text", key(0, 0, "e"), {"event 16 0,e,-1"}},
        {"Ctrl+letter shows its emoticon", key('E', 0x04), {"emoticon e"}},
        {"Ctrl+digit goes on", key('2', 0x04), {"event 16 562,,-1"}},
    };
    for (const Case& c : cases) {
        player->calls.clear();
        Game_onKeyDown(c.event);
        EXPECT_EQ(player->calls, c.calls) << c.name;
    }
    EXPECT_TRUE(isKeyDown('X'));
    EXPECT_FALSE(isKeyDown('E')) << "an emoticon key is consumed";

    player->calls.clear();
    showMenu(1);
    Game_onKeyDown(key('Q', 0, "q"));
    EXPECT_TRUE(player->calls.empty()) << "the map page keeps its keys";
    // Three keys give two calls: 46 drops the weapon, and only one of the two presses of 13, plain
    // or with modifier 0x01, navigates.
    showMenu(2);
    Game_onKeyDown(key(46));
    Game_onKeyDown(key(13));
    Game_onKeyDown(key(13, 0x01));
    EXPECT_EQ(player->calls, (Texts{"drop weapon", "navigate 4"}));
    // Leaves the menu, so that the next keys are not kept by its page.
    player->playState = 0;

    Game_onKeyDown(key('R'));
    EXPECT_FALSE(player->detailsFlag) << "without the feature";
    player->enabledFeatures = 0x8;
    Game_onKeyDown(key('R'));
    EXPECT_TRUE(player->detailsFlag);
}

// The pointer is 48 and 64 pixels into a view whose corner is at (16, 32), so its canvas position
// is (64, 96). At 16 pixels a tile that is 3 and 4 tiles past the view origin (10, 5).
class WorldViewMouse : public LocalPlayerInput {
protected:
    WorldViewMouse() {
        addLocalPlayer();
        player->mapLevelX = 2;
        player->mapLevelY = 1;
        player->viewOriginX = 10;
        player->viewOriginY = 5;
        player->viewX = 16;
        player->viewY = 32;
        player->viewWidth = 320;
        player->viewHeight = 240;
        canvas->setPointerPosition(0, Point2I{16 + 48, 32 + 64});  // 3 and 4 tiles into the view
    }
};

TEST_F(WorldViewMouse, PressesRaiseMouseDownWithDoublesOnEvenCounts) {
    // Event 10 is a press and 11 a release. Counts 1 and 3 give one "left" each, while 2 and 4
    // give "left" followed by "double", six events in all.
    for (int clicks = 1; clicks <= 4; ++clicks) Game_onMouseButton(0, true, clicks, 0);
    EXPECT_EQ(player->callsStartingWith("event"),
              (Texts{"event 10 left", "event 10 left", "event 10 double", "event 10 left", "event 10 left",
                     "event 10 double"}));
    player->calls.clear();
    Game_onMouseButton(2, false, 1, 0);
    Game_onMouseButton(1, true, 1, 0);
    EXPECT_TRUE(middleButtonDown);
    Game_onMouseButton(1, false, 1, 0);
    EXPECT_FALSE(middleButtonDown);
    // A button number other than the three known ones raises no event, so the list below ends with
    // the middle release.
    Game_onMouseButton(5, true, 1, 0);
    EXPECT_EQ(player->callsStartingWith("event"),
              (Texts{"event 11 right", "event 10 middle", "event 11 middle"}));
}

TEST_F(WorldViewMouse, LeftPressesTriggerAtTheWorldPointAndGoToTheServer) {
    // A level is 64 tiles wide and high, so x is 2 * 64 + 10 + 3 = 141 and y is 1 * 64 + 5 + 4 =
    // 73. One call with a count of 2 raises both actions, the plain one first.
    Game_onMouseButton(0, true, 2, 0);
    EXPECT_EQ(player->callsStartingWith("action"),
              (Texts{"action leftmouse 141 73", "action doublemouse 141 73"}));
    // Online the server gets both at the level-local point 13, 9 (half tiles + 32: ':' and '2'),
    // and nothing of the press made offline.
    client_test::PeerClient server;
    ASSERT_NE(server.open(player, 2), nullptr);
    player->calls.clear();
    Game_onMouseButton(0, true, 2, 0);
    const auto sent = server.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, 38);
    EXPECT_EQ(sent[0].data, "   :2leftmouse");
    EXPECT_EQ(sent[1].id, 38);
    EXPECT_EQ(sent[1].data, "   :2doublemouse");
}

TEST_F(WorldViewMouse, MenuPagesTakePresses) {
    // The sign page (3): a left press reads on (down), a right one goes back (up), a middle one
    // (the map key) closes it, clearing the sign back to line 1.
    TServerLevel level(TString("square.kelno"));
    player->setLevel(&level);
    player->signText = TString("1\n2\n3\n4\n5\n6\n7");
    player->signLine = 3;
    showMenu(3);
    struct Press {
        int button;
        int signLine;
        int playState;
    };
    for (const Press& p : std::vector<Press>{{0, 6, 1}, {2, 3, 1}, {1, 1, 0}}) {
        player->calls.clear();
        Game_onMouseButton(p.button, true, 1, 0);
        EXPECT_EQ(player->signLine, p.signLine) << p.button;
        EXPECT_EQ(player->playState, p.playState) << p.button;
        EXPECT_TRUE(player->callsStartingWith("action").empty()) << "the page took the press";
    }
    // The level is local to this test while the player belongs to the fixture, so the player must
    // let go of it before it is destroyed.
    player->setLevel(nullptr);

    player->calls.clear();
    // The weapon grid is asked first, with the canvas position rather than one relative to the
    // view. Its answer decides whether the press also becomes an event.
    showMenu(2);
    Game_onMouseButton(0, true, 1, 0);
    ASSERT_FALSE(player->calls.empty());
    EXPECT_EQ(player->calls.front(), "select weapon 64 96");
    EXPECT_EQ(player->callsStartingWith("event"), Texts{"event 10 left"})
        << "nothing selected: the press goes on";
    EXPECT_EQ(player->playState, 1);
    player->calls.clear();
    player->selects = true;
    Game_onMouseButton(0, true, 1, 0);
    EXPECT_EQ(player->calls, Texts{"select weapon 64 96"});
    EXPECT_EQ(player->playState, 0) << "a weapon chosen closes the menu";
    // The player would still accept a selection here, so the missing select call can only come
    // from hosted mode.
    showMenu(2);
    player->calls.clear();
    hostState().hostedMode = true;
    Game_onMouseButton(0, true, 1, 0);
    EXPECT_TRUE(player->callsStartingWith("select").empty()) << "hosted mode skips the menu";
}

TEST_F(WorldViewMouse, WheelStepsCountAndRaiseOutsideTheMenuPages) {
    // True adds one and false takes one away, so the total is 1 + 1 - 1 = 1. The event has no
    // text, so a script cannot tell the direction from it.
    Game_onMouseWheel(true);
    Game_onMouseWheel(true);
    Game_onMouseWheel(false);
    EXPECT_EQ(mouseWheelDelta, 1);
    EXPECT_EQ(player->calls, (Texts{"event 12 ", "event 12 ", "event 12 "}));
    player->calls.clear();
    showMenu(1);
    // The map page holds back the event but not the count, which still drops from 1 to 0.
    Game_onMouseWheel(false);
    EXPECT_EQ(mouseWheelDelta, 0);
    EXPECT_TRUE(player->calls.empty());
}

}  // namespace
}  // namespace session_world_view_input_test
