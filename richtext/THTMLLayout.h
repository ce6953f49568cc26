// THTMLLayout: one rich-text document and its layout. The rich-text control owns one (the parser
// makes more for sub-pages), hands it the source text and its settings, and reflows it when it is
// dirty; the parser's pass calls the layout operations below to fit styled runs of the text into
// lines, and drawing and hit tests read the results.
//
// Coordinates are whole pixels from the layout's top-left corner, y downwards; text positions are
// 0-based byte offsets into the source text, which the layout points into and never copies.
//
// Lines flow around obstacles: the boxes placed on the current line (images, list bullets,
// sub-pages float where they are placed) and, last, the permanent zero-width right edge at
// `maxWidth`. A box leaves the obstacles once the lines have passed its bottom.
//
// Results (lines, items, boxes, links, anchors) live until the next reflow, setText or clear:
// pointers into them are valid that long. Lines, items, boxes and links come from a per-layout
// arena that is reused from reflow to reflow; the few other records are allocated one by one.
//
// Markup comes from other players and servers, so the arithmetic is guarded: positions and sums
// run in 64 bits and saturate to 32, every ended line moves the pen down at least one pixel, a
// box side counts at most 16384 pixels, and a reflow makes at most 100 000 lines (the rest of the
// text is dropped, with one "gui" log line).
//
// Game thread only; nothing is locked.
#pragma once

#include <cstdint>
#include <vector>

#include "base/TString.h"
#include "richtext/RecordArena.h"
#include "richtext/THTMLStyle.h"
#include "richtext/TagTextParser.h"
#include "scriptlib/Geometry.h"

class GuiControlProfile;
class TGUIStyle;
class TStringList;
class THTMLLayout;
class THTMLLink;
class THTMLTagName;

// One run of text on a line (or waiting to be placed).
class THTMLItem {
public:
    // An entity's replacement when ownsText; otherwise the source bytes of [start, start + length).
    inline const char* shownCharacters() const;
    int shownLength() const { return ownsText ? text.length() : length; }
    int getStart() const { return start; }
    int getEnd() const { return start + length; }

    bool ownsText = false;
    TString text;
    int32_t start = 0;
    int32_t length = 0;
    THTMLLayout* layout = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    THTMLStyle* style = nullptr;
    THTMLLink* link = nullptr;
    THTMLItem* next = nullptr;
};

class THTMLLine {
public:
    int32_t y = 0;
    int32_t height = 0;
    // 0 text, 2 horizontal rule.
    int32_t kind = 0;
    int32_t textStart = 0;
    int32_t textLength = 0;
    THTMLItem* items = nullptr;
    THTMLLine* next = nullptr;
};

class THTMLLink {
public:
    bool highlighted = false;
    int32_t hrefStart = 0;
    int32_t hrefLength = 0;
    bool gameLink = false;
    THTMLLayout* layout = nullptr;
    THTMLLink* next = nullptr;
};

// An image, a list bullet, a sub-page or the right edge. The outer rectangle includes the spacing.
class THTMLBox {
public:
    THTMLBox() = default;
    ~THTMLBox();
    THTMLBox(const THTMLBox&) = delete;
    THTMLBox& operator=(const THTMLBox&) = delete;

    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    THTMLBox* next = nullptr;
    THTMLBox* nextObstacle = nullptr;
    THTMLLink* link = nullptr;
    TString id;
    // Resolved image name; empty for a sub-page or a name that is no image file.
    TString image;
    TString alt;
    // Owned; null unless a sub-page.
    THTMLLayout* subLayout = nullptr;
    int32_t hspace = 0;
    int32_t vspace = 0;
    int32_t contentWidth = 0;
    int32_t contentHeight = 0;
};

class THTMLAnchor {
public:
    TString name;
    int32_t y = 0;
    THTMLAnchor* next = nullptr;
};

// A started list ("ul", "ol", "dd"); the parser keeps them, the layout frees them.
class THTMLList {
public:
    bool ordered = false;
    TString type;
    int32_t depth = 0;
    THTMLList* parent = nullptr;
    THTMLList* nextList = nullptr;
};

class THTMLLayout {
public:
    // The widest x when words do not wrap, and the right edge's height.
    static constexpr int32_t kUnboundedExtent = 8388607;
    // The largest side a box counts with (the largest image the engine makes).
    static constexpr int32_t kMaxBoxSide = 16384;
    // What marks an image source as an address rather than a file name.
    static constexpr const char* kRemoteMark = "://";
    // The most lines one reflow makes.
    static constexpr int32_t kMaxLines = 100000;

    // Dirty, empty results, geometry as reset.
    THTMLLayout();
    ~THTMLLayout();
    THTMLLayout(const THTMLLayout&) = delete;
    THTMLLayout& operator=(const THTMLLayout&) = delete;

    // --- settings --------------------------------------------------------------------------
    // The text is not copied: it must outlive the results.
    void setText(const char* source, int length);
    void clear();
    void markDirty() { dirty = true; }
    void setProfile(GuiControlProfile* value);
    void setSkin(TGUIStyle* value);
    void setWordWrap(bool value);
    void setSyntaxHighlighting(bool value);
    void setLineSpacing(int value);
    // Whether tags act, which may (null: none), and whether entities are decoded: a view shows
    // "&amp;" as "&", an editor of the raw text shows and places its cursor on what is written.
    void setTagFilter(bool parse, TStringList* allowed, bool decode = true);
    // Dirty only when the width changes.
    void setExtent(Point2I extent);
    // Passed down to the sub-layouts; never marks dirty.
    void setAlpha(float value);
    // Passed down to the sub-layouts; marks every layout it changes.
    void setHtmlCompatibility(bool value);
    bool getHtmlCompatibility() const { return htmlCompatibility; }
    void setUrlBase(const TString& value);
    const TString& getUrlBase() const { return urlBase; }
    void setSelection(bool active, int start, int end);
    // Frees every result and the reflow's stacks and tab stops; marks dirty. The settings and the
    // right edge stay.
    void clearResults();

    // --- layout operations (the parser's) ----------------------------------------------------
    // The geometry of a fresh reflow: the width from the extent (or unbounded without word wrap),
    // margins and pen at 0, the right edge as the only obstacle. After clearResults.
    void resetGeometry();
    // A run of the source text (or, with ownText, an entity's replacement for that range) for the
    // next flush; nothing while the line start is at or past the right margin.
    void addPendingItem(int start, int length, const TString* ownText = nullptr);
    // Drops the pending items at the end that show only blanks.
    void trimTrailingBlanks();
    // Places every pending item, ending lines as needed.
    void flushPending();
    // Ends the current line at a source position; false once the reflow has its most lines.
    bool endLine(int breakPosition);
    // Ends the paragraph: flushes and moves below every floating box.
    void breakBlock();
    void addRuleLine(int kind);
    // At most maxWidth - 1; the pen never stays left of it.
    void setLineStart(int64_t x);
    // The margin tags' effect: a left margin (or a percentage of the wrap width) keeping the list
    // indent, and the x where lines end.
    void setLeftMargin(int value, bool percent);
    void setRightMargin(int value, bool percent);
    // `count` stops at 0, each then set by index (x from the left edge).
    void setTabStops(int count);
    void setTabStop(int index, int x);
    void advanceToTabStop();
    // A new empty box at the head of `boxes`, from the layout's own memory (null when it ran out):
    // the layout destroys it with the results, never its maker.
    THTMLBox* addBox();
    // A new link record at the head of `links`, its layout this one, from the layout's own memory
    // (null when it ran out): it lives as long as the other results and is never deleted by its
    // maker.
    THTMLLink* addLinkRecord();
    // Puts the box in the first gap of the flow where it fits, ending lines until one has room.
    void placeBox(THTMLBox* box, int breakPosition);
    // An image (or bullet) box of the given size (below 1: the image's own) and spacing, placed;
    // null while the line start is at or past the right margin.
    THTMLBox* addImageBox(const TString& name, const TString& alt, int breakPosition, Point2I size,
                          Point2I spacing, const TString& id);
    // List bullets as they are; any other name against the URL base.
    TString resolveImageURL(const TString& name, bool asFile) const;
    // Whether this layout or one of its sub-layouts shows the image; every such layout is marked
    // dirty.
    bool imageArrived(const TString& name);

    // --- the markup pass (MarkupParser.cpp) ---------------------------------------------------
    // Parses and lays out the whole text from the beginning; afterwards the results describe the
    // document and the layout is clean. Without a profile nothing happens.
    void reflow();

    // --- drawing and hit tests (MarkupDrawing.cpp) ---------------------------------------------
    // Draws the document with its top-left corner at origin on the current panel; needs a profile
    // and does not reflow.
    void render(Point2I origin);
    // Points relative to the origin; each reflows a dirty layout first.
    int getTextPosAt(Point2I point);
    THTMLItem* findItemAt(Point2I point);
    THTMLBox* findBoxAt(Point2I point);

    // --- fields (G geometry, P parser state, R results, S settings, X other) -------------------
    int32_t maxWidth = 0;                  // G
    int32_t leftMargin = 0;                // G
    int32_t lineStartX = 0;                // G
    int32_t rightMargin = 0;               // G
    int32_t lineKind = 0;                  // G
    int32_t penY = 0;                      // G
    THTMLItem* lineItems = nullptr;        // G
    THTMLItem* pendingItems = nullptr;     // G
    THTMLBox* rightEdge = nullptr;         // G, owned
    THTMLBox* obstacles = nullptr;         // G, by nextObstacle, ordered by x, rightEdge last
    THTMLLink* links = nullptr;            // R
    int32_t parsePos = 0;                  // P
    int32_t penX = 0;                      // G
    THTMLLink* currentLink = nullptr;      // P
    ColorI bgColor{255, 255, 255, 255};    // R
    TString bgImage;                       // R
    int32_t* tabStops = nullptr;           // G
    int32_t tabStopCount = 0;              // G
    int32_t nextTabStop = 0;               // G
    int32_t lineTextStart = 0;             // G
    int32_t subPageStart = -1;             // P
    TString subPageStyle;                  // P
    TString subPageId;                     // P
    int32_t skipUntilTag = -1;             // P
    bool inComment = false;                // P
    bool ignoreLineBreaks = false;         // P
    bool htmlCompatibility = false;        // S
    THTMLStyle* styles = nullptr;          // P, by nextStyle
    THTMLStyle* style = nullptr;           // P
    THTMLAlignNode* align = nullptr;       // P
    THTMLList* lists = nullptr;            // P, by nextList
    THTMLList* list = nullptr;             // P
    GuiControlProfile* profile = nullptr;  // S
    TGUIStyle* skin = nullptr;             // S
    bool wordWrap = true;                  // S
    bool syntaxHighlighting = false;       // S
    bool parseTags = true;                 // S
    TStringList* allowedTags = nullptr;    // S, not owned
    bool decodeEntities = true;            // S
    float alpha = 1.0f;                    // S
    int32_t lineSpacing = 2;               // S
    int32_t wrapWidth = 0;                 // S
    int32_t wrapHeight = 0;                // S
    TString urlBase;                       // S
    // Off for text from other players (private messages): an image or background whose source
    // holds "://" is not fetched and shows nothing.
    bool remoteImages = true;          // S
    bool selectionActive = false;      // S
    int32_t selectionStart = 0;        // S
    int32_t selectionEnd = 0;          // S
    int32_t contentWidth = 0;          // R
    int32_t contentHeight = 0;         // R
    bool hasBackground = false;        // R
    const char* text = nullptr;        // S
    int32_t textLength = 0;            // S
    THTMLLine* lines = nullptr;        // R
    THTMLAnchor* anchors = nullptr;    // R
    THTMLBox* boxes = nullptr;         // R, by next
    bool dirty = true;                 // X
    THTMLLink* pressedLink = nullptr;  // X

    // Lines made since the last clearResults.
    int32_t lineCount() const { return lineCount_; }

private:
    // The markup pass's own steps (MarkupParser.cpp).

    // Markup comes from other players: each stack holds at most this many entries (a tag whose
    // push would pass it acts as if absent), and sub-pages nest at most this deep (deeper, a
    // styled "div" or "span" flows as an unstyled one), since a sub-page reflows with its owner.
    static constexpr int32_t kMaxStackDepth = 256;
    static constexpr int32_t kMaxSubPageNesting = 8;

    // Empty results, the base style and alignment node, fresh geometry and parser state.
    void resetForReflow();
    void walkMarkup();
    void walkSyntax(const char* classes);
    // A run of plain text from parsePos; with classes it also stops before a coloured byte.
    void addTextRun(const char* classes);
    // Tab, line feed, carriage return and (when decoding) an entity; true when consumed.
    bool handleSpecialChar(char c, bool decode);
    // Comment delimiters and tags; true when consumed.
    bool handleTag(char c);
    // The first ">" or NUL at or after `from` (textLength when none), remembered so that a text
    // full of "<" without ">" is scanned once, not once per "<".
    int32_t findTagClose(int32_t from);
    // `tagLength` is the distance from the "<" to its ">"; parsePos stands on the "<".
    void applyTag(const THTMLTag& tag, const THTMLTagName& entry, int tagLength);
    void applyImage(const THTMLTag& tag);
    void addBullet();
    // The end of a styled "div" or "span": its sub-page, when it has content.
    void endSubPage(int tagLength);
    bool addSyntaxRun(const char* classes);
    void addSubPage(const char* content, int length, int breakPosition, const TString& styleText,
                    const TString& id);
    // False when the stack is full (nothing pushed).
    bool pushStyle(bool force);
    void popStyleTo(const char* tag);
    // The new top node, or null when the stack is full.
    THTMLAlignNode* pushAlign();
    void popAlign();
    void popAlignTo(const char* tag);
    // The new list, or null when the stack is full.
    THTMLList* pushList();
    void popList(bool ordered);
    void beginHeading(int level);
    void endHeading(int level);
    void addLink();
    void addAnchor(const TString& name);
    int32_t scaledFontSize(double factor) const;

    int32_t styleDepth_ = 0;
    int32_t alignDepth_ = 0;
    // 0 for a document, its owner's + 1 for a sub-page.
    int32_t subPageNesting_ = 0;
    int32_t closeScanFrom_ = 0;
    int32_t closeAt_ = -1;

    // A style for the top of the stack: one of the last reflow's when there is one.
    THTMLStyle* newStyle(const THTMLStyle* below);
    void freeStyles();
    // Whether the allowed tags hold the tag's name as written, without its "/".
    bool tagAllowed(const THTMLTagName& entry, const char* name, int length);
    // The last reflow's styles, by nextStyle, for the next one.
    THTMLStyle* spareStyles_ = nullptr;
    // The fonts this reflow asked for; every style of the layout looks here.
    THTMLStyleMetrics metrics_;
    // The tag being handled, its text and its name: kept from tag to tag with their buffers.
    THTMLTag tag_;
    // What a bare tag is handled with: never parsed, so it has no parameters.
    const THTMLTag bareTag_;
    TString tagText_;
    TString tagName_;
    // This reflow's answers of tagAllowed, by tag id, for the name as written.
    struct AllowedAnswer {
        bool known = false;
        bool allowed = false;
        TString name;
    };
    static constexpr int32_t kTagIds = 104;
    AllowedAnswer allowedAnswers_[kTagIds];
    // Per letter tag's id, the style it last pushed and the style that was below it: pushed again
    // instead of a copy while that style is on top. Emptied at each reflow.
    struct LetterPush {
        const THTMLStyle* below = nullptr;
        THTMLStyle* pushed = nullptr;
    };
    LetterPush letterPushes_[kTagIds];
    // The tag table's entry (null: none) for a name as written; the table never changes, so the
    // answers are kept from reflow to reflow. Direct-mapped by length and three letters.
    // The slot also keeps whether the allowed tags hold the name, for the reflow of `allowedStamp`.
    struct KnownTag {
        bool known = false;
        bool allowed = false;
        uint32_t allowedStamp = 0;
        const THTMLTagName* entry = nullptr;
        // The name's bytes in the slot itself: compared without following a pointer. A longer
        // name (longer than any in the table) takes no slot and is looked up each time.
        int32_t nameLength = 0;
        char name[24] = {};
    };
    KnownTag& findTagEntry(const char* name, int length);
    // Counted up by each reflow, never 0: a slot's allowed answer of an earlier reflow is stale.
    uint32_t reflowStamp_ = 0;
    static constexpr int32_t kKnownTagSlots = 64;
    KnownTag knownTags_[kKnownTagSlots];
    // The entity at text (its "&" first) and its length in `count` (0: none), as lookupEntity
    // answers; the entity table never changes, so the answers are kept from reflow to reflow.
    // Direct-mapped by the name's length and two letters.
    const TString& findEntity(const char* at, int32_t available, int32_t* count);
    struct KnownEntity {
        int32_t nameLength = 0;  // 0: the slot holds no answer
        char name[8] = {};
        TString replacement;  // empty: no entity of that name
    };
    static constexpr int32_t kKnownEntitySlots = 32;
    KnownEntity knownEntities_[kKnownEntitySlots];

    // Drawing's and the hit tests' own steps (MarkupDrawing.cpp).
    // The item whole, or in up to three parts around the selection.
    void drawItem(THTMLItem& item, THTMLLine& line, Point2I origin);
    // `count` shown characters of the item from `offset`, on the selection's fill when selected.
    void drawItemPart(bool selected, int offset, int count, THTMLItem& item, THTMLLine& line, Point2I origin);
    // The line whose band (y to y + height + lineSpacing) holds y; null above, below or between.
    const THTMLLine* lineAtY(int y) const;
    // A link's style letters with "u" added, kept for the letters they were made from, so that
    // drawing links allocates only when the style changes.
    TString underlineSource_;
    TString underlinedLetters_;

    // Items live in the arena: one dropped from a chain (trimmed, past the last line) stays there
    // until clearResults, which destroys only those in textItems_.
    THTMLItem* newItem();
    // The longest prefix of the n shown bytes that fits into `room`, and its width.
    int fitChars(const THTMLItem& item, const char* characters, int n, int64_t room, int64_t& width) const;
    // Places items into one gap of the current line; returns the first item not placed.
    THTMLItem* fillLine(THTMLItem* first, int64_t available);
    // The top alignment node's offset for `used` of `available` pixels.
    int64_t alignOffset(int64_t available, int64_t used) const;
    void takeOutPassedObstacles();

    RecordArena records_;
    // The last image name addImageBox resolved, against which base, and its answer: until
    // clearResults.
    bool imageKnown_ = false;
    TString imageName_;
    TString imageBase_;
    TString imageResolved_;
    // The items that hold an entity's replacement, the only ones with a string to release; the
    // vector keeps its capacity from reflow to reflow.
    std::vector<THTMLItem*> textItems_;
    THTMLItem* pendingTail_ = nullptr;
    THTMLItem* lineItemsTail_ = nullptr;
    // The most ascent and descent of the items on the current line, kept as they are placed.
    int32_t lineAscent_ = 0;
    int32_t lineDescent_ = 0;
    THTMLLine* lastLine_ = nullptr;
    int32_t lineCount_ = 0;
    // The reflow reached kMaxLines: nothing more is laid out until clearResults.
    bool full_ = false;
};

// Asked for every item each time a line is filled or trimmed: inline.
inline const char* THTMLItem::shownCharacters() const {
    if (ownsText) return text.text();
    return layout && layout->text ? layout->text + start : TString::emptyText;
}
