/*
 * Turns a constant list of tag names into a hash table searched by name, and derives from that
 * table a second list in which an opening and a closing tag share one name. The work is done once,
 * by whichever lookup comes first: findTagName and getTagNames go through fillTagTables, and
 * findAcceptedTag gets there through findTagName. A single flag guards both containers, so they
 * are filled in the same step. tagTable and tagNameList give out the same two objects but bypass
 * the flag, so what they show depends on whether a lookup ran earlier.
 */
#include "richtext/MarkupTags.h"

#include "base/THashList.h"
#include "base/TStringList.h"

namespace richtext {
namespace {

// Plain constant data, so the list needs no construction at start-up; buildTagTable makes a
// THTMLTagName from each row.
struct TagEntry {
    const char* name;
    int32_t kind;
    int32_t tagId;
};

// The order of adding decides the order of the tag-name list (the table's walk), so it is kept.
constexpr TagEntry tagEntries[] = {
    {"a", TagKindAttributes, 59},
    {"/a", TagKindBare, 62},
    {"blink", TagKindAttributes, 0},
    {"/blink", TagKindBare, 1},
    {"body", TagKindAttributes, 3},
    {"/body", TagKindBare, 4},
    {"b", TagKindAttributes, 5},
    {"/b", TagKindBare, 6},
    {"br", TagKindAttributes, 63},
    {"center", TagKindAttributes, 7},
    {"/center", TagKindBare, 8},
    {"cite", TagKindAttributes, 9},
    {"/cite", TagKindBare, 10},
    {"dd", TagKindAttributes, 11},
    {"/dd", TagKindBare, 12},
    {"del", TagKindAttributes, 13},
    {"/del", TagKindBare, 14},
    {"dfn", TagKindAttributes, 15},
    {"/dfn", TagKindBare, 16},
    {"div", TagKindAttributes, 17},
    {"/div", TagKindBare, 18},
    {"dl", TagKindAttributes, 19},
    {"/dl", TagKindBare, 20},
    {"!doctype", TagKindAttributes, 21},
    {"dt", TagKindAttributes, 22},
    {"/dt", TagKindBare, 23},
    {"em", TagKindAttributes, 24},
    {"/em", TagKindBare, 25},
    {"font", TagKindAttributes, 26},
    {"/font", TagKindBare, 27},
    {"form", TagKindAttributes, 28},
    {"/form", TagKindBare, 29},
    {"head", TagKindAttributes, 31},
    {"/head", TagKindBare, 32},
    {"h1", TagKindAttributes, 33},
    {"/h1", TagKindBare, 34},
    {"h2", TagKindAttributes, 35},
    {"/h2", TagKindBare, 36},
    {"h3", TagKindAttributes, 37},
    {"/h3", TagKindBare, 38},
    {"h4", TagKindAttributes, 39},
    {"/h4", TagKindBare, 40},
    {"h5", TagKindAttributes, 41},
    {"/h5", TagKindBare, 42},
    {"h6", TagKindAttributes, 43},
    {"/h6", TagKindBare, 44},
    {"hr", TagKindAttributes, 30},
    {"html", TagKindAttributes, 45},
    {"/html", TagKindBare, 46},
    {"ignorelinebreaks", TagKindBare, 47},
    {"/ignorelinebreaks", TagKindBare, 48},
    {"img", TagKindAttributes, 49},
    {"ins", TagKindAttributes, 50},
    {"/ins", TagKindBare, 51},
    {"i", TagKindAttributes, 52},
    {"/i", TagKindBare, 53},
    {"just", TagKindColon, 54},
    {"label", TagKindAttributes, 55},
    {"/label", TagKindBare, 56},
    {"linkcolor", TagKindColon, 60},
    {"linkcolorhl", TagKindColon, 61},
    {"li", TagKindAttributes, 64},
    {"/li", TagKindBare, 65},
    {"lmargin", TagKindColon, 57},
    {"lmargin%", TagKindColon, 58},
    {"object", TagKindAttributes, 66},
    {"/object", TagKindBare, 67},
    {"ol", TagKindAttributes, 68},
    {"/ol", TagKindBare, 69},
    {"p", TagKindAttributes, 70},
    {"/p", TagKindBare, 71},
    {"rmargin", TagKindColon, 72},
    {"rmargin%", TagKindColon, 73},
    {"s", TagKindAttributes, 74},
    {"/s", TagKindBare, 75},
    {"sbreak", TagKindBare, 2},
    {"script", TagKindAttributes, 76},
    {"/script", TagKindBare, 77},
    {"select", TagKindAttributes, 78},
    {"/select", TagKindBare, 79},
    {"shadow", TagKindColon, 80},
    {"shadowcolor", TagKindColon, 81},
    {"span", TagKindAttributes, 82},
    {"/span", TagKindBare, 83},
    {"spush", TagKindBare, 84},
    {"spop", TagKindBare, 27},
    {"strike", TagKindAttributes, 85},
    {"/strike", TagKindBare, 86},
    {"strong", TagKindAttributes, 87},
    {"/strong", TagKindBare, 88},
    {"tab", TagKindAny, 89},
    {"table", TagKindAttributes, 90},
    {"/table", TagKindBare, 91},
    {"td", TagKindAttributes, 92},
    {"/td", TagKindBare, 93},
    {"tr", TagKindAttributes, 94},
    {"/tr", TagKindBare, 95},
    {"textformat", TagKindAttributes, 96},
    {"/textformat", TagKindBare, 97},
    {"u", TagKindAttributes, 100},
    {"/u", TagKindBare, 101},
    {"ul", TagKindAttributes, 98},
    {"/ul", TagKindBare, 99},
    {"var", TagKindAttributes, 102},
    {"/var", TagKindBare, 103},
};
// The 105 rows cover the 104 ids from 0 to 103, because 27 stands twice. Adding or dropping a row
// stops the build here until the count is changed too.
static_assert(sizeof tagEntries / sizeof tagEntries[0] == 105);

// Made on first use and never freed (the lookups hand out pointers into them for the life of
// the process).
THashList& tagTableStorage() {
    // The static is only a pointer, so no destructor empties the table at process exit.
    static THashList* const table = new THashList;
    return *table;
}

TStringList& tagNameStorage() {
    static TStringList* const names = new TStringList;
    return *names;
}

bool tagTablesFilled = false;

void buildTagTable() {
    // Set first: nothing reached from here may fill the tables a second time.
    tagTablesFilled = true;
    THashList& table = tagTableStorage();
    // The table takes over the new entries. They are all THTMLTagName, which the cast in
    // findTagName relies on.
    for (const TagEntry& entry : tagEntries) table.add(new THTMLTagName(entry.name, entry.kind, entry.tagId));

    TStringList& names = tagNameStorage();
    const TString slash("/");
    table.forEachObject([&](THashListObject* object) {
        // A copy is shortened, because the entry itself must keep its slash to be found as a
        // closing tag.
        TString name = object->name;
        if (name.startsWith(slash)) name.removeFirst(1);
        // Works whichever of a pair the walk meets first: "/a" is cut to "a" and added if absent,
        // and the other then finds "a" already listed. Names without a partner, such as "br" or
        // "spush", are added the same way.
        if (names.indexOf(name) < 0) names.add(name);
    });
}

void fillTagTables() {
    if (!tagTablesFilled) buildTagTable();
}

}  // namespace

THTMLTagName* findTagName(const TString& name) {
    fillTagTables();
    return static_cast<THTMLTagName*>(tagTableStorage().findNoCase(name));
}

const TStringList* getTagNames() {
    fillTagTables();
    return &tagNameStorage();
}

THTMLTagName* findAcceptedTag(const TString& name, int32_t kind) {
    // For example, "b" written with attributes is accepted and so is a bare "b", while "/b" with
    // attributes gives null because its entry takes only the bare form. "tab" passes in all three
    // forms.
    THTMLTagName* entry = findTagName(name);
    if (!entry) return nullptr;
    return tagTakesKind(*entry, kind) ? entry : nullptr;
}

const THashList& tagTable() {
    // This may create the empty table but leaves tagTablesFilled false, so a later lookup still
    // fills it, and a reference taken now then shows the entries.
    return tagTableStorage();
}

const TStringList& tagNameList() {
    return tagNameStorage();
}

}  // namespace richtext
