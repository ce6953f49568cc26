// The editable combo box: typing apart from the chosen row, choosing a row (text, caret, events),
// the keys that open and those that do not, the drop button of the profile's pieces, presses on
// the open list's layer, "maxPopupHeight", the members scripts see, the two looks, and an edit
// that goes while its list is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "graphics/tests/RecordingPanel.h"
#include "gui/GuiCanvas.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/shell/GuiPopUpEditCtrl.h"
#include "gui/shell/tests/DropListTestSupport.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace popup_edit_test {
namespace {

// The fixture, the press target, the piece sizes and the test helpers' names.
using namespace drop_list_test;

class PopUpEdit : public drop_list_test::DropListFixture<GuiPopUpEditCtrl> {
protected:
    PopUpEdit() : DropListFixture("EditProfile") {
        images.add("edit51.png", drawing_test::pieceImage(pieceSizes(51), &pieces51));
        images.add("edit50.png", drawing_test::pieceImage(pieceSizes(50), &pieces50));
        edit = makeEdit("edit", 20, 30);
        target = new PressTarget("target");
        target->bounds = {300, 200, 60, 40};
        target->setProfile(addProfile("TargetProfile"));
        below->addObject(target);
    }
    // Before the images go.
    ~PopUpEdit() override { releaseSkin(); }

    GuiPopUpEditCtrl* makeEdit(const char* name, int x, int y) { return makeOwner(name, x, y); }
    // The edit's choosing and action events, in order.
    static std::vector<std::string> editEvents() { return choosingEvents("edit"); }
    bool isOpen() { return edit->dropList && edit->dropList->isOpen; }
    // A point of the edit at x from its left, near its top (the open list's touch tolerance would
    // prefer the list for points closer to it).
    Point2I editPoint(int x) { return {edit->bounds.x + x, edit->bounds.y + 4}; }
    void type(const char* text) {
        for (const char* c = text; *c; ++c) {
            gui_test::keyRecord(canvas, uint16_t('X'), kActionMake, 0, TString(std::string(1, *c).c_str()));
            gui_test::keyRecord(canvas, uint16_t('X'), kActionBreak, 0);
        }
    }
    // Where the drop button begins with the 51 pieces: width - piece 39 - half of piece 47.
    int buttonLeft() { return 150 - pieces51[39].width - pieces51[47].width / 2; }

    MemoryBitmaps images;
    std::vector<RectI> pieces51, pieces50;
    GuiControlProfile*& editProfile = ownerProfile;
    GuiPopUpEditCtrl*& edit = owner;
    PressTarget* target = nullptr;
};

TEST_F(PopUpEdit, ScriptsSeeALabelWithTheComboBoxMembersAndTheJoinedList) {
    ASSERT_NO_FATAL_FAILURE(expectMadeWithItsList("GuiPopUpEditCtrl"));
    const struct {
        const char* member;
        TKelnoVar* holder;  // null: no member of that name
    } members[] = {
        {"maxPopupHeight", edit},
        {"addText", edit},
        {"forceOnAction", edit},
        {"text", edit},
        {"rows", edit->dropList},
        {"isOpen", edit->dropList},
        {"addRow", list()},
        {"clearRows", list()},
        // The text entry's own members are not offered.
        {"deniedSound", nullptr},
        {"historySize", nullptr},
        {"inputtype", nullptr},
        {"password", nullptr},
        {"showcursor", nullptr},
        {"tabComplete", nullptr},
        {"setSelection", nullptr},
        {"undo", nullptr},
    };
    for (const auto& m : members) {
        SCOPED_TRACE(m.member);
        TKelnoVar* holder = nullptr;
        TScriptProperty* found = edit->findProperty(TString(m.member), holder);
        EXPECT_EQ(found != nullptr, m.holder != nullptr);
        if (m.holder) {
            EXPECT_EQ(holder, m.holder);
        }
    }
    // The table's own entries end with the menu's (and so the list's).
    const std::vector<std::string> names = ownEntryNames();
    for (const char* name : {"addtext", "maxpopupheight", "openatmouse", "addrow"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
}

// Typing leaves the chosen row alone; choosing a row replaces the text, puts the caret after it
// and raises "onTextChanged" before "onSelect".
TEST_F(PopUpEdit, TypingChoosesNothingChoosingReplacesTheText) {
    addTexts();
    call("setSelected", {TNativeValue::ofInt(4)});
    ASSERT_EQ(str(edit->getText()), "Green");
    edit->makeFirstResponder();
    edit->setText("");
    eventLog().clear();
    type("Bl");
    EXPECT_EQ(str(edit->getText()), "Bl");
    EXPECT_EQ(call("getSelected").asInt(), 4);
    EXPECT_TRUE(eventsMatching("edit:onSelect").empty());
    EXPECT_FALSE(isOpen());

    eventLog().clear();
    call("forceOnAction");
    ASSERT_TRUE(isOpen());
    press(rowPoint(0));
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(str(edit->getText()), "Blue");
    EXPECT_EQ(edit->cursorPos, 4);
    EXPECT_EQ(editEvents(),
              (std::vector<std::string>{"edit:onTextChanged(Blue,)", "edit:onSelect(3,Blue,0)"}));
    EXPECT_TRUE(edit->isFirstResponder());
    EXPECT_EQ(call("getSelected").asInt(), 3);
}

// Down opens a focused closed edit; with a modifier, and for any other key, the entry has it.
TEST_F(PopUpEdit, OnlyDownOpensAClosedEdit) {
    addTexts();
    call("setSelected", {TNativeValue::ofInt(3)});
    const struct {
        const char* what;
        int32_t code;
        uint8_t modifiers;
        bool opens;
    } cases[] = {
        {"Down", kKeyDown, 0, true},
        {"Shift+Down", kKeyDown, 0x01, false},
        {"Up", kKeyUp, 0, false},
        {"Ctrl+Down", kKeyDown, 0x04, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        edit->makeFirstResponder();
        eventLog().clear();
        key(c.code, c.modifiers);
        EXPECT_EQ(isOpen(), c.opens);
        // No key reaches a closed list: the chosen row stays.
        EXPECT_EQ(call("getSelected").asInt(), 3);
        EXPECT_TRUE(eventsMatching("edit:onSelect").empty());
        if (isOpen()) {
            // The open list has the keys; Enter closes it with its row, the focus back on the edit.
            key(kKeyDown);
            key(kKeyEnter);
            EXPECT_FALSE(isOpen());
            EXPECT_EQ(call("getSelected").asInt(), 4);
            EXPECT_TRUE(edit->isFirstResponder());
            call("setSelected", {TNativeValue::ofInt(3)});
        }
    }
    // Enter on the closed edit is the entry's: "onAction" with the text, no list.
    eventLog().clear();
    edit->makeFirstResponder();
    key(kKeyEnter);
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(editEvents(), (std::vector<std::string>{"edit:onAction(Blue,)"}));
}

// With more than 50 pieces a press from width - piece 39 - half of piece 47 opens, one left of it
// places the caret; with 50 or fewer no press opens, while Down, "forceOnAction" and the joined
// "open" do. Opening raises no "onAction".
TEST_F(PopUpEdit, TheDropButtonComesFromTheProfilePieces) {
    addTexts();
    edit->setText("Blue");
    const struct {
        const char* what;
        const char* image;
        int x;  // from the edit's left
        bool opens;
    } cases[] = {
        {"51 pieces, on the button's left edge", "edit51.png", -1, true},
        {"51 pieces, at the right end", "edit51.png", 148, true},
        {"51 pieces, one pixel left of the button", "edit51.png", -2, false},
        {"51 pieces, at the left", "edit51.png", 2, false},
        {"50 pieces, at the right end", "edit50.png", 148, false},
        {"no bitmap, at the right end", "", 148, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editProfile->setBitmap(c.image);
        const int x = c.x == -1 ? buttonLeft() : c.x == -2 ? buttonLeft() - 1 : c.x;
        target->makeFirstResponder();
        eventLog().clear();
        press(editPoint(x));
        EXPECT_EQ(isOpen(), c.opens);
        if (c.opens) {
            EXPECT_TRUE(list()->isFirstResponder());
            edit->closeDropList();
        } else {
            EXPECT_TRUE(edit->isFirstResponder());
            EXPECT_EQ(str(edit->getText()), "Blue");
        }
        EXPECT_TRUE(eventsMatching("edit:onAction").empty());
    }
    // 50 pieces: the other ways still open.
    editProfile->setBitmap("edit50.png");
    TKelnoVar* holder = nullptr;
    TScriptProperty* open = edit->findProperty(TString("open"), holder);
    ASSERT_NE(open, nullptr);
    const struct {
        const char* what;
        std::function<void()> act;
    } ways[] = {
        {"Down",
         [&] {
             edit->makeFirstResponder();
             key(kKeyDown);
         }},
        {"forceOnAction", [&] { call("forceOnAction"); }},
        {"the joined open",
         [&] {
             std::vector<TNativeValue> args{TNativeValue::ofObject(holder), TNativeValue::ofInt(20),
                                            TNativeValue::ofInt(60)};
             open->function(std::span<const TNativeValue>(args.data(), args.size()));
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        eventLog().clear();
        w.act();
        EXPECT_TRUE(isOpen());
        call("forceClose");
        EXPECT_FALSE(isOpen());
        EXPECT_TRUE(edit->isFirstResponder());
        EXPECT_TRUE(eventsMatching("edit:onAction").empty());
    }
}

// Entering plays the profile's sound while active; crossing onto the button or off it redraws.
TEST_F(PopUpEdit, ThePointerOverTheEditSoundsAndMarksTheButton) {
    editProfile->setBitmap("edit51.png");
    editProfile->soundButtonOver = "over.wav";
    gui_test::pointerTo(canvas, 300, 150);
    gui_test::Services::sounds.clear();
    gui_test::pointerTo(canvas, editPoint(10).x, editPoint(10).y);
    ASSERT_EQ(gui_test::Services::sounds.size(), 1u);
    EXPECT_EQ(gui_test::Services::sounds[0].rfind("over.wav@", 0), 0u);
    const struct {
        const char* what;
        int x;
        bool redrawn;
    } moves[] = {
        {"within the text", 20, false},
        {"onto the button", 148, true},
        {"within the button", 146, false},
        {"off the button", 20, true},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.what);
        edit->dirty = false;
        gui_test::pointerTo(canvas, editPoint(m.x).x, editPoint(m.x).y);
        EXPECT_EQ(edit->dirty, m.redrawn);
    }
    // Not while inactive.
    gui_test::pointerTo(canvas, 300, 150);
    edit->setActive(false);
    gui_test::pointerTo(canvas, editPoint(10).x, editPoint(10).y);
    EXPECT_EQ(gui_test::Services::sounds.size(), 1u);
    edit->setActive(true);
}

// A press on the open list's layer off the list closes it, empties the selection silently and
// focuses the edit; it reaches nothing else, the edit itself included.
TEST_F(PopUpEdit, APressOutsideTheOpenListOnlyClosesIt) {
    addTexts();
    editProfile->setBitmap("edit51.png");
    // Tall, so that its top is beyond the touch tolerance of the list opened below it.
    edit->resize({20, 30}, {150, 60});
    const struct {
        const char* what;
        Point2I at;
        uint16_t button;
    } cases[] = {
        {"on another control", {320, 220}, kButtonLeft},
        {"right, on another control", {320, 220}, kButtonRight},
        {"on the edit's button", {0, 0}, kButtonLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        call("setSelected", {TNativeValue::ofInt(4)});
        edit->setText("typed");
        target->makeFirstResponder();
        call("forceOnAction");
        ASSERT_TRUE(isOpen());
        eventLog().clear();
        press(c.at.x ? c.at : editPoint(148), c.button);
        EXPECT_FALSE(isOpen());
        EXPECT_EQ(target->presses, 0);
        EXPECT_TRUE(edit->isFirstResponder());
        EXPECT_EQ(call("getSelected").asInt(), -1);
        EXPECT_EQ(str(edit->getText()), "typed");
        EXPECT_TRUE(editEvents().empty());
    }
}

// "maxPopupHeight" reads 200 and, once written, limits the drop list too (320 before).
TEST_F(PopUpEdit, MaxPopupHeightIsTheEditsAndOnceWrittenTheLists) {
    for (int i = 0; i < 40; ++i) list()->addEntry(i, TString("row ") + TString(i));
    TKelnoVar* holder = nullptr;
    TScriptProperty* limit = edit->findProperty(TString("maxPopupHeight"), holder);
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(holder, edit);
    EXPECT_EQ(str(limit->readString(edit)), "200");
    EXPECT_EQ(edit->dropList->maxPopupHeight, 320);
    call("forceOnAction");
    EXPECT_EQ(edit->dropList->scrollCtrl->getExtent().y, 320);
    call("forceClose");

    limit->writeString(edit, TString("100"));
    EXPECT_EQ(str(limit->readString(edit)), "100");
    EXPECT_EQ(edit->dropList->maxPopupHeight, 100);
    call("forceOnAction");
    EXPECT_EQ(edit->dropList->scrollCtrl->getExtent().y, 100);
    call("forceClose");
}

TEST_F(PopUpEdit, SleepClosesTheListWithoutAChoice) {
    addTexts();
    expectSleepClosesTheList("edit");
}

// An edit deleted while its list is open: the list leaves the canvas without an event and goes
// with the edit; later input finds nothing of either (ASan).
TEST_F(PopUpEdit, AnEditDestroyedWithItsListOpenTakesTheListAlong) {
    GuiPopUpEditCtrl* doomed = makeEdit("doomed", 40, 100);
    doomed->getList()->addEntry(1, "One");
    doomed->getList()->addEntry(2, "Two");
    const int children = canvas->childCount();
    doomed->onAction();
    ASSERT_TRUE(doomed->dropList->isOpen);
    ASSERT_EQ(canvas->childCount(), children + 1);
    eventLog().clear();
    delete doomed;
    EXPECT_EQ(canvas->childCount(), children);
    EXPECT_TRUE(eventsMatching("doomed:onSelect").empty());
    EXPECT_TRUE(eventsMatching("doomed:onCancel").empty());
    press({45, 130});
    key(kKeyEnter);
    key(kKeyDown);
    type("x");
}

// A canvas destroyed while the edit's list is open on it releases the list: the edit then has
// none, opens nothing and goes cleanly (ASan).
TEST_F(PopUpEdit, AnEditOutlivesACanvasThatTookItsOpenList) {
    addTexts();
    ASSERT_NO_FATAL_FAILURE(loseTheOpenListWithACanvas());
    useWithoutAList();
    TKelnoVar* holder = nullptr;
    TScriptProperty* limit = edit->findProperty(TString("maxPopupHeight"), holder);
    ASSERT_NE(limit, nullptr);
    limit->writeString(edit, TString("90"));
    EXPECT_EQ(edit->maxPopupHeight, 90);
}

// The profile look: the nine pieces from 42, the arrow 39 (more than 50 pieces and taller than
// it), and the entry's text clipped between piece 45 and pieces 47 and 39.
TEST_F(PopUpEdit, TheProfileLookHoldsTheTextBetweenTheEdgePieces) {
    edit->setText("Blue");
    const int left45 = pieces51[45].width, right47 = pieces51[47].width, arrow = pieces51[39].width;
    const struct {
        const char* what;
        const char* image;
        int height;
        int textX;      // from the edit's left
        int textWidth;  // the clip's width is one more
        bool arrowDrawn;
    } cases[] = {
        {"51 pieces", "edit51.png", 24, left45, 150 - left45 - right47 - arrow, true},
        {"51 pieces, no taller than the arrow", "edit51.png", pieces51[39].height, left45,
         150 - left45 - right47 - arrow, false},
        {"50 pieces", "edit50.png", 24, 0, 150, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editProfile->setBitmap(c.image);
        edit->bounds.height = c.height;
        panel.clear();
        edit->onRender({10, 20});
        const std::vector<PanelCall> texts = panel.callsOf("drawText");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].values[1], 10 + c.textX);
        const std::vector<PanelCall> clips = panel.callsOf("setClipRect");
        ASSERT_EQ(clips.size(), 2u);
        EXPECT_EQ(clips[0].values,
                  (std::vector<double>{10 + c.textX - 1.0, 20, c.textWidth + 1.0, double(c.height)}));
        // The clip in force before is set back.
        EXPECT_EQ(clips[1].values, (std::vector<double>{0, 0, 480, 320}));
        const std::vector<PanelCall> arrows = drawsOfPiece(pieces51[39]);
        for (const PanelCall& image : arrows) {
            EXPECT_EQ(image.values[0], 10 + 150 - arrow - right47 / 2);
        }
        EXPECT_EQ(!arrows.empty(), c.arrowDrawn);
    }
    expectNothingDrawnWithoutAProfile();
}

// The skin look: the entry's sunken field and text, then the combo button and its glyph frame by
// the state at the right end.
TEST_F(PopUpEdit, TheSkinLookAddsTheComboButtonAndGlyph) {
    makeComboSkin(images, "popupedittest.uis", 0);
    wearSkin();
    for (bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "inactive");
        edit->setActive(active);
        panel.clear();
        edit->onRender({10, 20});
        const std::vector<PanelCall> texts = panel.callsOf("drawText");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].values[1], 14);
        const std::vector<double> button{10 + 150 - 20, 20, 20, 24, active ? 0.0 : 20.0, 0, 10, 20};
        const std::vector<double> glyph{10 + 150 - 20 + 6, 20 + 9, 8, 6, active ? 0.0 : 16.0, 0, 8, 6};
        bool buttonFound = false, glyphFound = false;
        for (const PanelCall& image : panel.callsOf("drawImage")) {
            if (image.values == button) buttonFound = true;
            if (str(image.name) == "glyph.png") {
                glyphFound = true;
                EXPECT_EQ(image.values, glyph);
            }
        }
        EXPECT_TRUE(buttonFound);
        EXPECT_TRUE(glyphFound);
    }
    edit->setActive(true);
}

}  // namespace
}  // namespace popup_edit_test
