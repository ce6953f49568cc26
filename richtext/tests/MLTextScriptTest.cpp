// Scripts and the rich-text view: made by class name, the text in its escaped form, lines set and
// read, the selection and the cursor, the tag filter both ways, the limit and "addText" while a
// selection exists.
#include <gtest/gtest.h>

#include <string>

#include "base/TStringList.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "richtext/GuiMLTextCtrl.h"
#include "richtext/MarkupTags.h"
#include "richtext/THTMLLayout.h"
#include "richtext/tests/MLTextTestSupport.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "tools/kasm/TextForm.h"

namespace mltext_script_test {
namespace {

using namespace mltext_test;

// Checks the view as scripts see it, by running small kasm programs put together from string
// pieces. A program makes the control under the global name "v" and stores results in further
// globals, which the test reads back with var, arrayIn or buffer. The globals last from one
// runProgram to the next within a test, so later programs go on with the same control. Calls whose
// result is not kept end in a pop, which takes the result off the stack.
class MLTextScript : public MLTextScriptFixture {
protected:
    // A text as a kasm push, any bytes.
    static std::string text(const std::string& bytes) {
        // Quoting lets backslashes, quotes and control bytes reach the script unchanged, whereas
        // the base's pushText puts the text between quotes as it is.
        return "pushs " + kasm::TextForm::quote(bytes) + "\n";
    }
    static std::string number(long long n) { return pushNumber(n); }
    // The base's name has to be spelled out, because this make hides the one with two parameters.
    static std::string make() { return ShellScriptFixture::make("v", "GuiMLTextCtrl"); }
    // The member's text kept in the global variable `into`.
    static std::string keepMember(const char* into, const char* member) {
        // The target's name is pushed first and the member's value second; assign then takes both.
        return std::string("name \"") + into + "\"\n" + read("v", member) + "assign\n";
    }
    void runProgram(const std::string& statements) { runScript(statements); }
    std::string buffer() {
        GuiMLTextCtrl* v = made("v");
        return v ? std::string(v->getBuffer(), size_t(v->getBufferLength())) : "<none>";
    }
    // The array a global variable holds, or null.
    TKelnoVar* arrayIn(const char* name) {
        TKelnoVar* v = world.universe()->findVar(name);
        return v ? v->readObject() : nullptr;
    }
};

TEST_F(MLTextScript, TheClassIsMadeByNameOnGuiControl) {
    ASSERT_NE(TObjectCreator::find(TString("GuiMLTextCtrl")), nullptr);
    EXPECT_EQ(str(TProperties::find(TString("GuiMLTextCtrl"))->parentName), "GuiControl");
    runProgram(make());
    GuiMLTextCtrl* v = made("v");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->maxChars, -1);
    EXPECT_TRUE(v->tagParsing);
    EXPECT_FALSE(v->editable);
    EXPECT_EQ(str(v->getDisallowedTags()), "");
    // With nothing disallowed, the allowed list has to be the whole tag table, in the table's own
    // order.
    EXPECT_EQ(str(v->getAllowedTags()), str(richtext::getTagNames()->joinTokens()));
}

TEST_F(MLTextScript, TheTextIsWrittenAndReadEscaped) {
    // The script writes a backslash and an "n"; the buffer holds a line feed; reading gives the
    // two characters back. The same for the other escapes.
    runProgram(make() + assign("v", "text", text("a\\nb\\tc \\\"q\\\" \\\\ end")) +
               keepMember("shown", "text") + keep("got", "v", "getText"));
    // The C++ literal and the script's escapes are two separate layers: "\\n" in the source is a
    // backslash and an n in the script, and one line feed in the buffer.
    EXPECT_EQ(buffer(), "a\nb\tc \"q\" \\ end");
    EXPECT_EQ(var("shown"), "a\\nb\\tc \\\"q\\\" \\\\ end");
    EXPECT_EQ(var("got"), var("shown"));

    // setText and addText undo the escapes just as the assignment to the member does.
    runProgram(call("v", "setText", text("x\\ny")) + "pop\n");
    EXPECT_EQ(buffer(), "x\ny");
    runProgram(call("v", "addText", "pushn 1\n" + text("\\nz")) + "pop\n");
    EXPECT_EQ(buffer(), "x\ny\nz");
}

TEST_F(MLTextScript, LinesAreSetFromAnArrayAndNull) {
    // Arguments and array elements are pushed last first, so "a", pushed after "b\\n", becomes the
    // first line.
    runProgram(make() + call("v", "setLines", "mark\n" + text("b\\n") + text("a") + "arrlit\n") + "pop\n");
    // Elements are joined as they are, not unescaped.
    EXPECT_EQ(buffer(), "a\nb\\n");
    runProgram(call("v", "setLines", "null\n") + "pop\n");
    EXPECT_EQ(buffer(), "");
    runProgram(call("v", "setLines", "mark\narrlit\n") + "pop\n");
    EXPECT_EQ(buffer(), "");
}

TEST_F(MLTextScript, LinesAreReadFromTheLastReflowOnly) {
    // Nothing has laid the new text out yet, so the line getters answer with an empty array, 0 and
    // an empty text, although the buffer already holds three lines.
    runProgram(make() + assign("v", "text", text("one\\ntwo\\nthree")) + keep("before", "v", "getLines") +
               keep("count", "v", "getLineCount") + keep("none", "v", "getLine", number(0)));
    ASSERT_NE(arrayIn("before"), nullptr);
    EXPECT_EQ(arrayIn("before")->getArraySize(), 0);
    EXPECT_EQ(var("count"), "0");
    EXPECT_EQ(var("none"), "");

    // Awake with a profile, laid out by the script's "reflow".
    GuiCanvas canvas(nullptr);
    canvas.pin();
    GuiControlProfile* profile = new GuiControlProfile(TString("ScriptTextProfile"));
    profile->fontType = "Fixed";
    profile->fontSize = 12;
    world.universe()->addObject(profile);
    GuiMLTextCtrl* v = made("v");
    ASSERT_NE(v, nullptr);
    v->setProfile(profile);
    // 200 px hold 33 bytes at 6 px each, so no word wraps and the three lines come from the line
    // feeds alone.
    v->resize({0, 0}, {200, 20});
    canvas.addObject(v);
    // Adding the control to the canvas may have woken it already, and it should not be woken
    // twice.
    if (!v->awake) v->wake();
    runProgram(call("v", "reflow") + "pop\n" + keep("lines", "v", "getLines") +
               keep("count", "v", "getLineCount") + keep("second", "v", "getLine", number(1)) +
               keep("below", "v", "getLine", number(-1)) + keep("past", "v", "getLine", number(3)));
    ASSERT_NE(arrayIn("lines"), nullptr);
    EXPECT_EQ(arrayIn("lines")->getArraySize(), 3);
    EXPECT_EQ(str(arrayIn("lines")->getArrayCellString(2)), "three");
    EXPECT_EQ(var("count"), "3");
    // getLine returns the line together with its line feed, as a real feed and not in escaped
    // form. "three" has none because it is the last line.
    EXPECT_EQ(var("second"), "two\n");
    // Three lines have the indexes 0 to 2, so -1 and 3 both give an empty text.
    EXPECT_EQ(var("below"), "");
    EXPECT_EQ(var("past"), "");
    // The control was made by the script and is reached through its global, while the canvas is
    // local to this test, so the control is taken out before the canvas goes.
    canvas.removeObject(v);
    canvas.unpin();
}

TEST_F(MLTextScript, SelectionAndCursor) {
    // The start is pushed last, so number(100) + number(5) asks for 100 bytes from 5. The text has
    // 20, which cuts the length to 15.
    runProgram(make() + assign("v", "text", text("abcdefghijklmnopqrst")) +
               keep("noPosition", "v", "getSelectedPosition") + keep("noLength", "v", "getSelectedLength") +
               keep("wide", "v", "selectText", number(100) + number(5)) +
               keep("position", "v", "getSelectedPosition") + keep("length", "v", "getSelectedLength") +
               keep("atEnd", "v", "selectText", number(1) + number(20)) +
               keep("negative", "v", "selectText", number(1) + number(-1)) +
               assign("v", "cursorposition", number(999)) + keepMember("cursor", "cursorposition"));
    EXPECT_EQ(var("noPosition"), "-1");
    EXPECT_EQ(var("noLength"), "-1");
    EXPECT_EQ(var("wide"), "1");
    EXPECT_EQ(var("position"), "5");
    EXPECT_EQ(var("length"), "15");
    // A start equal to the text's length is already out of range, as is -1. Both calls answer 0.
    EXPECT_EQ(var("atEnd"), "0");
    EXPECT_EQ(var("negative"), "0");
    // A cursor position beyond the text is brought back to its end, here from 999 to 20.
    EXPECT_EQ(var("cursor"), "20");
    GuiMLTextCtrl* v = made("v");
    ASSERT_NE(v, nullptr);
    // The two refused calls came after the good one and must leave its anchor alone.
    EXPECT_EQ(v->selAnchor, 5);

    // The largest length reaches the end without passing it; a negative cursor is the start.
    runProgram(keep("huge", "v", "selectText", number(2147483647) + number(5)) +
               keep("hugeLength", "v", "getSelectedLength") + assign("v", "cursorposition", number(-5)) +
               keepMember("cursor", "cursorposition"));
    // 5 + 2147483647 does not fit into 32 bits, so the length has to be limited without forming
    // that sum in an int.
    EXPECT_EQ(var("huge"), "1");
    EXPECT_EQ(var("hugeLength"), "15");
    EXPECT_EQ(var("cursor"), "0");

    // A negative length selects an empty range at the start, never one running backwards.
    runProgram(keep("back", "v", "selectText", number(-3) + number(10)) + call("v", "deselectText") +
               "pop\n" + keep("after", "v", "getSelectedLength"));
    EXPECT_EQ(var("back"), "1");
    EXPECT_EQ(var("after"), "-1");

    // "addText" with a selection adds at the end and keeps the selection.
    runProgram(call("v", "selectText", number(2) + number(3)) + "pop\n" +
               call("v", "addText", "pushn 1\n" + text("UVW")) + "pop\n" +
               keep("kept", "v", "getSelectedPosition"));
    EXPECT_EQ(buffer(), "abcdefghijklmnopqrstUVW");
    EXPECT_EQ(var("kept"), "3");
    // The cursor goes behind the added bytes, 20 + 3 = 23, although the selection stays at 3.
    EXPECT_EQ(v->cursorPos, 23);
}

TEST_F(MLTextScript, TheTagFilterBothWays) {
    const TStringList* names = richtext::getTagNames();
    ASSERT_NE(names, nullptr);
    // The "b,i" expected below for the input "i,b" holds only if the table lists b before i, so
    // that is asserted first.
    ASSERT_GT(names->indexOf(TString("i")), names->indexOf(TString("b")));
    TStringList others;
    for (int i = 0; i < names->count(); ++i) {
        // Walking the table in order gives the complement in the same order in which allowedtags
        // lists its names.
        if (names->get(i) != "b" && names->get(i) != "i") others.add(names->get(i));
    }

    runProgram(make() + assign("v", "disallowedtags", text("i,b")) +
               keepMember("disallowed", "disallowedtags") + keepMember("allowed", "allowedtags"));
    EXPECT_EQ(var("disallowed"), "b,i");
    EXPECT_EQ(var("allowed"), str(others.joinTokens()));

    // "allowedtags" keeps the known names it is given, in the table's order.
    runProgram(assign("v", "allowedtags", text("u,unknown,b")) + keepMember("allowed", "allowedtags"));
    // The order of b and u is not asserted, so the expected text is worked out from the table. The
    // unknown name drops out.
    EXPECT_EQ(var("allowed"), names->indexOf(TString("b")) < names->indexOf(TString("u")) ? "b,u" : "u,b");
    GuiMLTextCtrl* v = made("v");
    ASSERT_NE(v, nullptr);
    // A new filter changes what the markup shows, so the layout must be marked for another reflow.
    EXPECT_TRUE(v->getLayout()->dirty);
    // Allowing two known names disallows all the others, and the unknown one does not shift the
    // count.
    EXPECT_EQ(TStringList(v->getDisallowedTags()).count(), names->count() - 2);

    // Empty: every tag again.
    runProgram(assign("v", "disallowedtags", text("")) + keepMember("disallowed", "disallowedtags"));
    EXPECT_EQ(var("disallowed"), "");
}

TEST_F(MLTextScript, SettingsReachTheLayout) {
    // The limit is assigned before the text, so the 15 bytes are cut as they come in.
    runProgram(make() + assign("v", "maxChars", number(10)) + assign("v", "text", text("0123456789abcde")) +
               assign("v", "wordWrap", number(0)) + assign("v", "htmlcompatibility", number(1)) +
               assign("v", "syntaxHighlighting", number(1)) + assign("v", "urlbase", text("http://x.org/")) +
               assign("v", "alpha", "pushn 0.5\n") + assign("v", "parsetags", number(0)) +
               assign("v", "htmllinks", number(1)) + assign("v", "deniedSound", text("no.wav")) +
               keepMember("limit", "maxChars") + keepMember("base", "urlbase") +
               keepMember("wrap", "wordWrap"));
    GuiMLTextCtrl* v = made("v");
    ASSERT_NE(v, nullptr);
    // A maxChars of 10 keeps 9 bytes, as the limit counts one more than the text may hold.
    EXPECT_EQ(buffer(), "012345678");
    EXPECT_EQ(var("limit"), "10");
    EXPECT_EQ(var("base"), "http://x.org/");
    EXPECT_EQ(var("wrap"), "false");
    // Wrapping, compatibility, highlighting and alpha are read from the layout, the remaining
    // settings from the control itself.
    THTMLLayout* layout = v->getLayout();
    EXPECT_FALSE(layout->wordWrap);
    EXPECT_TRUE(layout->getHtmlCompatibility());
    EXPECT_TRUE(layout->syntaxHighlighting);
    EXPECT_FLOAT_EQ(layout->alpha, 0.5f);
    EXPECT_FALSE(v->tagParsing);
    EXPECT_TRUE(v->htmlLinks);
    EXPECT_EQ(str(v->deniedSound), "no.wav");
}

}  // namespace
}  // namespace mltext_script_test
