// "FILENAMECACHE.txt" in the user folder: the user folder's part of the file-name index as a text
// file of lines "path,time" (path relative to the user folder, with '\' separators), read at
// start-up instead of walking the folder and rewritten a few seconds after the index changes.
// Game thread only.
#pragma once

#include "base/TString.h"

// Keep and use the cache; off at start. The client sets it from its options.
bool& cacheFileNames();
// When the next save is due (absolute clock); 0 when none is pending.
double getFileNameCacheSaveTime();
// The cache file's path: user folder + "FILENAMECACHE.txt".
TString getFileNameCachePath();

// Reads the cache into the index (ordinary files become pending entries); false when the file
// is missing or shorter than 1024 bytes.
bool loadFileNameCache();
// Writes the cache when one is pending and due; force writes it now, ignoreDueTime writes a
// pending one before it is due. Nothing while the cache is off or for the installer.
void FileNameCache_Save(bool force, bool ignoreDueTime);
// A save 5 s from now; every call pushes it back.
void scheduleFileNameCacheSave();
// Call before cacheFileNames changes: turning it off writes a last cache, turning it on
// deletes an old one.
void setFileNameCacheEnabled(bool enable);
TString toBackslashSeparators(const TString& path);
TString toSlashSeparators(const TString& path);
