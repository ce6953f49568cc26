// What the combo box tests share: a box on a page with the drop lists' named profiles, script
// method calls on it, its choosing events, presses and keys through the canvas, a control that
// counts the presses reaching it, piece images of their own sizes and the combo skin.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/TList.h"
#include "gui/GuiCanvas.h"
#include "gui/TGUIStyle.h"
#include "gui/shell/tests/TextListTestSupport.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "testing/graphics/MemoryBitmaps.h"

namespace drop_list_test {

using gui_test::eventLog;
using gui_test::eventsMatching;
using gui_test::str;
using testing_support::MemoryBitmaps;

// A plain control that counts the presses reaching it: every one, and the right ones apart.
class PressTarget : public GuiControl {
public:
    explicit PressTarget(const char* name) : GuiControl(TString(name)) {}
    void onMouseDown(const GuiEvent& event) override {
        ++presses;
        GuiControl::onMouseDown(event);
    }
    void onRightMouseDown(const GuiEvent& event) override {
        ++presses;
        ++rightPresses;
        GuiControl::onRightMouseDown(event);
    }
    int presses = 0;
    int rightPresses = 0;
};

// Pieces of their own sizes, so a source rectangle names its piece.
inline std::vector<std::pair<int, int>> pieceSizes(int count) {
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < count; ++i) sizes.push_back({3 + i % 7, 2 + i % 5});
    return sizes;
}

// Box: the combo box type, with its getList and static table.
template <class Box>
class DropListFixture : public text_list_test::ListFixture {
protected:
    explicit DropListFixture(const char* boxProfileName) {
        below = addControl(nullptr, "below", 0, 0, 480, 320, addProfile("BelowProfile"));
        canvas->setContentControl(below);
        // The drop lists' named profiles, found when a box makes its list; the menu's takes the
        // presses on its layer.
        addProfile("GuiContextMenuProfile");
        GuiControlProfile* listProfile = addProfile("GuiTextListProfile");
        listProfile->copySettings(profile);
        listProfile->modal = true;
        addProfile("GuiPopUpMenuProfile")->borderThickness = 2;
        ownerProfile = addProfile(boxProfileName);
        ownerProfile->copySettings(profile);
        ownerProfile->modal = true;
        ownerProfile->canKeyFocus = true;
    }
    ~DropListFixture() override { releaseSkin(); }

    // The box's skin taken off and deleted; again, nothing.
    void releaseSkin() {
        if (owner) owner->setStyle(nullptr);
        delete skin;
        skin = nullptr;
    }
    // A box on parent (none: the page), 150 by 24, events recorded under its name.
    Box* makeOwner(const char* name, int x, int y, GuiControl* parent = nullptr) {
        auto* made = new Box(TString(name));
        made->bounds = {x, y, 150, 24};
        made->setProfile(ownerProfile);
        gui_test::recordEvents(made, name);
        (parent ? parent : below)->addObject(made);
        return made;
    }
    // What a script's method call on the box (on: another one) answers.
    TNativeValue call(const char* method, std::vector<TNativeValue> args = {}, Box* on = nullptr) {
        TScriptProperty* found = Box::table()->findProperty(TString(method));
        EXPECT_NE(found, nullptr) << method;
        if (!found || !found->function) return {};
        args.insert(args.begin(), TNativeValue::ofObject(on ? on : owner));
        return found->function(std::span<const TNativeValue>(args.data(), args.size()));
    }
    void addTexts(const std::vector<std::pair<const char*, int>>& rows = {
                      {"Blue", 3}, {"Green", 4}, {"Red", 5}}) {
        for (const auto& [text, id] : rows)
            call("addText", {TNativeValue::ofText(text), TNativeValue::ofInt(id)});
    }
    // The choosing and action events of the box recorded under label, in order.
    static std::vector<std::string> choosingEvents(const char* label) {
        std::vector<std::string> found;
        for (const std::string& e : gui_test::eventsMatching(std::string(label) + ":on")) {
            for (const char* kind : {"onTextChanged", "onSelect", "onCancel", "onAction"}) {
                if (e.find(kind) != std::string::npos) found.push_back(e);
            }
        }
        return found;
    }
    GuiTextListCtrl* list() { return owner->getList(); }
    Point2I rowPoint(int row) {
        const Point2D at =
            list()->localToGlobal({4.0, (row + 0.5) * double(list()->cellSize.y)}, true, false);
        return {int(at.x), int(at.y)};
    }
    void press(Point2I p, uint16_t button = kButtonLeft) {
        gui_test::pointerTo(canvas, p.x, p.y);
        gui_test::pointerButton(canvas, button, kActionMake);
        gui_test::pointerButton(canvas, button, kActionBreak);
    }
    void key(int32_t code, uint8_t modifiers = 0) {
        gui_test::keyRecord(canvas, uint16_t(code), kActionMake, modifiers);
        gui_test::keyRecord(canvas, uint16_t(code), kActionBreak, modifiers);
    }
    // A new box: its list made, joined to it and sorted by name; its class typeName on the
    // label's table.
    void expectMadeWithItsList(const char* typeName) {
        ASSERT_NE(owner->dropList, nullptr);
        ASSERT_NE(list(), nullptr);
        EXPECT_EQ(owner->dropList->getOwner(), owner);
        EXPECT_EQ(owner->areaclickpriority, 1);
        EXPECT_EQ(list()->sortMode, 2);
        EXPECT_EQ(gui_test::str(owner->getObjectType()), typeName);
        EXPECT_EQ(gui_test::str(Box::table()->parentName), "GuiTextCtrl");
    }
    // The names of the box table's own entries, in order.
    static std::vector<std::string> ownEntryNames() {
        TList* own = Box::table()->getOwnProperties();
        std::vector<std::string> names;
        for (int i = 0; i < own->count(); ++i) {
            names.push_back(gui_test::str(static_cast<TScriptProperty*>(own->get(i))->getName()));
        }
        delete own;
        return names;
    }
    // The box with its list open taken off the page and put back: the list closed and off the
    // canvas, and nothing chosen (label: the box's events).
    void expectSleepClosesTheList(const char* label) {
        call("forceOnAction");
        ASSERT_TRUE(owner->dropList && owner->dropList->isOpen);
        gui_test::eventLog().clear();
        owner->pin();
        below->removeObject(owner);
        EXPECT_FALSE(owner->dropList && owner->dropList->isOpen);
        EXPECT_EQ(owner->dropList->getParent(), nullptr);
        EXPECT_TRUE(choosingEvents(label).empty());
        below->addObject(owner);
        owner->unpin();
    }
    // The box's list opened on another canvas, which is then destroyed with it: the box is left
    // without a list.
    void loseTheOpenListWithACanvas() {
        auto* elsewhere = new GuiCanvas(nullptr);
        elsewhere->pin();
        elsewhere->resize({0, 0}, {200, 200});
        owner->dropList->openAt(elsewhere, {10, 10}, false);
        ASSERT_EQ(owner->dropList->getParent(), elsewhere);
        elsewhere->unpin();
        delete elsewhere;
        EXPECT_EQ(owner->dropList, nullptr);
        EXPECT_EQ(owner->getList(), nullptr);
    }
    // Script calls and keys on a box without a list: no row, none counted, nothing broken.
    void useWithoutAList() {
        gui_test::eventLog().clear();
        call("forceOnAction");
        call("setSelected", {TNativeValue::ofInt(3)});
        EXPECT_EQ(call("getSelected").asInt(), -1);
        EXPECT_EQ(call("rowCount").asInt(), 0);
        owner->makeFirstResponder();
        key(kKeyDown);
        key(kKeyEnter);
    }
    // The box's skin (fileName): "SunkEdge" and "ComboButton" of "edge.png" with edges partEdge
    // wide, the sunken edge 4 and 22 wide and a glyph of four frames in "glyph.png", the two
    // images added to the test's.
    void makeComboSkin(testing_support::MemoryBitmaps& images, const char* fileName, int partEdge) {
        images.add("edge.png", testing_support::MemoryBitmaps::solid(40, 20, 0x808080ffu));
        images.add("glyph.png", testing_support::MemoryBitmaps::solid(32, 6, 0x202020ffu));
        skin = new TGUIStyle(TString(fileName));
        for (const char* section : {"SunkEdge", "ComboButton"}) {
            auto* part = new TGUIStyleInfo::Button(TString(section));
            part->image = "edge.png";
            if (partEdge)
                part->leftWidth = part->rightWidth = part->topHeight = part->bottomHeight = partEdge;
            skin->info.parts.add(part);
        }
        skin->info.sunkEdgeLeftWidth = 4;
        skin->info.sunkEdgeRightWidth = 22;
        skin->info.comboGlyphImage = "glyph.png";
        skin->info.comboGlyphFrames = 4;
    }
    // The box showing "Blue" in the skin, which its drop list follows.
    void wearSkin() {
        owner->setText("Blue");
        owner->setStyle(skin);
        EXPECT_EQ(owner->dropList->getStyle(), skin);
    }
    // The images drawn from that piece of a bitmap array.
    std::vector<PanelCall> drawsOfPiece(RectI piece) {
        std::vector<PanelCall> found;
        for (const PanelCall& image : panel.callsOf("drawImage")) {
            if (image.values[4] == piece.x && image.values[5] == piece.y) found.push_back(image);
        }
        return found;
    }
    // Without a profile (and its bitmap) the box draws nothing.
    void expectNothingDrawnWithoutAProfile() {
        ownerProfile->setBitmap("");
        owner->setProfile(nullptr);
        panel.clear();
        owner->onRender({10, 20});
        EXPECT_TRUE(panel.calls.empty());
    }

    GuiControlProfile* ownerProfile = nullptr;
    GuiControl* below = nullptr;
    Box* owner = nullptr;
    TGUIStyle* skin = nullptr;
};

}  // namespace drop_list_test
