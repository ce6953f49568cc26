// The one rule through which a file name written by a script becomes a local path.
//
// Scripts come from game servers and may touch only certain file types, read only certain
// folders of the shipped data and the user folder, and write only below their private folder
// (the user folder + "scriptfiles/" + the escaped server name + "/") or, for protected objects,
// a few shared folders. A path that climbs out of its folder (a ".." part) or holds a control byte
// is refused outright. An empty result always means "not allowed": callers then do nothing or
// give their empty result, without an error.
//
// Game thread only; the lists behind the rules are made once and kept.
#pragma once

#include "base/TString.h"

// The local path that a script's path stands for, for reading or for writing; "" when the script
// may not touch it.
TString getScriptAccessFile(const TString& path, bool forWriting);

// The character rule for folder parts: letters, digits and "_-/:%" ('*' too with wildcards); a
// '.' only as the dot of a folder extension (zip, kpak, app, nw, kelno, kmap, lower case) after
// a letter or digit and followed by '/'. The empty folder is valid.
bool isValidScriptFolder(const TString& folder, bool allowWildcards);

// Where an image named by a script is saved: the private folder form of getScriptAccessFile;
// "" unless the extension is ".png", ".jpg" or ".jpeg".
TString getScriptImageSavePath(const TString& path);

// A script path taken inside the user folder: a relative folder is put below it, a folder that
// already starts with it is kept; "" for an empty name, a ".." anywhere, another absolute folder,
// or a folder part (below the user folder) that fails isValidScriptFolder.
TString getScriptDocumentsPath(const TString& path);

// True when the path holds a byte below 0x20 (the zero byte included) or a ".." part between
// separators ('/' or '\'): such a path could leave the folder it names.
bool isUnsafeScriptPath(const TString& path);

// For the unchecked file probes: the path inside the data or the user folder that name stands for.
// A relative name is taken from the user folder; an absolute one must lie below one of the two
// folders. "" for anything else, and for unsafe paths (isUnsafeScriptPath).
TString getConfinedProbePath(const TString& name);
