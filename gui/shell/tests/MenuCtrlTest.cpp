// The menu bar on a canvas: menus by exact name, the icon size reaching every menu, the titles'
// layout and drawing, presses and moves opening, switching and closing menus, a chosen row
// reported on the bar, and the bar's release with its menus open or held elsewhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/TDrawingPanel.h"
#include "gui/GuiCanvas.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiButtonCtrl.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/shell/GuiMenuCtrl.h"
#include "gui/shell/tests/TextListTestSupport.h"

namespace text_list_test {
namespace {

class MenuBar : public ListFixture {
protected:
    MenuBar() {
        below = addControl(nullptr, "below", 0, 0, 480, 320, addProfile("BelowProfile"));
        canvas->setContentControl(below);
        addProfile("GuiContextMenuProfile");
        addProfile("GuiTextListProfile")->copySettings(profile);
        addProfile("GuiPopUpMenuProfile")->borderThickness = 1;
        barProfile = addProfile("BarProfile");
        barProfile->copySettings(profile);
        barProfile->opaque = true;
        bar = new GuiMenuCtrl(TString("bar"));
        bar->bounds = {0, 0, 480, kBarHeight};
        bar->setProfile(barProfile);
        gui_test::recordEvents(bar, "bar");
        below->addObject(bar);
        file = bar->addMenu("File");
        edit = bar->addMenu("Edit");
        gui_test::recordEvents(file, "File");
        gui_test::recordEvents(edit, "Edit");
        fill(list(file), {{5, "New"}, {6, "Open"}, {7, "Save"}});
        fill(list(edit), {{1, "Cut"}, {2, "Paste"}});
        draw();
        eventLog().clear();
    }

    // A button at {200, 200, 80, 30} under the bar's parent, its events recorded as "button".
    void addButtonBelow() {
        auto* button = new GuiButtonCtrl(TString("button"));
        button->bounds = {200, 200, 80, 30};
        button->setProfile(addProfile("ButtonProfile"));
        gui_test::recordEvents(button, "button");
        below->addObject(button);
    }
    static std::vector<int> rect(const RectI& r) { return {r.x, r.y, r.width, r.height}; }
    static GuiTextListCtrl* list(GuiMenuSubCtrl* menu) { return menu->textList(); }
    // One drawing of the bar at its place; the calls it made.
    std::vector<PanelCall> draw() {
        panel.clear();
        Draw_Clip(0, 0, 480, 320);
        bar->onRender({0, 0});
        return panel.calls;
    }
    Point2I titleCentre(GuiMenuSubCtrl* menu) {
        return {menu->titleRect.x + menu->titleRect.width / 2,
                menu->titleRect.y + menu->titleRect.height / 2};
    }
    Point2I rowPoint(GuiMenuSubCtrl* menu, int row) {
        GuiTextListCtrl* l = list(menu);
        const Point2D at = l->localToGlobal({4.0, (row + 0.5) * double(l->cellSize.y)}, true, false);
        return {int(at.x), int(at.y)};
    }
    void moveTo(Point2I p) { gui_test::pointerTo(canvas, p.x, p.y); }
    void press(Point2I p) { gui_test::clickAt(canvas, p); }
    // The open/close events of the bar and its menus, in order.
    static std::vector<std::string> menuEvents() {
        std::vector<std::string> found;
        for (const std::string& e : eventLog()) {
            if (e.find(":onSelect") != std::string::npos || e.find(":onCancel") != std::string::npos ||
                e.find(":onIconResized") != std::string::npos || e.find(":onAction") != std::string::npos) {
                found.push_back(e);
            }
        }
        return found;
    }

    static constexpr int kBarHeight = 20;
    GuiControl* below = nullptr;
    GuiControlProfile* barProfile = nullptr;
    GuiMenuCtrl* bar = nullptr;
    GuiMenuSubCtrl* file = nullptr;
    GuiMenuSubCtrl* edit = nullptr;
};

TEST_F(MenuBar, MenusAreFoundByTheirExactName) {
    EXPECT_EQ(bar->addMenu("File"), file);
    GuiMenuSubCtrl* lower = bar->addMenu("file");
    EXPECT_NE(lower, file);
    EXPECT_EQ(bar->menuCount(), 3);
    EXPECT_EQ(bar->findMenu("file"), lower);
    EXPECT_EQ(bar->findMenu("Edit"), edit);
    EXPECT_EQ(bar->findMenu("Fil"), nullptr);
    // To scripts a menu is a context menu named by its title, with its list joined.
    EXPECT_EQ(str(file->getObjectType()), "GuiContextMenuCtrl");
    EXPECT_EQ(str(file->name), "File");
    EXPECT_EQ(file->getBar(), bar);
    ASSERT_NE(list(file), nullptr);
    EXPECT_EQ(list(file)->rowCount(), 3);

    // Removal takes the first of the name; the hot title goes with it, another stays.
    bar->hotMenuName = "file";
    bar->removeMenu("file");
    EXPECT_EQ(bar->hotMenuName, "");
    bar->hotMenuName = "Edit";
    bar->removeMenu("nothing");
    bar->removeMenu("File");
    EXPECT_EQ(bar->hotMenuName, "Edit");
    EXPECT_EQ(bar->menuCount(), 1);
    EXPECT_EQ(bar->getMenu(0), edit);
    bar->clearMenus();
    EXPECT_EQ(bar->menuCount(), 0);
    EXPECT_EQ(bar->hotMenuName, "Edit");
    EXPECT_TRUE(menuEvents().empty());
}

TEST_F(MenuBar, TheIconSizeReachesEveryMenu) {
    const int fileWidth = file->titleRect.width, editWidth = edit->titleRect.width;
    const struct {
        const char* what;
        int width, height;
        int storedWidth, storedHeight;
        std::vector<std::string> events;
    } steps[] = {
        {"a side below 0 makes both 0: unchanged from 0 x 0", 100, -5, 0, 0, {}},
        {"clamped to 64", 100, 20, 64, 20, {"bar:onIconResized(64,20)"}},
        {"the same again", 64, 20, 64, 20, {}},
        {"a side of 0 removes the icons", 0, 30, 0, 0, {"bar:onIconResized(0,0)"}},
        {"a new size", 16, 16, 16, 16, {"bar:onIconResized(16,16)"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        eventLog().clear();
        bar->setIconSize(s.width, s.height);
        EXPECT_EQ(bar->iconWidth, s.storedWidth);
        EXPECT_EQ(bar->iconHeight, s.storedHeight);
        EXPECT_EQ(menuEvents(), s.events);
        draw();
        for (GuiMenuSubCtrl* menu : {file, edit}) {
            TDrawingPanel* icon = menu->getIcon();
            EXPECT_EQ(icon != nullptr, s.storedWidth > 0);
            EXPECT_EQ(menu->findVar("icon") != nullptr, s.storedWidth > 0);
            if (icon) {
                EXPECT_EQ(icon->width, s.storedWidth);
                EXPECT_EQ(icon->height, s.storedHeight);
            }
        }
        const int widen = s.storedWidth > 0 ? s.storedWidth + 5 : 0;
        EXPECT_EQ(file->titleRect.width, fileWidth + widen);
        EXPECT_EQ(edit->titleRect.width, editWidth + widen);
        EXPECT_EQ(edit->titleRect.x, file->titleRect.width);
    }
    // A menu added now has its icon at once.
    GuiMenuSubCtrl* help = bar->addMenu("Help");
    ASSERT_NE(help->getIcon(), nullptr);
    EXPECT_EQ(help->getIcon()->width, 16);
    EXPECT_EQ(help->getIcon()->height, 16);
}

TEST_F(MenuBar, TitlesAreTheirTextPlusTenOneAfterTheOther) {
    const std::vector<PanelCall> calls = draw();
    EXPECT_EQ(rect(file->titleRect), (std::vector<int>{0, 0, textWidth("File") + 10, kBarHeight}));
    EXPECT_EQ(rect(edit->titleRect),
              (std::vector<int>{file->titleRect.width, 0, textWidth("Edit") + 10, kBarHeight}));
    // The opaque fill over the whole bar, then each text 5 pixels into its title.
    const std::vector<PanelCall> fills = callsNamed(calls, "drawRectangle");
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills[0].values, (std::vector<double>{0, 0, 480, kBarHeight, 0}));
    const std::vector<PanelCall> texts = callsNamed(calls, "drawText");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(str(texts[0].text), "File");
    EXPECT_EQ(texts[0].values[1], 5);
    EXPECT_EQ(str(texts[1].text), "Edit");
    EXPECT_EQ(texts[1].values[1], file->titleRect.width + 5);
    // The bar's font colour.
    EXPECT_EQ(int(texts[0].values[4] * 255 + 0.5), 10);

    // A menu added since the last drawing has no title yet: a press there opens nothing.
    GuiMenuSubCtrl* help = bar->addMenu("Help");
    const int helpX = edit->titleRect.x + edit->titleRect.width + 10;
    EXPECT_EQ(bar->menuAtPoint({helpX, 5}), nullptr);
    press({helpX, 5});
    EXPECT_FALSE(help->isOpen);
    draw();
    EXPECT_EQ(bar->menuAtPoint({helpX, 5}), help);
}

TEST_F(MenuBar, OpenAndHotTitlesAreDrawnRaisedAndSunken) {
    // Without either, one fill: the bar's.
    EXPECT_EQ(callsNamed(draw(), "drawRectangle").size(), 1u);
    moveTo(titleCentre(edit));
    EXPECT_EQ(bar->hotMenuName, "Edit");
    const size_t hot = callsNamed(draw(), "drawRectangle").size();
    EXPECT_GT(hot, 1u);
    press(titleCentre(file));
    ASSERT_TRUE(file->isOpen);
    EXPECT_EQ(bar->hotMenuName, "");
    // The open title's box is filled as the hot one's was.
    EXPECT_EQ(callsNamed(draw(), "drawRectangle").size(), hot);
    file->close();
}

TEST_F(MenuBar, APressOnATitleOpensItsMenuBelowIt) {
    press(titleCentre(edit));
    ASSERT_TRUE(edit->isOpen);
    EXPECT_FALSE(file->isOpen);
    EXPECT_EQ(edit->getParent(), canvas);
    // Below the title's lower left corner, at least as wide as the title, chosen on release.
    EXPECT_EQ(edit->scrollCtrl->bounds.x, edit->titleRect.x);
    EXPECT_EQ(edit->scrollCtrl->bounds.y, kBarHeight);
    EXPECT_GE(list(edit)->getExtent().x, edit->titleRect.width);
    EXPECT_TRUE(list(edit)->selectOnMouseUp);
    EXPECT_TRUE(menuEvents().empty());
    edit->close();
}

TEST_F(MenuBar, PressesWhileAMenuIsOpen) {
    addButtonBelow();

    const struct {
        const char* what;
        Point2I at;
        std::vector<std::string> events;
        bool fileOpen, editOpen;
    } cases[] = {
        {"the open menu's title: closes it, opens nothing",
         titleCentre(file),
         {"File:onCancel()"},
         false,
         false},
        // The move before the press switches menus; the press closes the one opened.
        {"another title", titleCentre(edit), {"File:onCancel()", "Edit:onCancel()"}, false, false},
        {"the bar beside the titles", {400, 10}, {"File:onCancel()"}, false, false},
        {"a button elsewhere: closes and reaches the button",
         {240, 215},
         {"File:onCancel()", "button:onAction()"},
         false,
         false},
        // Row 1 of the open menu.
        {"a row: chosen", {-1, 1}, {"bar:onSelect(File,6,Open,1)", "File:onSelect(6,Open,1)"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        press(titleCentre(file));
        ASSERT_TRUE(file->isOpen);
        eventLog().clear();
        press(c.at.x < 0 ? rowPoint(file, c.at.y) : c.at);
        EXPECT_EQ(menuEvents(), c.events);
        EXPECT_EQ(file->isOpen, c.fileOpen);
        EXPECT_EQ(edit->isOpen, c.editOpen);
        EXPECT_EQ(file->getParent(), nullptr);
        // The pointer off the bar for the next case.
        moveTo({240, 300});
    }
}

TEST_F(MenuBar, RightPressesWhileAMenuIsOpen) {
    addButtonBelow();
    const struct {
        const char* what;
        Point2I at;
        bool reachesButton;
    } cases[] = {
        {"on the open menu's title", titleCentre(file), false},
        {"on a button elsewhere", {240, 215}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        press(titleCentre(file));
        ASSERT_TRUE(file->isOpen);
        moveTo(c.at);
        eventLog().clear();
        gui_test::pointerButton(canvas, kButtonRight, kActionMake);
        gui_test::pointerButton(canvas, kButtonRight, kActionBreak);
        EXPECT_FALSE(file->isOpen);
        EXPECT_EQ(menuEvents(), std::vector<std::string>{"File:onCancel()"});
        EXPECT_EQ(eventsMatching("button:onRightMouseDown").size(), c.reachesButton ? 1u : 0u);
        moveTo({240, 300});
    }
}

TEST_F(MenuBar, ChoosingRowTwoOfFileIsReportedOnTheBar) {
    list(file)->clearRows();
    fill(list(file), {{5, "New"}, {6, "Open"}, {7, "Save"}});
    press(titleCentre(file));
    bar->hotMenuName = "Edit";
    eventLog().clear();
    list(file)->setSelectedCell({0, 2});
    EXPECT_EQ(menuEvents(), std::vector<std::string>{"bar:onSelect(File,7,Save,2)"});
    EXPECT_EQ(bar->hotMenuName, "");
    // The bar leaves the closing to the list.
    EXPECT_TRUE(file->isOpen);
    eventLog().clear();
    file->close();
    EXPECT_EQ(menuEvents(), std::vector<std::string>{"File:onSelect(7,Save,2)"});

    // A negative row reported is a cancellation on the bar.
    eventLog().clear();
    file->onRowSelected(-1);
    EXPECT_EQ(menuEvents(), std::vector<std::string>{"bar:onCancel()"});
}

TEST_F(MenuBar, MovingBetweenTitlesSwitchesMenus) {
    const int beyond = edit->titleRect.x + edit->titleRect.width + 20;
    const struct {
        const char* what;
        std::vector<Point2I> moves;
        bool fileOpen, editOpen;
        std::vector<std::string> events;
    } cases[] = {
        {"within the title", {{4, 6}}, true, false, {}},
        {"straight onto the next title", {titleCentre(edit)}, false, true, {"File:onCancel()"}},
        {"back again",
         {titleCentre(edit), titleCentre(file)},
         true,
         false,
         {"File:onCancel()", "Edit:onCancel()"}},
        {"from the title onto the bar without a title",
         {{4, 6}, {beyond, 10}},
         false,
         false,
         {"File:onCancel()"}},
        {"from the title off the bar", {{4, 6}, {beyond, 200}}, false, false, {"File:onCancel()"}},
        // Opening forgets the hot title: nothing was left yet.
        {"straight off the bar", {{beyond, 200}}, true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        moveTo(titleCentre(file));
        press(titleCentre(file));
        ASSERT_TRUE(file->isOpen);
        eventLog().clear();
        for (Point2I p : c.moves) moveTo(p);
        EXPECT_EQ(file->isOpen, c.fileOpen);
        EXPECT_EQ(edit->isOpen, c.editOpen);
        EXPECT_EQ(menuEvents(), c.events);
        file->close();
        edit->close();
        moveTo({240, 300});
    }
    // Without an open menu a move only changes the hot title.
    moveTo(titleCentre(edit));
    EXPECT_FALSE(edit->isOpen);
    EXPECT_EQ(bar->hotMenuName, "Edit");
    bar->onMouseLeave(GuiEvent());
    EXPECT_EQ(bar->hotMenuName, "");
}

TEST_F(MenuBar, ArrivingImagesRedrawMenuIcons) {
    testing_support::MemoryBitmaps bitmaps;
    bitmaps.add("menuicon.png", testing_support::MemoryBitmaps::solid(8, 8, 0x20a020ffu));
    bar->setIconSize(8, 8);
    file->getIcon()->drawImage(0, 0, "menuicon.png");
    EXPECT_FALSE(bar->onFileDownloaded("other.png"));
    file->dirty = false;
    EXPECT_TRUE(bar->onFileDownloaded("menuicon.png"));
    EXPECT_TRUE(file->dirty);
}

TEST_F(MenuBar, ASkinDrawsTheUpperHalfOfItsMenubarImage) {
    testing_support::MemoryBitmaps bitmaps;
    bitmaps.add("menubar.png", testing_support::MemoryBitmaps::solid(40, 30, 0x8080c0ffu));
    auto* style = new TGUIStyle(TString("menubar-test.uis"));
    style->info.menubarImage = "menubar.png";
    style->info.menuTextColor = {200, 100, 50, 255};
    bar->setStyle(style);
    const std::vector<PanelCall> calls = draw();
    const std::vector<PanelCall> images = callsNamed(calls, "drawImage");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(str(images[0].name), "menubar.png");
    EXPECT_EQ(images[0].values, (std::vector<double>{0, 0, 480, kBarHeight, 0, 0, 40, 15}));
    const std::vector<PanelCall> texts = callsNamed(calls, "drawText");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(int(texts[0].values[4] * 255 + 0.5), 200);
    EXPECT_EQ(int(texts[0].values[6] * 255 + 0.5), 50);
    // Opening a menu gives it the bar's skin.
    press(titleCentre(file));
    EXPECT_EQ(file->getStyle(), style);
    file->close();
    file->setStyle(nullptr);
    bar->setStyle(nullptr);
    machineServices().releaseVar(style);
}

// The bar's release: an open menu closes with its own event and leaves the canvas, every menu
// is released, and a menu something else keeps alive reports to nobody.
TEST_F(MenuBar, ReleasingTheBarClosesAndReleasesItsMenus) {
    // Edit stays alive as a listed object until the tick, as a script-held menu does.
    edit->addToActiveList();
    TVarHandle heldFile(file);
    press(titleCentre(file));
    ASSERT_TRUE(file->isOpen);
    eventLog().clear();

    delete bar;
    bar = nullptr;
    EXPECT_EQ(menuEvents(), std::vector<std::string>{"File:onCancel()"});
    EXPECT_EQ(heldFile.get(), nullptr);
    ASSERT_TRUE(edit->destroyed);
    EXPECT_EQ(edit->getBar(), nullptr);
    // Nothing left on the canvas but its content.
    for (int i = 0; i < canvas->childCount(); ++i) EXPECT_EQ(canvas->childAt(i), below);
    // The survivor's reports go nowhere.
    GuiEvent move;
    move.point = {5, 5};
    edit->onMouseMove(move);
    edit->onRowSelected(0);
    EXPECT_EQ(menuEvents().size(), 1u);
    edit->removeFromActiveList();
    delete edit;
}

TEST_F(MenuBar, AMenuOfADestroyedBarReachesNoBar) {
    // The bar destroyed by the scripts but not yet deleted by the tick.
    bar->addToActiveList();
    press(titleCentre(file));
    ASSERT_TRUE(file->isOpen);
    bar->destroy();
    EXPECT_EQ(file->getBar(), nullptr);
    eventLog().clear();
    moveTo(titleCentre(edit));
    list(file)->setSelectedCell({0, 0});
    EXPECT_EQ(menuEvents(), std::vector<std::string>{});
    EXPECT_TRUE(file->isOpen);
    file->close();
    bar->removeFromActiveList();
    bar->removeFromParent();
    delete bar;
    bar = nullptr;
}

// An open menu is a layer of its canvas, and a canvas lets its layers go as it goes: the bar
// then forgets the menu instead of keeping a pointer to it.
TEST_F(MenuBar, AMenuItsCanvasLetGoLeavesTheBar) {
    press(titleCentre(file));
    ASSERT_TRUE(file->isOpen);
    ASSERT_EQ(file->getParent(), canvas);
    file->removeFromParent();
    machineServices().releaseVar(file);
    file = nullptr;
    EXPECT_EQ(bar->menuCount(), 1);
    EXPECT_EQ(bar->findMenu("File"), nullptr);
    EXPECT_EQ(bar->getMenu(0), edit);
    EXPECT_EQ(bar->openMenuShown(), nullptr);
    bar->setIconSize(16, 16);
    draw();
    delete bar;
    bar = nullptr;
}

}  // namespace
}  // namespace text_list_test
