// A small persistent key=value store in the hidden file ".registry" of the user folder: the
// nickname, the account name, the scrambled passwords and the language survive a restart here.
//
// There is no cache: every read loads the file and every write rewrites it. One entry per line,
// key '=' value, in the order the keys were first added; keys compare case-sensitively. A read
// that finds nothing in the user folder's file looks in the read-only fallback file of a "tmp"
// folder beside the application folder.
//
// The file holds a scrambled password, so it is written with mode 0600, and a write replaces it
// whole (a temporary file renamed over it): a failed write leaves the old file as it was.
// Game thread only.
#pragma once

#include "base/TString.h"

// Sets the key's value; an empty value removes the key's line. Refuses (false, file unchanged,
// one line logged) an empty key, a key holding '=', and a key or value holding a line feed or a
// carriage return, which would plant lines of their own. False as well when the file exists but
// cannot be read (writing would lose its other entries) or cannot be written.
bool setRegistryValue(const TString& key, const TString& value);
// The key's value from the user folder's file, else from the fallback file; empty when neither
// holds it, and for a key that setRegistryValue refuses.
TString getRegistryValue(const TString& key);
// User folder + ".registry", after creating the folders of that path; empty while no user
// folder is set.
TString getRegistryFilePath();
// The read-only fallback: the base folder without its final character, cut after its last
// separator, + "tmp/.registry" (a "tmp" folder beside the application folder); empty while no
// base folder is set.
TString getFallbackRegistryFilePath();
