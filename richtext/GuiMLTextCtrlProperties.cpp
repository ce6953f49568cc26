// The script class "GuiMLTextCtrl" on "GuiControl": the text (escaped for scripts), its limit,
// cursor and selection, the tag filter, the layout's settings, the laid-out lines, scrolling and
// the reflow.
#include <algorithm>

#include "base/TStringList.h"
#include "richtext/GuiMLTextCtrl.h"
#include "richtext/THTMLLayout.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/hooks.h"

namespace {

// Null for any object that is not such a control. The accessors and methods below test for it,
// then return a neutral value or do nothing.
GuiMLTextCtrl* viewOf(TKelnoVar* obj) {
    return dynamic_cast<GuiMLTextCtrl*>(obj);
}

// The first argument is the object the method is called on, so a script's own arguments start at
// args[1] and the size checks below count one more than the script passes.
GuiMLTextCtrl* viewArg(std::span<const TNativeValue> args) {
    return args.empty() ? nullptr : viewOf(args[0].asObject());
}

// The laid-out line at the index (null when there is none), as the last reflow left them.
const THTMLLine* lineAt(const GuiMLTextCtrl& c, int32_t index) {
    if (index < 0) return nullptr;
    // The list is singly linked, so each lookup walks from the head. An index past the end runs
    // out of lines and yields null: index 2 with two lines does.
    const THTMLLine* line = c.getLayout()->lines;
    while (line && index-- > 0) line = line->next;
    return line;
}

// The raw bytes of a line.
TString lineText(const GuiMLTextCtrl& c, const THTMLLine* line) {
    if (!line) return TString();
    // The offsets date from the last reflow, while the buffer may have changed since. Checking
    // them against the current length turns a line that no longer fits into empty text instead of
    // a read past the end.
    const int64_t start = line->textStart, length = line->textLength;
    if (start < 0 || length <= 0 || start + length > c.getBufferLength()) return TString();
    return TString(c.getBuffer() + start, int(length));
}

// Appends to the end even while a selection exists. The text arrives escaped and is unescaped
// before it goes in; the third argument asks for an immediate reflow.
TNativeValue addTextMethod(std::span<const TNativeValue> args) {
    GuiMLTextCtrl* c = viewArg(args);
    if (!c || args.size() < 3) return {};
    const TString text = args[1].asText().unescape();
    c->appendText(text.text(), text.length(), args[2].asBool());
    // Marked even after an immediate reflow, so the next frame's pass lays the text out again
    // whichever way the flag was given.
    c->getLayout()->markDirty();
    return {};
}

// Resets the range along with the flag, but leaves the cursor and the selection anchor where they
// are.
TNativeValue deselectTextMethod(std::span<const TNativeValue> args) {
    if (GuiMLTextCtrl* c = viewArg(args)) {
        c->hasSelection = false;
        c->selStart = c->selEnd = 0;
    }
    return {};
}

TNativeValue getCursorLineMethod(std::span<const TNativeValue> args) {
    GuiMLTextCtrl* c = viewArg(args);
    return TNativeValue::ofInt(c ? c->getCursorLine() : 0);
}

// Returns the raw bytes with tags and without the escaping that getText applies. An index without
// a line gives empty text.
TNativeValue getLineMethod(std::span<const TNativeValue> args) {
    GuiMLTextCtrl* c = viewArg(args);
    if (!c || args.size() < 2) return TNativeValue::ofText(TString());
    return TNativeValue::ofText(lineText(*c, lineAt(*c, args[1].asInt())));
}

// Counts laid-out lines, not line feeds: a paragraph wrapped into three rows counts as three. Text
// set since the last reflow is not counted yet.
TNativeValue getLineCountMethod(std::span<const TNativeValue> args) {
    GuiMLTextCtrl* c = viewArg(args);
    int32_t count = 0;
    if (c) {
        for (const THTMLLine* line = c->getLayout()->lines; line; line = line->next) ++count;
    }
    return TNativeValue::ofInt(count);
}

// Entry i holds the same text getLine(i) returns. Without a control the script still gets an
// array, with no entries.
TNativeValue getLinesMethod(std::span<const TNativeValue> args) {
    TStringList lines;
    if (GuiMLTextCtrl* c = viewArg(args)) {
        for (const THTMLLine* line = c->getLayout()->lines; line; line = line->next)
            lines.add(lineText(*c, line));
    }
    return TNativeValue::ofObject(machineServices().newArrayVarFromStringList(&lines, true));
}

// -1 means no selection, because 0 is a valid start.
TNativeValue getSelectedPositionMethod(std::span<const TNativeValue> args) {
    GuiMLTextCtrl* c = viewArg(args);
    return TNativeValue::ofInt(c && c->hasSelection ? c->selStart : -1);
}

// 0 is possible while a selection is set, since selectText accepts a zero length; -1 is kept for
// having none.
TNativeValue getSelectedLengthMethod(std::span<const TNativeValue> args) {
    GuiMLTextCtrl* c = viewArg(args);
    return TNativeValue::ofInt(c && c->hasSelection ? c->selEnd - c->selStart : -1);
}

TNativeValue getTextMethod(std::span<const TNativeValue> args) {
    GuiMLTextCtrl* c = viewArg(args);
    return TNativeValue::ofText(c ? c->getScriptText() : TString());
}

// Lets a script that has just changed the text read the new lines in the same frame instead of
// waiting for the next one.
TNativeValue reflowMethod(std::span<const TNativeValue> args) {
    if (GuiMLTextCtrl* c = viewArg(args)) c->reflow();
    return {};
}

TNativeValue scrollToBottomMethod(std::span<const TNativeValue> args) {
    if (GuiMLTextCtrl* c = viewArg(args)) c->scrollToBottom();
    return {};
}

TNativeValue scrollToTagMethod(std::span<const TNativeValue> args) {
    GuiMLTextCtrl* c = viewArg(args);
    if (c && args.size() >= 2) c->scrollToTag(args[1].asText());
    return {};
}

TNativeValue scrollToTopMethod(std::span<const TNativeValue> args) {
    if (GuiMLTextCtrl* c = viewArg(args)) c->scrollToTop();
    return {};
}

// Selects a byte range and reports whether the start was valid. In a 10-byte text (4, 20) selects
// 4 to 10, (4, -3) the empty range at 4, and (10, 1) returns false and leaves the old selection
// alone. An empty text refuses any start. The cursor does not move.
TNativeValue selectTextMethod(std::span<const TNativeValue> args) {
    GuiMLTextCtrl* c = viewArg(args);
    if (!c || args.size() < 3) return TNativeValue::ofBool(false);
    const int32_t start = args[1].asInt();
    if (start < 0 || start >= c->getBufferLength()) return TNativeValue::ofBool(false);
    c->hasSelection = true;
    // The anchor goes to the start, so an extension with Shift in the editor grows or shrinks the
    // range from there.
    c->selAnchor = c->selStart = start;
    // A negative length selects nothing rather than a range running backwards.
    c->selEnd = int32_t(std::clamp<int64_t>(int64_t(start) + args[2].asInt(), start, c->getBufferLength()));
    return TNativeValue::ofBool(true);
}

TNativeValue setCursorColumnAndLineMethod(std::span<const TNativeValue> args) {
    GuiMLTextCtrl* c = viewArg(args);
    if (c && args.size() >= 3) c->setCursorColumnAndLine(args[1].asInt(), args[2].asInt());
    return {};
}

// Joins the array's cells with line feeds between them and none at the end: the cells a and b
// become three bytes. The result is set as it is, without the unescaping of setText. A missing or
// null array counts as no cells, so the text is emptied.
TNativeValue setLinesMethod(std::span<const TNativeValue> args) {
    GuiMLTextCtrl* c = viewArg(args);
    if (!c) return {};
    TKelnoVar* array = args.size() >= 2 ? args[1].asObject() : nullptr;
    TString joined;
    const int count = array ? array->getArraySize() : 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) joined += "\n";
        joined += array->getArrayCellString(i);
    }
    c->setText(joined.text(), joined.length());
    return {};
}

TNativeValue setTextMethod(std::span<const TNativeValue> args) {
    GuiMLTextCtrl* c = viewArg(args);
    if (c && args.size() >= 2) c->setScriptText(args[1].asText());
    return {};
}

// Builds the table once. The letter after each property name is its value type and agrees with the
// accessors: 's' text, 'f' float, 'i' integer, 'b' boolean. The accessors capture nothing and find
// their control through viewOf.
TProperties* makeGuiMLTextCtrlTable() {
    auto* t = new TProperties("GuiMLTextCtrl", "GuiControl");
    t->writesAllowed = 1;
    // This and "disallowedtags" are two views of one list, so writing either changes what the
    // other reads.
    t->addProperty(
        "allowedtags", 's',
        [](TKelnoVar* o) -> TString {
            GuiMLTextCtrl* c = viewOf(o);
            return c ? c->getAllowedTags() : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (GuiMLTextCtrl* c = viewOf(o)) c->setAllowedTags(v);
        });
    t->addProperty(
        "alpha", 'f',
        [](TKelnoVar* o) -> float {
            GuiMLTextCtrl* c = viewOf(o);
            return c ? c->getLayout()->alpha : 1.0f;
        },
        [](TKelnoVar* o, float v) {
            if (GuiMLTextCtrl* c = viewOf(o)) c->getLayout()->setAlpha(v);
        });
    // Reads the field directly but writes through setCursorPosition, which clamps: 50 in a 10-byte
    // text becomes 10. The offset counts raw bytes, not those of the escaped text a script reads.
    t->addProperty(
        "cursorposition", 'i',
        [](TKelnoVar* o) -> int {
            GuiMLTextCtrl* c = viewOf(o);
            return c ? c->cursorPos : 0;
        },
        [](TKelnoVar* o, int v) {
            if (GuiMLTextCtrl* c = viewOf(o)) c->setCursorPosition(v);
        });
    t->addProperty(
        "deniedSound", 's',
        [](TKelnoVar* o) -> TString {
            GuiMLTextCtrl* c = viewOf(o);
            return c ? c->deniedSound : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (GuiMLTextCtrl* c = viewOf(o)) c->deniedSound = v;
        });
    // Writing stores the complement: were a, b and c the known tags, writing b here would leave a
    // and c allowed.
    t->addProperty(
        "disallowedtags", 's',
        [](TKelnoVar* o) -> TString {
            GuiMLTextCtrl* c = viewOf(o);
            return c ? c->getDisallowedTags() : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (GuiMLTextCtrl* c = viewOf(o)) c->setDisallowedTags(v);
        });
    t->addProperty(
        "htmlcompatibility", 'b',
        [](TKelnoVar* o) -> bool {
            GuiMLTextCtrl* c = viewOf(o);
            return c && c->getLayout()->getHtmlCompatibility();
        },
        [](TKelnoVar* o, bool v) {
            if (GuiMLTextCtrl* c = viewOf(o)) c->getLayout()->setHtmlCompatibility(v);
        });
    // A plain store is enough, because the flag is consulted only when a link press is released;
    // the layout does not depend on it.
    t->addProperty(
        "htmllinks", 'b',
        [](TKelnoVar* o) -> bool {
            GuiMLTextCtrl* c = viewOf(o);
            return c && c->htmlLinks;
        },
        [](TKelnoVar* o, bool v) {
            if (GuiMLTextCtrl* c = viewOf(o)) c->htmlLinks = v;
        });
    // Only stores the limit. Text already in the buffer is not cut by this; later text operations
    // apply it.
    t->addProperty(
        "maxChars", 'i',
        [](TKelnoVar* o) -> int {
            GuiMLTextCtrl* c = viewOf(o);
            return c ? c->maxChars : -1;
        },
        [](TKelnoVar* o, int v) {
            if (GuiMLTextCtrl* c = viewOf(o)) c->maxChars = v;
        });
    t->addProperty(
        "parsetags", 'b',
        [](TKelnoVar* o) -> bool {
            GuiMLTextCtrl* c = viewOf(o);
            return c && c->tagParsing;
        },
        [](TKelnoVar* o, bool v) {
            GuiMLTextCtrl* c = viewOf(o);
            // Writing the value it already has returns early and spares a new parse and layout.
            if (!c || c->tagParsing == v) return;
            c->tagParsing = v;
            c->getLayout()->markDirty();
        });
    // Besides the drawing, this decides what a copy yields: with it on, copySelection puts the raw
    // text with its tags on the clipboard.
    t->addProperty(
        "syntaxHighlighting", 'b',
        [](TKelnoVar* o) -> bool {
            GuiMLTextCtrl* c = viewOf(o);
            return c && c->getLayout()->syntaxHighlighting;
        },
        [](TKelnoVar* o, bool v) {
            if (GuiMLTextCtrl* c = viewOf(o)) c->getLayout()->setSyntaxHighlighting(v);
        });
    // The same escaped form as getText and setText, so a value read here can be written back
    // unchanged.
    t->addProperty(
        "text", 's',
        [](TKelnoVar* o) -> TString {
            GuiMLTextCtrl* c = viewOf(o);
            return c ? c->getScriptText() : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (GuiMLTextCtrl* c = viewOf(o)) c->setScriptText(v);
        });
    t->addProperty(
        "urlbase", 's',
        [](TKelnoVar* o) -> TString {
            GuiMLTextCtrl* c = viewOf(o);
            return c ? c->getLayout()->getUrlBase() : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (GuiMLTextCtrl* c = viewOf(o)) c->getLayout()->setUrlBase(v);
        });
    t->addProperty(
        "wordWrap", 'b',
        [](TKelnoVar* o) -> bool {
            GuiMLTextCtrl* c = viewOf(o);
            return c && c->getLayout()->wordWrap;
        },
        [](TKelnoVar* o, bool v) {
            if (GuiMLTextCtrl* c = viewOf(o)) c->getLayout()->setWordWrap(v);
        });
    // The last string lists only the script's own arguments. For "sb" they arrive as args[1] and
    // args[2], behind the control in args[0], so a change here must be matched by the size check
    // in the method.
    t->addMethod("addText", 'v', "sb", addTextMethod);
    t->addMethod("deselectText", 'v', "", deselectTextMethod);
    t->addMethod("getCursorLine", 'i', "", getCursorLineMethod);
    t->addMethod("getLine", 's', "i", getLineMethod);
    t->addMethod("getLineCount", 'i', "", getLineCountMethod);
    t->addMethod("getLines", 'o', "", getLinesMethod);
    t->addMethod("getSelectedPosition", 'i', "", getSelectedPositionMethod);
    t->addMethod("getSelectedLength", 'i', "", getSelectedLengthMethod);
    t->addMethod("getText", 's', "", getTextMethod);
    t->addMethod("reflow", 'v', "", reflowMethod);
    t->addMethod("scrollToBottom", 'v', "", scrollToBottomMethod);
    t->addMethod("scrollToTag", 'v', "s", scrollToTagMethod);
    t->addMethod("scrollToTop", 'v', "", scrollToTopMethod);
    t->addMethod("selectText", 'b', "ii", selectTextMethod);
    t->addMethod("setCursorColumnAndLine", 'v', "ii", setCursorColumnAndLineMethod);
    t->addMethod("setLines", 'v', "o", setLinesMethod);
    t->addMethod("setText", 'v', "s", setTextMethod);
    return t;
}

}  // namespace

// Each call returns the same table, so callers may keep the pointer and must not delete it.
TProperties* GuiMLTextCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiMLTextCtrlTable();
    return instance;
}
