// The rich-text editor apart from its keys: the raw text it lays out (no tags, no entities) and
// where its cursor stands in it, the steady cursor line and when it is drawn, its three settings
// through the script table, and its creator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/DrawingStacks.h"
#include "graphics/tests/RecordingPanel.h"
#include "gui/TGUIStyle.h"
#include "richtext/GuiMLTextEditCtrl.h"
#include "richtext/THTMLLayout.h"
#include "richtext/tests/MLTextTestSupport.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "testing/ControllableClock.h"

namespace mltext_edit_test {
namespace {

using namespace mltext_test;

// Every line drawn, with the colour effect in force.
struct DrawnLine {
    double x1, y1, x2, y2, width;
    float r, g, b, a;
    int mode;
};

// Keeps each line together with the colour effect active while it is drawn. The effect has to be
// read inside drawLine, because the control has taken it off the stack again by the time onRender
// returns.
class LineRecordingPanel : public RecordingPanel {
public:
    void drawLine(double x1, double y1, double x2, double y2, double w) override {
        // Starts as opaque white in mode 1; getColorEffect then writes the values in force over
        // these.
        DrawnLine line{x1, y1, x2, y2, w, 1, 1, 1, 1, 1};
        getColorEffect(line.r, line.g, line.b, line.a, line.mode);
        lines.push_back(line);
    }
    std::vector<DrawnLine> lines;
};

class MLTextEdit : public MLTextFixture<GuiMLTextEditCtrl> {
protected:
    // The body runs before the members are destroyed, so the global drawing panel stops pointing
    // at panel while that still exists. Leftover colour effects are cleared so that they cannot
    // tint a later test.
    ~MLTextEdit() override {
        setCurrentDrawingPanel(saved_);
        clearColorTransforms();
    }
    // The editor drawn at the canvas origin of its content onto the recording panel.
    std::vector<DrawnLine> draw() {
        // Each call returns only the lines of its own drawing.
        panel.lines.clear();
        // Only the first call saves the panel it replaces. A second call would otherwise save the
        // recording panel itself, and the destructor would put that back.
        if (currentDrawingPanel() != &panel) {
            saved_ = currentDrawingPanel();
            setCurrentDrawingPanel(&panel);
        }
        control->onRender(kOrigin);
        const TList* colours = colorTransformStack();
        // EXPECT rather than ASSERT, since a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_TRUE(!colours || colours->count() == 0) << "the colour effect is popped";
        return panel.lines;
    }
    // Writes through the property table as text, the way a script's value arrives, so that the
    // conversion and the limits are tested as well.
    void writeSetting(const char* name, const char* value) {
        TScriptProperty* property = GuiMLTextEditCtrl::table()->findProperty(TString(name));
        ASSERT_NE(property, nullptr) << name;
        property->writeString(control, TString(value));
    }
    std::string readSetting(const char* name) {
        TScriptProperty* property = GuiMLTextEditCtrl::table()->findProperty(TString(name));
        // An unknown name gives a text no setting would have, so the comparison fails with a
        // readable message instead of using a null pointer.
        return property ? str(property->readString(control)) : "<none>";
    }

    LineRecordingPanel panel;

private:
    TPanelInterface* saved_ = nullptr;
};

TEST_F(MLTextEdit, TheRawTextIsLaidOutAndTheCursorStandsAfterItsBytes) {
    setText("&amp; <b>x</b>");
    frame();
    EXPECT_EQ(lineTexts(), (std::vector<std::string>{"&amp; <b>x</b>"}));
    // Byte 5 is just after "&amp;". Had the entity been decoded, the cursor would stand one
    // advance from the left, not five.
    control->setCursorPosition(5);
    Point2I top, bottom;
    ColorI colour;
    control->getCursorRect(top, bottom, colour);
    EXPECT_EQ(top.x, 5 * kAdvance) << "five bytes' width, not one character's";
    EXPECT_TRUE(control->editable);
    EXPECT_FALSE(control->goalXValid);
}

TEST_F(MLTextEdit, TheCursorLineIsDrawnWithShowCursorAndFocusOnlyAndNeverBlinks) {
    setText("abc\ndef");
    frame();
    // The newline is byte 3 and "def" starts at 4, so 6 is two bytes into the second line. The
    // cursor is expected at two advances, over that line's full height.
    control->setCursorPosition(6);
    control->makeFirstResponder();
    const THTMLLine* second = control->getLayout()->lines->next;
    ASSERT_NE(second, nullptr);

    std::vector<DrawnLine> lines = draw();
    ASSERT_EQ(lines.size(), 1u);
    const DrawnLine cursor = lines[0];
    EXPECT_EQ(cursor.x1, kOrigin.x + 2 * kAdvance);
    EXPECT_EQ(cursor.x2, cursor.x1);
    EXPECT_EQ(cursor.y1, kOrigin.y + second->y);
    EXPECT_EQ(cursor.y2, kOrigin.y + second->y + second->height);
    EXPECT_EQ(cursor.width, 1.0);
    EXPECT_EQ(cursor.mode, 3);
    EXPECT_FLOAT_EQ(cursor.r, 200 / 255.0f);
    EXPECT_NEAR(cursor.g, 0, 0.002) << "mode 3 keeps a zero channel just above 0";
    EXPECT_FLOAT_EQ(cursor.a, 1);

    // The same at every moment: it does not blink.
    testing_support::ControllableClock clock(1000.0);
    // These moments are 0.26, 0.51, 0.77 and 1.30 seconds after the clock's start. A line
    // switching every half second would be missing at 0.51.
    for (double step : {0.26, 0.25, 0.26, 0.53}) {
        clock.advance(step);
        lines = draw();
        ASSERT_EQ(lines.size(), 1u) << step;
        EXPECT_EQ(lines[0].x1, cursor.x1);
    }

    // A skin gives its "WindowText" colour.
    TGUIStyle* skin = TGUIStyle::getStyle(TString("mltext-edit-test.uis"));
    skin->info.windowTextColor = {10, 20, 30, 255};
    control->setStyle(skin);
    lines = draw();
    // Taken off before the assertions, which may leave the test early, so the control does not
    // keep the skin.
    control->setStyle(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FLOAT_EQ(lines[0].r, 10 / 255.0f);
    EXPECT_FLOAT_EQ(lines[0].b, 30 / 255.0f);
    EXPECT_EQ(lines[0].mode, 3);

    // Without "showcursor", without the focus, or without a profile: none.
    writeSetting("showcursor", "0");
    EXPECT_TRUE(draw().empty());
    // Switched back on, and the next line checks that the cursor returns, so the empty drawing
    // after it can only come from the lost focus. The focus is likewise given back before the
    // profile is removed.
    writeSetting("showcursor", "1");
    ASSERT_EQ(draw().size(), 1u);
    scroll->makeFirstResponder();
    EXPECT_TRUE(draw().empty());
    control->makeFirstResponder();
    control->setProfile(nullptr);
    EXPECT_TRUE(draw().empty());
}

TEST_F(MLTextEdit, ADragAfterTheTextShrankSelectsOnlyWithinIt) {
    setText("abcdefghij");
    frame();
    // Just past the tenth byte, so the selection's anchor is at 10. The button stays down while
    // the text shrinks to three bytes, which leaves the anchor beyond the end.
    press(10 * kAdvance + 1, 5);
    setText("abc");
    frame();
    // The drag ends before the first byte. With the anchor brought back from 10 to 3, the
    // selection is 0 to 3.
    dragTo(1, 5);
    EXPECT_TRUE(control->hasSelection);
    EXPECT_EQ(control->selStart, 0);
    EXPECT_EQ(control->selEnd, 3) << "the anchor of the longer text comes back to the end";
    release();
    // Shift keys then extend from there, inside the text.
    control->makeFirstResponder();
    key(kRight, kShift);
    EXPECT_LE(control->selEnd, control->getBufferLength());
}

TEST_F(MLTextEdit, SettingsThroughTheScriptTable) {
    EXPECT_EQ(readSetting("autoindenting"), "false");
    EXPECT_EQ(readSetting("showcursor"), "true");
    EXPECT_EQ(readSetting("tabspaces"), "0");
    const struct {
        const char* written;
        // Values are held to 0 through 1024. 1024 and 1025 test both sides of the upper limit, and
        // -3 becomes 0.
        int stored;
    } tabs[] = {{"4", 4}, {"5000", 1024}, {"1024", 1024}, {"-3", 0}, {"0", 0}, {"1025", 1024}};
    for (const auto& row : tabs) {
        writeSetting("tabspaces", row.written);
        EXPECT_EQ(control->tabSpaces, row.stored) << row.written;
    }
    writeSetting("autoindenting", "1");
    EXPECT_TRUE(control->autoIndent);
    writeSetting("showcursor", "0");
    EXPECT_FALSE(control->showCursor);
    // Written as a digit, read back as a word.
    EXPECT_EQ(readSetting("showcursor"), "false");
    // The view's entries reach the editor too.
    EXPECT_NE(GuiMLTextEditCtrl::table()->findProperty(TString("maxChars")), nullptr);
}

// The view under the same touches: a text or a setting that changes while a link is held (a chat
// line arriving, a script's tag list) drops the held link with the old layout; the drag and release
// that follow read nothing freed.
using MLTextHeldLink = MLTextFixture<GuiMLTextCtrl>;

// Four rounds: the change is a new text or a new tag list, and the release comes either at once or
// after a drag. Each round sets the text again, so it starts with a new press.
TEST_F(MLTextHeldLink, AChangeWhileALinkIsHeldDropsTheLink) {
    const std::string markup = "<a href=\"http://example.org/\">link</a> tail";
    for (const bool newText : {true, false}) {
        for (const bool dragFirst : {true, false}) {
            SCOPED_TRACE(std::string(newText ? "text" : "tag list") + (dragFirst ? ", drag" : ""));
            setText(markup);
            frame();
            press(3, 5);
            // Without a held link at this point the checks below would pass without testing
            // anything.
            ASSERT_NE(control->getLayout()->pressedLink, nullptr);
            if (newText) {
                control->appendText(" more", 5, true);
            } else {
                control->setDisallowedTags(TString("b"));
            }
            if (dragFirst) {
                // Away from the link and back, so that the release comes over the place where the
                // press was.
                dragTo(100, 5);
                dragTo(3, 5);
            }
            // Over the link's text, where a link still held would count as clicked. No onURL event
            // may follow, because the press belonged to the old layout.
            release(3, 5);
            EXPECT_EQ(control->getLayout()->pressedLink, nullptr);
            EXPECT_TRUE(eventsMatching("onURL").empty());
        }
    }
}

using MLTextEditScript = MLTextScriptFixture;

TEST_F(MLTextEditScript, ScriptsMakeAnEditorByNameAndSeeItsSettingsClamped) {
    ASSERT_NE(TObjectCreator::find(TString("GuiMLTextEditCtrl")), nullptr);
    EXPECT_EQ(str(TProperties::find(TString("GuiMLTextEditCtrl"))->parentName), "GuiMLTextCtrl");
    // Each setting is written and then read back into a script variable, so the variables hold
    // what a script sees: 5000 comes back as 1024 and -3 as 0. The cursor setting is read without
    // being written and shows its default. The text keeps its tags, since getText returns the raw
    // bytes.
    runScript(make("e", "GuiMLTextEditCtrl") + assign("e", "tabspaces", "pushn 5000") + "name \"big\"\n" +
              read("e", "tabspaces") + "assign\n" + assign("e", "tabspaces", "pushn -3") +
              "name \"negative\"\n" + read("e", "tabspaces") + "assign\n" +
              assign("e", "autoindenting", "pushn 1") + "name \"indent\"\n" + read("e", "autoindenting") +
              "assign\n" + "name \"cursor\"\n" + read("e", "showcursor") + "assign\n" +
              assign("e", "text", "pushs \"a<b>b</b>\"") + keep("shown", "e", "getText"));
    auto* editor = made<GuiMLTextEditCtrl>("e");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->editable);
    EXPECT_EQ(var("big"), "1024");
    EXPECT_EQ(var("negative"), "0");
    EXPECT_EQ(var("indent"), "true");
    EXPECT_EQ(var("cursor"), "true");
    EXPECT_EQ(var("shown"), "a<b>b</b>");
}

}  // namespace
}  // namespace mltext_edit_test
