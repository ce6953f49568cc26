// Names of files and pages relative to a web address: the rich-text engine resolves its image and
// link names against the page's base with resolveURL, and the web requests follow links with it.
// A pure string function: nothing is looked up or fetched.
#pragma once

#include "base/TString.h"

// The name as an address or a file name, given the base it was written against:
// - an empty name, or one beginning with "#" (a place on the same page), comes back unchanged;
// - with an empty base, or a name that is itself an address (holds "://"): the name, reduced to
//   its lower-case file name (getLowerFileNameOrUrl: an address stays as written) when `reduce`
//   is set;
// - with a base that is no address: the name's lower-case file name;
// - against an address: a name beginning with "/" follows the base's scheme and host; any other
//   name follows the base's folder (up to its last "/"), each leading "../" of the name taking
//   one folder level off, never the host.
// A base without a folder ("http://h") counts as its host's root folder ("http://h/").
TString resolveURL(const TString& base, const TString& name, bool reduce);
