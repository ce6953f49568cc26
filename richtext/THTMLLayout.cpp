/*
 * Sets styled text and boxes into lines. Runs of text gather in a pending chain; a flush walks the
 * obstacles on the current line from left to right, fills each gap between them and ends lines
 * until the chain is used up. Boxes join the same obstacle chain, so later text flows round them
 * until the pen has passed their lower edge. Items, lines, boxes and links come from one arena and
 * go together when the results are cleared, while most settings only mark the layout dirty. The
 * geometry has to be reset after the width or word wrap changes and before anything is placed,
 * because the right edge that ends every line is itself an obstacle.
 */
#include "richtext/THTMLLayout.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/FileIndex.h"
#include "base/Log.h"
#include "base/MathUtil.h"
#include "net/Url.h"
#include "richtext/LayoutServices.h"

namespace {

// Bounds the side from above only: a negative value passes through.
int32_t boxSide(int64_t value) {
    return saturateInt64ToInt32(std::min<int64_t>(value, THTMLLayout::kMaxBoxSide));
}

bool isBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

// The longest prefix of the n bytes whose advances fit into `room` (one pass, which is what halving
// the run finds when no advance is negative), and its width. Four advances are summed at a time
// while the four fit and none is negative, since the sum then passes the room exactly when some
// prefix of the four does; byte by byte from the four that pass it. Without a possible negative
// advance the four need no sign test.
template <bool kMayBeNegative>
int fitAdvances(const int32_t* advances, const char* characters, int n, int64_t room, int64_t& width) {
    int64_t used = 0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const int32_t a0 = advances[static_cast<unsigned char>(characters[i])];
        const int32_t a1 = advances[static_cast<unsigned char>(characters[i + 1])];
        const int32_t a2 = advances[static_cast<unsigned char>(characters[i + 2])];
        const int32_t a3 = advances[static_cast<unsigned char>(characters[i + 3])];
        const int64_t next = used + ((static_cast<int64_t>(a0) + a1) + (static_cast<int64_t>(a2) + a3));
        // The OR has its sign bit set exactly when one of the four is negative. The sum alone
        // would mislead then: with room 10 and advances 8, 5, -4, 0 the four sum to 9, yet the
        // second byte already reaches 13, so the answer is 1.
        if (kMayBeNegative && (a0 | a1 | a2 | a3) < 0) break;
        if (next > room) break;
        used = next;
    }
    // Takes the last bytes that make no full four, or starts again at the group that broke off;
    // `used` does not yet hold any of that group.
    for (; i < n; ++i) {
        const int64_t next = used + advances[static_cast<unsigned char>(characters[i])];
        if (next > room) {
            width = used;
            return i;
        }
        used = next;
    }
    width = used;
    return n;
}

}  // namespace

// --- records --------------------------------------------------------------------------------

THTMLBox::~THTMLBox() {
    // The box owns its sub-page. Boxes lie in the arena, which does not run destructors, so
    // clearResults calls this one by hand.
    delete subLayout;
}

// --- life -----------------------------------------------------------------------------------

THTMLLayout::THTMLLayout() : rightEdge(new THTMLBox) {
    // The edge is allocated on its own and not in the arena, since it must outlive every reset of
    // the records.
    resetGeometry();
}

THTMLLayout::~THTMLLayout() {
    // Has to come before the edge is deleted, because clearing writes to the edge and makes it the
    // only obstacle again.
    clearResults();
    freeStyles();
    delete rightEdge;
}

// --- settings -------------------------------------------------------------------------------

void THTMLLayout::setText(const char* source, int length) {
    // Items name their text by offsets into the source, so the old ones go before the source
    // changes. A null source or a negative length counts as empty text.
    clearResults();
    text = source;
    textLength = source ? std::max(length, 0) : 0;
    dirty = true;
}

void THTMLLayout::clear() {
    clearResults();
    freeStyles();
    dirty = true;
}

void THTMLLayout::setProfile(GuiControlProfile* value) {
    if (profile == value) return;
    profile = value;
    dirty = true;
}

void THTMLLayout::setSkin(TGUIStyle* value) {
    if (skin == value) return;
    skin = value;
    dirty = true;
}

void THTMLLayout::setWordWrap(bool value) {
    if (wordWrap == value) return;
    wordWrap = value;
    dirty = true;
}

void THTMLLayout::setSyntaxHighlighting(bool value) {
    if (syntaxHighlighting == value) return;
    syntaxHighlighting = value;
    dirty = true;
}

void THTMLLayout::setLineSpacing(int value) {
    if (lineSpacing == value) return;
    lineSpacing = value;
    dirty = true;
}

// Marks the layout dirty without comparing: the same list pointer may come back with other
// contents.
void THTMLLayout::setTagFilter(bool parse, TStringList* allowed, bool decode) {
    parseTags = parse;
    allowedTags = allowed;
    decodeEntities = decode;
    dirty = true;
}

void THTMLLayout::setExtent(Point2I extent) {
    // Lines break by width alone, so a change of height needs no reflow.
    if (extent.x != wrapWidth) dirty = true;
    wrapWidth = extent.x;
    wrapHeight = extent.y;
}

// Alpha moves nothing, so the layout does not become dirty; the value only has to reach the
// sub-pages that already exist.
void THTMLLayout::setAlpha(float value) {
    if (value == alpha) return;
    alpha = value;
    for (THTMLBox* box = boxes; box; box = box->next) {
        if (box->subLayout) box->subLayout->setAlpha(value);
    }
}

void THTMLLayout::setHtmlCompatibility(bool value) {
    if (value == htmlCompatibility) return;
    htmlCompatibility = value;
    dirty = true;
    for (THTMLBox* box = boxes; box; box = box->next) {
        if (box->subLayout) box->subLayout->setHtmlCompatibility(value);
    }
}

void THTMLLayout::setUrlBase(const TString& value) {
    if (value == urlBase) return;
    urlBase = value;
    dirty = true;
    for (THTMLBox* box = boxes; box; box = box->next) {
        if (box->subLayout) box->subLayout->setUrlBase(value);
    }
}

void THTMLLayout::setSelection(bool active, int start, int end) {
    selectionActive = active;
    selectionStart = start;
    selectionEnd = end;
}

// Brings the layout back to no results. The order matters: whatever in the arena holds strings or
// sub-pages is destroyed first, then the arena is reset, and no pointer into it may remain.
// Settings and the text stay as they are.
void THTMLLayout::clearResults() {
    while (align) {
        THTMLAlignNode* below = align->next;
        delete align;
        align = below;
    }
    // Only the items holding an entity's replacement have anything to release; the rest go with
    // the arena's reset, without a walk over every line.
    for (THTMLItem* item : textItems_) item->~THTMLItem();
    textItems_.clear();
    lines = lastLine_ = nullptr;
    lineItems = lineItemsTail_ = nullptr;
    pendingItems = pendingTail_ = nullptr;
    // Boxes and links live in the arena: a box has strings and a sub-page to release, a link
    // nothing.
    while (boxes) {
        THTMLBox* next = boxes->next;
        boxes->~THTMLBox();
        boxes = next;
    }
    // The boxes were obstacles; only the edge is left.
    rightEdge->nextObstacle = nullptr;
    obstacles = rightEdge;
    while (anchors) {
        THTMLAnchor* next = anchors->next;
        delete anchors;
        anchors = next;
    }
    links = nullptr;
    // Kept for the next reflow, which makes about as many.
    while (styles) {
        THTMLStyle* next = styles->nextStyle;
        styles->nextStyle = spareStyles_;
        spareStyles_ = styles;
        styles = next;
    }
    while (lists) {
        THTMLList* next = lists->nextList;
        delete lists;
        lists = next;
    }
    delete[] tabStops;
    tabStops = nullptr;
    tabStopCount = 0;
    nextTabStop = 0;
    style = nullptr;
    list = nullptr;
    currentLink = nullptr;
    pressedLink = nullptr;
    // From here on every item, line, box and link is gone; the pointers to them were cleared
    // above.
    records_.reset();
    // Forgetting the last image makes the next reflow resolve its name again, so a file that was
    // not there before can be found.
    imageKnown_ = false;
    lineCount_ = 0;
    full_ = false;
    dirty = true;
}

// --- records from the arena -----------------------------------------------------------------

THTMLItem* THTMLLayout::newItem() {
    // Null when the arena cannot give the memory; both callers test for it.
    return records_.make<THTMLItem>();
}

THTMLLink* THTMLLayout::addLinkRecord() {
    auto* link = records_.make<THTMLLink>();
    if (!link) return nullptr;
    link->layout = this;
    link->next = links;
    links = link;
    return link;
}

// --- layout operations ----------------------------------------------------------------------

void THTMLLayout::resetGeometry() {
    // Without word wrap the line is practically endless, so text breaks only where a line is ended
    // explicitly.
    maxWidth = wordWrap ? wrapWidth : kUnboundedExtent;
    rightMargin = maxWidth;
    leftMargin = lineStartX = penX = penY = lineKind = 0;
    // The right edge is an obstacle of no width and unbounded height. Each search for a gap
    // therefore finds an end at maxWidth without a special case.
    rightEdge->x = maxWidth;
    rightEdge->y = 0;
    rightEdge->width = 0;
    rightEdge->height = kUnboundedExtent;
    rightEdge->nextObstacle = nullptr;
    obstacles = rightEdge;
    nextTabStop = 0;
    lineTextStart = 0;
    contentWidth = contentHeight = 0;
}

void THTMLLayout::addPendingItem(int start, int length, const TString* ownText) {
    // With the line start at or beyond the right margin no line could ever take the item, so it is
    // dropped here.
    if (full_ || lineStartX >= rightMargin) return;
    THTMLItem* item = newItem();
    if (!item) return;
    item->layout = this;
    item->style = style;
    if (style) {
        style->inUse = true;
        item->ascent = style->ascent;
        item->descent = style->descent;
    }
    item->link = currentLink;
    // These are offsets in the source even when the item shows a text of its own, since line
    // breaks are recorded as source positions.
    item->start = start;
    item->length = length;
    if (ownText) {
        item->ownsText = true;
        item->text = *ownText;
        // The arena will not destroy the string, so clearResults needs to know the item.
        textItems_.push_back(item);
    }
    if (pendingTail_) {
        pendingTail_->next = item;
    } else {
        pendingItems = item;
    }
    pendingTail_ = item;
}

void THTMLLayout::trimTrailingBlanks() {
    // The blank items at the end, found in one pass: removing them one by one from the end of a
    // singly linked chain would walk it once per item.
    THTMLItem* lastShowing = nullptr;
    for (THTMLItem* item = pendingItems; item; item = item->next) {
        const char* characters = item->shownCharacters();
        const int n = item->shownLength();
        for (int i = 0; i < n; ++i) {
            // Only spaces count as blank here; a tab at the end keeps its item. An item is kept or
            // dropped whole: after "ab " nothing is trimmed, while "ab" followed by " " loses the
            // second item.
            if (characters[i] != ' ') {
                lastShowing = item;
                break;
            }
        }
    }
    THTMLItem* blanks = lastShowing ? lastShowing->next : pendingItems;
    if (!blanks) return;
    if (lastShowing) {
        lastShowing->next = nullptr;
    } else {
        pendingItems = nullptr;
    }
    pendingTail_ = lastShowing;
}

// Gives how many of the n bytes fit into `room` and the width of that part. An item without a
// style has no width and fits completely; a negative room takes nothing.
int THTMLLayout::fitChars(const THTMLItem& item, const char* characters, int n, int64_t room,
                          int64_t& width) const {
    width = 0;
    if (n <= 0 || room < 0) return 0;
    const THTMLStyle* itemStyle = item.style;
    if (!itemStyle) {
        width = 0;
        return n;
    }
    if (const int32_t* advances = itemStyle->charWidths) {
        return itemStyle->advancesNeverNegative() ? fitAdvances<false>(advances, characters, n, room, width)
                                                  : fitAdvances<true>(advances, characters, n, room, width);
    }
    // Without a table every measure is a call into the font system: halve the run, so a long run
    // takes about log n calls.
    const int64_t whole = itemStyle->getTextWidth(characters, n);
    if (whole <= room) {
        width = whole;
        return n;
    }
    // Ends the recursion: half of one byte is none, and the second half would be the same byte
    // again.
    if (n == 1) return 0;
    const int half = n / 2;
    int64_t firstWidth = 0;
    // The second half is asked only when the first fits whole. With 8 bytes of which 5 fit, the
    // first 4 fit, then 1 of the other 4 fits in what is left, giving 4 + 1.
    const int first = fitChars(item, characters, half, room, firstWidth);
    if (first < half) {
        width = firstWidth;
        return first;
    }
    int64_t secondWidth = 0;
    const int second = fitChars(item, characters + half, n - half, room - firstWidth, secondWidth);
    width = firstWidth + secondWidth;
    return half + second;
}

// The shift for content of width `used` in a gap: with 30 used of 100, "center" gives 35 and
// "right" gives 70. Any other value means left, and content as wide as the gap is never shifted.
int64_t THTMLLayout::alignOffset(int64_t available, int64_t used) const {
    if (!align || used >= available) return 0;
    // Asked once per placed gap: the length is compared before any byte, and no literal measured.
    const TString& value = align->align;
    if (value.length() == 6 && std::memcmp(value.text(), "center", 6) == 0) return (available - used) / 2;
    if (value.length() == 5 && std::memcmp(value.text(), "right", 5) == 0) return available - used;
    return 0;
}

// Puts as many items as fit into one gap starting at the pen and appends them to the current line.
// Returns the first item left over: `first` itself when nothing was placed, null when all were.
// The item that is cut keeps its front part, and a new item carries the rest.
THTMLItem* THTMLLayout::fillLine(THTMLItem* first, int64_t available) {
    int64_t used = 0;
    THTMLItem* placedLast = nullptr;
    THTMLItem* rest = first;
    for (THTMLItem* item = first; item;) {
        const char* characters = item->shownCharacters();
        const int n = item->shownLength();
        int64_t width = 0;
        int count = fitChars(*item, characters, n, available - used, width);
        // The part that fits ends inside a word or right at its end, so a blank is looked for.
        // With "hello world" and room for 8 bytes the cut goes back from 8 to 6: "hello " stays
        // and "world" moves on. If there is no blank, the count remains and the test below
        // decides.
        if (count > 0 && count < n && !isBlankOrTab(characters[count - 1])) {
            // Back to just after the last blank or tab of the part that fits.
            int cut = count - 1;
            while (cut > 0 && !isBlankOrTab(characters[cut - 1])) --cut;
            if (cut > 0) {
                const THTMLStyle* itemStyle = item->style;
                if (itemStyle && itemStyle->charWidths) {
                    // Only the bytes given back are measured again.
                    for (int i = cut; i < count; ++i)
                        width -= itemStyle->charWidths[static_cast<unsigned char>(characters[i])];
                } else {
                    width = itemStyle ? itemStyle->getTextWidth(characters, cut) : 0;
                }
                count = cut;
            }
        }
        if (count == 0) {
            rest = item;
            break;
        }
        if (count < n && characters[count - 1] != ' ') {
            // A word is cut between characters only where nothing else could take it: at the
            // start of a line that reaches the right margin.
            const bool wholeLine =
                item == first && penX <= lineStartX && static_cast<int64_t>(penX) + available >= rightMargin;
            if (!wholeLine) {
                // The item waits for the next gap or line. Items already placed stay, so the
                // boundary between two items is a place to break even without a blank.
                rest = item;
                break;
            }
        }
        item->width = saturateInt64ToInt32(width);
        used += width;
        placedLast = item;
        // An item with its own text is not split, because its start and length describe source
        // bytes and not the bytes shown.
        if (!item->ownsText && count < item->length) {
            THTMLItem* tail = newItem();
            if (tail) {
                tail->layout = item->layout;
                tail->style = item->style;
                tail->ascent = item->ascent;
                tail->descent = item->descent;
                tail->link = item->link;
                tail->start = item->start + count;
                tail->length = item->length - count;
                tail->next = item->next;
            }
            item->length = count;
            // Without memory for the rest, the rest is not shown.
            item->next = nullptr;
            rest = tail;
            break;
        }
        item = item->next;
        rest = item;
        if (used > available) break;
    }

    if (placedLast) {
        // The items behind the last placed one are still held by `rest`; without this cut they
        // would hang on the line as well.
        placedLast->next = nullptr;
    }
    // The shift covers only this gap, so text to the left and right of a box is aligned
    // separately.
    int64_t x = static_cast<int64_t>(penX) + alignOffset(available, used);
    for (THTMLItem* item = placedLast ? first : nullptr; item; item = item->next) {
        item->x = saturateInt64ToInt32(x);
        x += item->width;
        if (lineItemsTail_) {
            lineItemsTail_->next = item;
            lineAscent_ = std::max(lineAscent_, item->ascent);
            lineDescent_ = std::max(lineDescent_, item->descent);
        } else {
            // The first item of a line sets ascent and descent outright, which discards the values
            // of the line before.
            lineItems = item;
            lineAscent_ = item->ascent;
            lineDescent_ = item->descent;
        }
        lineItemsTail_ = item;
    }
    penX = saturateInt64ToInt32(x);
    contentWidth = std::max(contentWidth, penX);
    return rest;
}

// Places all pending items. With the pen at 0, a box from 100 to 150 and the edge at 400, the text
// first gets a gap of 100, then the pen jumps to 150 and the next gap is 250. What remains goes on
// to the next line. The walk relies on the obstacles being in order of x, which placeBox keeps.
void THTMLLayout::flushPending() {
    THTMLItem* items = pendingItems;
    pendingItems = pendingTail_ = nullptr;
    if (full_) return;
    bool triedEmptyLine = false;
    while (items) {
        bool placedAny = false;
        for (THTMLBox* o = obstacles; o && items; o = o->nextObstacle) {
            const int64_t obstacleEnd = static_cast<int64_t>(o->x) + o->width;
            if (obstacleEnd <= penX) continue;
            if (o->x <= penX) {
                penX = saturateInt64ToInt32(obstacleEnd);
                continue;
            }
            const int64_t gapEnd = std::min(o->x, rightMargin);
            // The right margin already lies at or before the pen, so no gap further right can be
            // used.
            if (gapEnd <= penX) break;
            THTMLItem* rest = fillLine(items, gapEnd - penX);
            if (rest != items) placedAny = true;
            items = rest;
            // Only left-over text moves the pen past the obstacle. When everything fitted, the pen
            // stays behind the last item, where the next run continues.
            if (items) penX = saturateInt64ToInt32(obstacleEnd);
        }
        if (!items) break;
        // Beside boxes an empty round is harmless, as lower lines will be wider. With only the
        // edge left, the first failure may come from a pen in the middle of a line, so one fresh
        // line is tried before the rest is dropped.
        if (!placedAny && obstacles == rightEdge) {
            // Not even one character fits a line without obstacles.
            if (triedEmptyLine) break;
            triedEmptyLine = true;
        }
        if (!endLine(items->start)) break;
    }
    contentWidth = std::max(contentWidth, penX);
}

// Closes the current line, which covers the source from lineTextStart up to `breakPosition`, and
// moves the pen to the start of the next. Returns false once the layout is full; callers must then
// stop their loops, since the pen no longer moves.
bool THTMLLayout::endLine(int breakPosition) {
    if (full_) return false;
    THTMLLine* line = lineCount_ < kMaxLines ? records_.make<THTMLLine>() : nullptr;
    if (!line) {
        // Out of lines (or memory): what is left of the text is not shown.
        full_ = true;
        if (lineCount_ >= kMaxLines) {
            logError(TString("Rich text: more than ") + TString(kMaxLines) + " lines, the rest is not shown",
                     "gui");
        }
        lineItems = lineItemsTail_ = nullptr;
        pendingItems = pendingTail_ = nullptr;
        return false;
    }
    line->y = penY;
    // This height holds only for a line without items; otherwise ascent and descent replace it
    // below.
    line->height = style ? style->textHeight : 0;
    line->kind = lineKind;
    line->textStart = lineTextStart;
    line->textLength = saturateInt64ToInt32(static_cast<int64_t>(breakPosition) - lineTextStart);
    line->items = lineItems;
    if (lastLine_) {
        lastLine_->next = line;
    } else {
        lines = line;
    }
    lastLine_ = line;
    ++lineCount_;

    lineTextStart = breakPosition;
    penX = lineStartX;
    nextTabStop = 0;
    if (lineItems) {
        const int32_t mostAscent = lineAscent_, mostDescent = lineDescent_;
        line->height = saturateInt64ToInt32(static_cast<int64_t>(mostAscent) + mostDescent);
        for (THTMLItem* item = lineItems; item; item = item->next) {
            // All items share one baseline. With the pen at 100 and ascents of 12 and 20, the
            // items start at 108 and 100, and both baselines lie at 120.
            item->y = saturateInt64ToInt32(static_cast<int64_t>(penY) + mostAscent - item->ascent);
        }
    }
    // A negative line spacing must not hold the pen still: flushing ends lines until the pen has
    // passed the obstacles.
    penY = saturateInt64ToInt32(static_cast<int64_t>(penY) +
                                std::max<int64_t>(1, static_cast<int64_t>(line->height) + lineSpacing));
    lineItems = lineItemsTail_ = nullptr;
    // Needs the new penY: a box at y 40 with height 60 leaves the chain as soon as the pen reaches
    // 100.
    takeOutPassedObstacles();
    contentHeight = std::max(contentHeight, penY);
    return true;
}

void THTMLLayout::takeOutPassedObstacles() {
    // The right edge always stays: below its height the lines would have nothing to end at.
    THTMLBox** link = &obstacles;
    // `link` points at the pointer leading to the obstacle, so the first one is unlinked just like
    // those further on. A box taken out here remains in the chain of boxes.
    while (*link) {
        THTMLBox* o = *link;
        if (o != rightEdge && static_cast<int64_t>(o->y) + o->height <= penY) {
            *link = o->nextObstacle;
            o->nextObstacle = nullptr;
        } else {
            link = &o->nextObstacle;
        }
    }
}

// Ends the current line and goes on below all boxes. On an empty line without boxes it adds
// nothing, so a second call makes no blank line. The loop ends because endLine moves the pen down
// or, at the line limit, returns false.
void THTMLLayout::breakBlock() {
    trimTrailingBlanks();
    flushPending();
    while (lineItems || obstacles != rightEdge) {
        if (!endLine(parsePos)) break;
    }
}

// Ends the line before, even an empty one, and then makes a line of the given kind. Nothing is
// pending by then, so that line has no items and takes its height from the current style.
void THTMLLayout::addRuleLine(int kind) {
    trimTrailingBlanks();
    flushPending();
    endLine(parsePos);
    lineKind = kind;
    flushPending();
    endLine(parsePos);
    lineKind = 0;
}

void THTMLLayout::setLineStart(int64_t x) {
    const int32_t old = lineStartX;
    // Leaves at least one unit of width before maxWidth; there is no lower bound.
    lineStartX = saturateInt64ToInt32(std::min<int64_t>(x, static_cast<int64_t>(maxWidth) - 1));
    // The pen follows when it stood at the old start or would now be left of the new one. When the
    // start goes from 10 to 30, a pen at 10 or 20 moves to 30, while one at 50 stays.
    if (penX == old || penX < lineStartX) penX = lineStartX;
}

void THTMLLayout::setLeftMargin(int value, bool percent) {
    // Text gathered so far still belongs to the old margin.
    flushPending();
    // The indent relative to the margin is kept: with the start at 30 and the margin at 10 it is
    // 20, so a new margin of 50 puts the start at 70.
    const int64_t indent = static_cast<int64_t>(lineStartX) - leftMargin;
    int64_t margin = percent ? static_cast<int64_t>(wrapWidth) * value / 100 : value;
    if (margin >= maxWidth) margin = static_cast<int64_t>(maxWidth) - 1;
    leftMargin = saturateInt64ToInt32(margin);
    setLineStart(indent + leftMargin);
}

// The margin is a position measured from the left, not a distance from the right edge: 75 percent
// of a width of 400 puts it at 300.
void THTMLLayout::setRightMargin(int value, bool percent) {
    flushPending();
    int64_t margin = percent ? static_cast<int64_t>(wrapWidth) * value / 100 : value;
    if (margin >= maxWidth) margin = maxWidth;
    rightMargin = saturateInt64ToInt32(margin);
}

void THTMLLayout::setTabStops(int count) {
    delete[] tabStops;
    tabStops = nullptr;
    tabStopCount = 0;
    if (count <= 0) return;
    // The stops start at 0, so one that is never set does not move a pen at or right of 0. Without
    // memory there are simply no stops.
    tabStops = new (std::nothrow) int32_t[static_cast<size_t>(count)]();
    if (tabStops) tabStopCount = count;
}

void THTMLLayout::setTabStop(int index, int x) {
    if (index >= 0 && index < tabStopCount) tabStops[index] = x;
}

void THTMLLayout::advanceToTabStop() {
    // The pen must stand behind the text before it can be compared with a stop.
    flushPending();
    if (tabStopCount <= 0) return;
    // The index counts the tabs on this line, not the stops passed. With stops at 50 and 100 and
    // the pen at 70, the first tab moves nothing and the second goes to 100. Beyond the last stop
    // the pen stays.
    if (nextTabStop < tabStopCount && penX < tabStops[nextTabStop]) penX = tabStops[nextTabStop];
    if (nextTabStop < INT32_MAX) ++nextTabStop;
}

// The box is only recorded here; it takes up room once placeBox makes it an obstacle.
THTMLBox* THTMLLayout::addBox() {
    auto* box = records_.make<THTMLBox>();
    if (!box) return nullptr;
    box->next = boxes;
    boxes = box;
    return box;
}

// Puts the box into the first gap right of the pen that is wide enough, ending lines until there
// is one. With the pen at 20, a box from 100 to 150 and the edge at 400, a width of 120 does not
// fit the first 80 and lands at 150. The box must not be wider than the room between line start
// and right margin, or lines are ended up to the limit. Pending items are not flushed, so they are
// placed after it.
void THTMLLayout::placeBox(THTMLBox* box, int breakPosition) {
    if (!box) return;
    for (;;) {
        int64_t x = penX;
        THTMLBox** before = &obstacles;
        for (THTMLBox* o = obstacles; o; before = &o->nextObstacle, o = o->nextObstacle) {
            if (x < o->x) {
                const int64_t gapEnd = std::min(o->x, rightMargin);
                const int64_t gap = gapEnd - x;
                if (gap > 0 && box->width <= gap) {
                    x += alignOffset(gap, box->width);
                    box->x = saturateInt64ToInt32(x);
                    box->y = penY;
                    // Inserting before the obstacle that ends the gap keeps the chain in order of
                    // x. The pen stays; flushPending steps over the box when it gets there.
                    box->nextObstacle = o;
                    *before = box;
                    contentWidth = saturateInt64ToInt32(std::max<int64_t>(contentWidth, x + box->width));
                    contentHeight = saturateInt64ToInt32(
                        std::max<int64_t>(contentHeight, static_cast<int64_t>(box->y) + box->height));
                    return;
                }
            }
            x = std::max(x, static_cast<int64_t>(o->x) + o->width);
        }
        if (!endLine(breakPosition)) {
            // The reflow is full: the box keeps no place and no room.
            box->x = penX;
            box->y = penY;
            box->width = box->height = 0;
            return;
        }
    }
}

THTMLBox* THTMLLayout::addImageBox(const TString& name, const TString& alt, int breakPosition, Point2I size,
                                   Point2I spacing, const TString& id) {
    if (full_ || lineStartX >= rightMargin) return nullptr;
    // A document shows the same few images (smileys) again and again: the last name's answer is
    // kept for the same base until the results are cleared.
    if (!imageKnown_ || !(imageName_ == name) || !(imageBase_ == urlBase)) {
        imageName_.assignBytes(name.text(), name.length());
        imageBase_ = urlBase;
        // An address from another player's text is never fetched.
        imageResolved_ =
            (remoteImages || name.indexOf(kRemoteMark) < 0) ? resolveImageURL(name, true) : TString();
        // A name that leads to no image file still gets a box, with an empty image but with its
        // alt text and its size.
        if (!imageResolved_.isEmpty() && !isImageFile(imageResolved_)) imageResolved_ = TString();
        imageKnown_ = true;
    }
    const TString& image = imageResolved_;
    THTMLBox* box = addBox();
    if (!box) return nullptr;
    box->image = image;
    box->link = currentLink;
    box->alt = alt;
    box->hspace = spacing.x;
    box->vspace = spacing.y;
    Point2I natural;
    // The natural size is needed only if a side is not given. Each side is chosen separately and
    // the proportions are not kept: 50 by 0 for an image of 200 by 100 gives 50 by 100.
    if (size.x < 1 || size.y < 1) natural = richTextLayoutServices().imageSize(image);
    box->contentWidth = boxSide(size.x >= 1 ? size.x : natural.x);
    box->contentHeight = boxSide(size.y >= 1 ? size.y : natural.y);
    // The outer size has the spacing on both sides: a content width of 50 with a spacing of 4
    // makes 58.
    box->width = boxSide(static_cast<int64_t>(box->contentWidth) + 2 * static_cast<int64_t>(box->hspace));
    box->height = boxSide(static_cast<int64_t>(box->contentHeight) + 2 * static_cast<int64_t>(box->vspace));
    const int64_t room = static_cast<int64_t>(rightMargin) - lineStartX;
    // Narrowed so that placeBox finds a place at the latest when all other boxes are passed. The
    // content width keeps its value.
    if (box->width > room) box->width = saturateInt64ToInt32(room);
    box->id = id;
    placeBox(box, breakPosition);
    return box;
}

TString THTMLLayout::resolveImageURL(const TString& name, bool asFile) const {
    // Names with this prefix are passed on as they are, without the base.
    if (name.startsWith("gui_htmllist")) return name;
    return resolveURL(urlBase, name, asFile);
}

// `name` has to be in resolved form, since that is what the boxes store. An image shown only in a
// sub-page makes this layout dirty too.
bool THTMLLayout::imageArrived(const TString& name) {
    bool shown = false;
    for (THTMLBox* box = boxes; box; box = box->next) {
        // Every sub-layout is asked, so that each one showing the image is marked.
        if (box->subLayout && box->subLayout->imageArrived(name)) shown = true;
        if (box->image == name) shown = true;
    }
    if (shown) dirty = true;
    return shown;
}
