// The orderly end of the running game before the process quits, and the installer functions of
// setup mode. Game thread only.
#pragma once

#include "base/TString.h"

// Frees the local players' tile buffers (while a game exists) and shuts the sound down.
void shutdownWorldView();
// The world view (only while a game exists), both caches saved when they changed, the profiler
// report when profiling ran, every cached resource freed, the main window deleted. The caller
// quits right after.
void shutdownGame();
// Whether shutdownGame ran in this process: the program, which shuts the game down when it ends,
// then does not do it a second time (a message box that quits shuts the game down itself).
bool gameWasShutDown();

// The folder the setup dialog offers, with the home folder in place of the leading "~".
TString getDefaultInstallFolder();
// Creates the folder, copies the program's files into it and deletes its "FILENAMECACHE.txt"
// so that the installed client builds a fresh index. The folder text is a plain prefix.
void installToFolder(const TString& folder);
// The copying step: the replacer, then every entry of the install list the file index knows,
// with its modification time; stops at the first entry that would be copied onto itself.
void installFiles(const TString& folder);
// After an update package: received files never replace or run the program, so this only logs.
void startExeReplacer();
