// The script-source highlighter: one colour class per byte of script source, for the rich-text
// layout's syntax colouring. 0 is plain text, 2 to 5 the first byte of a coloured token (its
// kind), 1 every further byte of that token.
//
// A seam (base/Seam.h) that nothing provides yet: until the highlighter proper comes no classes
// are known, so a layout with syntax highlighting on shows its text as marked-up text. Tests give
// classes of their own through it (testing/ScopedSeam.h). Game thread only.
#pragma once

#include "base/Seam.h"
#include "base/TString.h"

class ScriptHighlighter {
public:
    virtual ~ScriptHighlighter() = default;
    // The classes of `source`, as long as it when given; empty when none are known.
    // Default: empty.
    virtual TString highlight(const TString& source) { return {}; }
};
inline ScriptHighlighter& scriptHighlighter() {
    return Seam<ScriptHighlighter>::get();
}
