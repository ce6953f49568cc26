// The tab strip's model and input: the layout with and without arrows, the settings' clamps, hit
// tests around the selected tab's overlaps, selection with its events as tabs come and go,
// scrolling by selection and by the arrows, keys, icon sizes and the frame pass's icon refresh,
// the pointer over tabs with their hints, and right presses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/TDrawingPanel.h"
#include "gui/GuiCanvas.h"
#include "gui/shell/tests/TabTestSupport.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

namespace tab_test {
namespace {

using Events = std::vector<std::string>;

// Only the point is filled in; the other fields of the event keep their defaults. The point is in
// canvas coordinates, so a strip that does not sit at the origin needs its own position added.
GuiEvent at(Point2I point) {
    GuiEvent e;
    e.point = point;
    return e;
}

// Only the key code is filled in, so a test using this checks the key alone, with whatever default
// the event has for its other fields.
GuiEvent key(int32_t code) {
    GuiEvent e;
    e.keyCode = code;
    return e;
}

// Adds a second profile to the base fixture's plain one. Strips made without naming a profile use
// the plain one and get no arrows, while strips made with the pieces profile have a bitmap array
// to take arrow sizes from.
class TabCtrl : public TabFixture {
protected:
    TabCtrl() {
        pieces = addProfile("TabPieces");
        setUpStripProfile(pieces);
    }
    MemoryBitmaps images{};
    GuiControlProfile* pieces = nullptr;

    // Runs after the constructor has set up the profile and before the test body, so the strip's
    // images can be found by name once a test lays out or draws anything.
    void SetUp() override {
        for (const auto& [name, factory] : tabStripImages()) images.add(name, factory);
    }
};

// Each row builds an empty strip, sets the tab width and only then adds its tabs, so the explicit
// layout call works from the row's own numbers. The first visible row starts at 1 to show whether
// the layout keeps it or sets it back to 0.
TEST_F(TabCtrl, LayoutFitsScrollsAndMakesRoomForArrows) {
    struct Case {
        const char* name;
        int width, tabwidth, count;
        bool withPieces;
        bool scrolling;
        int area, arrows, visible;
    };
    // The figures fit a margin of 3 at each end: 3 + 3 * 80 + 3 = 246, and one pixel less leaves
    // room for (245 - 6) / 80 = 2 whole tabs. Two arrows of 15 cut 245 to 215, still 2 tabs. A
    // width of 10 gives 10 - 30 = -20, where the visible count stops at 0 instead of going
    // negative. The empty strip knows its arrow width but keeps its full area, because arrows cost
    // room only while scrolling.
    const Case cases[] = {
        {"three of 80 fit in 246", 246, 80, 3, false, false, 246, 0, 3},
        {"at 245 they scroll; no pieces, no arrows", 245, 80, 3, false, true, 245, 0, 2},
        {"24 pieces give 15-pixel arrows", 245, 80, 3, true, true, 215, 15, 2},
        {"a control narrower than its arrows shows nothing", 10, 10, 3, true, true, -20, 15, 0},
        {"an empty strip never scrolls", 20, 80, 0, true, false, 20, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuiTabCtrl* strip = makeStrip({0, 0, c.width, 30}, 0, c.withPieces ? pieces : profile);
        strip->tabwidth = c.tabwidth;
        for (int i = 0; i < c.count; ++i) strip->insertTab(i, "t", -1);
        strip->firstVisibleRow = 1;
        strip->layoutTabs();
        EXPECT_EQ(strip->scrolling, c.scrolling);
        EXPECT_EQ(strip->tabAreaWidth, c.area);
        EXPECT_EQ(strip->leftArrowWidth, c.arrows);
        EXPECT_EQ(strip->rightArrowWidth, c.arrows);
        EXPECT_EQ(strip->maxvisibletabs, c.visible);
        // Everything fitting shows from the first tab.
        EXPECT_EQ(strip->firstVisibleRow, c.scrolling ? 1 : 0);
        // With no tab visible a hit test must find none either. The sweep starts two pixels left
        // of the strip and ends past its right edge, so it also covers the columns that belong to
        // the arrows.
        if (c.visible == 0) {
            strip->firstVisibleRow = 0;
            for (int x = -2; x < c.width + 2; ++x) EXPECT_EQ(strip->tabAtPoint({x, 20}), -1) << x;
        }
        delete strip;
    }
}

// The arrow width comes from the skin's image here, not from a bitmap array, and is read again at
// each layout: changing the style's image and calling layoutTabs is enough, without setting the
// style a second time.
TEST_F(TabCtrl, SkinnedArrowsAreAFrameOfTheScrollbarImage) {
    GuiTabCtrl* strip = makeStrip({0, 0, 100, 30}, 3);
    // A skin without a scroll-bar image has no arrows; with one, a 23rd of its width.
    TGUIStyle* bare = TGUIStyle::getStyle("tabstrip-bare.uis");
    strip->setStyle(bare);
    strip->layoutTabs();
    EXPECT_EQ(strip->leftArrowWidth, 0);
    EXPECT_EQ(strip->tabAreaWidth, 100);
    bare->info.scrollbarImage = "tabstrip_scroll.png";
    strip->layoutTabs();
    EXPECT_EQ(strip->leftArrowWidth, kSkinFrame);
    EXPECT_EQ(strip->rightArrowWidth, kSkinFrame);
    EXPECT_EQ(strip->tabAreaWidth, 100 - 2 * kSkinFrame);
    // The style was obtained by name and is not owned by this test, so its image is emptied again
    // and the strip is taken off it before the test ends.
    bare->info.scrollbarImage = TString();
    strip->setStyle(nullptr);
}

// Goes through the script property table, so text conversion, the clamp and the redraw flag are
// checked together, as a script would meet them.
TEST_F(TabCtrl, SettingsAreClampedAndRedrawOnlyWhenChanged) {
    GuiTabCtrl* strip = makeStrip({0, 0, 200, 30}, 1);
    struct Case {
        const char* property;
        int written, read;
    };
    const Case cases[] = {
        {"tabwidth", 0, 1},   {"tabwidth", -5, 1},     {"tabwidth", 20000, 10000},
        {"tabwidth", 64, 64}, {"leveling", -1, 0},     {"leveling", 20000, 10000},
        {"leveling", 7, 7},   {"overlapwidth", -3, 0}, {"overlapwidth", 10001, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.written));
        TScriptProperty* property = GuiTabCtrl::table()->findProperty(TString(c.property));
        ASSERT_NE(property, nullptr);
        // Writing 50 first makes sure the next write is a real change, since no row reads back 50.
        // Without it a row such as tabwidth -5, which follows one that already left 1, would
        // change nothing and leave dirty false.
        property->writeString(strip, TString(50));
        strip->dirty = false;
        property->writeString(strip, TString(c.written));
        EXPECT_EQ(property->readString(strip).toInt(), c.read);
        EXPECT_TRUE(strip->dirty);
        strip->dirty = false;
        // Writing back the clamped value is no change, so it must not ask for a redraw. For
        // example 20000 is stored as 10000, and writing 10000 afterwards leaves dirty false.
        property->writeString(strip, TString(c.read));
        EXPECT_FALSE(strip->dirty);
    }
    // These values come from the layout or from setIconSize. A script's write is ignored without
    // an error, so writing the old value plus 5 must read back as the old value.
    for (const char* readOnly : {"iconWidth", "iconHeight", "maxvisibletabs"}) {
        TScriptProperty* property = GuiTabCtrl::table()->findProperty(TString(readOnly));
        ASSERT_NE(property, nullptr) << readOnly;
        const int before = property->readString(strip).toInt();
        property->writeString(strip, TString(before + 5));
        EXPECT_EQ(property->readString(strip).toInt(), before) << readOnly;
    }
    EXPECT_EQ(strip->areaclickpriority, 2);
}

// Slots begin at 3 and are 80 wide: tab 0 has 3 to 82, tab 1 has 83 to 162 and tab 2 has 163 to
// 242. Unselected tabs start 5 pixels down because of the leveling, while the selected one reaches
// the top and is 3 pixels wider on each side.
TEST_F(TabCtrl, HitsAroundTheSelectedTab) {
    // Tabs of 80 with overlap 3 and leveling 5, tab 1 selected: its band runs from 83 (the end of
    // tab 0's slot) to 166 (its drawn right edge). The strip sits at (10, 20) on the canvas.
    GuiTabCtrl* strip = makeStrip({10, 20, 300, 30}, 3);
    strip->selectRow(1);
    struct Case {
        const char* name;
        int x, y, hit;
    };
    // The two overlaps are not treated alike. At x 164 the selected tab wins over tab 2's slot,
    // but at x 81 the point stays with tab 0, and above the leveling it belongs to nobody. The
    // rows at y 5 and y 4 pin the first row that counts for an unselected tab and the last that
    // does not.
    const Case cases[] = {
        {"the selected tab's right overlap", 164, 2, 1},
        {"the selected tab above the leveling", 100, 0, 1},
        {"its left overlap below the leveling is the left tab's", 81, 10, 0},
        {"its left overlap above the leveling is nothing", 81, 2, -1},
        {"an unselected tab below the leveling", 200, 5, 2},
        {"an unselected tab above the leveling", 200, 4, -1},
        {"the margin before the first tab", 2, 10, -1},
        {"past the last tab", 250, 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(strip->tabAtPoint({10 + c.x, 20 + c.y}), c.hit);
    }
    // Scrolled by one: slot k is tab k + 1; the selected tab, now in slot 0, has its band at 3.
    strip->firstVisibleRow = 1;
    // The first visible row is set by hand with no layout after it. All three tabs fit in 300, so
    // a layout would put it back to 0 and the slots would no longer be shifted.
    EXPECT_EQ(strip->tabAtPoint({10 + 4, 20}), 1);
    EXPECT_EQ(strip->tabAtPoint({10 + 100, 20 + 10}), 2);
}

// Events carry the tab's id, its text and its index at that moment. The test strip's tabs have ids
// from 10 and texts from A, so an event shows which tab was meant even after indexes have moved.
// The log keeps growing until cleared, hence the clearing before each step.
TEST_F(TabCtrl, SelectionEventsAsTabsComeAndGo) {
    GuiTabCtrl* strip = makeStrip({0, 0, 300, 30}, 3);
    strip->selectRow(2);
    EXPECT_EQ(events(), Events{"tabs:onSelect(12,C,2)"});
    gui_test::eventLog().clear();
    strip->selectRow(2);
    EXPECT_TRUE(events().empty());
    // Moving the selection raises the deselect of the old tab before the select of the new one,
    // and the log's order checks that.
    strip->selectRow(0);
    EXPECT_EQ(events(), (Events{"tabs:onDeselect(12,C,2)", "tabs:onSelect(10,A,0)"}));

    // The selected last tab removed: the new last is selected with "onSelect" only.
    strip->selectRow(2);
    gui_test::eventLog().clear();
    strip->removeTab(2);
    EXPECT_EQ(strip->selectedRow, 1);
    EXPECT_EQ(events(), Events{"tabs:onSelect(11,B,1)"});

    // The selected first tab removed: its successor, now at its index.
    strip->insertTab(12, "C", -1);
    strip->selectRow(0);
    gui_test::eventLog().clear();
    strip->removeTab(0);
    // The selected index is 0 before and after, yet the tab behind it is another one. The event
    // must therefore depend on the tab having gone, not on a change of the index.
    EXPECT_EQ(strip->selectedRow, 0);
    EXPECT_EQ(strip->getSelectedTab()->id, 11);
    EXPECT_EQ(events(), Events{"tabs:onSelect(11,B,0)"});

    // "clearSelection" with one selected, then with none.
    gui_test::eventLog().clear();
    strip->selectRow(-1);
    EXPECT_EQ(events(), Events{"tabs:onDeselect(11,B,0)"});
    gui_test::eventLog().clear();
    strip->selectRow(-1);
    // With nothing selected, -1 and an index past the end both leave things as they are and raise
    // nothing.
    strip->selectRow(5);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(strip->selectedRow, -1);

    // An index out of range clears a selection too.
    strip->selectRow(1);
    gui_test::eventLog().clear();
    strip->selectRow(7);
    EXPECT_EQ(events(), Events{"tabs:onDeselect(12,C,1)"});

    // The only tab removed while selected: nothing selected, nothing raised.
    strip->clearTabs();
    strip->insertTab(1, "only", -1);
    strip->selectRow(0);
    gui_test::eventLog().clear();
    strip->removeTab(0);
    EXPECT_EQ(strip->selectedRow, -1);
    EXPECT_TRUE(events().empty());
}

// The index has to be adjusted whenever tabs shift in front of the selected one. Comparing the
// entry pointer as well as the index shows that the same tab stays selected and not merely some
// tab at the expected place. No events, because for a script the selection has not changed.
TEST_F(TabCtrl, TheSelectionFollowsItsTabWithoutEvents) {
    struct Case {
        const char* name;
        // The marker is -2 because -1 is itself a tested insert position, meaning append.
        int insertAt;  // -2: remove removeAt instead
        int removeAt;
        int selectedAfter;
    };
    // Tabs A B C D, C (index 2) selected.
    const Case cases[] = {
        {"inserted before it", 0, -1, 3},         {"inserted at its index", 2, -1, 3},
        {"inserted after it", 3, -1, 2},          {"appended (index past the count)", 9, -1, 2},
        {"appended (negative index)", -1, -1, 2}, {"a tab before it removed", -2, 1, 1},
        {"a tab after it removed", -2, 3, 2},     {"an index out of range removed", -2, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuiTabCtrl* strip = makeStrip({0, 0, 400, 30}, 4);
        strip->selectRow(2);
        GuiTabCtrlEntry* selected = strip->getSelectedTab();
        gui_test::eventLog().clear();
        if (c.insertAt != -2) {
            strip->insertTab(99, "new", c.insertAt);
        } else {
            strip->removeTab(c.removeAt);
        }
        EXPECT_EQ(strip->selectedRow, c.selectedAfter);
        EXPECT_EQ(strip->getSelectedTab(), selected);
        EXPECT_TRUE(events().empty());
        delete strip;
    }
}

// Clears the strip it is attached to when a tab is deselected, as a script's handler may.
class ClearingCatcher : public TEventObject {
public:
    // The strip is only borrowed; the catcher must not be sent events after the strip is gone.
    explicit ClearingCatcher(GuiTabCtrl* strip) : strip_(strip) {}
    void dispatchEvent(const TString& eventName, TKelnoVar*) override {
        // Reacting to this one event puts the clearing in the middle of selectRow, between leaving
        // the old tab and selecting the new one.
        if (eventName == "onDeselect") strip_->clearTabs();
    }
    // Claims each event name, so a check for listeners before raising cannot skip the deselect
    // event this test depends on.
    bool hasCatchersFor(const TString&) const override { return true; }

private:
    GuiTabCtrl* strip_;
};

// After the deselect event selectRow may find fewer tabs than when it started. Here row 0 was
// valid at the call and no longer exists once the handler returns, so the index has to be checked
// again after the event, or the strip would keep a selection with no tab behind it.
TEST_F(TabCtrl, AHandlerThatTakesTheTabsAwayLeavesNoSelection) {
    GuiTabCtrl* strip = makeStrip({0, 0, 300, 30}, 3);
    strip->selectRow(2);
    // The pointer is about to be overwritten by hand, so the old event object is deleted first to
    // avoid leaking it.
    delete strip->scriptState->eventObject;
    strip->scriptState->eventObject = new ClearingCatcher(strip);
    strip->selectRow(0);
    EXPECT_EQ(strip->rowCount(), 0);
    EXPECT_EQ(strip->selectedRow, -1);
    EXPECT_EQ(strip->getSelectedTab(), nullptr);
}

TEST_F(TabCtrl, ClearingReleasesEveryTabAndRaisesNothing) {
    GuiTabCtrl* strip = makeStrip({0, 0, 300, 30}, 3);
    strip->selectRow(1);
    // The handle watches the tab without keeping it alive, which is how the test can tell a
    // released tab from one merely dropped from the list.
    TVarHandle held(strip->getTab(1));
    gui_test::eventLog().clear();
    strip->clearTabs();
    EXPECT_EQ(strip->rowCount(), 0);
    EXPECT_EQ(strip->selectedRow, -1);
    EXPECT_TRUE(events().empty());
    // Released: gone unless a script holds it.
    EXPECT_EQ(held.get(), nullptr);
}

// A tab beyond the right end becomes the last visible one, with first = index - visible + 1; a tab
// before the window becomes the first; a tab already in view moves nothing.
TEST_F(TabCtrl, SelectingScrollsTheTabIntoView) {
    // Before any layout nothing is visible: a selected tab puts the window just past it.
    auto* fresh = new GuiTabCtrl(TString("fresh"));
    fresh->bounds = {0, 0, 300, 30};
    fresh->setProfile(profile);
    canvas->addObject(fresh);
    for (int i = 0; i < 3; ++i) fresh->insertTab(i, "t", -1);
    fresh->selectRow(1);
    // With a visible count of 0 the formula gives 1 - 0 + 1 = 2.
    EXPECT_EQ(fresh->firstVisibleRow, 2);
    // The first layout finds everything fits and shows from tab 0.
    fresh->layoutTabs();
    EXPECT_EQ(fresh->firstVisibleRow, 0);

    // Eight tabs of 80 in 250 (no arrows): three show.
    GuiTabCtrl* strip = makeStrip({0, 0, 250, 30}, 8);
    ASSERT_EQ(strip->maxvisibletabs, 3);
    struct Case {
        int select, first;
    };
    // Each step starts from the window the one before it left. Tab 5 gives 5 - 3 + 1 = 3, tabs 4
    // and 3 lie inside 3 to 5, tab 1 lies before the window and becomes its first, tab 7 gives 5,
    // and tab 0 goes back to the start.
    for (const Case c : {Case{5, 3}, Case{4, 3}, Case{3, 3}, Case{1, 1}, Case{7, 5}, Case{0, 0}}) {
        strip->selectRow(c.select);
        EXPECT_EQ(strip->firstVisibleRow, c.first) << c.select;
    }
    // Scrolling without selecting follows the same rule, 6 - 3 + 1 = 4, and indexes with no tab
    // are ignored instead of being clamped to the nearest end.
    strip->scrollToTab(6);
    EXPECT_EQ(strip->firstVisibleRow, 4);
    strip->scrollToTab(99);
    strip->scrollToTab(-1);
    EXPECT_EQ(strip->firstVisibleRow, 4);
}

TEST_F(TabCtrl, ArrowsScrollOncePerPressWhileTheyCan) {
    // Five tabs of 80 in 245 with 15-pixel arrows: two show; the right arrow spans 230..244, the
    // left one 215..229.
    GuiTabCtrl* strip = makeStrip({0, 0, 245, 30}, 5, pieces);
    ASSERT_EQ(strip->maxvisibletabs, 2);
    // An arrow's hit area takes the strip's full height: the arrow itself is 15 high at the
    // bottom, yet a press at y 0 in its columns still scrolls. At x 212 the point is left of both
    // arrows but past the two visible tabs, which end at 162.
    const Point2I left{220, 25}, right{235, 25}, above{235, 0}, besideBoth{212, 25};
    struct Case {
        const char* name;
        int firstBefore;
        Point2I point;
        int pressedPart, firstAfter;
    };
    // The pressed part is 0 for the left arrow, 1 for the right one and 2 for neither. An arrow
    // that cannot scroll counts as neither, so it will not be drawn as held. With five tabs and
    // two visible the first row can go no further than 5 - 2 = 3.
    const Case cases[] = {
        {"right scrolls", 0, right, 1, 1},
        {"right at its top edge", 1, above, 1, 2},
        {"right stops once the last tab shows", 3, right, 2, 3},
        {"left scrolls back", 3, left, 0, 2},
        {"left cannot scroll at the start", 0, left, 2, 0},
        {"beside the arrows", 1, besideBoth, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        strip->firstVisibleRow = c.firstBefore;
        strip->onMouseDown(at(c.point));
        EXPECT_TRUE(strip->pressed);
        EXPECT_EQ(strip->pressedPart, c.pressedPart);
        EXPECT_EQ(strip->firstVisibleRow, c.firstAfter);
        strip->onMouseUp(at(c.point));
        EXPECT_FALSE(strip->pressed);
        EXPECT_EQ(strip->pressedPart, 2);
    }
    // None of these presses may fall through to a tab and select it, not even the ones on an arrow
    // that cannot scroll.
    EXPECT_EQ(strip->selectedRow, -1);

    // Dragged off the held arrow it looks released, and held again back on it.
    strip->firstVisibleRow = 1;
    strip->onMouseDown(at(right));
    // Dragging changes only whether the arrow looks held. The strip has to remember which arrow
    // was pressed, or coming back onto it could not restore the held look.
    strip->onMouseDragged(at({100, 25}));
    EXPECT_FALSE(strip->pressed);
    strip->onMouseDragged(at(right));
    EXPECT_TRUE(strip->pressed);
    strip->onMouseUp(at(right));

    // An inactive strip takes no press at all.
    strip->active = false;
    strip->firstVisibleRow = 1;
    strip->onMouseDown(at(right));
    EXPECT_FALSE(strip->pressed);
    EXPECT_EQ(strip->firstVisibleRow, 1);
}

// The point lies in tab 1's slot, 83 to 162. The press selects at once without waiting for the
// release, and the mouse stays locked to the strip until the release, so the release reaches it
// even when the pointer has moved away.
TEST_F(TabCtrl, APressOnATabSelectsItAndTakesTheFocus) {
    GuiTabCtrl* strip = makeStrip({0, 0, 300, 30}, 3);
    strip->onMouseDown(at({100, 20}));
    EXPECT_EQ(strip->selectedRow, 1);
    EXPECT_EQ(strip->pressedPart, 2);
    EXPECT_TRUE(strip->pressed);
    EXPECT_TRUE(strip->isFirstResponder());
    EXPECT_TRUE(strip->isMouseLocked(0));
    strip->onMouseUp(at({100, 20}));
    EXPECT_FALSE(strip->isMouseLocked(0));
}

// Codes 34 and 33 are page down and page up here. Moves are clamped to the first and last tab: 3 +
// 3 = 6 becomes 4, and -1 - 3 = -4 becomes 0. On an empty strip the result has to stay -1, so
// clamping to 0 alone would not do. The key is reported as handled even when nothing moves.
TEST_F(TabCtrl, Keys) {
    struct Case {
        const char* name;
        int count, selected;
        int32_t code;
        int after;
    };
    // Three of five tabs fit (width 250), so page keys move by 3.
    const Case cases[] = {
        {"right from nothing selects the first", 5, -1, kKeyRight, 0},
        {"down moves on", 5, 1, kKeyDown, 2},
        {"right stops at the last", 5, 4, kKeyRight, 4},
        {"left stops at the first", 5, 0, kKeyLeft, 0},
        {"up moves back", 5, 3, kKeyUp, 2},
        {"page down by the visible count", 5, 0, 34, 3},
        {"page down stops at the last", 5, 3, 34, 4},
        {"page up by the visible count", 5, 4, 33, 1},
        {"page up from nothing selects the first", 5, -1, 33, 0},
        {"end", 5, 1, kKeyEnd, 4},
        {"home", 5, 3, kKeyHome, 0},
        {"right on an empty strip selects nothing", 0, -1, kKeyRight, -1},
        {"end on an empty strip selects nothing", 0, -1, kKeyEnd, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuiTabCtrl* strip = makeStrip({0, 0, 250, 30}, c.count);
        strip->selectRow(c.selected);
        EXPECT_TRUE(strip->onKeyDown(key(c.code)));
        EXPECT_EQ(strip->selectedRow, c.after);
        delete strip;
    }

    GuiTabCtrl* strip = makeStrip({0, 0, 250, 30}, 3);
    strip->selectRow(1);
    // Hidden or inactive: swallowed, nothing moves.
    for (int hidden = 0; hidden < 2; ++hidden) {
        // Each pass switches off just one of the two: first the strip is visible but inactive,
        // then active but hidden. Either one alone must stop the selection from moving.
        strip->visible = hidden == 0;
        strip->active = hidden != 0;
        EXPECT_TRUE(strip->onKeyDown(key(kKeyRight)));
        EXPECT_EQ(strip->selectedRow, 1);
    }
}

// The rows run in order on one strip, since whether an event is raised depends on the size the row
// before left behind. Sides are limited to 0 to 64 first, then a side of 0 makes both 0, and only
// then is the result compared with the stored size. That is why 99 x 70 after 64 x 64 raises
// nothing.
TEST_F(TabCtrl, IconSizes) {
    GuiTabCtrl* strip = makeStrip({0, 0, 300, 30}, 2);
    struct Case {
        const char* name;
        int width, height;
        int storedW, storedH;
        Events raised;
    };
    const Case cases[] = {
        {"a side of 0 while 0 x 0", 100, 0, 0, 0, {}},
        {"clamped to 64", 100, 20, 64, 20, {"tabs:onIconResized(64,20)"}},
        {"a negative side is 0", -4, 20, 0, 0, {"tabs:onIconResized(0,0)"}},
        {"64 x 64", 64, 64, 64, 64, {"tabs:onIconResized(64,64)"}},
        {"99 x 70 is 64 x 64 again", 99, 70, 64, 64, {}},
        {"a new size", 16, 12, 16, 12, {"tabs:onIconResized(16,12)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gui_test::eventLog().clear();
        strip->setIconSize(c.width, c.height);
        EXPECT_EQ(strip->iconWidth, c.storedW);
        EXPECT_EQ(strip->iconHeight, c.storedH);
        EXPECT_EQ(events(), c.raised);
        for (int i = 0; i < strip->rowCount(); ++i) {
            TDrawingPanel* icon = strip->getTab(i)->getIcon();
            // Tabs have an icon panel only while the size is not 0 x 0. The script variable must
            // follow the panel in both directions, including back to null when the icons are taken
            // away.
            EXPECT_EQ(icon != nullptr, c.storedW > 0);
            EXPECT_EQ(strip->getTab(i)->findVar("icon"), icon);
        }
    }
    // A new tab takes the strip's size.
    GuiTabCtrlEntry* added = strip->insertTab(3, "new", -1);
    ASSERT_NE(added->getIcon(), nullptr);
    EXPECT_EQ(added->getIcon()->width, 16);
}

// Painting on an icon does not tell the strip. The strip finds the change itself in onPreRender
// and reports the area to the canvas, in canvas coordinates.
TEST_F(TabCtrl, TheFramePassRedrawsOnlyTheSlotOfAChangedIcon) {
    // Tabs of 80 in 250: tabs 1 to 3 show in slots at 3, 83, 163; tab 2 is selected.
    GuiTabCtrl* strip = makeStrip({20, 10, 250, 30}, 5);
    strip->setIconSize(8, 8);
    // Selecting tab 3 scrolls to 3 - 3 + 1 = 1. Tab 2 is inside that window, so selecting it
    // afterwards leaves the first row at 1.
    strip->selectRow(3);
    strip->firstVisibleRow = 1;
    strip->selectRow(2);
    strip->layoutTabs();
    // The first pass sees every shown icon once.
    strip->onPreRender();
    EXPECT_EQ(canvas->takeUpdateRects().getCount(), 3);
    strip->onPreRender();
    EXPECT_TRUE(canvas->takeUpdateRects().isEmpty());

    // Tab 0 is scrolled off to the left and tab 4 lies past the right end, so both sides of the
    // window are covered along with the selected tab in the middle.
    for (int changed : {0, 2, 4}) {
        SCOPED_TRACE(changed);
        strip->getTab(changed)->getIcon()->drawImage(0, 0, "tabstrip_icon.png");
        strip->onPreRender();
        const TRegion region = canvas->takeUpdateRects();
        if (changed == 2) {
            // The selected tab's unselected slot, the strip's full height.
            ASSERT_EQ(region.getCount(), 1);
            const RectD r = region.getRect(0);
            EXPECT_EQ(r.x, 20 + 83);
            EXPECT_EQ(r.y, 10);
            EXPECT_EQ(r.width, 80);
            EXPECT_EQ(r.height, 30);
        } else {
            // Not shown: nothing to redraw.
            EXPECT_TRUE(region.isEmpty());
        }
    }
}

TEST_F(TabCtrl, ThePointerOverTabs) {
    GuiTabCtrl* strip = makeStrip({0, 0, 300, 30}, 3);
    strip->getTab(1)->hint = "second";
    // Entering already counts as a move onto a tab: the row is set and its event raised without a
    // separate move.
    strip->onMouseEnter(at({20, 20}));
    EXPECT_EQ(strip->mouseOverRow, 0);
    EXPECT_TRUE(strip->showHint);
    // A move within the same tab raises nothing, which is why the log at the end has one entry for
    // tab 0.
    strip->onMouseMove(at({30, 20}));
    strip->onMouseMove(at({100, 20}));
    EXPECT_EQ(strip->mouseOverRow, 1);
    // The tab's hint replaces the strip's.
    EXPECT_FALSE(strip->showHint);
    // At y 0 the point is above the leveling of an unselected tab, so the pointer is over no tab.
    // Leaving a tab raises no event of its own.
    strip->onMouseMove(at({100, 0}));
    EXPECT_EQ(strip->mouseOverRow, -1);
    // A drag tracks the tab under the pointer just as a move does, so tab 2 gets its event here.
    strip->onMouseDragged(at({200, 20}));
    strip->onMouseLeave(at({400, 20}));
    EXPECT_EQ(strip->mouseOverRow, -1);
    EXPECT_EQ(events(), (Events{"tabs:onMouseOverCell(10,A,0)", "tabs:onMouseOverCell(11,B,1)",
                                "tabs:onMouseOverCell(12,C,2)"}));
}

TEST_F(TabCtrl, RightPressesOnTabsOpenMenus) {
    GuiTabCtrl* strip = makeStrip({10, 20, 300, 30}, 3);
    // The event carries the tab's index and the press point in canvas coordinates. The second
    // press is at y 1 of the strip, above the leveling of 5, so it hits no tab; the third hits tab
    // 0 but the strip is inactive. A right press does not select.
    strip->onRightMouseDown(at({10 + 100, 20 + 20}));
    strip->onRightMouseDown(at({10 + 100, 20 + 1}));
    strip->active = false;
    strip->onRightMouseDown(at({10 + 20, 20 + 20}));
    EXPECT_EQ(events(), Events{"tabs:onOpenMenu(1,110,40)"});
    EXPECT_EQ(strip->selectedRow, -1);
}

TEST_F(TabCtrl, ArrivedImagesRedrawIcons) {
    GuiTabCtrl* strip = makeStrip({0, 0, 300, 30}, 2);
    strip->setIconSize(12, 12);
    strip->getTab(1)->getIcon()->drawImage(0, 0, "tabstrip_icon.png");
    strip->dirty = false;
    // The answer tells whether an icon uses the arrived image. Only then is a redraw needed, so a
    // file drawn by none of the icons must leave the strip alone.
    EXPECT_FALSE(strip->onFileDownloaded("other.png"));
    EXPECT_FALSE(strip->dirty);
    EXPECT_TRUE(strip->onFileDownloaded("tabstrip_icon.png"));
    EXPECT_TRUE(strip->dirty);
}

}  // namespace
}  // namespace tab_test
