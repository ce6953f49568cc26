// The markup pass: one walk over the source text that reads tags, comments, entities, line breaks
// and tabs, keeps the style, alignment and list stacks, and hands each run of text, each image and
// each sub-page to the layout operations of THTMLLayout.cpp as it goes. With syntax highlighting
// and classes for every byte, the walk colours script source instead and reads no markup. The tag
// handler is MarkupParserTags.cpp.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/MathUtil.h"
#include "base/THashList.h"
#include "base/TStringList.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIStyle.h"
#include "richtext/MarkupEntities.h"
#include "richtext/MarkupTags.h"
#include "richtext/ScriptHighlighter.h"
#include "richtext/THTMLLayout.h"
#include "richtext/TagTextParser.h"

namespace {

constexpr int32_t kListIndent = 50;
constexpr double kHeadingFactors[6] = {2.5, 2.0, 1.5, 1.2, 1.1, 1.05};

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

// Tab, NUL, carriage return, line feed, "&" and "<": the bytes a run of plain text stops before.
constexpr std::array<bool, 256> kRunEnds = [] {
    std::array<bool, 256> ends{};
    for (const unsigned char c : {'\t', '\0', '\r', '\n', '&', '<'}) ends[c] = true;
    return ends;
}();

inline bool endsTextRun(char c) {
    return kRunEnds[static_cast<unsigned char>(c)];
}

// The bytes of a word that a run stops before, as the top bit of each: every byte is compared at
// once by an exact zero-byte test on the word xored with the byte repeated (a word of plain text,
// the most common case, then costs a few operations instead of eight table looks and branches).
inline uint64_t runEndsInWord(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kLows = 0x7F7F7F7F7F7F7F7Full;
    const auto zeros = [](uint64_t v) { return ~(((v & kLows) + kLows) | v | kLows); };
    return zeros(word) | zeros(word ^ (kOnes * '\t')) | zeros(word ^ (kOnes * '\r')) |
           zeros(word ^ (kOnes * '\n')) | zeros(word ^ (kOnes * '&')) | zeros(word ^ (kOnes * '<'));
}

// The index in its word of the first byte a mask of runEndsInWord marks.
inline int firstMarkedByte(uint64_t mask) {
    if constexpr (std::endian::native == std::endian::little) {
        return std::countr_zero(mask) / 8;
    } else {
        return std::countl_zero(mask) / 8;
    }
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
    if (syntaxHighlighting && textLength > 0)
        classes = scriptHighlighter().highlight(TString(text, textLength));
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
    // The fonts and the allowed tags are asked again: either may have changed since the last
    // reflow.
    metrics_.clear();
    for (AllowedAnswer& answer : allowedAnswers_) answer.known = false;
    for (LetterPush& push : letterPushes_) push = LetterPush{};
    if (++reflowStamp_ == 0) {
        for (KnownTag& slot : knownTags_) slot.allowedStamp = 0;
        reflowStamp_ = 1;
    }

    THTMLStyle* base = newStyle(nullptr);
    base->metrics = &metrics_;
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
        const bool reading = skipUntilTag < 0 && !inComment;
        // Plain text, the most common case: neither handler would take it.
        if (reading && !endsTextRun(c)) {
            addTextRun(nullptr);
            continue;
        }
        if (reading && handleSpecialChar(c, decodeEntities)) continue;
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
    if (classes) {
        while (end < textLength && !endsTextRun(text[end]) && classes[end] == 0) ++end;
    } else {
        // Many bytes at a time; byte by byte only in the last few bytes of the text.
        bool found = false;
#if defined(__SSE2__)
        // Sixteen at a time where SSE2 is (every x86-64): six compares and one mask a block.
        const __m128i tab = _mm_set1_epi8('\t');
        const __m128i zero = _mm_setzero_si128();
        const __m128i ret = _mm_set1_epi8('\r');
        const __m128i feed = _mm_set1_epi8('\n');
        const __m128i amp = _mm_set1_epi8('&');
        const __m128i open = _mm_set1_epi8('<');
        while (end + 16 <= textLength) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + end));
            const __m128i hits = _mm_or_si128(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, tab), _mm_cmpeq_epi8(block, zero)),
                             _mm_or_si128(_mm_cmpeq_epi8(block, ret), _mm_cmpeq_epi8(block, feed))),
                _mm_or_si128(_mm_cmpeq_epi8(block, amp), _mm_cmpeq_epi8(block, open)));
            if (const int mask = _mm_movemask_epi8(hits)) {
                end += std::countr_zero(static_cast<unsigned>(mask));
                found = true;
                break;
            }
            end += 16;
        }
#endif
        while (!found && end + 8 <= textLength) {
            uint64_t word;
            std::memcpy(&word, text + end, sizeof word);
            if (const uint64_t ends = runEndsInWord(word)) {
                end += firstMarkedByte(ends);
                found = true;
                break;
            }
            end += 8;
        }
        if (!found) {
            while (end < textLength && !endsTextRun(text[end])) ++end;
        }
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
                penX = saturateInt64ToInt32(static_cast<int64_t>(penX) + style->getTextWidth(" ", 1));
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
            const TString& replacement = findEntity(text + parsePos, textLength - parsePos, &count);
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

const TString& THTMLLayout::findEntity(const char* at, int32_t available, int32_t* count) {
    static const TString& none = *new TString;
    *count = 0;
    // A name of 1 to 8 bytes closed by a ";" inside what is available, as the table's lookup wants.
    int32_t semicolon = -1;
    for (int32_t i = 1; i <= 9 && i < available; ++i) {
        if (at[i] == ';') {
            semicolon = i;
            break;
        }
    }
    if (semicolon <= 1) return none;
    const int32_t length = semicolon - 1;
    const char* name = at + 1;
    const auto first = static_cast<unsigned char>(name[0]);
    const auto last = static_cast<unsigned char>(name[length - 1]);
    KnownEntity& slot =
        knownEntities_[(first * 31u + last * 7u + static_cast<unsigned>(length)) % kKnownEntitySlots];
    // Names are a few bytes: compared here rather than by a library call.
    bool same = slot.nameLength == length;
    for (int32_t i = 0; same && i < length; ++i) same = slot.name[i] == name[i];
    if (!same) {
        int32_t found = 0;
        slot.replacement = richtext::lookupEntity(at, available, &found);
        if (found <= 0) slot.replacement = TString();
        std::memcpy(slot.name, name, static_cast<size_t>(length));
        slot.nameLength = length;
    }
    if (!slot.replacement.isEmpty()) *count = semicolon + 1;
    return slot.replacement;
}

int32_t THTMLLayout::findTagClose(int32_t from) {
    if (from >= closeScanFrom_ && from <= closeAt_) return closeAt_;
    // One pass for ">" and NUL together, answering every later "<" among the bytes it passed: each
    // byte is looked at once however many "<" the text holds. Most tags close a few bytes on, so
    // the pass is inline rather than a library call or two.
    int32_t at = from;
    bool found = false;
#if defined(__SSE2__)
    const __m128i greater = _mm_set1_epi8('>');
    const __m128i zero = _mm_setzero_si128();
    while (at + 16 <= textLength) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        if (const int mask = _mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(block, greater), _mm_cmpeq_epi8(block, zero)))) {
            at += std::countr_zero(static_cast<unsigned>(mask));
            found = true;
            break;
        }
        at += 16;
    }
#endif
    if (!found) {
        while (at < textLength && text[at] != '>' && text[at] != '\0') ++at;
    }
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
    const int32_t kind = separator == close       ? TagKindBare
                         : text[separator] == ':' ? TagKindColon
                                                  : TagKindAttributes;
    KnownTag& known = findTagEntry(text + nameStart, separator - nameStart);
    const THTMLTagName* entry = known.entry;
    if (!entry || !richtext::tagTakesKind(*entry, kind)) return false;
    // The name is the parsed tag's; a tag that does not act is not parsed.
    if (known.allowedStamp != reflowStamp_) {
        const int32_t slash = text[nameStart] == '/' ? 1 : 0;
        known.allowed = tagAllowed(*entry, text + nameStart + slash, separator - nameStart - slash);
        known.allowedStamp = reflowStamp_;
    }
    if (!known.allowed || (skipUntilTag >= 0 && entry->tagId != skipUntilTag)) {
        parsePos = close + 1;
        return true;
    }
    skipUntilTag = -1;
    if (kind == TagKindBare) {
        // A bare tag ("b", "/b", "br"...) has no parameters to read: nothing to copy or parse.
        applyTag(bareTag_, *entry, close - parsePos);
    } else {
        tagText_.assignBytes(text + nameStart, close - nameStart);
        tag_.parse(tagText_);
        applyTag(tag_, *entry, close - parsePos);
    }
    parsePos = close + 1;
    return true;
}

THTMLLayout::KnownTag& THTMLLayout::findTagEntry(const char* name, int length) {
    static KnownTag none;
    if (length <= 0) return none;
    if (length > static_cast<int>(sizeof none.name)) {
        // Longer than any slot holds (and than any name in the table): asked each time.
        static KnownTag unslotted;
        tagName_.assignBytes(name, length);
        unslotted.entry = richtext::findTagName(tagName_);
        unslotted.known = true;
        unslotted.allowedStamp = 0;
        return unslotted;
    }
    const auto first = static_cast<unsigned char>(name[0]);
    const auto last = static_cast<unsigned char>(name[length - 1]);
    const auto second = length > 1 ? static_cast<unsigned char>(name[1]) : 0u;
    KnownTag& slot =
        knownTags_[(first * 31u + second * 17u + last * 7u + static_cast<unsigned>(length)) % kKnownTagSlots];
    if (slot.known && slot.nameLength == length) {
        int at = 0;
        while (at < length && slot.name[at] == name[at]) ++at;
        if (at == length) return slot;
    }
    std::memcpy(slot.name, name, static_cast<size_t>(length));
    slot.nameLength = length;
    tagName_.assignBytes(name, length);
    slot.entry = richtext::findTagName(tagName_);
    slot.known = true;
    slot.allowedStamp = 0;
    return slot;
}

bool THTMLLayout::tagAllowed(const THTMLTagName& entry, const char* name, int length) {
    if (!allowedTags) return false;
    if (entry.tagId < 0 || entry.tagId >= kTagIds) {
        tagName_.assignBytes(name, length);
        return allowedTags->indexOf(tagName_) >= 0;
    }
    // By id, checked against the name as written: "spop" and "/font" share an id, and the list
    // is matched with the letters' case.
    AllowedAnswer& answer = allowedAnswers_[entry.tagId];
    if (answer.known && answer.name.length() == length) {
        // Names are a few bytes: a loop beats a call.
        const char* held = answer.name.text();
        int32_t at = 0;
        while (at < length && held[at] == name[at]) ++at;
        if (at == length) return answer.allowed;
    }
    answer.name.assignBytes(name, length);
    answer.allowed = allowedTags->indexOf(answer.name) >= 0;
    answer.known = true;
    return answer.allowed;
}

// --- sub-pages ------------------------------------------------------------------------------

void THTMLLayout::endSubPage(int tagLength) {
    if (subPageStart < 0 || subPageStart >= parsePos) return;
    addSubPage(text + subPageStart, parsePos - subPageStart,
               saturateInt64ToInt32(static_cast<int64_t>(parsePos) + tagLength), subPageStyle, subPageId);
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

    THTMLBox* box = addBox();
    if (!box) return;
    bool floated = !floatValue.isEmpty();
    if (floated) {
        if (THTMLAlignNode* node = pushAlign()) {
            node->tag = "subpage";
            node->align = alignmentOf(floatValue);
        } else {
            floated = false;
        }
    }

    auto* page = new THTMLLayout;
    box->subLayout = page;
    page->subPageNesting_ = subPageNesting_ + 1;
    page->wrapWidth = width >= 1 ? width : saturateInt64ToInt32(room);
    page->wrapHeight = height;
    page->lineSpacing = lineSpacing != 0 ? 1 : 0;
    page->parseTags = parseTags;
    page->allowedTags = allowedTags;
    page->decodeEntities = decodeEntities;
    page->htmlCompatibility = htmlCompatibility;
    page->urlBase = urlBase;
    page->remoteImages = remoteImages;
    page->profile = profile;
    page->skin = skin;
    page->setText(content, length);
    page->reflow();

    const int64_t contentWidth = width >= 1 ? width : page->contentWidth;
    const int64_t contentHeight = height >= 1 ? height : page->contentHeight;
    // A box side counts at most kMaxBoxSide, as an image's does.
    box->contentWidth =
        saturateInt64ToInt32(std::min<int64_t>(std::max<int64_t>(contentWidth, 0), kMaxBoxSide));
    box->contentHeight =
        saturateInt64ToInt32(std::min<int64_t>(std::max<int64_t>(contentHeight, 0), kMaxBoxSide));
    box->width = saturateInt64ToInt32(std::min<int64_t>(box->contentWidth, room));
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
    THTMLStyle* coloured = newStyle(style);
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
    THTMLStyle* pushed = newStyle(style);
    pushed->nextStyle = styles;
    styles = style = pushed;
    ++styleDepth_;
    return true;
}

THTMLStyle* THTMLLayout::newStyle(const THTMLStyle* below) {
    if (!spareStyles_) return new THTMLStyle(below);
    THTMLStyle* reused = spareStyles_;
    spareStyles_ = reused->nextStyle;
    reused->reset(below);
    reused->nextStyle = nullptr;
    return reused;
}

void THTMLLayout::freeStyles() {
    while (spareStyles_) {
        THTMLStyle* next = spareStyles_->nextStyle;
        delete spareStyles_;
        spareStyles_ = next;
    }
}

void THTMLLayout::popStyleTo(const char* tag) {
    int32_t removed = 1;
    for (THTMLStyle* s = style; s && s->previous; s = s->previous, ++removed) {
        // Tags are a few bytes: compared here, without measuring the wanted one each time.
        const char* held = s->tag.text();
        const int length = s->tag.length();
        int at = 0;
        while (at < length && tag[at] != 0 && held[at] == tag[at]) ++at;
        if (at == length && tag[at] == 0) {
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
    style->addFontStyleLetter('b');
}

void THTMLLayout::endHeading(int level) {
    if (level < 1 || level > 6) return;
    breakBlock();
    popStyleTo(headingTag(level).text());
}

// --- links and anchors ----------------------------------------------------------------------

void THTMLLayout::addLink() {
    currentLink = addLinkRecord();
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
