/*
 * Shuts the running game down step by step, and separately copies the program's files for setup
 * mode. shutdownGame raises a process-wide flag, ends the world view, saves the caches and the
 * profiler report, frees the resources and deletes the main window last. The setup half shares no
 * state with it: installToFolder makes the folder and lets installFiles fill it.
 */
#include "session/Shutdown.h"

#include <pwd.h>
#include <unistd.h>

#include "base/FileIndex.h"
#include "base/FileNameCache.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/Profiler.h"
#include "base/TByteBuffer.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "graphics/TWindow.h"
#include "net/UrlCache.h"
#include "session/Frame.h"
#include "session/Game.h"
#include "session/Session.h"

void shutdownWorldView() {
    // A direct call without a game still shuts the sound down; shutdownGame makes this call only
    // while a game exists.
    if (currentGame) freePlayerViews();
    platformShell().shutdownSound();
}

namespace {

bool shutDown = false;

}  // namespace

void shutdownGame() {
    // Raised before the work starts, so gameWasShutDown already answers true while the steps below
    // run.
    shutDown = true;
    if (currentGame) shutdownWorldView();
    FileNameCache_Save(false, true);
    saveURLCache(true);
    // A profiler that has stopped still gets its report as long as it holds nodes.
    if (globalProfiler && (globalProfiler->running || globalProfiler->allNodes)) {
        globalProfiler->saveReport(getDocumentsFolder() + "profiler.txt");
    }
    freeCachedResources();
    if (TWindow* window = mainWindow()) delete window;
}

bool gameWasShutDown() {
    return shutDown;
}

TString getDefaultInstallFolder() {
    TString folder = "~/.kelno/kelno4/";
    // The account's home folder from the password database: a folder literally named "~" would
    // be made otherwise.
    const passwd* entry = getpwuid(getuid());
    // Without a usable home entry the result is the relative path ".kelno/kelno4/": subString(2)
    // drops the "~/".
    if (!entry || !entry->pw_dir || !*entry->pw_dir) return folder.subString(2);
    TString home = entry->pw_dir;
    // Added only when absent, so "/home/user" and "/home/user/" both give
    // "/home/user/.kelno/kelno4/".
    if (!home.endsWith("/")) home += '/';
    return home + folder.subString(2);
}

void installFiles(const TString& folder) {
    TByteBuffer replacer;
    replacer.loadFromFile(getBaseFolder() + "ExeReplacer_temp.exe");
    replacer.saveToFile(folder + "ExeReplacer.exe", 0);

    TStringList list;
    list.loadFromFile(getBaseFolder() + "kelnov4_installfiles.txt");
    for (int i = 0; i < list.count(); i++) {
        const TString& entry = list.at(i);
        TString source = getFullFilePath(entry, false);
        // An entry that does not resolve to a regular file is passed over, and the loop goes on
        // with the next one.
        if (source.isEmpty() || !isRegularFile(source)) continue;
        TString target = folder + entry;
        // Installing onto its own files: the rest are already there.
        if (target == source) break;
        createFoldersForFile(target);
        copyFile(target, source);
        // Set after the copy, because writing the target gives it a new time.
        setFileModificationTime(target, getFileModificationTime(source));
    }
}

void installToFolder(const TString& folder) {
    createFoldersForFile(folder);
    installFiles(folder);
    TString cache = folder + "FILENAMECACHE.txt";
    if (isRegularFile(cache)) removeFile(cache);
}

void startExeReplacer() {
    logMessage("An update asked to replace the program; received files never replace or run it.", 0.5, 0, 0,
               "files");
}
