/*
 * Matches level names by their last path part, and moves the shared stamp when levels change.
 */
#include "vm/hooks.h"

#include "base/TStringList.h"

namespace {

// The part after the last '/' or '\'.
TString withoutPath(const TString& name) {
    int cut = 0;
    for (int i = 0; i < name.length(); ++i) {
        const char c = name.charAt(i);
        // One past the separator: "levels/a.nw" gives 7, leaving "a.nw".
        if (c == '/' || c == '\\') cut = i + 1;
    }
    return cut > 0 ? name.subString(cut) : name;
}

}  // namespace

void levelsChanged() {
    THashList::nextStamp();
}

int VmLevels::indexOfLevelName(const TString& levelName, const TStringList* levelNames) {
    if (levelName.isEmpty() || !levelNames) return -1;
    const TString wanted = withoutPath(levelName);
    for (int i = 0; i < levelNames->count(); ++i) {
        // The first match wins when several paths share a file name.
        if (withoutPath(levelNames->at(i)) == wanted) return i;
    }
    return -1;
}
