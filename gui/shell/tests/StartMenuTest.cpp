// The start menu: its program-list area and drawing under a skin, where it opens inside its parent
// and how large, the scroll bar of a long menu, and how it closes: a press on a row or Enter
// chooses, a press elsewhere, Escape or a script's close while the pointer is off the rows
// cancels; its own text and width.
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "graphics/tests/RecordingPanel.h"
#include "gui/GuiCanvas.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/shell/GuiStartMenuCtrl.h"
#include "gui/shell/tests/TextListTestSupport.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace start_menu_test {
namespace {

using gui_test::eventLog;
using gui_test::eventsMatching;
using gui_test::str;
using testing_support::MemoryBitmaps;
using text_list_test::ListFixture;

// The skin's start panel: part heights 60 (user pane), 40 (bottom bar), 20 (more programs); the
// program list 120 wide with content margins 4, 6, 5, 7 (top, left, bottom, right); the panel 210
// wide (the user pane's width).
constexpr int kUserPane = 60, kBottomBar = 40, kMore = 20, kProgWidth = 120, kPanelWidth = 210;
constexpr int kTop = 4, kLeft = 6, kBottom = 5, kRight = 7;
constexpr int kNonClient = kUserPane + kBottomBar + kMore + kTop + kBottom;

// Points and rectangles as number lists, for comparisons that print.
std::vector<int> xy(Point2I p) {
    return {p.x, p.y};
}
std::vector<int> xywh(RectI r) {
    return {r.x, r.y, r.width, r.height};
}

class StartMenu : public ListFixture {
protected:
    StartMenu() {
        desk = addControl(nullptr, "desk", 0, 0, 480, 320, addProfile("DeskProfile"));
        canvas->setContentControl(desk);
        GuiControlProfile* listProfile = addProfile("GuiTextListProfile");
        listProfile->copySettings(profile);
        addProfile("GuiPopUpMenuProfile")->borderThickness = 2;
        menu = new GuiStartMenuCtrl(TString("start"));
        gui_test::recordEvents(menu, "start");
        desk->addObject(menu);
    }
    ~StartMenu() override {
        if (menu) menu->setStyle(nullptr);
        delete skin;
    }

    // The skin of the constants above; its parts are one image each, without margins.
    void useSkin() {
        for (const char* image : {"pane.png", "bar.png", "more.png", "prog.png", "places.png"}) {
            images.add(image, MemoryBitmaps::solid(12, 8, 0x808080ffu));
        }
        skin = new TGUIStyle(TString("startmenutest.uis"));
        const struct {
            const char* section;
            const char* image;
        } parts[] = {{"StartPanel.UserPane", "pane.png"},
                     {"StartPanel.BottomBar", "bar.png"},
                     {"StartPanel.MorePrograms", "more.png"},
                     {"StartPanel.ProgList", "prog.png"},
                     {"StartPanel.PlacesList", "places.png"}};
        for (const auto& p : parts) {
            auto* part = new TGUIStyleInfo::Button(TString(p.section));
            part->image = p.image;
            skin->info.parts.add(part);
        }
        TGUIStyleInfo& info = skin->info;
        info.userPaneSize = {kPanelWidth, kUserPane};
        info.bottomBarSize = {200, kBottomBar};
        info.moreProgramsSize = {140, kMore};
        info.progListSize = {kProgWidth, 10};
        info.placesListSize = {60, 10};
        info.startPanelWidth = kPanelWidth;
        info.progListContent[0] = kTop;
        info.progListContent[1] = kLeft;
        info.progListContent[2] = kTop + kBottom;
        info.progListContent[3] = kLeft + kRight;
        menu->setStyle(skin);
    }
    GuiTextListCtrl* list() { return menu->getList(); }
    void addRows(int count) {
        const char* names[] = {"Blue", "Green", "Red"};
        for (int i = 0; i < count; ++i) {
            list()->addEntry(i + 3, i < 3 ? TString(names[i]) : TString("Program ") + TString(i));
        }
    }
    Point2I rowPoint(int row) {
        const Point2D at =
            list()->localToGlobal({4.0, (row + 0.5) * double(list()->cellSize.y)}, true, false);
        return {int(at.x), int(at.y)};
    }
    void press(Point2I p) { gui_test::clickAt(canvas, p); }
    void key(int32_t code) { gui_test::keyStroke(canvas, uint16_t(code)); }
    static std::vector<std::string> menuEvents() {
        std::vector<std::string> found;
        for (const std::string& e : eventsMatching("start:on")) {
            for (const char* kind : {"onSelect", "onCancel", "onTextChanged"}) {
                if (e.find(kind) != std::string::npos) found.push_back(e);
            }
        }
        return found;
    }
    // The frame's size for the rows alone.
    Point2I rowsFrame() {
        const Point2I frame = menu->scrollCtrl->getFrameSize();
        return {list()->getExtent().x + frame.x, list()->rowCount() * list()->cellSize.y + frame.y};
    }

    MemoryBitmaps images;
    GuiControl* desk = nullptr;
    GuiStartMenuCtrl* menu = nullptr;
    TGUIStyle* skin = nullptr;
};

TEST_F(StartMenu, MadeHiddenAndClosedAsAContextMenuOfItsOwnClass) {
    EXPECT_FALSE(menu->visible);
    EXPECT_FALSE(menu->isOpen);
    EXPECT_EQ(str(menu->getObjectType()), "GuiStartMenuCtrl");
    EXPECT_EQ(str(GuiStartMenuCtrl::table()->parentName), "GuiContextMenuCtrl");
    ASSERT_NE(list(), nullptr);
    // The list's members through the menu.
    TKelnoVar* holder = nullptr;
    EXPECT_NE(menu->findProperty(TString("addRow"), holder), nullptr);
    EXPECT_EQ(holder, list());
}

// The program-list area: the children's client rectangle between the user pane and the
// more-programs bar, inside the list's content margins; the whole extent without a skin.
TEST_F(StartMenu, TheRowsLieInTheProgramListAreaInsideItsMargins) {
    menu->resize({0, 0}, {kPanelWidth, 300});
    EXPECT_EQ(xywh(menu->clientBounds), (std::vector<int>{0, 0, kPanelWidth, 300}));
    useSkin();
    const RectI c = menu->clientBounds;
    EXPECT_EQ(c.x, kLeft);
    EXPECT_EQ(c.width, kPanelWidth - kLeft);
    EXPECT_EQ(c.y - kTop, kUserPane);
    EXPECT_EQ(c.y + c.height + kBottom, 300 - kBottomBar - kMore);
    // Resizing keeps room for the parts and a row; a menu made lower still has no room for rows,
    // not a negative one.
    menu->resize({0, 0}, {kPanelWidth, 50});
    EXPECT_GE(menu->getExtent().y, kNonClient);
    menu->bounds.height = 50;
    menu->updateClientBounds();
    EXPECT_EQ(menu->clientBounds.height, 0);
}

// Where the menu opens and how large it is, with and without the skin: at the point when it fits,
// else moved left of or above the point (never past the parent's left or top edge).
TEST_F(StartMenu, OpensAtThePointOrAboveAndLeftOfItWithinTheParent) {
    addRows(3);
    for (bool skinned : {false, true}) {
        if (skinned) useSkin();
        menu->openAt(nullptr, {0, 0}, true);
        menu->close();
        const Point2I frame = rowsFrame();
        const int w = skinned ? kPanelWidth : frame.x;
        const int h = (skinned ? kNonClient : 0) + frame.y;
        const struct {
            const char* what;
            Point2I at;
            Point2I expected;
        } cases[] = {
            {"fits", {10, 20}, {10, 20}},
            {"near the bottom right", {470, 310}, {470 - w, 310 - h}},
            {"only too far right", {470, 20}, {470 - w, 20}},
            {"only too low", {10, 310}, {10, 310 - h}},
            {"beyond the parent", {900, 700}, {480 - w, 320 - h}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(skinned ? "skinned, " : "plain, ") + c.what);
            menu->openAt(nullptr, c.at, true);
            ASSERT_TRUE(menu->isOpen);
            EXPECT_EQ(xy(menu->getPosition()), xy(c.expected));
            EXPECT_EQ(xy(menu->getExtent()), (std::vector<int>{w, h}));
            EXPECT_EQ(xy(menu->scrollCtrl->getExtent()), xy(frame));
            EXPECT_FALSE(menu->scrollCtrl->hasVScrollBar);
            menu->close();
        }
    }
}

TEST_F(StartMenu, OpeningShowsItOnTopWithTheKeysAndThePointerOnItsList) {
    addRows(3);
    GuiControl* after = addControl(desk, "after", 300, 200, 20, 20, addProfile("AfterProfile"));
    menu->openAt(nullptr, {10, 20}, true);
    EXPECT_TRUE(menu->visible);
    EXPECT_EQ(desk->childAt(desk->childCount() - 1), menu);
    EXPECT_NE(desk->controls->indexOf(after), -1);
    // A child of its parent, not a dialog of the canvas.
    EXPECT_EQ(menu->getParent(), desk);
    EXPECT_TRUE(list()->isFirstResponder());
    EXPECT_TRUE(list()->isMouseLocked(0));
    EXPECT_TRUE(list()->useStartPanelColours);
    EXPECT_TRUE(list()->fitParentWidth);
    EXPECT_EQ(xy(list()->gridSize), (std::vector<int>{1, 3}));
    menu->close();
    EXPECT_FALSE(menu->visible);
    EXPECT_FALSE(list()->isMouseLocked(0));
    EXPECT_EQ(menu->getParent(), desk);

    // Without a parent nothing happens.
    menu->pin();
    desk->removeObject(menu);
    menu->openAt(canvas, {10, 20}, true);
    EXPECT_FALSE(menu->isOpen);
    EXPECT_FALSE(menu->visible);
    desk->addObject(menu);
    menu->unpin();
}

// More rows than the parent holds: the frame is cut to the room left and widened by the bar.
TEST_F(StartMenu, ALongMenuIsCutToTheParentAndScrolls) {
    addRows(40);
    for (bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "skinned" : "plain");
        if (skinned) useSkin();
        menu->openAt(nullptr, {10, 20}, true);
        menu->close();
        const Point2I frame = rowsFrame();
        ASSERT_GT(frame.y, 320);
        menu->openAt(nullptr, {10, 20}, true);
        const int room = 320 - (skinned ? kNonClient : 0);
        EXPECT_EQ(xy(menu->scrollCtrl->getExtent()),
                  (std::vector<int>{frame.x + menu->scrollCtrl->scrollBarThickness, room}));
        EXPECT_EQ(menu->getExtent().y, 320);
        EXPECT_EQ(menu->getPosition().y, 0);
        EXPECT_TRUE(menu->scrollCtrl->hasVScrollBar);
        menu->close();
    }
}

// How the menu closes: a row pressed or chosen by the keys and Enter gives "onSelect" (also with
// the pointer off the rows); a press off the rows, Escape, or a script's close while the pointer
// is off the rows gives "onCancel", even with a row selected.
TEST_F(StartMenu, APressOnARowOrEnterChoosesEverythingElseCancels) {
    addRows(3);
    auto open = [&] {
        eventLog().clear();
        menu->openAt(nullptr, {20, 20}, true);
        ASSERT_TRUE(menu->isOpen);
    };
    auto pointerOff = [&] { gui_test::pointerTo(canvas, 400, 300); };
    const struct {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> events;
    } cases[] = {
        {"a press on row 1", [&] { press(rowPoint(1)); }, {"start:onSelect(4,Green,1)"}},
        {"a press off the rows with a row selected",
         [&] {
             list()->setSelectedCell({0, 2});
             press({400, 300});
         },
         {"start:onCancel()"}},
        {"Down, Down and Enter with the pointer off the list",
         [&] {
             list()->setSelectedCell({0, 0});
             pointerOff();
             key(kKeyDown);
             key(kKeyDown);
             key(kKeyEnter);
         },
         {"start:onSelect(5,Red,2)"}},
        {"Enter without a selected row",
         [&] {
             list()->setSelectedCell({-1, -1});
             pointerOff();
             key(kKeyEnter);
         },
         {"start:onCancel()"}},
        {"Escape with a row selected",
         [&] {
             list()->setSelectedCell({0, 1});
             key(kKeyEscape);
         },
         {"start:onCancel()"}},
        {"a script's close with a row selected and the pointer off the list",
         [&] {
             list()->setSelectedCell({0, 1});
             pointerOff();
             menu->close();
         },
         {"start:onCancel()"}},
        {"a script's close with the pointer on the selected row",
         [&] {
             list()->setSelectedCell({0, 1});
             gui_test::pointerTo(canvas, rowPoint(1).x, rowPoint(1).y);
             menu->close();
         },
         {"start:onSelect(4,Green,1)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        c.act();
        EXPECT_FALSE(menu->isOpen);
        EXPECT_FALSE(menu->visible);
        EXPECT_FALSE(list()->isMouseLocked(0));
        EXPECT_EQ(menuEvents(), c.events);
    }
    // A closed menu closes nothing.
    eventLog().clear();
    menu->close();
    EXPECT_TRUE(menuEvents().empty());
}

// The press that closes the menu is the list's alone; after it the pointer is free again and the
// next press reaches the control under it.
TEST_F(StartMenu, OnlyThePressAfterClosingReachesTheDesk) {
    addRows(3);
    addControl(desk, "button", 300, 200, 60, 40, addProfile("ButtonProfile"));
    menu->openAt(nullptr, {20, 20}, true);
    eventLog().clear();
    press({320, 220});
    ASSERT_FALSE(menu->isOpen);
    EXPECT_TRUE(eventsMatching("button:onMouseDown").empty());
    press({320, 220});
    EXPECT_EQ(eventsMatching("button:onMouseDown").size(), 1u);
}

// A menu destroyed while open leaves no pointer lock or focus behind (ASan).
TEST_F(StartMenu, AMenuDestroyedWhileOpenLeavesNothingBehind) {
    for (bool removedFirst : {false, true}) {
        SCOPED_TRACE(removedFirst ? "taken out of its parent, then deleted" : "deleted in its parent");
        auto* doomed = new GuiStartMenuCtrl(TString("doomed"));
        desk->addObject(doomed);
        doomed->getList()->addEntry(1, "One");
        doomed->openAt(nullptr, {20, 20}, true);
        ASSERT_TRUE(doomed->isOpen);
        if (removedFirst) {
            doomed->pin();
            desk->removeObject(doomed);
            EXPECT_FALSE(doomed->isOpen);
            doomed->unpin();
        }
        delete doomed;
        press({30, 30});
        key(kKeyEnter);
        key(kKeyDown);
        gui_test::pointerTo(canvas, 200, 200);
    }
}

// Scripts open it at a point of the parent or at the pointer of the menu's own canvas.
TEST_F(StartMenu, ScriptsOpenItAtAPointOrAtThePointer) {
    addRows(3);
    auto method = [&](const char* name, std::vector<TNativeValue> args) {
        TScriptProperty* found = GuiStartMenuCtrl::table()->findProperty(TString(name));
        ASSERT_NE(found, nullptr) << name;
        args.insert(args.begin(), TNativeValue::ofObject(menu));
        found->function(std::span<const TNativeValue>(args.data(), args.size()));
    };
    method("open", {TNativeValue::ofInt(30), TNativeValue::ofInt(40)});
    ASSERT_TRUE(menu->isOpen);
    EXPECT_EQ(xy(menu->getPosition()), (std::vector<int>{30, 40}));
    menu->close();
    gui_test::pointerTo(canvas, 50, 60);
    method("openAtMouse", {});
    ASSERT_TRUE(menu->isOpen);
    EXPECT_EQ(xy(menu->getPosition()), (std::vector<int>{50, 60}));
    menu->close();
}

TEST_F(StartMenu, TextAndWidthFromScripts) {
    TScriptProperty* text = GuiStartMenuCtrl::table()->findProperty(TString("text"));
    TScriptProperty* width = GuiStartMenuCtrl::table()->findProperty(TString("width"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(width, nullptr);
    eventLog().clear();
    text->writeString(menu, TString("Start"));
    text->writeString(menu, TString("Start"));
    EXPECT_EQ(str(menu->text), "Start");
    EXPECT_EQ(menuEvents(), (std::vector<std::string>{"start:onTextChanged(Start,)"}));
    // Letter case counts.
    eventLog().clear();
    text->writeString(menu, TString("start"));
    EXPECT_EQ(menuEvents(), (std::vector<std::string>{"start:onTextChanged(start,)"}));
    EXPECT_EQ(str(text->readString(menu)), "start");
    TScriptProperty* getText = GuiStartMenuCtrl::table()->findProperty(TString("getText"));
    ASSERT_NE(getText, nullptr);
    std::vector<TNativeValue> args{TNativeValue::ofObject(menu)};
    EXPECT_EQ(str(getText->function(std::span<const TNativeValue>(args.data(), args.size())).asText()),
              "start");

    menu->resize({5, 6}, {100, 80});
    const struct {
        const char* written;
        int width;
    } widths[] = {{"150", 150}, {"0", 1}, {"-20", 1}};
    for (const auto& w : widths) {
        SCOPED_TRACE(w.written);
        width->writeString(menu, TString(w.written));
        EXPECT_EQ(xy(menu->getExtent()), (std::vector<int>{w.width, 80}));
        EXPECT_EQ(xy(menu->getPosition()), (std::vector<int>{5, 6}));
        EXPECT_EQ(str(width->readString(menu)), std::to_string(w.width));
    }
}

// The start panel's parts, each its whole image stretched into its place; parts without height
// are left out; nothing of the panel without a skin.
TEST_F(StartMenu, TheSkinDrawsTheStartPanelParts) {
    addRows(3);
    auto partsDrawn = [&](int height) {
        // Set directly: resizing keeps room for the parts.
        menu->bounds = {0, 0, kPanelWidth, height};
        panel.clear();
        menu->onRender({10, 20});
        std::vector<std::pair<std::string, std::vector<double>>> found;
        for (const PanelCall& c : panel.callsOf("drawImage")) {
            const std::string name = str(c.name);
            if (name.find(".png") != std::string::npos) found.push_back({name, c.values});
        }
        return found;
    };
    EXPECT_TRUE(partsDrawn(300).empty());
    useSkin();
    using Parts = std::vector<std::pair<std::string, std::vector<double>>>;
    const Parts tall = {
        {"pane.png", {10, 20, kPanelWidth, kUserPane, 0, 0, 12, 8}},
        {"bar.png", {10, 20 + 300 - kBottomBar, kPanelWidth, kBottomBar, 0, 0, 12, 8}},
        // The larger of the bar's own width and the program list's.
        {"more.png", {10, 20 + 300 - kBottomBar - kMore, 140, kMore, 0, 0, 12, 8}},
        {"prog.png", {10, 20 + kUserPane, kProgWidth, 300 - kUserPane - kBottomBar - kMore, 0, 0, 12, 8}},
        // The larger of its own width (60) and what the panel leaves of it.
        {"places.png",
         {10 + kProgWidth, 20 + kUserPane, kPanelWidth - kProgWidth, 300 - kUserPane - kBottomBar, 0, 0, 12,
          8}},
    };
    EXPECT_EQ(partsDrawn(300), tall);
    // 100 high: no room for the program list; the places list is exactly 0 high.
    const Parts low = {
        {"pane.png", {10, 20, kPanelWidth, kUserPane, 0, 0, 12, 8}},
        {"bar.png", {10, 20 + 100 - kBottomBar, kPanelWidth, kBottomBar, 0, 0, 12, 8}},
        {"more.png", {10, 20 + 100 - kBottomBar - kMore, 140, kMore, 0, 0, 12, 8}},
    };
    EXPECT_EQ(partsDrawn(100), low);
}

}  // namespace
}  // namespace start_menu_test
