// The markup tag table: every tag name the markup engine knows, the written form each may take
// and the id the engine's tag handler dispatches on; and the list of all tag names (closing
// names folded into their opening ones) against which a rich-text control's allowed and
// disallowed tags are computed.
//
// Both are process-wide, filled together by the first findTagName or getTagNames (not at start-up)
// and never changed or freed afterwards. Game thread only; the filling takes no lock.
#pragma once

#include <cstdint>

#include "base/THashListObject.h"
#include "base/TString.h"

class THashList;
class TStringList;

// The written form of a tag: a parsed tag's (THTMLTag::kind) or what a table entry accepts.
constexpr int32_t TagKindNone = 0;        // a parsed tag holding nothing yet
constexpr int32_t TagKindBare = 1;        // the name alone
constexpr int32_t TagKindColon = 2;       // the name, a colon, then colon-separated parameters
constexpr int32_t TagKindAttributes = 3;  // the name, a space, then name=value attributes
constexpr int32_t TagKindAny = 4;         // table entries only: any of the three forms

// One entry of the tag table, named in lower case as written after "<" (closing tags keep their
// "/": "/a", "/font"). Owned by the table.
class THTMLTagName : public THashListObject {
public:
    THTMLTagName(const TString& name, int32_t kind, int32_t tagId)
        : THashListObject(name), kind(kind), tagId(tagId) {}

    // The form the tag may take besides the bare name.
    int32_t kind;
    // 0 to 103; "spop" shares 27 with "/font", which the engine handles alike.
    int32_t tagId;
};

namespace richtext {

// The entry of a tag name, letter case ignored ("B" finds "b", "/A" finds "/a"); null for an
// unknown name. Fills the tables on first use.
THTMLTagName* findTagName(const TString& name);

// The 61 tag names, each once, none with "/", in the order the table's walk meets them. Never
// null; fills the tables on first use. Callers copy it; they neither change nor free it.
const TStringList* getTagNames();

// The rule that makes the text between "<" and ">" a tag: its parsed name is in the table, and the
// entry takes the parsed kind, or the tag was written bare, or the entry takes any form. The
// entry when the tag is accepted, else null.
THTMLTagName* findAcceptedTag(const TString& name, int32_t kind);
// The second half of that rule: whether the entry takes a tag written in this form.
inline bool tagTakesKind(const THTMLTagName& entry, int32_t kind) {
    return entry.kind == kind || kind == TagKindBare || entry.kind == TagKindAny;
}

// The tables as they stand, without filling them (empty before the first lookup).
const THashList& tagTable();
const TStringList& tagNameList();

}  // namespace richtext

// An alignment given by a value: "right" or "center" exactly, else "left".
inline const char* alignmentOf(const TString& value) {
    if (value == "right") return "right";
    if (value == "center") return "center";
    return "left";
}
