// The character-entity table: the named references ("&" name ";") the markup engine replaces.
//
// The engine's text is one byte per Latin-1 code point (TString), and fonts draw and measure the
// codes 0 to 255 as those code points, so each replacement is the Latin-1 byte of its character.
// The three names whose characters Latin-1 lacks give the nearest letters: "OElig" "OE", "oelig"
// "oe", "Yuml" "Y". "nbsp" and "shy" give an ordinary blank. The superscript one is named "supl";
// there is no "oslash" (it finds "Oslash" when case is ignored); numeric references are unknown.
//
// Process-wide, filled by the first lookup (not at start-up), never changed or freed afterwards.
// Game thread only; the filling takes no lock.
#pragma once

#include <cstdint>

#include "base/THashListObject.h"

class THashList;

// One entry, named with its letter case ("Eacute" and "eacute" are two entries). Owned by the
// table.
class THTMLAmpersand : public THashListObject {
public:
    THTMLAmpersand(const TString& name, const TString& replacement)
        : THashListObject(name), replacement(replacement) {}

    TString replacement;
};

namespace richtext {

// The replacement of the reference that starts at `text` (which must be an "&"), reading at most
// `available` bytes: the name is 1 to 8 bytes and its ";" lies within them. Looked up with exact
// case first, then ignoring case. On success *count is the bytes the reference takes (name + 2);
// otherwise the result is empty and *count 0. A null count is allowed.
TString lookupEntity(const char* text, int32_t available, int32_t* count);

// The table as it stands, without filling it (empty before the first lookup).
const THashList& entityTable();

}  // namespace richtext
