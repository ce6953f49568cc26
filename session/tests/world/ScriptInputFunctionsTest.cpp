// The script names over keys, the pointer, the view's focus and the screen, on a real canvas and a
// real local player: built-in game screens hide the game keys, modifiers must match, the pointer
// moves between screen, view and world positions (and stays put for a view without size or a
// non-finite number), injected key and pointer events take the input roads.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "client/Host.h"
#include "client/settings/hooks.h"
#include "graphics/ImageCache.h"
#include "gui/GuiControl.h"
#include "level/TServerLevel.h"
#include "player/tests/GlobalCalls.h"
#include "script/hooks.h"
#include "session/ScriptInputFunctions.h"
#include "session/WorldViewInput.h"
#include "session/tests/world/LocalPlayerInput.h"
#include "testing/ScopedSeam.h"
#include "testing/TempDir.h"
#include "testing/graphics/MemoryBitmaps.h"
#include "testing/script/TestUniverse.h"
#include "tools/kasm/Kasm.h"

namespace session_script_input_test {
namespace {

using player_test::callGlobal;
using player_test::intArg;
using player_test::numberArg;
using player_test::readGlobal;
using player_test::textArg;
using player_test::writeGlobal;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Keeps the key records it is given and takes none.
class RecordingControl : public GuiControl {
public:
    explicit RecordingControl(const char* name) : GuiControl(TString(name)) {}
    // Returning false leaves the event untaken, so delivery carries on as if this control had only
    // watched. Returning true would change the routing under test.
    bool onInputEvent(const InputEvent& event) override {
        received.push_back(event);
        return false;
    }
    std::vector<InputEvent> received;
};

// Fixture with the default key bindings on a real canvas and a world view that holds a chat bar.
// The keyboard starts in the view, and a test moves it to the chat bar to make the game lose it.
// There is no local player until a test adds one, so the values read without a player can be
// checked first.
class ScriptInput : public world_input_test::LocalPlayerInput {
protected:
    ScriptInput() {
        // Bindings are emptied and then set to the defaults, so the action numbers used below (S
        // is 5, Tab is 8) hold whatever bindings stood before.
        removeAllControlBindings();
        initDefaultControlBindings();
        view = new RecordingControl("WorldView");
        chatBar = new RecordingControl("ChatBar");
        canvas->addObject(view);
        // The chat bar stands in the world view, as the game GUI places it.
        view->addObject(chatBar);
        canvas->setFirstResponder(view);
        // The seam already refers to views by now, since members are built before this body runs.
        // Filling the field is enough for the input code to find the view.
        views.view2D = view;
    }
    ~ScriptInput() override {
        // The level is a member of this class and is destroyed before the base class is, so the
        // player has to leave it here or it would point at a dead level. The player is null in
        // tests that never added one.
        if (player && player->level) player->setLevel(nullptr);
    }

    bool flag(const char* function, std::initializer_list<TNativeValue> args) {
        return callGlobal(function, args).asBool();
    }
    // The local player in a level of its own, its view 480 x 320 at (32, 16).
    void playerInLevel() {
        // The view's size comes with the player added here; the lines after it set only the offset
        // and the place in the level.
        addLocalPlayer();
        player->viewX = 32;
        player->viewY = 16;
        player->setLevel(&level);
        player->setlocalx(20);
        player->setlocaly(30);
    }

    // Stands in for the game's world views and answers from two plain fields, so a test can swap a
    // view in the middle of its run. Null means there is no such view.
    struct Views final : SettingsWorldView {
        GuiControl* worldView2D() override { return view2D; }
        GuiControl* worldView3D() override { return view3D; }
        GuiControl* view2D = nullptr;
        GuiControl* view3D = nullptr;
    } views;
    // Has to stay declared after views: it binds to that object when built and, as members go in
    // reverse order, lets go of it before the object is destroyed.
    ScopedSeam<SettingsWorldView> viewSeam{views};
    RecordingControl* view = nullptr;
    RecordingControl* chatBar = nullptr;
    TServerLevel level{TString("script_input.nw")};
};

TEST_F(ScriptInput, BuiltInGameScreensHideEveryHeldKey) {
    addLocalPlayer();
    // Two separate records are set: dispatchGameKey marks the action that keydown asks for by
    // number, and setKeyState marks the raw key that keydown2 asks for by code.
    dispatchGameKey('S', true);  // attack, 5
    setKeyState('S', true);
    struct Row {
        const char* screen;
        int32_t playState;
        int32_t page;
        bool keysSeen;
    };
    const Row rows[] = {
        {"playing", PlayState::playing, MenuPage::none, true},
        {"pause", PlayState::menuOpen, MenuPage::pause, false},
        {"map", PlayState::menuOpen, MenuPage::map, false},
        {"weapons", PlayState::menuOpen, MenuPage::itemList, false},
        {"a sign", PlayState::menuOpen, MenuPage::reading, true},
    };
    // S stays held through all rows and only the screen changes. The sign row comes after three
    // hidden ones and sees the key again, so hiding must not clear the held state; it also shows
    // that an open menu alone does not hide keys.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.screen);
        player->playState = row.playState;
        player->menuPage = row.page;
        EXPECT_EQ(flag("keydown", {intArg(5)}), row.keysSeen);
        // The global forms do without the view's focus, yet the built-in screens hide keys from
        // them as well.
        EXPECT_EQ(flag("keydownglobal", {intArg(5)}), row.keysSeen);
        EXPECT_EQ(flag("keydown2global", {intArg('S'), intArg(1)}), row.keysSeen);
        EXPECT_EQ(flag("keydown2", {intArg('S'), intArg(1)}), row.keysSeen);
    }
}

TEST_F(ScriptInput, KeysNeedTheWorldViewOrForTheChatActionTheChatBar) {
    addLocalPlayer();
    dispatchGameKey('S', true);
    dispatchGameKey(9, true);  // Tab: switch to chat, 8
    // The keyboard moves to the chat bar inside the view. Action 8 is still seen there, action 5
    // only through the global form.
    view->setFirstResponder(chatBar);
    EXPECT_TRUE(flag("keydown", {intArg(8)}));
    EXPECT_FALSE(flag("keydown", {intArg(5)}));
    EXPECT_TRUE(flag("keydownglobal", {intArg(5)}));
    // With 1 the chat bar's focus counts too; with 0 it does not.
    EXPECT_TRUE(flag("kelnocontrolhasfocus", {intArg(1)}));
    EXPECT_FALSE(flag("kelnocontrolhasfocus", {intArg(0)}));
    canvas->setFirstResponder(view);
    EXPECT_TRUE(flag("keydown", {intArg(5)}));
    // keyname takes an action number and names the key bound to it, while keyname2 takes the key
    // code itself. getkeycode gives the capital's code for a small letter.
    EXPECT_EQ(callGlobal("keyname", {intArg(5)}).asText(), TString("S"));
    EXPECT_EQ(callGlobal("keyname2", {intArg(9)}).asText(), TString("Tab"));
    EXPECT_EQ(callGlobal("getkeycode", {textArg("a")}).asInt(), 'A');
}

TEST_F(ScriptInput, ModifierBitsMustMatchUnlessIgnored) {
    addLocalPlayer();
    setKeyState('A', true);
    struct Row {
        const char* held;
        int code;
        bool exact;
    };
    // The modifiers are added to the key code: 0x100 for Shift, 0x200 for Ctrl, 0x400 for Alt.
    // Ctrl+Shift+A is therefore 65 + 0x300 = 833, and asking for 65 + 0x100 = 321 fails while Ctrl
    // is down too.
    const Row rows[] = {
        {"A", 'A', true},
        {"A", 'A' + 0x100, false},
        {"Shift+A", 'A' + 0x100, true},
        {"Shift+A", 'A', false},
        {"Ctrl+Shift+A", 'A' + 0x100, false},
        {"Ctrl+Shift+A", 'A' + 0x300, true},
        {"Alt+A", 'A' + 0x400, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.held) + " " + std::to_string(row.code));
        const std::string held = row.held;
        // Each row sets all three modifier keys, up or down, so nothing held for the row before
        // leaks into this one.
        setKeyState(160, held.find("Shift") != std::string::npos);
        setKeyState(162, held.find("Ctrl") != std::string::npos);
        setKeyState(164, held.find("Alt") != std::string::npos);
        EXPECT_EQ(flag("keydown2global", {intArg(row.code), intArg(0)}), row.exact);
        // A second argument of 1 ignores the modifiers, so every row matches.
        EXPECT_TRUE(flag("keydown2global", {intArg(row.code), intArg(1)}));
    }
    // Ignoring modifiers does not drop the need for the key itself to be down.
    setKeyState('A', false);
    EXPECT_FALSE(flag("keydown2global", {intArg('A'), intArg(1)}));
}

TEST_F(ScriptInput, ThePointerOnScreenCountsFromTheViewsOffset) {
    canvas->setPointerPosition(0, {50, 60});
    EXPECT_EQ(readGlobal("mousescreenx"), 50) << "no local player: the raw pointer";
    addLocalPlayer();
    player->viewX = 32;
    player->viewY = 8;
    // Writing adds the view's offset and reading takes it off again: 10 + 32 = 42 on the canvas,
    // read back as 10. The other axis keeps its value, here 60.
    writeGlobal("mousescreenx", 10);
    EXPECT_EQ(canvas->getPointerPosition(0).x, 42);
    EXPECT_EQ(canvas->getPointerPosition(0).y, 60);
    EXPECT_EQ(readGlobal("mousescreenx"), 10);
    writeGlobal("mousescreeny", 4);
    EXPECT_EQ(canvas->getPointerPosition(0).y, 12);
    EXPECT_EQ(readGlobal("mousescreeny"), 4);
}

TEST_F(ScriptInput, ThePointerInTheWorldGoesWhereAScriptPutsIt) {
    playerInLevel();
    player->viewOriginX = 4;
    player->viewOriginY = 10;
    writeGlobal("mousex", 10);
    // (10 - 4) tiles of 16 pixels, plus the view's offset.
    EXPECT_EQ(canvas->getPointerPosition(0).x, 96 + 32);
    EXPECT_DOUBLE_EQ(readGlobal("mousex"), 10);
    writeGlobal("mousey", 12.5);
    EXPECT_EQ(canvas->getPointerPosition(0).y, 40 + 16);
    EXPECT_DOUBLE_EQ(readGlobal("mousey"), 12.5);
    EXPECT_EQ(canvas->getPointerPosition(0).x, 128) << "mousey keeps x";

    // Read as 0, each of these gives (0 - 4) * 16 + 32 = -32. The result lies left of the canvas
    // and is kept as it is, not clamped.
    for (double bad : {kNaN, kInf, -kInf}) {
        writeGlobal("mousex", bad);
        EXPECT_EQ(canvas->getPointerPosition(0).x, -64 + 32) << "read as 0: " << bad;
    }
    // A view without size has no scale: the pointer stays.
    canvas->setPointerPosition(0, {70, 80});
    // A width of 0 alone stops both axes: the height is untouched, and the write to mousey still
    // leaves the pointer where it was.
    player->viewWidth = 0;
    writeGlobal("mousex", 10);
    writeGlobal("mousey", 10);
    EXPECT_EQ(canvas->getPointerPosition(0).x, 70);
    EXPECT_EQ(canvas->getPointerPosition(0).y, 80);
}

TEST_F(ScriptInput, WorldAndScreenPositionsConvertBothWays) {
    EXPECT_EQ(callGlobal("screenx", {numberArg(1), numberArg(1)}).asInt(), -1) << "no local player";
    EXPECT_EQ(callGlobal("screeny", {numberArg(1), numberArg(1)}).asInt(), -1);
    EXPECT_EQ(callGlobal("worldx", {numberArg(1), numberArg(1)}).asNumber(), 0);
    playerInLevel();
    player->viewOriginX = 4;
    player->viewOriginY = 10;
    // (10 - 4) * 16 = 96, counted from the view's own corner. The pointer for the same world x
    // stands at 128, because canvas positions include the view's offset of 32.
    EXPECT_EQ(callGlobal("screenx", {numberArg(10), numberArg(12.5)}).asInt(), 96);
    EXPECT_EQ(callGlobal("screeny", {numberArg(10), numberArg(12.5)}).asInt(), 40);
    const double x = callGlobal("worldx", {numberArg(100), numberArg(0)}).asNumber();
    EXPECT_DOUBLE_EQ(x, 4 + 100 / 16.0);
    // The second argument has no effect on x, so even a row far outside the view gives the same
    // result.
    EXPECT_EQ(callGlobal("worldx", {numberArg(100), numberArg(999)}).asNumber(), x);
    EXPECT_DOUBLE_EQ(callGlobal("worldy", {numberArg(100), numberArg(40)}).asNumber(), 12.5);
    // Unlike a write to mousex, the conversion still answers for a view without size: it falls
    // back to 16 pixels a tile, which here equals the scaled result.
    player->viewWidth = 0;
    player->viewHeight = 0;
    EXPECT_DOUBLE_EQ(callGlobal("worldx", {numberArg(100), numberArg(0)}).asNumber(), x) << "unscaled";
    EXPECT_DOUBLE_EQ(callGlobal("worldy", {numberArg(100), numberArg(40)}).asNumber(), 12.5);
    // NaN counts as 0, which leaves the view's origin, 4.
    EXPECT_DOUBLE_EQ(callGlobal("worldx", {numberArg(kNaN), numberArg(0)}).asNumber(), 4);
}

TEST_F(ScriptInput, TheFocusPointOverridesThePlayerUntilReset) {
    EXPECT_FALSE(readGlobal("isfocused"));
    EXPECT_EQ(readGlobal("focusx"), 0) << "no local player";
    playerInLevel();
    player->mapLevelX = 1;
    player->mapLevelY = 2;
    EXPECT_FALSE(readGlobal("isfocused"));
    // The focus is in world tiles: the local place plus 64 for each level of the map, so 20 + 1 *
    // 64 = 84 and 30 + 2 * 64 = 158.
    EXPECT_EQ(readGlobal("focusx"), 20 + 64);
    EXPECT_EQ(readGlobal("focusy"), 30 + 128);
    // The point is taken as world tiles already; no level offset is added to it.
    callGlobal("setfocus", {numberArg(100), numberArg(150)});
    EXPECT_TRUE(readGlobal("isfocused"));
    EXPECT_EQ(readGlobal("focusx"), 100);
    EXPECT_EQ(readGlobal("focusy"), 150);
    callGlobal("resetfocus");
    EXPECT_FALSE(readGlobal("isfocused"));
    EXPECT_EQ(readGlobal("focusx"), 20 + 64);
    EXPECT_EQ(readGlobal("focusy"), 30 + 128);
    // Non-finite numbers become 0, but the call still counts as setting a focus.
    callGlobal("setfocus", {numberArg(kNaN), numberArg(-kInf)});
    EXPECT_TRUE(readGlobal("isfocused"));
    EXPECT_EQ(readGlobal("focusx"), 0);
    EXPECT_EQ(readGlobal("focusy"), 0);
}

TEST_F(ScriptInput, ButtonsAndTheirMasks) {
    GuiCanvasPointer* pointer = canvas->getPointer(0);
    pointer->leftDown = true;
    pointer->rightDown = true;
    // The middle button is a flag of its own, while left and right live in the pointer's record.
    // The mask has to gather both sources.
    middleButtonDown = true;
    EXPECT_EQ(readGlobal("mousebuttonsglobal"), 7);
    EXPECT_EQ(readGlobal("mousebuttons"), 7);
    EXPECT_TRUE(readGlobal("leftmousebutton"));
    EXPECT_TRUE(readGlobal("middlemousebutton"));
    EXPECT_TRUE(readGlobal("rightmousebutton"));
    view->setFirstResponder(chatBar);
    EXPECT_EQ(readGlobal("mousebuttons"), 0) << "the world view lacks the keyboard";
    EXPECT_FALSE(readGlobal("rightmousebutton"));
    EXPECT_TRUE(readGlobal("rightmousebuttonglobal"));
    pointer->leftDown = false;
    middleButtonDown = false;
    // Right alone is 4, so left and middle make up the other 3 of the full mask of 7.
    EXPECT_EQ(readGlobal("mousebuttonsglobal"), 4);
    pointer->rightDown = false;
    mouseWheelDelta = -2;
    EXPECT_EQ(readGlobal("mousewheeldelta"), -2);
}

TEST_F(ScriptInput, TheScreenSizeIsTheViewsOrIn3DTheControls) {
    EXPECT_EQ(readGlobal("screenwidth"), getScreenWidth()) << "no local player";
    addLocalPlayer();
    EXPECT_EQ(readGlobal("screenwidth"), 480);
    EXPECT_EQ(readGlobal("screenheight"), 320);
    hostState().hostedMode = true;
    // This control lives only inside the test, so view3D is set back to null below before it goes
    // out of scope; the fixture's views object outlives it.
    RecordingControl view3D("KelnoControl3D");
    view3D.bounds = {0, 0, 300, 200};
    views.view3D = &view3D;
    EXPECT_EQ(readGlobal("screenwidth"), 300);
    EXPECT_EQ(readGlobal("screenheight"), 200);
    views.view3D = nullptr;
    EXPECT_TRUE(readGlobal("scriptedcontrols"));
    EXPECT_TRUE(readGlobal("scriptedplayerlist"));
}

TEST_F(ScriptInput, InjectedKeysReachTheFocusedControlAndTheGameKeys) {
    addLocalPlayer();
    callGlobal("Zerazuzev_invokeKeyEvent", {intArg(1), intArg('S'), textArg("s"), intArg(0)});
    // One injected press has to do both: arrive once at the focused control and mark action 5 as
    // held. The release further down clears the action again.
    ASSERT_EQ(view->received.size(), 1u);
    EXPECT_EQ(view->received[0].keyCode, 'S');
    EXPECT_TRUE(isGameKeyDown(5, false));
    callGlobal("Zerazuzev_invokeKeyEvent", {intArg(2), intArg('S'), textArg(""), intArg(0)});
    EXPECT_FALSE(isGameKeyDown(5, false));
}

TEST_F(ScriptInput, InjectedPointerMovesPlaceTheFirstPointer) {
    canvas->setPointerPosition(0, {1, 1});
    callGlobal("Zerazuzev_invokeMouseEvent",
               {intArg(3), intArg(0), numberArg(10), numberArg(20), intArg(0), intArg(0)});
    EXPECT_EQ(canvas->getPointerPosition(0).x, 10);
    EXPECT_EQ(canvas->getPointerPosition(0).y, 20);
    // Infinity counts as 0 just like NaN and is not held at the far edge. The pointer stood at
    // (10, 20), so reading (0, 0) proves that the move was carried out and not dropped.
    callGlobal("Zerazuzev_invokeMouseEvent",
               {intArg(3), intArg(0), numberArg(kNaN), numberArg(kInf), intArg(0), intArg(0)});
    EXPECT_EQ(canvas->getPointerPosition(0).x, 0);
    EXPECT_EQ(canvas->getPointerPosition(0).y, 0);
}

// The target folder is a prefix of every file written: it gets its "/" unless it ends with one
// (either kind); the script function makes the folders for it.
TEST_F(ScriptInput, TheInstallFolderEndsWithASeparator) {
    struct Row {
        const char* given;
        const char* used;
    };
    // A backslash at the end is accepted as it stands. The empty name stays empty: a "/" added to
    // it would turn the prefix into the root folder.
    const Row rows[] = {{"inst", "inst/"}, {"inst/", "inst/"}, {"a\\", "a\\"}, {"a/", "a/"}, {"", ""}};
    for (const Row& row : rows) EXPECT_EQ(installTargetFolder(row.given), TString(row.used)) << row.given;
    testing_support::TempDir target;
    callGlobal("Zerazuzev_installKelno", {textArg((target.path() + "made").c_str()), intArg(1), intArg(1)});
    EXPECT_TRUE(std::filesystem::is_directory(target.path() + "made"));
    callGlobal("Zerazuzev_installKelno", {textArg(""), intArg(0), intArg(0)});  // nothing
}

// An NPC keeps the texture of its image between frames; freeing the file's resources makes it
// look the image up again instead of using the freed texture.
TEST_F(ScriptInput, FreeingAnImageAnNpcShowsLeavesTheNpcValid) {
    testing_support::MemoryBitmaps bitmaps;
    bitmaps.add("npc.png", testing_support::MemoryBitmaps::solid(8, 6, 0xff00ffffu));
    TServerNPC npc(77);
    npc.image = TString("npc.png");
    // The first size query loads the bitmap and leaves the NPC holding its texture, which is the
    // state the freeing below has to cope with.
    ASSERT_EQ(npc.getLoadedImageSize().x, 8);
    callGlobal("freeFileResources", {textArg("npc.png")});
    EXPECT_EQ(npc.getLoadedImageSize().x, 8);
    EXPECT_EQ(npc.getLoadedImageSize().y, 6);
    // One load before the freeing and one after it. The second of the two queries above reuses the
    // new texture, otherwise this would be 3; a count of 1 would mean the freed one was still in
    // use.
    EXPECT_EQ(bitmaps.loads("npc.png"), 2);
    // Drops the texture by name, so that the picture made for this test does not stay behind under
    // it.
    removeTexture("npc.png");
}

// The offline demo weapon, as shipped: every 0.05 s it shows the pointer's world position as the
// player's chat while the right button is held over the game, and empties the chat once when the
// button is let go.
TEST_F(ScriptInput, TheDemoWeaponShowsThePointerWhileTheRightButtonIsHeld) {
    testing_support::TestUniverse universe;
    universe.open();
    machineServices().initScripting();
    playerInLevel();
    player->viewOriginX = 4;
    player->viewOriginY = 10;
    const kasm::AssembleResult code = kasm::assemble(testing_support::readFileBytes(
        std::string(KELNO_BUILD_DATA_DIR) + "/demo/offline/OfflineStart.kasm"));
    ASSERT_TRUE(code.ok) << code.error;
    TKelnoVar* weapon = player->addWeapon(TString("OfflineStart"), TString());
    ASSERT_NE(weapon, nullptr);
    weapon->loadCompiledScript(code.code());
    // One tick is one run of the weapon's timer without waiting for it: the event is handed over,
    // then processed, and the chat is read only after that.
    auto tick = [&] {
        weapon->receiveEvent(TString("timeout"));
        weapon->processEvents();
        return world_input_test::str(player->getMemberString("chat"));
    };

    player->setMemberString("chat", "hello");
    // The offsets 32 and 16 are the view's place on the canvas. The rest is 4 + 96 / 16 = 10 and
    // 10 + 40 / 16 = 12.5, the text expected once the button is down.
    canvas->setPointerPosition(0, {32 + 96, 16 + 40});
    EXPECT_EQ(tick(), "hello") << "no button: the chat stays";
    canvas->getPointer(0)->rightDown = true;
    EXPECT_EQ(tick(), "10, 12.5");
    // Eight pixels further on each axis is half a tile: 4 + 104 / 16 = 10.5 and 10 + 48 / 16 = 13.
    canvas->setPointerPosition(0, {32 + 104, 16 + 48});
    EXPECT_EQ(tick(), "10.5, 13");
    // The right button stays down; only the keyboard leaves the view. The script sees that as the
    // button let go and empties the chat.
    view->setFirstResponder(chatBar);
    EXPECT_EQ(tick(), "") << "a click over the chat bar is not over the game";
    // New text must survive the next tick though the button still does not count, so the script
    // has to remember that it has emptied the chat already.
    player->setMemberString("chat", "typed");
    EXPECT_EQ(tick(), "typed") << "emptied once only";
    canvas->setFirstResponder(view);
    canvas->getPointer(0)->rightDown = false;
    // The weapon carries a script loaded while the universe was open, so it is dropped before the
    // universe closes.
    player->clearWeapons();
    universe.close();
}

}  // namespace
}  // namespace session_script_input_test
