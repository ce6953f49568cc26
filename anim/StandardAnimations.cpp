#include "anim/StandardAnimations.h"

#include <array>
#include <string_view>

#include "anim/NameTable.h"
#include "anim/TKelnoAni.h"
#include "script/TKelnoVar.h"

namespace {

constexpr const char* standardNameTexts[standardAniCount] = {
    "idle",      "walk",     "walkslow", "kick",       "sword",       "ridesword", "spin",   "push",
    "grab",      "pull",     "lift",     "carrystill", "hiddenstill", "carry",     "hidden", "shoot",
    "ridestill", "ridefire", "rideeat",  "ride",       "sit",         "sleep",     "hurt",   "ridehurt",
    "dead",      "maps1",    "maps2",    "maps3",      "swim",        "lava",      "carried"};

static_assert(standard_ani::carried + 1 == standardAniCount, "one index per standard name");
static_assert(standard_type::maps + 1 == kaniTypeCount, "one type per kanitype text");

constexpr const char* kaniTypeTexts[kaniTypeCount] = {
    "normal", "def",        "walk",        "kick",  "sword",  "swordspin", "push",      "grab",     "pull",
    "lift",   "carrystill", "hiddenstill", "carry", "hidden", "shoot",     "ridestill", "ridefire", "rideeat",
    "ride",   "sit",        "sleep",       "hurt",  "dead",   "bomywalk",  "swim",      "maps"};

constexpr const char* spriteImageKindTexts[spriteImageKindCount] = {
    "normal", "body", "head", "shield", "sword", "horse", "sprites", "pics", "param", "attr"};

constexpr const char* actorKindTexts[actorKindCount] = {"CHAR", "SPRITE", "SOUND", "TEXT"};

// One row of the classification: a type and the standard names (by index) that give it, tried
// in this order; -1 ends a row early.
struct StandardTypeRow {
    int type;
    int names[2];
};

// Types 2 to 22, then 24 and 25; "def" (1) and "bomy_walk" (23) are compared on their own and
// have no replacement slot. "idle", "maps3" and "carried" are in no row.
constexpr StandardTypeRow standardTypeRows[] = {
    {2, {1, 2}},    {3, {3, -1}},   {4, {4, 5}},    {5, {6, -1}},   {6, {7, -1}},   {7, {8, -1}},
    {8, {9, -1}},   {9, {10, -1}},  {10, {11, -1}}, {11, {12, -1}}, {12, {13, -1}}, {13, {14, -1}},
    {14, {15, -1}}, {15, {16, -1}}, {16, {17, -1}}, {17, {18, -1}}, {18, {19, -1}}, {19, {20, -1}},
    {20, {21, -1}}, {21, {22, 23}}, {22, {24, -1}}, {24, {28, 29}}, {25, {25, 26}}};

// The look-message dictionary, in the order words are replaced: a word is replaced before any
// word later in the table gets its turn.
struct Abbreviation {
    char letter;
    std::string_view word;
};

constexpr Abbreviation abbreviations[] = {
    {'A', "attack"},  {'B', "bomy_"}, {'C', "carry"}, {'D', "dead"},  {'F', "lava"}, {'G', ".gif"},
    {'H', "hurt"},    {'I', "idle"},  {'K', "kick"},  {'L', "lift"},  {'M', ".mng"}, {'N', "still"},
    {'O', "human2_"}, {'P', ".png"},  {'R', "ride"},  {'S', "sword"}, {'T', "sit"},  {'U', "spin"},
    {'V', "swim"},    {'W', "walk"},  {'X', "def"},   {'Z', "human_"}};

// The word of each capital A to Z; empty for the four letters without one.
constexpr auto wordsByLetter = [] {
    std::array<std::string_view, 26> words{};
    for (const Abbreviation& entry : abbreviations)
        words[static_cast<size_t>(entry.letter - 'A')] = entry.word;
    return words;
}();

const NameTable<standardAniCount>& standardNames() {
    static const auto& table = *new NameTable<standardAniCount>(standardNameTexts);
    return table;
}

std::array<TString, standardAniCount>& replacements() {
    static auto& table = *new std::array<TString, standardAniCount>;
    return table;
}

bool isStandardIndex(int index) {
    return index >= 0 && index < standardAniCount;
}

bool matchesReplacement(const TString& name, int index) {
    // A cleared slot is empty; it stands for no name, not for the empty one.
    const TString& replacement = replacements()[static_cast<size_t>(index)];
    return !replacement.isEmpty() && replacement == name;
}

// Each cached kani animation stores its standard type; other entries are passed over.
void classifyCachedAnimationsAgain() {
    THashListIterator it(&animationCache());
    while (THashListObject* object = it.next()) {
        if (auto* animation = dynamic_cast<TKelnoAni*>(object)) {
            animation->setStandardType(classifyStandardAniName(animation->name));
        }
    }
}

std::string_view viewOf(const TString& text) {
    return {text.text(), static_cast<size_t>(text.length())};
}

// Every occurrence of the word replaced by the letter, left to right. Replacing the first
// occurrence again and again gives the same: a capital can be part of no (lower-case) word, so a
// replacement never makes a new occurrence.
TString replaceWord(const TString& text, std::string_view word, char letter) {
    const std::string_view view = viewOf(text);
    size_t at = view.find(word);
    if (at == std::string_view::npos) return text;
    TString out;
    size_t from = 0;
    while (at != std::string_view::npos) {
        out.append(view.data() + from, static_cast<int>(at - from));
        out += letter;
        from = at + word.size();
        at = view.find(word, from);
    }
    out.append(view.data() + from, static_cast<int>(view.size() - from));
    return out;
}

}  // namespace

const TString& standardAniName(int index) {
    return standardNames()[index];
}

int standardAniIndex(const TString& name) {
    return standardNames().indexOf(name);
}

const TString& standardAniReplacement(int index) {
    static const TString& none = *new TString;
    return isStandardIndex(index) ? replacements()[static_cast<size_t>(index)] : none;
}

const TString& kaniTypeName(int type) {
    static const auto& table = *new NameTable<kaniTypeCount>(kaniTypeTexts);
    return table[type];
}

const TString& spriteImageKindName(int kind) {
    static const auto& table = *new NameTable<spriteImageKindCount>(spriteImageKindTexts);
    return table[kind];
}

const TString& actorKindName(int kind) {
    static const auto& table = *new NameTable<actorKindCount>(actorKindTexts);
    return table[kind];
}

int classifyStandardAniName(const TString& name) {
    if (name == "def") return standard_type::def;
    for (const StandardTypeRow& row : standardTypeRows) {
        for (int index : row.names) {
            if (index >= 0 && standardNames()[index] == name) return row.type;
        }
        for (int index : row.names) {
            if (index >= 0 && matchesReplacement(name, index)) return row.type;
        }
    }
    if (name == "bomy_walk") return standard_type::bomywalk;
    return standard_type::normal;
}

bool setStandardAniReplacement(int index, const TString& name) {
    if (!isStandardIndex(index)) return false;
    TString& replacement = replacements()[static_cast<size_t>(index)];
    if (replacement == name) return false;
    replacement = name;
    classifyCachedAnimationsAgain();
    return true;
}

void restoreStandardAniNames() {
    for (int i = 0; i < standardAniCount; ++i) replacements()[static_cast<size_t>(i)] = standardNames()[i];
    classifyCachedAnimationsAgain();
}

THashList& animationCache() {
    static THashList* const cache = new THashList;
    return *cache;
}

namespace ani_names {

TString abbreviateAniName(const TString& text) {
    TString result = text.toLower();
    for (const Abbreviation& entry : abbreviations) result = replaceWord(result, entry.word, entry.letter);
    return result;
}

TString expandAniName(const TString& text) {
    TString out;
    for (char c : viewOf(text)) {
        if (c >= 'A' && c <= 'Z') {
            const std::string_view word = wordsByLetter[static_cast<size_t>(c - 'A')];
            if (!word.empty()) out.append(word.data(), static_cast<int>(word.size()));
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace ani_names
