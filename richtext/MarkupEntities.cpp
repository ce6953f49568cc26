/*
 * Resolves a named character reference at the start of a piece of text to its replacement and
 * reports how many source bytes it covers. The first lookup fills a hash list from a constant
 * array; each lookup then finds the closing semicolon, copies the name between the markers into a
 * reused buffer and searches the list. The list, its flag and that buffer persist between calls.
 */
#include "richtext/MarkupEntities.h"

#include "base/THashList.h"

namespace richtext {
namespace {

struct EntityEntry {
    const char* name;
    const char* replacement;
};

// No replacement is empty, and a new row must keep to that, because an empty result is how
// lookupEntity() reports that nothing matched.
constexpr EntityEntry entityEntries[] = {
    {"amp", "&"},       {"quot", "\""},     {"lt", "<"},        {"gt", ">"},        {"nbsp", " "},
    {"iexcl", "\xA1"},  {"cent", "\xA2"},   {"pound", "\xA3"},  {"curren", "\xA4"}, {"yen", "\xA5"},
    {"brvbar", "\xA6"}, {"sect", "\xA7"},   {"uml", "\xA8"},    {"copy", "\xA9"},   {"ordf", "\xAA"},
    {"laquo", "\xAB"},  {"not", "\xAC"},    {"shy", " "},       {"reg", "\xAE"},    {"macr", "\xAF"},
    {"deg", "\xB0"},    {"plusmn", "\xB1"}, {"sup2", "\xB2"},   {"sup3", "\xB3"},   {"acute", "\xB4"},
    {"micro", "\xB5"},  {"para", "\xB6"},   {"middot", "\xB7"}, {"cedil", "\xB8"},  {"supl", "\xB9"},
    {"ordm", "\xBA"},   {"raquo", "\xBB"},  {"frac14", "\xBC"}, {"frac12", "\xBD"}, {"frac34", "\xBE"},
    {"iquest", "\xBF"}, {"times", "\xD7"},  {"divide", "\xF7"}, {"ETH", "\xD0"},    {"eth", "\xF0"},
    {"THORN", "\xDE"},  {"thorn", "\xFE"},  {"AElig", "\xC6"},  {"aelig", "\xE6"},  {"OElig", "OE"},
    {"oelig", "oe"},    {"Oslash", "\xD8"}, {"Ccedil", "\xC7"}, {"ccedil", "\xE7"}, {"szlig", "\xDF"},
    {"Ntilde", "\xD1"}, {"ntilde", "\xF1"}, {"Aacute", "\xC1"}, {"Agrave", "\xC0"}, {"Acirc", "\xC2"},
    {"Auml", "\xC4"},   {"Atilde", "\xC3"}, {"Aring", "\xC5"},  {"aacute", "\xE1"}, {"agrave", "\xE0"},
    {"acirc", "\xE2"},  {"auml", "\xE4"},   {"atilde", "\xE3"}, {"aring", "\xE5"},  {"Eacute", "\xC9"},
    {"Egrave", "\xC8"}, {"Ecirc", "\xCA"},  {"Euml", "\xCB"},   {"eacute", "\xE9"}, {"egrave", "\xE8"},
    {"ecirc", "\xEA"},  {"euml", "\xEB"},   {"Iacute", "\xCD"}, {"Igrave", "\xCC"}, {"Icirc", "\xCE"},
    {"Iuml", "\xCF"},   {"iacute", "\xED"}, {"igrave", "\xEC"}, {"icirc", "\xEE"},  {"iuml", "\xEF"},
    {"Oacute", "\xD3"}, {"Ograve", "\xD2"}, {"Ocirc", "\xD4"},  {"Ouml", "\xD6"},   {"Otilde", "\xD5"},
    {"oacute", "\xF3"}, {"ograve", "\xF2"}, {"ocirc", "\xF4"},  {"ouml", "\xF6"},   {"otilde", "\xF5"},
    {"Uacute", "\xDA"}, {"Ugrave", "\xD9"}, {"Ucirc", "\xDB"},  {"Uuml", "\xDC"},   {"uacute", "\xFA"},
    {"ugrave", "\xF9"}, {"ucirc", "\xFB"},  {"uuml", "\xFC"},   {"Yacute", "\xDD"}, {"Yuml", "Y"},
    {"yacute", "\xFD"}, {"yuml", "\xFF"},
};
static_assert(sizeof entityEntries / sizeof entityEntries[0] == 102);

// The longest name: a ";" is looked for up to this many bytes after the "&" and the name.
constexpr int maxNameLength = 8;

// Held through a pointer that is never deleted, so lookups still work while static objects are
// being destroyed.
THashList& entityStorage() {
    static THashList* const table = new THashList;
    return *table;
}

// Tracked apart from the storage, which entityTable() may already have created empty.
bool entityTableFilled = false;

void buildEntityTable() {
    entityTableFilled = true;
    THashList& table = entityStorage();
    for (const EntityEntry& entry : entityEntries)
        table.add(new THTMLAmpersand(entry.name, entry.replacement));
}

}  // namespace

TString lookupEntity(const char* text, int32_t available, int32_t* count) {
    // Cleared before any early return, so every failing path leaves a count of 0.
    if (count) *count = 0;
    if (!entityTableFilled) buildEntityTable();
    if (!text || available < 2 || text[0] != '&') return TString();

    // The ";" closes a name of 1 to 8 bytes and lies inside what is available; "&;" names nothing.
    int semicolon = -1;
    // The bound lets the semicolon sit at index 9 at most, behind an eight-byte name. For "&amp;"
    // it is found at 4; with only 4 bytes available the loop ends at 3 and the reference is not
    // recognised.
    for (int at = 1; at <= maxNameLength + 1 && at < available; ++at) {
        if (text[at] == ';') {
            semicolon = at;
            break;
        }
    }
    // Covers both failures at once: -1 when no semicolon was found and 1 when the name is empty.
    if (semicolon <= 1) return TString();

    // The name is looked up in a buffer kept from call to call. Never freed: a lookup may come
    // after the program's static objects are gone.
    static TString& name = *new TString;
    name.assignBytes(text + 1, semicolon - 1);
    const THashList& table = entityStorage();
    // The exact search comes first so that "Eacute" and "eacute" keep their own letters; the
    // second search lets "AMP" find "amp".
    THashListObject* entry = table.find(name);
    if (!entry) entry = table.findNoCase(name);
    if (!entry) return TString();
    // The index counts from the ampersand, so adding one includes both markers: "&amp;" gives 4 +
    // 1 = 5.
    if (count) *count = semicolon + 1;
    // The cast holds because buildEntityTable() adds only THTMLAmpersand entries.
    return static_cast<THTMLAmpersand*>(entry)->replacement;
}

const THashList& entityTable() {
    return entityStorage();
}

}  // namespace richtext
