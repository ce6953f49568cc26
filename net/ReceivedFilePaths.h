// The path checks that keep what a server names inside the folder it belongs to.
#pragma once

#include "base/TString.h"

// A relative path without "..", drive marks (colons, unless allowed), NUL or other control bytes.
bool isSafeRelativePath(const TString& path, bool colonAllowed = false);
// The same for a bare file name (no separators, not ".").
bool isSafeFileName(const TString& name);
// path is folder (ending in "/") followed by a safe relative path.
bool liesBelow(const TString& path, const TString& folder);
