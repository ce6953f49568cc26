// The player's notice of a level file that could not be read whole: the client's message box,
// naming the file. The readers log their own line (what went wrong, where) on every load; the
// notice comes once per file and run, because some loads are tried again and again: a link into
// an unreadable level is walked onto every frame, and the neighbours of a world-map level are
// looked for at every level change. Game thread only.
#pragma once

#include "base/TString.h"

enum class LevelFileProblem {
    unreadable,  // not a level file at all: nothing of it was loaded
    damaged,     // cut short or broken: the level holds what could be read
    cachedCopy,  // the web-level cache's copy was broken: the server sends the level again
};

// Shows the notice for the file (a path or a name; the notice names its file part) unless this
// file was told already in this run.
void tellLevelFileProblem(const TString& fileName, LevelFileProblem problem);
// The notice's title and text.
TString levelFileNoticeTitle();
TString levelFileNoticeText(const TString& fileName, LevelFileProblem problem);
// Forgets which files were told (tests).
void forgetToldLevelFiles();
