// The folder scan that fills the file-name index (base/FileIndex.h) at start-up, and the
// listing of zip archives into member entries. Game thread only.
#pragma once

#include "base/TString.h"

class TResourceObject;

// An archive lists at most this many members; the rest are never indexed.
constexpr int kMaxArchiveMembers = 10000;
// A member larger than this (uncompressed) gets no entry.
constexpr int kMaxArchiveMemberSize = 20971520;

// Empties the index, then registers every regular file below the data folder and the user
// folder, or reads the user folder's part from the name cache (base/FileNameCache.h) when that
// is enabled. The host's busy hook goes to 1 once the scan has run 2 s, and to 0 at its end.
void scanFolderStructure();
// Registers the regular files below the folder. Folders named "src", "ignore" and "cache" are
// skipped, and so are files ending with ".code"; every folder (by device and inode) is walked
// once, so links that loop are harmless.
void scanFolder(const TString& folder);
// Deletes every entry of the index and of the pending entries.
void clearFileIndex();
// Lists the members of an archive entry as entries of the index (the earlier member entries
// lose their archive link but stay; a member listed again keeps its entry).
void indexArchiveMembers(TResourceObject* archive);
// When the running scan began (absolute clock); -1 when no scan runs.
double getFolderScanStartTime();
