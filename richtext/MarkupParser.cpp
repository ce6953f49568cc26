// The markup pass: one walk over the source text that reads tags, comments, entities, line breaks
// and tabs, keeps the style, alignment and list stacks, and hands each run of text, each image and
// each sub-page to the layout operations of THTMLLayout.cpp as it goes. With syntax highlighting
// and classes for every byte, the walk colours script source instead and reads no markup.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/THashList.h"
#include "base/TStringList.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIStyle.h"
#include "richtext/MarkupColors.h"
#include "richtext/MarkupDefaults.h"
#include "richtext/MarkupEntities.h"
#include "richtext/MarkupTags.h"
#include "richtext/ScriptHighlighter.h"
#include "richtext/THTMLLayout.h"
#include "richtext/TagTextParser.h"

namespace {

// The tag handler's ids (the tag table's entries).
enum TagId : int32_t {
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

constexpr int32_t kListIndent = 50;
constexpr double kFontSizeFactors[7] = {0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};
constexpr double kHeadingFactors[6] = {2.5, 2.0, 1.5, 1.2, 1.1, 1.05};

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

const char* alignmentOf(const TString& value) {
    if (value == "right") return "right";
    if (value == "center") return "center";
    return "left";
}

// "#" and hexadecimal digits, else a colour name, else opaque black.
ColorI colorOf(const TString& value) {
    if (value.startsWith("#")) return richtext::parseHexColor(value.subString(1));
    ColorI colour{0, 0, 0, 255};
    if (!richtext::lookupColorName(value, colour)) colour = ColorI{0, 0, 0, 255};
    return colour;
}

int32_t saturate(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint8_t shiftChannel(uint8_t channel, int delta) {
    const int shifted = channel + delta;
    return static_cast<uint8_t>(shifted < 0 ? 0 : shifted > 255 ? 255 : shifted);
}

// The longest name the tag table holds: text between "<" and ">" whose name is longer is no tag,
// which a look at that many bytes tells without copying and parsing the whole text.
int32_t longestTagName() {
    static const int32_t longest = [] {
        richtext::findTagName("b");
        int32_t most = 0;
        richtext::tagTable().forEachObject([&most](THashListObject* entry) {
            most = std::max(most, static_cast<int32_t>(entry->name.length()));
        });
        return most;
    }();
    return longest;
}

// The heading's style tag: "header" and the digit.
TString headingTag(int level) {
    TString tag("header");
    tag += static_cast<char>('0' + level);
    return tag;
}

}  // namespace

// --- the pass -------------------------------------------------------------------------------

void THTMLLayout::reflow() {
    if (!profile) return;
    resetForReflow();
    TString classes;
    if (syntaxHighlighting && textLength > 0) classes = highlightScriptSource(TString(text, textLength));
    // The classes' own length, not up to their first zero: class 0 is a zero byte, so any plain
    // byte would otherwise end them.
    if (!classes.isEmpty() && classes.length() >= textLength) {
        walkSyntax(classes.text());
    } else {
        walkMarkup();
    }
    trimTrailingBlanks();
    flushPending();
    endLine(parsePos);
    while (align) {
        THTMLAlignNode* below = align->next;
        delete align;
        align = below;
    }
    alignDepth_ = 0;
}

void THTMLLayout::resetForReflow() {
    clearResults();
    dirty = false;

    auto* base = new THTMLStyle(nullptr);
    base->tag = "document";
    base->setFont(profile->fontType, profile->fontSize);
    if (skin) {
        const ColorI window = skin->info.windowTextColor;
        base->textColor = base->linkColor = window;
        const int delta = window.r < 64 && window.g < 64 && window.b < 64 ? 64 : -64;
        base->linkColorHL = ColorI{shiftChannel(window.r, delta), shiftChannel(window.g, delta),
                                   shiftChannel(window.b, delta), 255};
    } else {
        base->textColor = profile->fontColors[0];
        base->linkColor = profile->fontColors[4];
        base->linkColorHL = profile->fontColors[5];
    }
    if (profile->textshadow) {
        base->shadowColor = profile->shadowColor;
        base->shadowOffset = profile->shadowOffset;
    } else {
        base->shadowColor = base->textColor;
        base->shadowOffset = Point2I{0, 0};
    }
    base->nextStyle = styles;
    styles = style = base;
    styleDepth_ = 1;

    align = new THTMLAlignNode();
    align->tag = "document";
    alignDepth_ = 1;

    resetGeometry();
    parsePos = 0;
    subPageStart = -1;
    subPageStyle = TString();
    subPageId = TString();
    skipUntilTag = -1;
    inComment = ignoreLineBreaks = false;
    hasBackground = false;
    bgColor = ColorI{255, 255, 255, 255};
    bgImage = TString();
    currentLink = nullptr;
    closeScanFrom_ = 0;
    closeAt_ = -1;
}

void THTMLLayout::walkMarkup() {
    while (parsePos < textLength) {
        const char c = text[parsePos];
        if (skipUntilTag < 0 && !inComment && handleSpecialChar(c, decodeEntities)) continue;
        if (handleTag(c)) continue;
        if (skipUntilTag >= 0 || inComment) {
            ++parsePos;
            continue;
        }
        addTextRun(nullptr);
    }
}

void THTMLLayout::walkSyntax(const char* classes) {
    while (parsePos < textLength) {
        if (handleSpecialChar(text[parsePos], false)) continue;
        if (addSyntaxRun(classes)) continue;
        addTextRun(classes);
    }
}

void THTMLLayout::addTextRun(const char* classes) {
    const int32_t start = parsePos;
    int32_t end = start + 1;
    while (end < textLength) {
        const char c = text[end];
        if (c == '\t' || c == '\0' || c == '\r' || c == '\n' || c == '&' || c == '<') break;
        if (classes && classes[end] != 0) break;
        ++end;
    }
    addPendingItem(start, end - start);
    parsePos = end;
}

bool THTMLLayout::handleSpecialChar(char c, bool decode) {
    switch (c) {
        case '\t':
            ++parsePos;
            advanceToTabStop();
            return true;
        case '\n':
            ++parsePos;
            if (parseTags) trimTrailingBlanks();
            flushPending();
            if (!ignoreLineBreaks && !htmlCompatibility) {
                endLine(parsePos);
            } else if (penX > lineStartX && style) {
                penX = saturate(static_cast<int64_t>(penX) + style->getTextWidth(" ", 1));
            }
            lineKind = 0;
            return true;
        case '\r':
            ++parsePos;
            flushPending();
            return true;
        case '&': {
            if (!decode) return false;
            int32_t count = 0;
            const TString replacement = richtext::lookupEntity(text + parsePos, textLength - parsePos, &count);
            if (replacement.isEmpty() || count <= 0) return false;
            addPendingItem(parsePos, count, &replacement);
            parsePos += count;
            flushPending();
            return true;
        }
        default:
            return false;
    }
}

int32_t THTMLLayout::findTagClose(int32_t from) {
    if (from >= closeScanFrom_ && from <= closeAt_) return closeAt_;
    int32_t at = from;
    while (at < textLength && text[at] != '>' && text[at] != '\0') ++at;
    closeScanFrom_ = from;
    closeAt_ = at;
    return at;
}

bool THTMLLayout::handleTag(char c) {
    if (!parseTags) return false;
    if (inComment && c == '-' && parsePos + 2 < textLength && text[parsePos + 1] == '-' &&
        text[parsePos + 2] == '>') {
        parsePos += 3;
        inComment = false;
        return true;
    }
    if (c != '<') return false;
    if (textLength - parsePos >= 4 && std::memcmp(text + parsePos, "<!--", 4) == 0) {
        inComment = true;
        parsePos += 4;
        return true;
    }
    const int32_t nameStart = parsePos + 1;
    const int32_t close = findTagClose(nameStart);
    if (close >= textLength || text[close] != '>' || close == nameStart) return false;

    // The name and the form are the parser's (up to the first blank or colon), checked against the
    // table before the tag text is copied: text full of "<" that make no tag costs no more than
    // its length.
    const int32_t longest = longestTagName();
    int32_t separator = nameStart;
    while (separator < close && text[separator] != ' ' && text[separator] != ':') {
        if (separator - nameStart >= longest) return false;
        ++separator;
    }
    const int32_t kind = separator == close ? TagKindBare : text[separator] == ':' ? TagKindColon : TagKindAttributes;
    const THTMLTagName* entry = richtext::findAcceptedTag(TString(text + nameStart, separator - nameStart), kind);
    if (!entry) return false;
    THTMLTag tag;
    tag.parse(TString(text + nameStart, close - nameStart));
    const TString bareName = tag.name.startsWith("/") ? tag.name.subString(1) : tag.name;
    if (!allowedTags || allowedTags->indexOf(bareName) < 0 ||
        (skipUntilTag >= 0 && entry->tagId != skipUntilTag)) {
        parsePos = close + 1;
        return true;
    }
    skipUntilTag = -1;
    applyTag(tag, *entry, close - parsePos);
    parsePos = close + 1;
    return true;
}

// --- the tag handler ------------------------------------------------------------------------

void THTMLLayout::applyTag(const THTMLTag& tag, const THTMLTagName& entry, int tagLength) {
    const int32_t id = entry.tagId;
    const THTMLTagParam* p0 = tag.paramAt(0);
    const THTMLTagParam* p1 = tag.paramAt(1);

    if (const char letter = styleLetter(id)) {
        if (!pushStyle(true)) return;
        style->tag = entry.name;
        if (style->fontStyle.indexOf(letter) < 0) style->setFontStyle(style->fontStyle + letter);
        return;
    }
    if (endsStyleLetter(id)) {
        popStyleTo(entry.name.subString(1).text());
        return;
    }
    if (skipsContent(id)) {
        flushPending();
        skipUntilTag = id + 1;
        return;
    }
    if (id >= TagH1 && id <= TagH6End) {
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
            style->tag = "font";
            const THTMLTagParam* face = tag.findParam("face");
            const THTMLTagParam* size = tag.findParam("size");
            int32_t pixels = style->fontSize;
            if (size) {
                const int value = size->value.toInt();
                pixels = value >= 1 && value <= 7 ? scaledFontSize(kFontSizeFactors[value - 1]) : value;
            }
            style->setFont(face ? face->value : style->fontName, pixels);
            if (const THTMLTagParam* colour = tag.findParam("color")) style->textColor = colorOf(colour->value);
            return;
        }
        case TagFontEnd:
            popStyleTo("font");
            return;
        case TagSPush:
            if (!pushStyle(true)) return;
            style->tag = "font";
            return;
        case TagLinkColor:
        case TagLinkColorHL:
        case TagShadowColor: {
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
            if (!p0 || !p1 || !pushStyle(false)) return;
            style->shadowOffset = Point2I{p0->value.toInt(), p1->value.toInt()};
            return;
        case TagBody:
            if (const THTMLTagParam* colour = tag.findParam("bgcolor")) {
                bgColor = colorOf(colour->value);
                hasBackground = true;
            }
            if (const THTMLTagParam* image = tag.findParam("background"); image && !image->value.isEmpty()) {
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
            if (alignDepth_ >= kMaxStackDepth) return;
            breakBlock();
            THTMLAlignNode* node = pushAlign();
            node->tag = "paragraph";
            const THTMLTagParam* alignment = tag.findParam("align");
            node->align = alignment ? alignmentOf(alignment->value) : "left";
            return;
        }
        case TagPEnd:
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
            flushPending();
            pushAlign()->align = alignmentOf(p0->value);
            return;
        case TagDiv: {
            if (alignDepth_ >= kMaxStackDepth) return;
            flushPending();
            THTMLAlignNode* node = pushAlign();
            node->tag = "div";
            if (const THTMLTagParam* alignment = tag.findParam("align")) node->align = alignmentOf(alignment->value);
            [[fallthrough]];
        }
        case TagSpan:
            if (id == TagSpan) flushPending();
            if (const THTMLTagParam* styleText = tag.findParam("style");
                styleText && subPageNesting_ < kMaxSubPageNesting) {
                skipUntilTag = id + 1;
                subPageStart = parsePos + tagLength + 1;
                subPageStyle = styleText->value;
                const THTMLTagParam* pageId = tag.findParam("id");
                subPageId = pageId ? pageId->value : TString();
            }
            return;
        case TagDivEnd:
            endSubPage(tagLength);
            popAlignTo("div");
            subPageStart = -1;
            return;
        case TagSpanEnd:
            endSubPage(tagLength);
            subPageStart = -1;
            return;
        case TagDd:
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
            if (clear && (clear->value.equalsNoCase("all") || clear->value.equalsNoCase("left"))) {
                breakBlock();
                return;
            }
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
            if (const THTMLTagParam* href = tag.findParam("href")) {
                addLink();
                currentLink->hrefStart = saturate(static_cast<int64_t>(parsePos) + href->position);
                currentLink->hrefLength = href->value.length();
                currentLink->gameLink = href->value.startsWith("gamelink");
            }
            if (const THTMLTagParam* name = tag.findParam("name")) addAnchor(name->value);
            return;
        case TagAEnd:
            flushPending();
            currentLink = nullptr;
            return;
        case TagIgnoreLineBreaks:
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
            if (!p0) {
                advanceToTabStop();
                return;
            }
            TStringList stops;
            stops.tokenize(p0->value, ",");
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
        if (alignDepth_ >= kMaxStackDepth) return;
        flushPending();
        pushAlign()->align = alignmentOf(alignment->value);
    }
    const auto number = [&tag](const char* name, int absent) {
        const THTMLTagParam* param = tag.findParam(name);
        return param ? param->value.toInt() : absent;
    };
    const THTMLTagParam* alt = tag.findParam("alt");
    const THTMLTagParam* id = tag.findParam("id");
    addImageBox(source->value, alt ? alt->value : TString(), saturate(static_cast<int64_t>(parsePos) + source->position),
                Point2I{number("width", -1), number("height", -1)},
                Point2I{number("hspace", richtext::defaultImageHSpace), number("vspace", richtext::defaultImageVSpace)},
                id ? id->value : TString());
    if (alignment) {
        flushPending();
        popAlign();
    }
}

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
    const TString name = TString("gui_htmllist_") + type + ".png";
    addImageBox(name, TString(), parsePos, Point2I{-1, -1}, Point2I{0, 0}, TString());
}

// --- sub-pages ------------------------------------------------------------------------------

void THTMLLayout::endSubPage(int tagLength) {
    if (subPageStart < 0 || subPageStart >= parsePos) return;
    addSubPage(text + subPageStart, parsePos - subPageStart, saturate(static_cast<int64_t>(parsePos) + tagLength),
               subPageStyle, subPageId);
}

void THTMLLayout::addSubPage(const char* content, int length, int breakPosition, const TString& styleText,
                             const TString& id) {
    const int64_t room = static_cast<int64_t>(rightMargin) - lineStartX;
    if (room <= 0) return;

    int32_t width = 0;
    int32_t height = 0;
    TString floatValue;
    TStringList declarations;
    declarations.tokenize(styleText, ";");
    for (int i = 0; i < declarations.count(); ++i) {
        const TString& declaration = declarations.at(i);
        const int colon = declaration.indexOf(':');
        if (colon < 0) continue;
        const TString key = declaration.subString(0, colon).trim().toLower();
        TString value = declaration.subString(colon + 1).trim();
        if (key == "width" || key == "height") {
            if (value.endsWith("px")) value = value.subString(0, value.length() - 2);
            (key == "width" ? width : height) = value.toInt();
        } else if (key == "float") {
            floatValue = value;
        }
    }

    bool floated = !floatValue.isEmpty();
    if (floated) {
        if (THTMLAlignNode* node = pushAlign()) {
            node->tag = "subpage";
            node->align = alignmentOf(floatValue);
        } else {
            floated = false;
        }
    }

    THTMLBox* box = addBox();
    auto* page = new THTMLLayout;
    box->subLayout = page;
    page->subPageNesting_ = subPageNesting_ + 1;
    page->wrapWidth = width >= 1 ? width : saturate(room);
    page->wrapHeight = height;
    page->lineSpacing = lineSpacing != 0 ? 1 : 0;
    page->parseTags = parseTags;
    page->allowedTags = allowedTags;
    page->decodeEntities = decodeEntities;
    page->htmlCompatibility = htmlCompatibility;
    page->urlBase = urlBase;
    page->profile = profile;
    page->skin = skin;
    page->setText(content, length);
    page->reflow();

    const int64_t contentWidth = width >= 1 ? width : page->contentWidth;
    const int64_t contentHeight = height >= 1 ? height : page->contentHeight;
    // A box side counts at most kMaxBoxSide, as an image's does.
    box->contentWidth = saturate(std::min<int64_t>(std::max<int64_t>(contentWidth, 0), kMaxBoxSide));
    box->contentHeight = saturate(std::min<int64_t>(std::max<int64_t>(contentHeight, 0), kMaxBoxSide));
    box->width = saturate(std::min<int64_t>(box->contentWidth, room));
    box->height = box->contentHeight;
    box->id = id;
    placeBox(box, breakPosition);

    if (floated) popAlignTo("subpage");
}

// --- syntax colouring -----------------------------------------------------------------------

bool THTMLLayout::addSyntaxRun(const char* classes) {
    const auto kind = static_cast<unsigned char>(classes[parsePos]);
    if (kind == 0) return false;
    flushPending();
    // Pushed and popped by each token: the stack never grows here.
    auto* coloured = new THTMLStyle(style);
    coloured->nextStyle = styles;
    styles = style = coloured;
    ++styleDepth_;
    coloured->tag = "syntax";
    switch (kind) {
        case 2:
            coloured->textColor = profile->fontColors[4];
            break;
        case 3:
            coloured->textColor = profile->fontColors[5];
            break;
        case 4:
            coloured->textColor = profile->fontColors[3];
            break;
        case 5:
            coloured->textColor = profile->fontColors[1];
            break;
        default:
            break;
    }

    int32_t partStart = parsePos;
    int32_t at = parsePos + 1;
    while (at < textLength && classes[at] == 1) {
        if (text[at] != '\n') {
            ++at;
            continue;
        }
        if (at > partStart) addPendingItem(partStart, at - partStart);
        ++at;
        trimTrailingBlanks();
        flushPending();
        endLine(at);
        lineKind = 0;
        partStart = at;
    }
    if (at > partStart) addPendingItem(partStart, at - partStart);
    parsePos = at;
    popStyleTo("syntax");
    return true;
}

// --- stacks ---------------------------------------------------------------------------------

bool THTMLLayout::pushStyle(bool force) {
    if (!force && style && !style->inUse && style->tag.isEmpty()) return true;
    if (styleDepth_ >= kMaxStackDepth) return false;
    auto* pushed = new THTMLStyle(style);
    pushed->nextStyle = styles;
    styles = style = pushed;
    ++styleDepth_;
    return true;
}

void THTMLLayout::popStyleTo(const char* tag) {
    int32_t removed = 1;
    for (THTMLStyle* s = style; s && s->previous; s = s->previous, ++removed) {
        if (s->tag == tag) {
            style = s->previous;
            styleDepth_ -= removed;
            return;
        }
    }
}

THTMLAlignNode* THTMLLayout::pushAlign() {
    if (alignDepth_ >= kMaxStackDepth) return nullptr;
    auto* node = new THTMLAlignNode(align);
    node->next = align;
    align = node;
    ++alignDepth_;
    return node;
}

void THTMLLayout::popAlign() {
    // The base node stays: it is what a line is aligned by when nothing else is.
    if (!align || !align->next) return;
    THTMLAlignNode* below = align->next;
    delete align;
    align = below;
    --alignDepth_;
}

void THTMLLayout::popAlignTo(const char* tag) {
    while (align && align->next) {
        const bool found = align->tag == tag;
        popAlign();
        if (found) return;
    }
}

THTMLList* THTMLLayout::pushList() {
    if (list && list->depth >= kMaxStackDepth) return nullptr;
    auto* started = new THTMLList;
    started->depth = list ? list->depth + 1 : 1;
    started->parent = list;
    started->nextList = lists;
    lists = list = started;
    setLineStart(static_cast<int64_t>(started->depth) * kListIndent + leftMargin);
    return started;
}

void THTMLLayout::popList(bool ordered) {
    THTMLList* ended = list;
    while (ended && ended->ordered != ordered) ended = ended->parent;
    list = ended ? ended->parent : nullptr;
    setLineStart(static_cast<int64_t>(list ? list->depth : 0) * kListIndent + leftMargin);
}

int32_t THTMLLayout::scaledFontSize(double factor) const {
    const double scaled = std::floor(static_cast<double>(profile->fontSize) * factor + 0.0001);
    if (scaled >= INT32_MAX) return INT32_MAX;
    if (scaled <= INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

void THTMLLayout::beginHeading(int level) {
    if (level < 1 || level > 6 || styleDepth_ >= kMaxStackDepth) return;
    breakBlock();
    pushStyle(true);
    style->tag = headingTag(level);
    style->setFont(style->fontName, scaledFontSize(kHeadingFactors[level - 1]));
    if (style->fontStyle.indexOf('b') < 0) style->setFontStyle(style->fontStyle + "b");
}

void THTMLLayout::endHeading(int level) {
    if (level < 1 || level > 6) return;
    breakBlock();
    popStyleTo(headingTag(level).text());
}

// --- links and anchors ----------------------------------------------------------------------

void THTMLLayout::addLink() {
    auto* link = new THTMLLink;
    link->layout = this;
    link->next = links;
    links = currentLink = link;
}

void THTMLLayout::addAnchor(const TString& name) {
    for (const THTMLAnchor* anchor = anchors; anchor; anchor = anchor->next) {
        if (anchor->name == name) return;
    }
    auto* anchor = new THTMLAnchor;
    anchor->name = name;
    anchor->y = penY;
    anchor->next = anchors;
    anchors = anchor;
}
