// The markup pass's tag handler: what each tag of the table does to the stacks, the layout and
// the parser's state, by the tag's id.
#include <cstdint>
#include <cstring>

#include "base/MathUtil.h"
#include "base/TStringList.h"
#include "richtext/MarkupColors.h"
#include "richtext/MarkupDefaults.h"
#include "richtext/MarkupTags.h"
#include "richtext/THTMLLayout.h"
#include "richtext/TagTextParser.h"

namespace {

// The tag handler's ids (the tag table's entries).
enum TagId : int32_t {
    // Where an opening tag's closing id is used in arithmetic, it is the opening id plus 1: the
    // skipped tags, "div" and "span" count on it, and the headings on the order of their pairs.
    // "a" is an exception, with 59 and 62. Renumbering one of those pairs breaks applyTag without
    // a compile error.
    TagBlink = 0,
    TagBlinkEnd = 1,
    TagSBreak = 2,
    TagBody = 3,
    TagBodyEnd = 4,
    TagB = 5,
    TagBEnd = 6,
    TagCenter = 7,
    TagCenterEnd = 8,
    TagCite = 9,
    TagCiteEnd = 10,
    TagDd = 11,
    TagDdEnd = 12,
    TagDel = 13,
    TagDelEnd = 14,
    TagDfn = 15,
    TagDfnEnd = 16,
    TagDiv = 17,
    TagDivEnd = 18,
    TagDl = 19,
    TagDlEnd = 20,
    TagDoctype = 21,
    TagDt = 22,
    TagDtEnd = 23,
    TagEm = 24,
    TagEmEnd = 25,
    TagFont = 26,
    TagFontEnd = 27,  // also "spop"
    TagForm = 28,
    TagFormEnd = 29,
    TagHr = 30,
    TagHead = 31,
    TagHeadEnd = 32,
    TagH1 = 33,  // "h" n is 31 + 2n, "/h" n 32 + 2n
    TagH6End = 44,
    TagHtml = 45,
    TagHtmlEnd = 46,
    TagIgnoreLineBreaks = 47,
    TagIgnoreLineBreaksEnd = 48,
    TagImg = 49,
    TagIns = 50,
    TagInsEnd = 51,
    TagI = 52,
    TagIEnd = 53,
    TagJust = 54,
    TagLabel = 55,
    TagLabelEnd = 56,
    TagLMargin = 57,
    TagLMarginPercent = 58,
    TagA = 59,
    TagLinkColor = 60,
    TagLinkColorHL = 61,
    TagAEnd = 62,
    TagBr = 63,
    TagLi = 64,
    TagLiEnd = 65,
    TagObject = 66,
    TagObjectEnd = 67,
    TagOl = 68,
    TagOlEnd = 69,
    TagP = 70,
    TagPEnd = 71,
    TagRMargin = 72,
    TagRMarginPercent = 73,
    TagS = 74,
    TagSEnd = 75,
    TagScript = 76,
    TagScriptEnd = 77,
    TagSelect = 78,
    TagSelectEnd = 79,
    TagShadow = 80,
    TagShadowColor = 81,
    TagSpan = 82,
    TagSpanEnd = 83,
    TagSPush = 84,
    TagStrike = 85,
    TagStrikeEnd = 86,
    TagStrong = 87,
    TagStrongEnd = 88,
    TagTab = 89,
    TagUl = 98,
    TagUlEnd = 99,
    TagU = 100,
    TagUEnd = 101,
    TagVar = 102,
    TagVarEnd = 103,
};

// Indexed by the "font" size minus 1, so sizes 1 to 7 fit exactly and size 3 gives the factor 1.0.
constexpr double kFontSizeFactors[7] = {0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};

// The style letter of a tag that only adds one, or 0.
char styleLetter(int32_t id) {
    switch (id) {
        case TagB:
        case TagStrong:
            return 'b';
        case TagI:
        case TagEm:
        case TagCite:
        case TagDfn:
        case TagVar:
            return 'i';
        case TagU:
        case TagIns:
            return 'u';
        case TagS:
        case TagStrike:
        case TagDel:
            return 's';
        default:
            return 0;
    }
}

// Has to stay in step with styleLetter: a tag listed there without its closing tag here would push
// a style that applyTag never pops by name.
bool endsStyleLetter(int32_t id) {
    switch (id) {
        case TagBEnd:
        case TagStrongEnd:
        case TagIEnd:
        case TagEmEnd:
        case TagCiteEnd:
        case TagDfnEnd:
        case TagVarEnd:
        case TagUEnd:
        case TagInsEnd:
        case TagSEnd:
        case TagStrikeEnd:
        case TagDelEnd:
            return true;
        default:
            return false;
    }
}

// Tags whose content is dropped up to their closing tag (whose id is theirs + 1).
bool skipsContent(int32_t id) {
    return id == TagForm || id == TagHead || id == TagLabel || id == TagObject || id == TagScript ||
           id == TagSelect;
}

// "#" and hexadecimal digits, else a colour name, else opaque black.
ColorI colorOf(const TString& value) {
    // The length is tested before the first character is read, so an empty value goes on to the
    // name lookup. The "#" itself is not passed to the hex parser.
    if (value.length() > 0 && value.text()[0] == '#')
        return richtext::parseHexColor(value.text() + 1, value.length() - 1);
    ColorI colour{0, 0, 0, 255};
    // Black is set again on failure, so the result does not depend on what the lookup left in
    // colour.
    if (!richtext::lookupColorName(value, colour)) colour = ColorI{0, 0, 0, 255};
    return colour;
}

// The style tag of "font" and "spush", made once: a coloured word then costs no string. Never
// freed: a style may outlive the program's static objects.
const TString& fontTag() {
    static const TString& tag = *new TString("font");
    return tag;
}

}  // namespace

// --- the tag handler ------------------------------------------------------------------------

void THTMLLayout::applyTag(const THTMLTag& tag, const THTMLTagName& entry, int tagLength) {
    // The groups that share one rule (style letters, their ends, skipped content, headings) are
    // settled first, each with a return, and the switch sees only the remaining ids.
    const int32_t id = entry.tagId;
    // A bare tag has no list: no call to find that out.
    const THTMLTagParam* p0 = tag.params ? tag.paramAt(0) : nullptr;
    const THTMLTagParam* p1 = tag.params ? tag.paramAt(1) : nullptr;

    if (const char letter = styleLetter(id)) {
        // The same letter tag on the same style as before ("<b>" at each chat line's name) pushes
        // the style it made then: neither is ever changed once tagged, so the copy would be equal.
        LetterPush& before = letterPushes_[id];
        // In "<b>x</b><b>y</b>" the first "<b>" pushes a bold style over the current one. Once the
        // pop has brought that lower style back, the second "<b>" finds it equal to below and puts
        // the same bold style on again. This path does not go through pushStyle, so it must check
        // the depth limit itself.
        if (before.pushed && before.below == style && styleDepth_ < kMaxStackDepth) {
            style = before.pushed;
            // The depth is counted by hand here, to match the pop that the closing tag will do.
            ++styleDepth_;
            return;
        }
        if (!pushStyle(true)) return;
        style->tag = entry.name;
        style->addFontStyleLetter(letter);
        // A style with an empty tag may still be changed in place by the next colour tag.
        if (style->previous && !style->previous->tag.isEmpty()) before = LetterPush{style->previous, style};
        return;
    }
    if (endsStyleLetter(id)) {
        // Steps over the leading slash: "/b" becomes "b", the name stored in the style's tag when
        // it was pushed.
        popStyleTo(entry.name.text() + 1);
        return;
    }
    if (skipsContent(id)) {
        // Text gathered before the tag is handed on first, so that only what follows is dropped.
        flushPending();
        skipUntilTag = id + 1;
        return;
    }
    if (id >= TagH1 && id <= TagH6End) {
        // Both ids of a level give the same number: "h3" is 37 and (37 - 33) / 2 + 1 = 3, "/h3" is
        // 38 and 5 / 2 + 1 is also 3. The even or odd offset then tells the opening tag from the
        // closing one.
        const int level = (id - TagH1) / 2 + 1;
        if ((id - TagH1) % 2 == 0) {
            beginHeading(level);
        } else {
            endHeading(level);
        }
        return;
    }

    switch (id) {
        case TagBlink:
            if (!pushStyle(true)) return;
            style->tag = "blink";
            style->blink = true;
            return;
        case TagBlinkEnd:
            popStyleTo("blink");
            return;
        case TagFont: {
            if (!pushStyle(true)) return;
            style->tag = fontTag();
            const THTMLTagParam* face = tag.findParam("face");
            const THTMLTagParam* size = tag.findParam("size");
            // Without a size the current one is kept, so a tag that gives only a colour or a face
            // does not change the height.
            int32_t pixels = style->fontSize;
            if (size) {
                const int value = size->value.toInt();
                // 1 to 7 are steps on the scale, other numbers are taken as the size itself: "5"
                // scales by 1.5, "14" stays 14.
                pixels = value >= 1 && value <= 7 ? scaledFontSize(kFontSizeFactors[value - 1]) : value;
            }
            style->setFont(face ? face->value : style->fontName, pixels);
            if (const THTMLTagParam* colour = tag.findParam("color"))
                style->textColor = colorOf(colour->value);
            return;
        }
        case TagFontEnd:
            // "font" and "spush" store the same tag name, so this one case closes both.
            popStyleTo("font");
            return;
        case TagSPush:
            if (!pushStyle(true)) return;
            style->tag = fontTag();
            return;
        case TagLinkColor:
        case TagLinkColorHL:
        case TagShadowColor: {
            // The parameter is tested before the push, so a tag without a colour leaves the style
            // stack alone. The style gets no tag name here, unlike those of "font" or "blink".
            if (!p0 || !pushStyle(false)) return;
            const ColorI colour = richtext::parseHexColor(p0->value);
            if (id == TagLinkColor) {
                style->linkColor = colour;
            } else if (id == TagLinkColorHL) {
                style->linkColorHL = colour;
            } else {
                style->shadowColor = colour;
            }
            return;
        }
        case TagShadow:
            // Both offsets are needed; with one missing the tag does nothing.
            if (!p0 || !p1 || !pushStyle(false)) return;
            style->shadowOffset = Point2I{p0->value.toInt(), p1->value.toInt()};
            return;
        case TagBody:
            // The background belongs to the layout and not to a stack, so it stays in force after
            // "/body". A colour or an accepted image is each enough to set hasBackground.
            if (const THTMLTagParam* colour = tag.findParam("bgcolor")) {
                bgColor = colorOf(colour->value);
                hasBackground = true;
            }
            // An image whose name contains the remote mark is taken only when remoteImages allows
            // it; otherwise the earlier bgImage stays.
            if (const THTMLTagParam* image = tag.findParam("background");
                image && !image->value.isEmpty() && (remoteImages || image->value.indexOf(kRemoteMark) < 0)) {
                bgImage = image->value;
                hasBackground = true;
            }
            return;
        case TagSBreak:
        case TagDl:
        case TagDlEnd:
        case TagLiEnd:
            breakBlock();
            return;
        case TagP: {
            // Tested before breakBlock, so a tag refused at full depth does not break the text
            // either. The node from pushAlign is used without a null check and relies on this
            // test.
            if (alignDepth_ >= kMaxStackDepth) return;
            breakBlock();
            THTMLAlignNode* node = pushAlign();
            node->tag = "paragraph";
            const THTMLTagParam* alignment = tag.findParam("align");
            // A paragraph without "align" goes back to left, even inside a centred block.
            node->align = alignment ? alignmentOf(alignment->value) : "left";
            return;
        }
        case TagPEnd:
            // The block is ended before the pop, while the paragraph's own alignment is still on
            // the stack.
            breakBlock();
            popAlignTo("paragraph");
            return;
        case TagCenter: {
            if (alignDepth_ >= kMaxStackDepth) return;
            breakBlock();
            THTMLAlignNode* node = pushAlign();
            node->tag = "center";
            node->align = "center";
            return;
        }
        case TagCenterEnd:
            breakBlock();
            popAlignTo("center");
            return;
        case TagJust:
            if (!p0 || alignDepth_ >= kMaxStackDepth) return;
            // The text before the tag must go out under the old alignment. The node pushed next
            // gets no tag name.
            flushPending();
            pushAlign()->align = alignmentOf(p0->value);
            return;
        case TagDiv: {
            if (alignDepth_ >= kMaxStackDepth) return;
            flushPending();
            THTMLAlignNode* node = pushAlign();
            node->tag = "div";
            if (const THTMLTagParam* alignment = tag.findParam("align"))
                node->align = alignmentOf(alignment->value);
            // A "div" can also open a sub page, by the same code as "span". The id is still that
            // of "div" there, so the text is not flushed twice and the skip runs to "/div".
            [[fallthrough]];
        }
        case TagSpan:
            if (id == TagSpan) flushPending();
            // With a "style" the content is not laid out here: it is skipped up to the closing
            // tag, while its start, style and id are kept for endSubPage. At the nesting limit the
            // tag opens no sub page and its content is parsed as usual.
            if (const THTMLTagParam* styleText = tag.findParam("style");
                styleText && subPageNesting_ < kMaxSubPageNesting) {
                skipUntilTag = id + 1;
                // The first character after the tag: with parsePos 100 and a tagLength of 20, it
                // is 121.
                subPageStart = parsePos + tagLength + 1;
                subPageStyle = styleText->value;
                const THTMLTagParam* pageId = tag.findParam("id");
                subPageId = pageId ? pageId->value : TString();
            }
            return;
        case TagDivEnd:
            // Runs before the pop, so the sub page ends under the alignment of its "div", and
            // before subPageStart is cleared, as the start is still needed. The -1 keeps a later
            // closing tag from finding this start again.
            endSubPage(tagLength);
            popAlignTo("div");
            subPageStart = -1;
            return;
        case TagSpanEnd:
            // "span" pushed no alignment, so there is none to pop.
            endSubPage(tagLength);
            subPageStart = -1;
            return;
        case TagDd:
            // The depth is kept in the list itself; a null list means none is open, and the first
            // level may be pushed.
            if (list && list->depth >= kMaxStackDepth) return;
            breakBlock();
            pushList();
            return;
        case TagDdEnd:
            breakBlock();
            popList(false);
            return;
        case TagUl:
        case TagOl: {
            if (list && list->depth >= kMaxStackDepth) return;
            breakBlock();
            // The line is ended before pushList here and after popList at the closing tag, so both
            // line ends happen with the outer list current.
            endLine(parsePos);
            THTMLList* started = pushList();
            started->ordered = id == TagOl;
            if (const THTMLTagParam* type = tag.findParam("type")) started->type = type->value;
            return;
        }
        case TagUlEnd:
        case TagOlEnd:
            breakBlock();
            popList(id == TagOlEnd);
            endLine(parsePos);
            return;
        case TagLi:
            breakBlock();
            addBullet();
            return;
        case TagBr: {
            const THTMLTagParam* clear = tag.findParam("clear");
            // Only "all" and "left" turn the tag into a block break; another value, such as
            // "right", gives a plain line break.
            if (clear && (clear->value.equalsNoCase("all") || clear->value.equalsNoCase("left"))) {
                breakBlock();
                return;
            }
            // Trims before the flush, while the text of this line can still be changed.
            trimTrailingBlanks();
            flushPending();
            endLine(parsePos);
            return;
        }
        case TagHr:
            addRuleLine(2);
            return;
        case TagImg:
            applyImage(tag);
            return;
        case TagA:
            // One tag may be a link, an anchor or both, so "href" and "name" are looked at
            // separately.
            if (const THTMLTagParam* href = tag.findParam("href")) {
                addLink();
                // addLink may leave no current link, and then there is nothing to fill in. The
                // address is kept as a place in the source: position counts from parsePos, so 200
                // and 8 give 208. The sum is made in 64 bits and held at the 32-bit limit instead
                // of wrapping.
                if (currentLink) {
                    currentLink->hrefStart =
                        saturateInt64ToInt32(static_cast<int64_t>(parsePos) + href->position);
                    currentLink->hrefLength = href->value.length();
                    // Compared in place: a literal made into a string would cost an allocation.
                    constexpr char kGameLink[] = "gamelink";
                    // The length test keeps memcmp inside the value. Only the first 8 characters
                    // count, and their case matters.
                    currentLink->gameLink =
                        href->value.length() >= 8 && std::memcmp(href->value.text(), kGameLink, 8) == 0;
                }
            }
            if (const THTMLTagParam* name = tag.findParam("name")) addAnchor(name->value);
            return;
        case TagAEnd:
            // Text still waiting belongs to the link, so it is flushed before currentLink is
            // cleared.
            flushPending();
            currentLink = nullptr;
            return;
        case TagIgnoreLineBreaks:
            // A flag and not a count: one closing tag ends it, however many were opened.
            ignoreLineBreaks = true;
            return;
        case TagIgnoreLineBreaksEnd:
            ignoreLineBreaks = false;
            return;
        case TagLMargin:
        case TagLMarginPercent:
            if (p0) setLeftMargin(p0->value.toInt(), id == TagLMarginPercent);
            return;
        case TagRMargin:
        case TagRMarginPercent:
            if (p0) setRightMargin(p0->value.toInt(), id == TagRMarginPercent);
            return;
        case TagTab: {
            // Without a parameter the tag moves to the next stop; with one it moves nothing and
            // only defines the stops.
            if (!p0) {
                advanceToTabStop();
                return;
            }
            TStringList stops;
            stops.tokenize(p0->value, ",");
            // The count is set before the stops are filled by index. "50, 100,150" gives three
            // stops, and trim removes the blank before 100.
            setTabStops(stops.count());
            for (int i = 0; i < stops.count(); ++i) setTabStop(i, stops.at(i).trim().toInt());
            return;
        }
        default:
            // The tags that only need to be known ("html", "table", "td", the closing tags of the
            // skipped ones…).
            return;
    }
}

void THTMLLayout::applyImage(const THTMLTag& tag) {
    flushPending();
    const THTMLTagParam* source = tag.findParam("src");
    if (!source) return;
    const THTMLTagParam* alignment = tag.findParam("align");
    if (alignment) {
        // Returns before anything is pushed, so the popAlign at the end always meets the push made
        // here.
        if (alignDepth_ >= kMaxStackDepth) return;
        flushPending();
        pushAlign()->align = alignmentOf(alignment->value);
    }
    // Reads a whole-number parameter, or gives the stated value when the tag lacks it: -1 for a
    // missing width or height, the defaults for the spacing.
    const auto number = [&tag](const char* name, int absent) {
        const THTMLTagParam* param = tag.findParam(name);
        return param ? param->value.toInt() : absent;
    };
    const THTMLTagParam* alt = tag.findParam("alt");
    const THTMLTagParam* id = tag.findParam("id");
    addImageBox(source->value, alt ? alt->value : TString(),
                saturateInt64ToInt32(static_cast<int64_t>(parsePos) + source->position),
                Point2I{number("width", -1), number("height", -1)},
                Point2I{number("hspace", richtext::defaultImageHSpace),
                        number("vspace", richtext::defaultImageVSpace)},
                id ? id->value : TString());
    if (alignment) {
        // The image must be flushed while its own alignment is on top; popping first would place
        // it by the surrounding one.
        flushPending();
        popAlign();
    }
}

// The picture follows the list's type if it is one of the three known names, in lower case, and
// otherwise the depth: disc at 1, circle at 2, square from 3 on. A type such as "1" therefore goes
// by depth, and an item outside a list gets the square.
void THTMLLayout::addBullet() {
    const char* type = "square";
    if (list) {
        if (list->type == "disc" || list->type == "circle" || list->type == "square") {
            type = list->type.text();
        } else if (list->depth == 1) {
            type = "disc";
        } else if (list->depth == 2) {
            type = "circle";
        }
    }
    // Gives for example "gui_htmllist_disc.png". The first part has to be a TString, as two plain
    // character pointers cannot be added.
    const TString name = TString("gui_htmllist_") + type + ".png";
    // A bullet is an image box like that of "img", with no size given, no spacing and the item's
    // own position as its source.
    addImageBox(name, TString(), parsePos, Point2I{-1, -1}, Point2I{0, 0}, TString());
}
