// The script-source highlighter: one colour class per byte of script source, for the rich-text
// layout's syntax colouring. 0 is plain text, 2 to 5 the first byte of a coloured token (its
// kind), 1 every further byte of that token.
//
// The highlighter proper comes later; until then highlightScriptSource returns no classes, so a
// layout with syntax highlighting on shows its text as marked-up text. Tests give classes of
// their own through the slot (testing/ScopedHooks.h). Game thread only.
#pragma once

#include "base/TString.h"

struct ScriptHighlighterSlot {
    // Default: no classes (the empty text).
    TString (*highlight)(const TString& source) = nullptr;
};

ScriptHighlighterSlot& scriptHighlighterSlot();

// The classes of `source`, as long as it when given; empty when none are known.
TString highlightScriptSource(const TString& source);
