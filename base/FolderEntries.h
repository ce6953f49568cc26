// One pass over a folder that sorts its entries into sub-folders and everything else, and the
// resolved form of a folder path. For pickers that show a folder's contents: listFolder reads the
// folder once per kind and cannot tell an unreadable folder from an empty one.
//
// Nothing here logs or keeps state; a path that is empty or holds a zero byte gives false or "".
#pragma once

#include "base/TString.h"

class TStringList;

// Adds the bare names of folder's entries (folder ends with '/'; never "." or "..") to folders
// when they are folders (links followed) and to files otherwise: a ".zip" file is a file here.
// False, with both lists untouched, when the folder cannot be opened for reading.
bool listFolderEntries(const TString& folder, TStringList& folders, TStringList& files);

// The absolute path of an existing folder with every ".", ".." and link resolved, ending with
// '/'; "" when the path is no folder.
TString getResolvedFolder(const TString& path);
