/*
 * Builds the text for a level file problem and shows it in a message box, at most once per file
 * until the list of told files is cleared.
 */
#include "level/LevelFileNotice.h"

#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "base/Translations.h"
#include "client/MessageBox.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"

namespace {

TStringList& toldFiles() {
    // Kept for the life of the process: a file is told once per run.
    static TStringList* const told = new TStringList();
    return *told;
}

}  // namespace

TString levelFileNoticeTitle() {
    return translateText("Damaged level");
}

TString levelFileNoticeText(const TString& fileName, LevelFileProblem problem) {
    const TString name = getFileName(fileName);
    switch (problem) {
        case LevelFileProblem::unreadable:
            return "The level " + name + " could not be read.";
        case LevelFileProblem::damaged:
            return "The level " + name + " is damaged: only part of it could be read.";
        case LevelFileProblem::cachedCopy:
            return "The saved copy of the level " + name +
                   " was damaged, so it is loaded from the server again.";
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return TString();
}

void tellLevelFileProblem(const TString& fileName, LevelFileProblem problem) {
    // The key leaves out the problem, so a file told as cachedCopy is not told again as damaged.
    const TString key = levelFileName(fileName);
    TStringList& told = toldFiles();
    if (told.indexOf(key) >= 0) return;
    // Recorded before the box is shown, so a repeated call for this file during showMessageBoxNow
    // returns early.
    told.add(key);
    showMessageBoxNow(levelFileNoticeTitle(), levelFileNoticeText(fileName, problem), false);
}

void forgetToldLevelFiles() {
    toldFiles().clear();
}
