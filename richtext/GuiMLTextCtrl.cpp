// GuiMLTextCtrl: the buffer, the tag filter, the reflow and sizing, drawing, the cursor's line
// and rectangle, and scrolling the parent. Touches and keys are in GuiMLTextCtrlInput.cpp, the
// script table in GuiMLTextCtrlProperties.cpp.
#include "richtext/GuiMLTextCtrl.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "base/Log.h"
#include "base/Profiler.h"
#include "base/TStringList.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "richtext/MarkupTags.h"
#include "richtext/THTMLLayout.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"

namespace {

// The buffer grows and shrinks in steps of this many bytes: typing reallocates once per step.
constexpr int64_t kBufferStep = 1024;
// The most text bytes a position (an int32) can address, the zero byte after them included.
constexpr int64_t kMaxTextLength = int64_t(INT32_MAX) - 1;

// The result is larger than needed even on a full step: 1023 gives 1024, and 1024 gives 2048.
int64_t wantedBufferSize(int64_t needed) {
    return needed / kBufferStep * kBufferStep + kBufferStep;
}

// The length itself is a valid position, the one after the last byte. The argument has 64 bits so
// that callers can add to a position without overflow.
int32_t clampPosition(int64_t position, int32_t length) {
    return int32_t(std::clamp<int64_t>(position, 0, length));
}

int32_t toInt32(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

GuiMLTextCtrl::GuiMLTextCtrl(const TString& name) : GuiControl(name) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    // The setters clear and refill this one list, so the pointer that reflow() hands to the layout
    // stays good for the life of the control.
    allowedTags = new TStringList();
    allowedTags->assign(richtext::getTagNames());
    layout = new THTMLLayout();
}

// The layout goes first because it was handed pointers to the tag list and to the buffer.
GuiMLTextCtrl::~GuiMLTextCtrl() {
    delete layout;
    layout = nullptr;
    delete allowedTags;
    allowedTags = nullptr;
    delete[] buffer;
    buffer = nullptr;
    bufferLength = 0;
    bufferSize = 0;
}

// --- buffer --------------------------------------------------------------------------------------

bool GuiMLTextCtrl::resizeBuffer(int64_t length, bool mayShrink) {
    // Refused before anything is touched. Callers stop on false, and text, cursor and selection
    // stay as they were.
    if (length < 0 || length > kMaxTextLength) {
        logError("GuiMLTextCtrl " + name + ": a text of " + TString((unsigned long long)(length)) +
                     " bytes is too long; the text stays as it was",
                 "gui");
        return false;
    }
    // One byte more for the closing zero: 1022 characters need 1023 bytes and get 1024, while 1023
    // characters already get 2048.
    const int64_t wanted = wantedBufferSize(length + 1);
    // A block of the right size is kept. A larger one is given up only when mayShrink is set, as
    // setText() does; insertions never shrink it.
    if (buffer && (wanted == bufferSize || (!mayShrink && wanted < bufferSize))) return true;
    char* grown = new (std::nothrow) char[size_t(wanted)];
    if (!grown) {
        logError("GuiMLTextCtrl " + name + ": no memory for a text of " +
                     TString((unsigned long long)(length)) + " bytes; the text stays as it was",
                 "gui");
        return false;
    }
    // A smaller block may not hold the whole old text, so only what fits in front of the zero byte
    // is copied.
    const int64_t kept = std::min<int64_t>(bufferLength, wanted - 1);
    if (buffer && kept > 0) std::memcpy(grown, buffer, size_t(kept));
    grown[kept] = 0;
    // The old block is freed only once the new one is complete. Pointers into it end here, which
    // is why callers copy a source lying in the buffer beforehand and pass the buffer to the
    // layout again afterwards.
    delete[] buffer;
    buffer = grown;
    bufferSize = wanted;
    return true;
}

void GuiMLTextCtrl::setText(const char* characters, int32_t count) {
    if (!characters || count < 0) count = 0;
    // Setting the same text again changes nothing, so the cursor, the selection and the scroll
    // position survive it.
    if (count == bufferLength && (count == 0 || std::memcmp(characters, buffer, size_t(count)) == 0)) return;
    // The limit counts the zero byte: maxChars 10 leaves 9 characters. Zero or less means no limit
    // of its own.
    if (maxChars > 0 && count > maxChars - 1) count = maxChars - 1;
    // A part of the own text is copied out first: the buffer may move.
    TString own;
    if (buffer && count > 0 && characters >= buffer && characters < buffer + bufferSize) {
        own = TString(characters, count);
        characters = own.text();
    }
    if (!resizeBuffer(count, true)) return;
    if (count > 0) std::memmove(buffer, characters, size_t(count));
    bufferLength = count;
    buffer[bufferLength] = 0;
    layout->setText(buffer, bufferLength);
    cursorPos = 0;
    cursorMoved = true;
    hasSelection = false;
    selStart = selEnd = 0;
    // This has to come before scrollToTop(), which reflows only a dirty layout; otherwise the
    // parent would scroll by the sizes of the old text.
    layout->markDirty();
    scrollToTop();
}

// Does nothing while there is a selection, and does not tell the caller whether all, some or none
// of the bytes went in.
void GuiMLTextCtrl::insertText(const char* characters, int32_t count, int32_t position, bool reflowAfter) {
    insertBytes(characters, count, position, reflowAfter, false);
}

// Puts bytes in at a position and returns whether any went in. A text longer than the room left is
// cut, not refused: with maxChars 10 and 7 bytes present, 2 of 5 new bytes are inserted.
bool GuiMLTextCtrl::insertBytes(const char* characters, int32_t count, int32_t position, bool reflowAfter,
                                bool atEndWithSelection) {
    // The selection's ends are not shifted here, so an insertion before or inside it would leave
    // them on other bytes. Only an insertion at the very end may pass.
    if (hasSelection && !atEndWithSelection) return false;
    if (!characters || count <= 0 || position < 0 || position > bufferLength) return false;
    int64_t inserted = count;
    if (maxChars > 0) {
        // A limit lowered below the text leaves no room at all, never a negative one.
        const int64_t room = std::max<int64_t>(int64_t(maxChars) - bufferLength - 1, 0);
        inserted = std::min(inserted, room);
    }
    if (inserted == 0) {
        if (GuiCanvas* root = getRootCanvas()) root->playSound(deniedSound, nullptr);
        return false;
    }
    TString own;
    if (buffer && characters >= buffer && characters < buffer + bufferSize) {
        own = TString(characters, int(inserted));
        characters = own.text();
    }
    if (!resizeBuffer(int64_t(bufferLength) + inserted, false)) return false;
    // The tail overlaps its new place, so it needs memmove. Inserting "XY" at 1 into "abcd" moves
    // "bcd" to 3 and gives "aXYbcd"; the zero byte is written anew below.
    std::memmove(buffer + position + inserted, buffer + position, size_t(bufferLength - position));
    std::memcpy(buffer + position, characters, size_t(inserted));
    bufferLength += int32_t(inserted);
    buffer[bufferLength] = 0;
    // A cursor exactly at the insertion point moves as well, so that it ends up behind the
    // inserted bytes.
    if (cursorPos >= position) {
        cursorPos = clampPosition(int64_t(cursorPos) + inserted, bufferLength);
        cursorMoved = true;
    }
    layout->setText(buffer, bufferLength);
    if (reflowAfter) layout->markDirty();
    return true;
}

void GuiMLTextCtrl::appendText(const char* characters, int32_t count, bool reflowAfter) {
    // A history view keeps every message: a selection lies before the end and keeps its bytes.
    insertBytes(characters, count, bufferLength, reflowAfter, true);
    // The cursor goes to the end even when nothing could be inserted.
    cursorPos = bufferLength;
    cursorMoved = true;
}

// Removes the bytes from start up to but not including end. Like an insertion it is refused while
// there is a selection, and the buffer keeps its size.
void GuiMLTextCtrl::deleteText(int32_t start, int32_t end) {
    if (hasSelection || !buffer) return;
    // As unsigned numbers negative positions become huge and fail the same range test: -1 turns
    // into 4294967295.
    const auto s = uint32_t(start), e = uint32_t(end), length = uint32_t(bufferLength);
    if (!(s < length && e <= length && s < e)) return;
    std::memmove(buffer + start, buffer + end, size_t(bufferLength - end));
    bufferLength -= end - start;
    buffer[bufferLength] = 0;
    // With 2 to 5 deleted, a cursor at 8 moves to 5, one at 4 or 5 goes to 2, and one at 2 or
    // before stays.
    if (cursorPos > end) {
        cursorPos = clampPosition(int64_t(cursorPos) - (end - start), bufferLength);
        cursorMoved = true;
    } else if (cursorPos > start) {
        cursorPos = clampPosition(start, bufferLength);
        cursorMoved = true;
    }
    layout->setText(buffer, bufferLength);
    layout->markDirty();
}

TString GuiMLTextCtrl::getScriptText() const {
    return TString(getBuffer(), bufferLength).escapeControls();
}

void GuiMLTextCtrl::setScriptText(const TString& escaped) {
    // The unescaped text needs a name of its own because setText() reads from its memory.
    const TString text = escaped.unescape();
    setText(text.text(), text.length());
}

// --- tag filter ------------------------------------------------------------------------------------

void GuiMLTextCtrl::setDisallowedTags(const TString& tokenList) {
    // Stores the opposite of what is given: every known tag that is not in the list becomes
    // allowed. Names that are not known tags have no effect.
    const TStringList given(tokenList);
    const TStringList* names = richtext::getTagNames();
    allowedTags->clear();
    for (int i = 0; names && i < names->count(); ++i) {
        if (given.indexOf(names->get(i)) < 0) allowedTags->add(names->get(i));
    }
    layout->markDirty();
}

// Only known tags are taken over, in the order of the known list. An empty list therefore allows
// none.
void GuiMLTextCtrl::setAllowedTags(const TString& tokenList) {
    const TStringList given(tokenList);
    const TStringList* names = richtext::getTagNames();
    allowedTags->clear();
    for (int i = 0; names && i < names->count(); ++i) {
        if (given.indexOf(names->get(i)) >= 0) allowedTags->add(names->get(i));
    }
    layout->markDirty();
}

// Worked out from the allowed list, so it answers the same whichever of the two setters was used,
// and unknown names given earlier do not come back.
TString GuiMLTextCtrl::getDisallowedTags() const {
    TStringList disallowed;
    const TStringList* names = richtext::getTagNames();
    for (int i = 0; names && i < names->count(); ++i) {
        if (allowedTags->indexOf(names->get(i)) < 0) disallowed.add(names->get(i));
    }
    return disallowed.joinTokens();
}

TString GuiMLTextCtrl::getAllowedTags() const {
    return allowedTags->joinTokens();
}

// --- profile, parent and the replaced operations -----------------------------------------------------

GuiControlProfile* GuiMLTextCtrl::textProfile() {
    return getProfile();
}

// Null when the control does not sit directly in a scroll control. The scrolling methods below
// then do nothing.
GuiScrollCtrl* GuiMLTextCtrl::scrollParent() const {
    return dynamic_cast<GuiScrollCtrl*>(getParent());
}

void GuiMLTextCtrl::getScrollLineSizes(int& vertical, int& horizontal) {
    GuiControl::getScrollLineSizes(vertical, horizontal);
    if (GuiControlProfile* profile = textProfile()) {
        // One scroll step is one line of text with its spacing. The horizontal step, and both
        // steps when there is no profile, stay those of the base class.
        vertical = toInt32(int64_t(profile->getTextHeight()) + profile->lineSpacing);
    }
}

void GuiMLTextCtrl::resize(Point2I position, Point2I extent) {
    GuiControl::resize(position, extent);
    // The extent is read back instead of using the argument, so the layout gets the size the
    // control really has after the base class has dealt with it.
    layout->setExtent(getExtent());
}

void GuiMLTextCtrl::parentResized(Point2I oldExtent, Point2I newExtent) {
    GuiControl::parentResized(oldExtent, newExtent);
    layout->markDirty();
}

bool GuiMLTextCtrl::onWake() {
    if (!GuiControl::onWake()) return false;
    layout->setProfile(textProfile());
    return true;
}

void GuiMLTextCtrl::onSleep() {
    layout->clear();
    GuiControl::onSleep();
}

void GuiMLTextCtrl::setProfile(GuiControlProfile* profile) {
    GuiControl::setProfile(profile);
    // Without a given profile the layout gets the one getProfile() finds.
    layout->setProfile(profile ? profile : textProfile());
}

void GuiMLTextCtrl::onStyleChanges() {
    GuiControl::onStyleChanges();
    layout->setSkin(getStyle());
}

bool GuiMLTextCtrl::onFileDownloaded(const TString& fileName) {
    const bool handled = GuiControl::onFileDownloaded(fileName);
    // The layout is asked even when the base class has used the file, since both may show the same
    // image.
    if (layout->imageArrived(fileName)) {
        repaint(false);
        return true;
    }
    return handled;
}

// --- reflow and the per-frame pass -----------------------------------------------------------------

void GuiMLTextCtrl::reflow() {
    GuiControlProfile* profile = textProfile();
    // Asleep or without a profile nothing is laid out and a dirty layout stays dirty. Code that
    // calls this and then reads the lines still sees those of the last reflow.
    if (!awake || !profile) return;
    layout->setSkin(getStyle());
    layout->setLineSpacing(profile->lineSpacing);
    // An editor lays out what is written: no tags, no entities.
    layout->setTagFilter(tagParsing && !editable, allowedTags, !editable);
    layout->reflow();

    // With word wrap the width is given and only the height follows the text; without it the
    // control becomes as wide as its content plus one.
    Point2I extent{layout->wordWrap ? bounds.width : toInt32(int64_t(layout->contentWidth) + 1),
                   layout->contentHeight};
    if (layout->hasBackground) {
        if (GuiScrollCtrl* scroll = scrollParent()) {
            // A background reaches down to the lower edge of the visible area: with an inner
            // height of 300 and the control at y 20, content 100 high is stretched to 280.
            extent.y = toInt32(std::max<int64_t>(extent.y, int64_t(scroll->getInnerHeight()) - bounds.y));
        }
    }
    resize(getPosition(), extent);
    // The cursor's line is looked up again after every reflow (it may have moved to another one),
    // and otherwise only after the cursor moves.
    cursorMoved = true;
    // Sent after the resize, so a script that handles it finds the control at its new size.
    triggerEvent("onReflow", "ii", layout->contentWidth, layout->contentHeight);
    if (editable && isFirstResponder()) scrollToCursor();
}

void GuiMLTextCtrl::onPreRender() {
    // The reflow comes first because it sets cursorMoved, and the line is then looked up in the
    // new lines within the same pass.
    if (layout->dirty) reflow();
    if (cursorMoved) updateCursorLine();
}

int32_t GuiMLTextCtrl::lineIndexOfCursor() const {
    int32_t index = 0;
    const auto cursor = uint32_t(cursorPos);
    for (const THTMLLine* line = layout->lines; line; line = line->next, ++index) {
        if (uint32_t(line->textStart + line->textLength) > cursor || !line->next) return index;
    }
    return 0;
}

// Must choose by the same rule as lineIndexOfCursor(), or the reported line and the drawn cursor
// would disagree. Null when nothing is laid out.
const THTMLLine* GuiMLTextCtrl::lineOfCursor() const {
    const auto cursor = uint32_t(cursorPos);
    for (const THTMLLine* line = layout->lines; line; line = line->next) {
        if (uint32_t(line->textStart + line->textLength) > cursor || !line->next) return line;
    }
    return nullptr;
}

void GuiMLTextCtrl::updateCursorLine() {
    if (layout->dirty) reflow();
    // Cleared after the reflow, which sets it, and before the event: if a script moves the cursor
    // in its handler, the flag is set again and the next pass picks it up.
    cursorMoved = false;
    const int32_t line = lineIndexOfCursor();
    if (line != cursorLine) {
        // Stored before the event, so a handler asking for the cursor's line gets the new one.
        cursorLine = line;
        triggerEvent("onCursorLineChanged", "i", line);
    }
}

int32_t GuiMLTextCtrl::getCursorLine() {
    if (cursorMoved) updateCursorLine();
    return cursorLine;
}

// --- drawing -----------------------------------------------------------------------------------------

void GuiMLTextCtrl::onRender(Point2I offset) {
    GuiControl::onRender(offset);
    if (!textProfile()) return;
    PROFILE_SECTION("Draw_MLTextCtrl");
    // The selection is handed over at each drawing, so changing it needs no reflow.
    layout->setSelection(hasSelection, selStart, selEnd);
    layout->render(offset);
}

// --- cursor ------------------------------------------------------------------------------------------

bool GuiMLTextCtrl::setCursorPosition(int32_t position) {
    const int32_t clamped = clampPosition(position, bufferLength);
    cursorPos = clamped;
    cursorMoved = true;
    // True means the position was out of range: 12 in a text of 10 bytes puts the cursor at 10 and
    // returns true.
    return clamped != position;
}

// Lines count from 0 and columns are bytes of the written text. A line before the first leads to
// the start of the text, a line after the last to its end.
void GuiMLTextCtrl::setCursorColumnAndLine(int32_t column, int32_t line) {
    cursorMoved = true;
    if (line < 0 || (line == 0 && column <= 0)) {
        cursorPos = 0;
        return;
    }
    if (layout->dirty) reflow();
    if (!layout->lines) return;
    const THTMLLine* found = layout->lines;
    for (int32_t i = 0; found && i < line; ++i) found = found->next;
    if (!found) {
        cursorPos = bufferLength;
        return;
    }
    int64_t start = found->textStart, end = found->textStart;
    // The range runs from the first item's start to the last item's end. A line without items has
    // an empty range, so every column leads to its start.
    if (const THTMLItem* item = found->items) {
        start = item->start;
        while (item->next) item = item->next;
        end = int64_t(item->start) + item->length;
    }
    // A column past the line stops at its end instead of running into the next: with items over 20
    // to 27, column 12 gives 27 and column -1 gives 20.
    const int64_t offset = column < 0 ? 0 : std::min<int64_t>(column, std::max<int64_t>(end - start, 0));
    cursorPos = clampPosition(start + offset, bufferLength);
}

// The points are relative to the control. Without a profile the result is a white cursor one pixel
// high at the origin, so callers get usable values either way.
void GuiMLTextCtrl::getCursorRect(Point2I& top, Point2I& bottom, ColorI& colour) {
    GuiControlProfile* profile = textProfile();
    if (!profile) {
        top = Point2I{0, 0};
        bottom = Point2I{0, 1};
        colour = ColorI{255, 255, 255, 255};
        return;
    }
    int64_t height = profile->getTextHeight();
    colour = profile->cursorColor;
    int64_t x = 0, y = 0;
    if (const THTMLLine* line = lineOfCursor()) {
        height = line->height;
        y = line->y;
        for (const THTMLItem* item = line->items; item; item = item->next) {
            // The cursor is in bytes that no item covers, so it stands at the left edge of the
            // item that follows them.
            if (cursorPos < item->start) {
                x = item->x;
                break;
            }
            // The end counts as inside, so between two touching items the cursor stands at the end
            // of the first and takes that one's colour.
            if (int64_t(cursorPos) <= int64_t(item->start) + item->length) {
                // Measured in the written bytes, not in what an entity shows.
                const char* source = item->layout && item->layout->text ? item->layout->text : getBuffer();
                const int32_t count = cursorPos - item->start;
                x = item->x +
                    (item->style && count > 0 ? item->style->getTextWidth(source + item->start, count) : 0);
                if (item->style) colour = item->style->textColor;
                break;
            }
            // Kept for a cursor behind the last item, which then stands at that item's right edge.
            x = int64_t(item->x) + item->width;
        }
    }
    top = Point2I{toInt32(x), toInt32(y)};
    bottom = Point2I{toInt32(x), toInt32(y + height)};
}

Point2I GuiMLTextCtrl::getTextExtent() const {
    return Point2I{layout->contentWidth, layout->contentHeight};
}

// --- scrolling the parent ------------------------------------------------------------------------------

void GuiMLTextCtrl::scrollToTop() {
    GuiScrollCtrl* scroll = scrollParent();
    if (!scroll) return;
    if (layout->dirty) reflow();
    RectI rect{0, 0, 0, 0};
    scroll->scrollRectVisible(rect);
}

void GuiMLTextCtrl::scrollToBottom() {
    GuiScrollCtrl* scroll = scrollParent();
    if (!scroll) return;
    if (layout->dirty) reflow();
    // An empty rectangle at the lower right corner of the content. The sizes come from the last
    // reflow, hence the one above when the layout is dirty.
    RectI rect{layout->contentWidth, layout->contentHeight, 0, 0};
    scroll->scrollRectVisible(rect);
}

void GuiMLTextCtrl::scrollToTag(const TString& name) {
    GuiScrollCtrl* scroll = scrollParent();
    if (!scroll) return;
    // A leading '#' may be left off: "#top" finds "#top" as well as "top". For a lone "#" the
    // stripped name is empty and only an exact match counts.
    const TString stripped =
        name.length() > 0 && name.text()[0] == '#' ? TString(name.text() + 1, name.length() - 1) : TString();
    auto matches = [&](const TString& candidate) {
        return candidate == name || (!stripped.isEmpty() && candidate == stripped);
    };
    // Anchors come before boxes, and the first match in each list wins. A name found in neither
    // leaves the view where it is.
    for (const THTMLAnchor* anchor = layout->anchors; anchor; anchor = anchor->next) {
        if (matches(anchor->name)) {
            RectI rect{0, anchor->y, 1, bounds.height};
            scroll->scrollRectVisible(rect);
            return;
        }
    }
    for (const THTMLBox* box = layout->boxes; box; box = box->next) {
        if (!box->id.isEmpty() && matches(box->id)) {
            RectI rect{box->x, box->y, box->width, box->height};
            scroll->scrollRectVisible(rect);
            return;
        }
    }
}

void GuiMLTextCtrl::scrollToCursor() {
    GuiScrollCtrl* scroll = scrollParent();
    if (!scroll) return;
    Point2I top, bottom;
    ColorI colour;
    getCursorRect(top, bottom, colour);
    // The cursor's rectangle is relative to this control, so the control's own position is added
    // to bring it into the parent's coordinates.
    RectI rect{toInt32(int64_t(bounds.x) + top.x), toInt32(int64_t(bounds.y) + top.y), 1,
               toInt32(int64_t(bottom.y) - top.y)};
    scroll->scrollRectVisible(rect);
}

// --- registration --------------------------------------------------------------------------------------

TKelnoVar* createGuiMLTextCtrl(const TString& name) {
    return new GuiMLTextCtrl(name);
}

void registerGuiMLTextCtrl() {
    // Merged parents first: the script start-up may have merged every table before these existed.
    GuiControl::table()->resolveParent();
    GuiMLTextCtrl::table()->resolveParent();
    // Scripts can make the control by this name from here on, so both tables are resolved before
    // it.
    new TObjectCreator("GuiMLTextCtrl", createGuiMLTextCtrl);
}
