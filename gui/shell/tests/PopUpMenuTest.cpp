// The combo box: rows chosen by id, by text, by the keys and by presses on its drop list, with the
// text change before "onSelect"; where the drop list opens and how high it gets; presses on the
// open box and beside it; the keys of a closed and an open box; no "onAction" ever; the profile
// look's margins and arrow; the skin look; and a box that goes while its list is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/hooks.h"
#include "gui/GuiCanvas.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/shell/GuiPopUpMenuCtrl.h"
#include "gui/shell/GuiWindowCtrl.h"
#include "gui/shell/tests/DropListTestSupport.h"
#include "gui/tests/SceneTestSupport.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace popup_menu_test {
namespace {

// The fixture, the press target, the piece sizes and the test helpers' names.
using namespace drop_list_test;

class PopUpMenu : public drop_list_test::DropListFixture<GuiPopUpMenuCtrl> {
protected:
    PopUpMenu() : DropListFixture("ComboProfile") { box = makeBox("box", 20, 30); }
    ~PopUpMenu() override {
        if (other) other->setStyle(nullptr);
    }

    GuiPopUpMenuCtrl* makeBox(const char* name, int x, int y, GuiControl* parent = nullptr) {
        return makeOwner(name, x, y, parent);
    }
    // The box's choosing events, in order.
    static std::vector<std::string> boxEvents(const char* label = "box") { return choosingEvents(label); }
    RectI frame() { return box->dropList->scrollCtrl->bounds; }
    // Near the box's top: the canvas's touch tolerance (32 pixels) would prefer the open list
    // for a point closer to it.
    Point2I boxPoint() { return {box->bounds.x + 30, box->bounds.y + 4}; }

    GuiControlProfile*& boxProfile = ownerProfile;
    GuiPopUpMenuCtrl*& box = owner;
    GuiPopUpMenuCtrl* other = nullptr;
};

TEST_F(PopUpMenu, MadeWithItsDropListJoinedAndSortedByName) {
    ASSERT_NO_FATAL_FAILURE(expectMadeWithItsList("GuiPopUpMenuCtrl"));
    EXPECT_EQ(box->dropList->classTable, GuiContextMenuCtrl::table());

    // Members the box lacks are the menu's, then the list's; "profile", "width" and "rows" are
    // the box's own.
    const struct {
        const char* member;
        TKelnoVar* holder;
    } members[] = {
        {"maxPopupHeight", box->dropList},
        {"textprofile", box->dropList},
        {"scrollprofile", box->dropList},
        {"isOpen", box->dropList},
        {"addRow", list()},
        {"clearRows", list()},
        {"profile", box},
        {"width", box},
        {"rows", box},
        {"addText", box},
        {"text", box},
    };
    for (const auto& m : members) {
        SCOPED_TRACE(m.member);
        TKelnoVar* holder = nullptr;
        EXPECT_NE(box->findProperty(TString(m.member), holder), nullptr);
        EXPECT_EQ(holder, m.holder);
    }
    // "rows" is the list's own array.
    TScriptProperty* rows = GuiPopUpMenuCtrl::table()->findProperty(TString("rows"));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->readObject(box), list()->findVar(TString("rows")));

    // The table's own entries end with the menu's (and so the list's).
    const std::vector<std::string> names = ownEntryNames();
    for (const char* name : {"addtext", "setselectedbytext", "maxpopupheight", "openatmouse", "addrow"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
}

TEST_F(PopUpMenu, ScriptsChooseRowsByIdAndByText) {
    addTexts({{"Blue", 3}, {"Red", 5}, {"Red", 6}});
    const struct {
        const char* what;
        const char* method;
        TNativeValue argument;
        std::vector<std::string> events;
        const char* text;
        int selectedId;
    } steps[] = {
        {"by id",
         "setSelected",
         TNativeValue::ofInt(3),
         {"box:onTextChanged(Blue,)", "box:onSelect(3,Blue,0)"},
         "Blue",
         3},
        {"other case", "setSelectedByText", TNativeValue::ofText("blue"), {}, "Blue", 3},
        {"unknown id", "setSelected", TNativeValue::ofInt(4), {}, "Blue", 3},
        {"the same again", "setSelected", TNativeValue::ofInt(3), {"box:onSelect(3,Blue,0)"}, "Blue", 3},
        {"the first of two texts",
         "setSelectedByText",
         TNativeValue::ofText("Red"),
         {"box:onTextChanged(Red,)", "box:onSelect(5,Red,1)"},
         "Red",
         5},
        {"the second id of that text",
         "setSelected",
         TNativeValue::ofInt(6),
         {"box:onSelect(6,Red,2)"},
         "Red",
         6},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        eventLog().clear();
        call(s.method, {s.argument});
        EXPECT_EQ(boxEvents(), s.events);
        EXPECT_EQ(str(box->getText()), s.text);
        EXPECT_EQ(call("getSelected").asInt(), s.selectedId);
    }
    EXPECT_EQ(call("findText", {TNativeValue::ofText("blue")}).asInt(), -1);
    EXPECT_EQ(call("findText", {TNativeValue::ofText("Red")}).asInt(), 1);
    EXPECT_EQ(call("rowCount").asInt(), 3);

    // A negative row reported by the list empties the text and cancels.
    eventLog().clear();
    box->onRowSelected(-1);
    EXPECT_EQ(boxEvents(), (std::vector<std::string>{"box:onTextChanged(\"\",)", "box:onCancel()"}));
    EXPECT_EQ(str(box->getText()), "");
}

TEST_F(PopUpMenu, TheListOpensBelowTheBoxOrEndsOnItsLowerEdge) {
    canvas->resize({0, 0}, {320, 480});
    below->resize({0, 0}, {320, 480});
    const struct {
        const char* what;
        int y;
        int rows;
        const char* maxPopupHeight;  // null: the default
        int height;                  // 0: the rows and the frame
    } cases[] = {
        {"room below", 40, 3, nullptr, 0},
        {"near the bottom", 440, 3, nullptr, 0},
        {"many rows near the bottom", 440, 40, nullptr, 320},
        {"many rows with room below", 40, 40, nullptr, 320},
        {"a script's limit through the box", 40, 40, "100", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box->resize({20, c.y}, {150, 24});
        list()->clearRows();
        for (int i = 0; i < c.rows; ++i) list()->addEntry(i, TString("row ") + TString(i));
        TKelnoVar* holder = nullptr;
        TScriptProperty* limit = box->findProperty(TString("maxPopupHeight"), holder);
        ASSERT_NE(limit, nullptr);
        limit->writeString(holder, TString(c.maxPopupHeight ? c.maxPopupHeight : "320"));

        call("forceOnAction");
        ASSERT_TRUE(box->dropList->isOpen);
        EXPECT_EQ(box->dropList->getParent(), canvas);
        const RectI f = frame();
        const int expected =
            c.height ? c.height : c.rows * list()->cellSize.y + box->dropList->scrollCtrl->getFrameSize().y;
        EXPECT_EQ(f.height, expected);
        if (c.y + 24 + expected > 480) {
            EXPECT_EQ(f.y + f.height, c.y + 24);
        } else {
            EXPECT_EQ(f.y, c.y + 24);
        }
        EXPECT_EQ(f.x, 20);
        EXPECT_GE(f.width, 150);
        call("forceClose");
        EXPECT_FALSE(box->dropList->isOpen);
    }
}

TEST_F(PopUpMenu, PressesOpenChooseAndClose) {
    auto* target = new PressTarget("target");
    target->bounds = {300, 200, 60, 40};
    target->setProfile(addProfile("TargetProfile"));
    below->addObject(target);
    addTexts({{"Blue", 3}, {"Green", 4}, {"Red", 5}});
    call("setSelected", {TNativeValue::ofInt(4)});
    box->resize({20, 30}, {150, 60});
    eventLog().clear();

    press(boxPoint());
    ASSERT_TRUE(box->dropList->isOpen);
    EXPECT_TRUE(list()->isFirstResponder());

    // The open box pressed again: closed, nothing chosen, not opened again.
    press(boxPoint());
    EXPECT_FALSE(box->dropList->isOpen);
    EXPECT_EQ(list()->getSelectedId(), 4);
    EXPECT_TRUE(box->isFirstResponder());

    // A row pressed: chosen, closed, the focus back on the box.
    press(boxPoint());
    ASSERT_TRUE(box->dropList->isOpen);
    press(rowPoint(2));
    EXPECT_FALSE(box->dropList->isOpen);
    EXPECT_EQ(str(box->getText()), "Red");
    EXPECT_TRUE(box->isFirstResponder());

    // A press beside the list closes it and reaches the control there.
    press(boxPoint());
    ASSERT_TRUE(box->dropList->isOpen);
    press({320, 220});
    EXPECT_FALSE(box->dropList->isOpen);
    EXPECT_EQ(target->presses, 1);
    EXPECT_EQ(list()->getSelectedId(), 5);

    // A right press there too; on the box it only closes.
    for (bool onBox : {false, true}) {
        press(boxPoint());
        ASSERT_TRUE(box->dropList->isOpen);
        const Point2I at = onBox ? boxPoint() : Point2I{320, 220};
        gui_test::pointerTo(canvas, at.x, at.y);
        gui_test::pointerButton(canvas, kButtonRight, kActionMake);
        gui_test::pointerButton(canvas, kButtonRight, kActionBreak);
        EXPECT_FALSE(box->dropList->isOpen);
        EXPECT_EQ(target->rightPresses, 1);
    }

    // Only the row press chose anything; no press ever raised "onAction".
    EXPECT_EQ(boxEvents(), (std::vector<std::string>{"box:onTextChanged(Red,)", "box:onSelect(5,Red,2)"}));
}

TEST_F(PopUpMenu, KeysChooseRowsWhileClosedAndOpenOrCloseWithEnter) {
    addTexts({{"Blue", 3}, {"Green", 4}, {"Red", 5}});
    call("setSelected", {TNativeValue::ofInt(3)});
    box->makeFirstResponder();
    ASSERT_TRUE(box->isFirstResponder());
    eventLog().clear();

    key(kKeyDown);
    EXPECT_FALSE(box->dropList->isOpen);
    EXPECT_EQ(str(box->getText()), "Green");
    EXPECT_EQ(boxEvents(),
              (std::vector<std::string>{"box:onTextChanged(Green,)", "box:onSelect(4,Green,1)"}));
    // A closed list is left asleep.
    EXPECT_FALSE(list()->awake);

    eventLog().clear();
    key(kKeyEnter);
    EXPECT_TRUE(box->dropList->isOpen);
    // The open list has the keys: Down chooses, Enter closes with the choice.
    key(kKeyDown);
    key(kKeyEnter);
    EXPECT_FALSE(box->dropList->isOpen);
    EXPECT_EQ(boxEvents(), (std::vector<std::string>{"box:onTextChanged(Red,)", "box:onSelect(5,Red,2)"}));
    EXPECT_TRUE(box->isFirstResponder());

    // Escape in the open list empties the selection; the box keeps its text.
    eventLog().clear();
    box->onAction();
    key(kKeyEscape);
    EXPECT_FALSE(box->dropList->isOpen);
    EXPECT_EQ(list()->getSelectedId(), -1);
    EXPECT_EQ(str(box->getText()), "Red");
    EXPECT_TRUE(boxEvents().empty());

    // Nothing while hidden, inactive or asleep.
    GuiEvent down;
    down.keyCode = kKeyDown;
    const struct {
        const char* what;
        bool visible, active, awake;
    } off[] = {{"hidden", false, true, true}, {"inactive", true, false, true}, {"asleep", true, true, false}};
    for (const auto& c : off) {
        SCOPED_TRACE(c.what);
        box->visible = c.visible;
        box->active = c.active;
        const bool wasAwake = box->awake;
        box->awake = c.awake;
        EXPECT_FALSE(box->onKeyDown(down));
        box->visible = box->active = true;
        box->awake = wasAwake;
    }
    EXPECT_EQ(list()->getSelectedId(), -1);
}

// A box in a window on the canvas: the press brings the window to the front first (above the
// other canvas children), so the list opened after it lies above the window and keeps the focus.
TEST_F(PopUpMenu, ABoxInAWindowOpensItsListAboveTheWindow) {
    auto* window = new GuiWindowCtrl(TString("window"));
    window->bounds = {10, 10, 240, 160};
    window->setProfile(addProfile("WindowLook"));
    // Made without a parent, a window counts as external (a platform window of its own).
    window->isexternal = false;
    canvas->addObject(window);
    // The window is not the canvas's last child.
    GuiControl* after = addControl(canvas, "after", 400, 300, 10, 10, addProfile("AfterLook"));
    GuiPopUpMenuCtrl* inside = makeBox("inside", 10, 40, window);
    call("addText", {TNativeValue::ofText("Blue"), TNativeValue::ofInt(3)}, inside);
    GuiEvent e;
    const Point2D at = inside->localToGlobal({20.0, 4.0}, true, false);
    e.point = {int(at.x), int(at.y)};
    inside->onMouseDown(e);
    ASSERT_TRUE(inside->dropList->isOpen);
    ASSERT_GE(canvas->childCount(), 3);
    EXPECT_EQ(canvas->childAt(canvas->childCount() - 1), inside->dropList);
    EXPECT_EQ(canvas->childAt(canvas->childCount() - 2), window);
    EXPECT_NE(canvas->controls->indexOf(after), -1);
    EXPECT_TRUE(inside->getList()->isFirstResponder());
    inside->closeDropList();
}

TEST_F(PopUpMenu, ThePointerOverTheBoxPlaysTheProfileSound) {
    boxProfile->soundButtonOver = "over.wav";
    gui_test::pointerTo(canvas, 300, 200);
    gui_test::Services::sounds.clear();
    gui_test::pointerTo(canvas, boxPoint().x, boxPoint().y);
    ASSERT_EQ(gui_test::Services::sounds.size(), 1u);
    EXPECT_EQ(gui_test::Services::sounds[0].rfind("over.wav@", 0), 0u);
    // Not while inactive.
    gui_test::pointerTo(canvas, 300, 200);
    box->setActive(false);
    gui_test::pointerTo(canvas, boxPoint().x, boxPoint().y);
    EXPECT_EQ(gui_test::Services::sounds.size(), 1u);
    box->setActive(true);
}

TEST_F(PopUpMenu, OnActionCatchersAreNeverCalled) {
    addTexts({{"Blue", 3}});
    press(boxPoint());
    press(boxPoint());
    call("forceOnAction");
    call("forceClose");
    box->makeFirstResponder();
    key(kKeyEnter);
    key(kKeyEnter);
    EXPECT_TRUE(eventsMatching("box:onAction").empty());
}

TEST_F(PopUpMenu, SleepClosesTheListWithoutAChoice) {
    addTexts({{"Blue", 3}});
    expectSleepClosesTheList("box");
}

// A box deleted while its list is open on the canvas: the list leaves the canvas without an event
// and goes with the box; later input finds nothing of either (ASan).
TEST_F(PopUpMenu, ABoxDestroyedWithItsListOpenTakesTheListAlong) {
    addTexts({{"Blue", 3}, {"Green", 4}});
    for (bool attached : {true, false}) {
        SCOPED_TRACE(attached ? "on the canvas" : "without a parent, opened on the main canvas");
        GuiPopUpMenuCtrl* doomed =
            attached ? makeBox("doomed", 40, 100) : new GuiPopUpMenuCtrl(TString("doomed"));
        if (!attached) gui_test::recordEvents(doomed, "doomed");
        doomed->getList()->addEntry(1, "One");
        GuiCanvas* opensOn = attached ? canvas : mainCanvas();
        if (!opensOn) continue;
        const int children = opensOn->childCount();
        doomed->onAction();
        ASSERT_TRUE(doomed->dropList->isOpen);
        ASSERT_EQ(opensOn->childCount(), children + 1);
        eventLog().clear();

        delete doomed;
        EXPECT_EQ(opensOn->childCount(), children);
        // Leaving its parent raises the usual "onHide" and "onRemove"; nothing is chosen.
        EXPECT_TRUE(boxEvents("doomed").empty());
        // Presses and keys where the list was.
        press({45, 130});
        key(kKeyEnter);
        key(kKeyDown);
    }
}

// A canvas destroyed while a box's list is open on it releases the list with its other children:
// the box then has no list, opens nothing and is destroyed cleanly (ASan).
TEST_F(PopUpMenu, ABoxOutlivesACanvasThatTookItsOpenList) {
    addTexts({{"Blue", 3}});
    ASSERT_NO_FATAL_FAILURE(loseTheOpenListWithACanvas());
    TKelnoVar* holder = nullptr;
    EXPECT_EQ(box->findProperty(TString("maxPopupHeight"), holder), nullptr);
    useWithoutAList();
    press(boxPoint());
    EXPECT_TRUE(boxEvents().empty());
}

// The profile look: the field's centre, the text, the frame and the arrow from pieces 42 to 50
// and 39. With 50 pieces or fewer there is no arrow and no margin.
TEST_F(PopUpMenu, TheProfileLookHasMarginsAndAnArrowOnlyWithMoreThanFiftyPieces) {
    MemoryBitmaps images;
    std::vector<RectI> pieces51, pieces50;
    images.add("combo51.png", drawing_test::pieceImage(pieceSizes(51), &pieces51));
    images.add("combo50.png", drawing_test::pieceImage(pieceSizes(51 - 1), &pieces50));
    box->setText("Blue");
    const int w = textWidth("Blue");
    const int left45 = pieces51[45].width, right47 = pieces51[47].width, arrow = pieces51[39].width;
    const struct {
        const char* what;
        const char* image;
        int justify;
        int height;
        int textX;  // from the box's left
        bool arrowDrawn;
    } cases[] = {
        {"51 pieces, left", "combo51.png", 0, 24, left45, true},
        {"51 pieces, centred", "combo51.png", 1, 24, (150 - w) / 2 - (right47 + arrow) / 2, true},
        {"51 pieces, right", "combo51.png", 2, 24, 150 - (right47 + arrow) - w, true},
        {"51 pieces, no taller than the arrow", "combo51.png", 0, pieces51[39].height, left45, false},
        {"50 pieces, left", "combo50.png", 0, 24, 0, false},
        {"50 pieces, centred", "combo50.png", 1, 24, (150 - w) / 2, false},
        {"50 pieces, right", "combo50.png", 2, 24, 150 - w, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxProfile->setBitmap(c.image);
        boxProfile->justify = c.justify;
        box->bounds.height = c.height;
        panel.clear();
        box->onRender({10, 20});
        const std::vector<PanelCall> texts = panel.callsOf("drawText");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].values[1], 10 + c.textX);
        EXPECT_EQ(texts[0].values[2], 20 + (c.height - boxProfile->getTextHeight()) / 2);
        const std::vector<PanelCall> arrows = drawsOfPiece(pieces51[39]);
        for (const PanelCall& image : arrows) {
            EXPECT_EQ(image.values[0], 10 + 150 - arrow - right47 / 2);
            EXPECT_EQ(image.values[1], 20 + c.height / 2 - pieces51[39].height / 2);
        }
        EXPECT_EQ(!arrows.empty(), c.arrowDrawn);
        // Fifty pieces make no nine-piece field at all.
        if (c.image == std::string("combo50.png")) {
            EXPECT_TRUE(panel.callsOf("drawImage").empty());
        }
    }
    // Without a profile nothing is drawn.
    expectNothingDrawnWithoutAProfile();
}

// The skin look: the sunken field and its fill, the text in the window colours between the sunken
// edge's widths, the button at the right end and the glyph's frame by the state.
TEST_F(PopUpMenu, TheSkinLookDrawsTheFieldTheButtonAndTheGlyph) {
    MemoryBitmaps images;
    makeComboSkin(images, "combotest.uis", 2);
    skin->info.windowColor = {200, 210, 220, 128};
    skin->info.windowTextColor = {1, 2, 3, 255};
    skin->info.grayTextColor = {4, 5, 6, 255};
    boxProfile->fillColor.a = 255;
    boxProfile->transparency = 1.0f;
    wearSkin();

    for (bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        box->setActive(active);
        panel.clear();
        box->onRender({10, 20});
        const std::vector<PanelCall> fills = panel.callsOf("drawRectangle");
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].values, (std::vector<double>{12, 22, 146, 20, 0}));
        const std::vector<PanelCall> texts = panel.callsOf("drawText");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].values[1], 14);
        const ColorI expected = active ? skin->info.windowTextColor : skin->info.grayTextColor;
        EXPECT_NEAR(texts[0].values[4] * 255, expected.r, 0.5);
        // The glyph: one 8-pixel frame, 0 or 2, centred in the 20-pixel button.
        bool glyphFound = false;
        for (const PanelCall& image : panel.callsOf("drawImage")) {
            if (str(image.name) != "glyph.png") continue;
            glyphFound = true;
            EXPECT_EQ(image.values,
                      (std::vector<double>{10 + 150 - 20 + 6, 20 + 9, 8, 6, active ? 0.0 : 16.0, 0, 8, 6}));
        }
        EXPECT_TRUE(glyphFound);
        // The button's frame of the part image: 10 pixels wide, frame 0 or 2.
        bool buttonFound = false;
        for (const PanelCall& image : panel.callsOf("drawImage")) {
            if (str(image.name) == "edge.png" && image.values[0] == 140 && image.values[1] == 20) {
                buttonFound = true;
                EXPECT_EQ(image.values[4], active ? 0 : 20);
            }
        }
        EXPECT_TRUE(buttonFound);
    }
    box->setActive(true);
}

// A combo box near the bottom of the screen, its list open upward with the chosen row selected,
// drawn on the software panel and written as a PNG.
TEST_F(PopUpMenu, APictureOfABoxOpenUpward) {
    MemoryBitmaps images;
    // Field pieces 42 to 50 light grey with a dark frame, the arrow 39 dark blue; the rest unused.
    std::vector<std::pair<int, int>> sizes(51, {4, 4});
    sizes[39] = {9, 6};
    std::vector<RectI> pieces;
    images.add("combopicture.png", drawing_test::pieceImage(
                                       sizes,
                                       [](size_t i, int, int) -> uint32_t {
                                           if (i == 39) return 0x2040a0ffu;
                                           if (i == 46) return 0xe8e8e8ffu;
                                           return i >= 42 ? 0x606060ffu : 0x000000ffu;
                                       },
                                       &pieces));
    TDrawingPanelPixelBuffer software(nullptr, screen_test::kGameWidth, screen_test::kGameHeight, 2, 0);
    setCurrentDrawingPanel(&software);
    GuiControl* root =
        addControl(nullptr, "root", 0, 0, 480, 320, fillProfile("PictureWhite", 0xff, 0xff, 0xff));
    canvas->setContentControl(root);
    boxProfile->setBitmap("combopicture.png");
    boxProfile->fontColors[0] = {0, 0, 0, 255};
    GuiControlProfile* rows =
        dynamic_cast<GuiControlProfile*>(world.universe()->findVar("GuiTextListProfile"));
    ASSERT_NE(rows, nullptr);
    // The frame fills the list's background.
    GuiControlProfile* frameLook =
        dynamic_cast<GuiControlProfile*>(world.universe()->findVar("GuiPopUpMenuProfile"));
    ASSERT_NE(frameLook, nullptr);
    frameLook->opaque = true;
    frameLook->fillColor = {0xff, 0xff, 0xe0, 255};
    frameLook->border = 1;
    frameLook->borderColor = {0x60, 0x60, 0x60, 255};
    rows->fillColorHL = {0x30, 0x60, 0xc0, 255};
    rows->fontColors[0] = {0, 0, 0, 255};
    rows->fontColors[1] = {0xff, 0xff, 0xff, 255};
    GuiPopUpMenuCtrl* shown = makeBox("shown", 40, 280, root);
    shown->resize({40, 280}, {160, 24});
    for (const auto& [text, id] :
         std::vector<std::pair<const char*, int>>{{"Blue", 3}, {"Green", 4}, {"Red", 5}}) {
        call("addText", {TNativeValue::ofText(text), TNativeValue::ofInt(id)}, shown);
    }
    call("setSelected", {TNativeValue::ofInt(4)}, shown);
    shown->onAction();
    ASSERT_TRUE(shown->dropList->isOpen);
    canvas->repaint(true);
    windowCanvases().renderFrame(canvas);
    scene_test::writeFrame("gui_shell_combo_box", software);

    const RectI f = shown->dropList->scrollCtrl->bounds;
    EXPECT_EQ(f.y + f.height, 304);
    const int h = shown->getList()->cellSize.y;
    const int top = f.y + f.height - 3 * h;
    const struct {
        const char* what;
        int x, y;
        uint32_t rgb;
    } pixels[] = {
        {"the list's first row", 150, top + 1, 0xffffe0},
        {"the chosen row, selected", 150, top + h + 1, 0x3060c0},
        {"the arrow, under the list", 40 + 160 - 9 - 2 + 4, 280 + 12, 0xffffe0},
        {"beside the list, the page", 300, 290, 0xffffff},
    };
    for (const auto& p : pixels) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(scene_test::rgbAt(software, p.x, p.y), p.rgb);
    }

    // Closed: the box itself, its centre piece, its text and its arrow.
    shown->closeDropList();
    canvas->repaint(true);
    windowCanvases().renderFrame(canvas);
    scene_test::writeFrame("gui_shell_combo_box_closed", software);
    EXPECT_EQ(scene_test::rgbAt(software, 40 + 160 - 9 - 2 + 4, 280 + 12), 0x2040a0u);
    EXPECT_EQ(scene_test::rgbAt(software, 40 + 100, 280 + 12), 0xe8e8e8u);
    setCurrentDrawingPanel(&panel);
}

}  // namespace
}  // namespace popup_menu_test
