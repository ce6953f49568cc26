/*
 * Translates colour numbers to names and back through one shared table built from a fixed list.
 */
#include "anim/ColorNames.h"

#include "anim/NameTable.h"

namespace {

// Position is the number: "red" is 4, so inserting or reordering entries renumbers the colours.
constexpr const char* colorTexts[colorNameCount] = {
    "white",  "yellow",     "orange",    "pink", "red",      "darkred",    "lightgreen",
    "green",  "darkgreen",  "lightblue", "blue", "darkblue", "brown",      "cynober",
    "purple", "darkpurple", "lightgray", "gray", "black",    "transparent"};

const NameTable<colorNameCount>& table() {
    // Deliberately never deleted, so destructors of other statics can still use the table at exit.
    static const auto& names = *new NameTable<colorNameCount>(colorTexts);
    return names;
}

}  // namespace

std::span<const TString, colorNameCount> colorNames() {
    return table().all();
}

const TString& colorName(int index) {
    return table()[index];
}

int getColorIndex(const TString& text) {
    return table().indexOf(text.trim());
}
