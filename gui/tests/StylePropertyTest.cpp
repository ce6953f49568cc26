// The "style" property of controls: the style-name assignment (skin files, archives, other
// names), reading the property back, and a skin file that arrives while controls name it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/TGUIStyle.h"
#include "gui/tests/StyleTestSupport.h"
#include "script/TScriptProperty.h"

// Everything below is local to this file (the tests build in unity batches).
namespace style_property_test {
namespace {

using style_testing::bytes;
using style_testing::serverRequests;
using style_testing::str;

// Both helpers look the property up by name in the control's class table on each call, so the
// tests run its write and read functions and not just the fields behind them.
class StyleProperty : public style_testing::StyleFixture {
protected:
    void setStyle(GuiControl* control, const std::string& value) {
        TScriptProperty* entry = control->classTable->findProperty("style");
        // A fatal assertion leaves only this helper. The calling test goes on, so without the
        // property its own checks still run against an unchanged control.
        ASSERT_NE(entry, nullptr);
        entry->writeString(control, str(value));
    }
    std::string readStyle(GuiControl* control) {
        TScriptProperty* entry = control->classTable->findProperty("style");
        // No test expects "?", so a missing property shows up as a failed comparison and not as a
        // null dereference.
        return entry ? bytes(entry->readString(control)) : "?";
    }
};

TEST_F(StyleProperty, ASkinFileNamedTwiceIsLoadedOnce) {
    addFile("skins/Prop-Once.uis", "[Buttons]\nBitmap=b.png\n");
    GuiControl* control = addControl(canvas, "c", 0, 0, 50, 20);
    setStyle(control, "Prop-Once.uis");
    TGUIStyle* style = control->guiStyle;
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(bytes(control->style), "prop-once.uis");
    EXPECT_EQ(control->getStyle(), style);
    // A load empties the part cache: the part asked for now stays while nothing reads the file.
    TGUIStyleInfo::Button* part = TGUIStyle::getButton(style, "Buttons");
    // Neither the same spelling nor another case may read the file again. A second load would
    // empty the part cache, which the part count and the pointer below would show.
    setStyle(control, "Prop-Once.uis");
    setStyle(control, "prop-once.uis");
    EXPECT_EQ(control->guiStyle, style);
    // Counted before the next request, because getButton makes a part that is not cached and would
    // bring the count back to 1.
    EXPECT_EQ(style->info.parts.count(), 1);
    EXPECT_EQ(TGUIStyle::getButton(style, "Buttons"), part);
    EXPECT_EQ(readStyle(control), "Prop-Once.uis") << "the indexed file's own name";
}

TEST_F(StyleProperty, OtherNamesAreRememberedLowerCasedWithoutAStyle) {
    addFile("skins/prop-parent.uis", "[Colours]\nWindow=1 2 3\n");
    GuiControl* parent = addControl(canvas, "p", 0, 0, 100, 100);
    GuiControl* plain = addControl(parent, "plain", 0, 0, 10, 10);
    GuiControl* pending = addControl(parent, "pending", 0, 0, 10, 10);
    setStyle(parent, "prop-parent.uis");
    TGUIStyle* parentStyle = parent->guiStyle;
    ASSERT_NE(parentStyle, nullptr);
    EXPECT_EQ(plain->getStyle(), parentStyle);

    // The control's own style pointer is null in all rows, so "inherits" is what separates a
    // control without any style from one that shows its parent's.
    struct Case {
        GuiControl* control;
        const char* value;
        const char* stored;
        bool inherits;
    };
    // The order matters for "plain": its first row cuts it off from the parent's style, and the
    // empty name in the last row has to undo that.
    for (const Case& c : std::vector<Case>{
             {plain, "NoExtension", "noextension", false},  // "no style", not the parent's either
             {pending, "Later.PNG", "later.png", true},     // a file name keeps the parent's
             {plain, "", "", true},
         }) {
        setStyle(c.control, c.value);
        EXPECT_EQ(bytes(c.control->style), c.stored) << c.value;
        EXPECT_EQ(c.control->guiStyle, nullptr) << c.value;
        EXPECT_EQ(c.control->getStyle(), c.inherits ? parentStyle : nullptr) << c.value;
        EXPECT_EQ(readStyle(c.control), c.inherits ? "prop-parent.uis" : "") << c.value;
    }
}

TEST_F(StyleProperty, AnArchiveGivesTheSkinOfItsFirstUisMember) {
    // The two skins differ in their window colour, so a red value of 7 proves that the first .uis
    // member was read and the text file before it skipped.
    addZip("skins/Prop-Pack.wba", {{"readme.txt", "hello"},
                                   {"prop-x.uis", "[Colours]\nWindow=7 7 7\n"},
                                   {"prop-y.uis", "[Colours]\nWindow=8 8 8\n"}});
    addZip("skins/prop-none.wba", {{"readme.txt", "hello"}});
    addFile("skins/prop-parent2.uis", "");
    GuiControl* parent = addControl(canvas, "p", 0, 0, 100, 100);
    GuiControl* child = addControl(parent, "child", 0, 0, 10, 10);
    setStyle(parent, "prop-parent2.uis");

    serverRequests().clear();
    setStyle(child, "Prop-Pack.wba");
    ASSERT_NE(child->guiStyle, nullptr);
    EXPECT_EQ(bytes(child->guiStyle->name), "prop-x.uis");
    // The control remembers the member's name in lower case, while reading the property back gives
    // the archive's name in the spelling of its file.
    EXPECT_EQ(bytes(child->style), "prop-x.uis");
    EXPECT_EQ(child->guiStyle->info.windowColor.r, 7);
    // The archive's name is what gets checked, not the member's. It is also the only entry,
    // although the parent was given a skin file earlier and no packets were cleared since.
    EXPECT_EQ(checkedFiles(), std::vector<std::string>{"prop-pack.wba"});
    EXPECT_TRUE(serverRequests().empty());
    EXPECT_EQ(readStyle(child), "Prop-Pack.wba");

    serverRequests().clear();
    // Cleared along with the requests, so that the check of the first archive does not count in
    // the list below.
    client_->packets.clear();
    // This archive exists but has no .uis member: it is checked and not requested, the control
    // keeps the lower-cased archive name, and the style from the previous assignment is dropped in
    // favour of the parent's.
    setStyle(child, "Prop-None.WBA");
    EXPECT_EQ(bytes(child->style), "prop-none.wba");
    EXPECT_EQ(child->guiStyle, nullptr);
    EXPECT_EQ(child->getStyle(), parent->guiStyle);
    EXPECT_EQ(checkedFiles(), std::vector<std::string>{"prop-none.wba"});
    EXPECT_TRUE(serverRequests().empty());

    // A missing archive is asked for, and the control waits with its parent's style.
    serverRequests().clear();
    client_->packets.clear();
    setStyle(child, "prop-missing.zip");
    EXPECT_EQ(bytes(child->style), "prop-missing.zip");
    EXPECT_EQ(child->getStyle(), parent->guiStyle);
    // The reverse of the two archives above: a file that is not there is requested and not
    // checked.
    EXPECT_EQ(serverRequests(), std::vector<std::string>{"file:prop-missing.zip"});
    EXPECT_TRUE(checkedFiles().empty());
}

TEST_F(StyleProperty, AnArrivingSkinReloadsAndRedrawsEveryControlNamingIt) {
    addFile("skins/prop-arrive.uis", "[Colours]\nWindow=1 1 1\n");
    GuiControl* first = addControl(canvas, "first", 0, 0, 10, 10);
    GuiControl* holder = addControl(canvas, "holder", 0, 0, 10, 10);
    GuiControl* second = addControl(holder, "second", 0, 0, 10, 10);
    GuiControl* other = addControl(canvas, "other", 0, 0, 10, 10);
    setStyle(first, "prop-arrive.uis");
    // The other spelling must lead to the same style object, or the second control would miss the
    // reload.
    setStyle(second, "PROP-ARRIVE.uis");
    TGUIStyle* style = first->guiStyle;
    ASSERT_EQ(second->guiStyle, style);
    // Building the tree and assigning styles may leave flags and events behind. Both are cleared
    // so that what is found later comes from the arrival alone.
    for (GuiControl* c : {first, holder, second, other}) c->dirty = false;
    gui_test::eventLog().clear();

    // Adding the same path again plays the arrival. No style is assigned after it, so the reload
    // and the redraws must follow from the file itself.
    addFile("skins/prop-arrive.uis", "[Colours]\nWindow=2 2 2\n");
    // The style is reloaded in place: the pointer taken before the arrival shows the new colour,
    // which is why the controls can keep theirs.
    EXPECT_EQ(style->info.windowColor.r, 2);
    EXPECT_TRUE(first->dirty);
    EXPECT_TRUE(second->dirty);
    // The holder is the parent of a control that names the skin, yet it names none itself and so
    // stays clean.
    EXPECT_FALSE(holder->dirty);
    EXPECT_FALSE(other->dirty);
    EXPECT_EQ(first->guiStyle, style);
    EXPECT_EQ(gui_test::eventsMatching("onStyleChanges"),
              (std::vector<std::string>{"first:onStyleChanges()", "second:onStyleChanges()"}));
}

}  // namespace
}  // namespace style_property_test
