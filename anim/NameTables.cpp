/*
 * Turns string literals into engine texts and name tables that are handed out by reference or
 * span. Each accessor builds its object on the first call through a function-local static and
 * never deletes it, so the references and spans stay valid even while other statics are torn down.
 * Item and glyph numbers are positions in these tables, so reordering entries changes what a
 * stored number means. The lookups by name and by character search the same data the listing
 * accessors return.
 */
#include "anim/NameTables.h"

#include "anim/NameTable.h"
#include "script/SystemReport.h"

namespace {

constexpr const char* directionTexts[] = {"up", "left", "down", "right"};
constexpr const char* bodyColorTexts[] = {"orange", "darkred", "black", "darkred", "black"};

// A new name must go at the end to keep the existing numbers. The count 25 is part of the types
// below, so a changed length does not compile until they follow.
constexpr const char* itemTexts[] = {
    "greenrupee",  "bluerupee",    "redrupee", "bombs",        "darts",       "heart",     "glove1",
    "bow",         "bomb",         "shield",   "sword",        "fullheart",   "superbomb", "battleaxe",
    "goldensword", "mirrorshield", "glove2",   "lizardshield", "lizardsword", "goldrupee", "fireball",
    "fireblast",   "nukeshot",     "joltbomb", "spinattack"};

constexpr const char* throwableTexts[] = {"bush", "sign", "vase", "stone", "blackstone"};

// The first five entries match throwableTexts in order, so an index from 0 to 4 names the same
// object in both.
constexpr const char* carryObjectTexts[] = {"bush",       "sign",        "vase",    "stone",
                                            "blackstone", "bomb",        "hotbomb", "superbomb",
                                            "joltbomb",   "hotjoltbomb", "none"};

// 0-51 letters, 52-61 digits, then ! ? - . , # > ( ) ##### " #### ' : / ~ & ### space < #### ;
// and the line feed (96).
constexpr char glyphOrderText[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    "0123456789"
    "!?-.,#>()#####\"####':/~&### <####;\n";
// The 1 taken off is the literal's closing zero byte: 62 letters and digits plus 35 further glyphs
// make 97.
static_assert(sizeof(glyphOrderText) - 1 == 97, "the bitmap letters image holds 97 glyphs");

}  // namespace

const TString& userAgent() {
    static const TString& text = *new TString(TString("Kelno/") + TString(clientVersion));
    return text;
}

std::span<const TString, 4> directionNames() {
    static const auto& table = *new NameTable<4>(directionTexts);
    return table.all();
}

std::span<const TString, 5> defaultBodyColors() {
    static const auto& table = *new NameTable<5>(bodyColorTexts);
    return table.all();
}

const TString& defaultBodyImage() {
    static const TString& text = *new TString("body.png");
    return text;
}

const TString& defaultHeadImage() {
    static const TString& text = *new TString("head26.png");
    return text;
}

const TString& warningCaption() {
    static const TString& text = *new TString("Warning");
    return text;
}

const TString& connectFailedText() {
    static const TString& text = *new TString("The connection could not be established.");
    return text;
}

const TString& disconnectedText() {
    static const TString& text = *new TString("You have been disconnected from the game server.");
    return text;
}

const TString& adminMessageCaption() {
    static const TString& text = *new TString("Administrator Message");
    return text;
}

const TString& udpWarningText() {
    static const TString& text = *new TString(
        "It seems that the UDP protocol is not working, it might be better to disable UDP in the options");
    return text;
}

const TString& mapCaption() {
    static const TString& text = *new TString("Map");
    return text;
}

const TString& othersLabel() {
    static const TString& text = *new TString("Others:");
    return text;
}

namespace {

const NameTable<25>& items() {
    static const auto& table = *new NameTable<25>(itemTexts);
    return table;
}

}  // namespace

std::span<const TString, 25> itemNames() {
    return items().all();
}

int itemIndex(const TString& name) {
    // Whole names are compared, so "bombs" gives 3 and "bomb" gives 8.
    return items().indexOf(name);
}

std::span<const TString, 5> throwableNames() {
    static const auto& table = *new NameTable<5>(throwableTexts);
    return table.all();
}

std::span<const TString, 11> carryObjectNames() {
    static const auto& table = *new NameTable<11>(carryObjectTexts);
    return table.all();
}

const TString& fontGlyphOrder() {
    static const TString& text = *new TString(glyphOrderText, static_cast<int>(sizeof(glyphOrderText) - 1));
    return text;
}

int glyphNumber(char c) {
    // 'a' gives 26, '0' gives 52 and a space 89. '#' gives 67, its first place, so the later ones
    // are never returned.
    return fontGlyphOrder().indexOf(c);
}

const TString& buttonGlyphOrder() {
    // Letter case matters: "X" stands at position 2 and "x" at 9.
    static const TString& text = *new TString("ABXYudlrhxyz4.");
    return text;
}
