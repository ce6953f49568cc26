// The script-source highlighter: one colour class per byte of script source, for the rich-text
// layout's syntax colouring. 0 is plain text, 2 to 5 the first byte of a coloured token (its
// kind), 1 every further byte of that token.
//
// Its body is the scanner's colouring (getSyntaxClasses, ScriptScanner.h). It stays a seam
// (base/Seam.h) so that tests can give classes of their own (testing/ScopedSeam.h). Game thread
// only.
#pragma once

#include "base/Seam.h"
#include "base/TString.h"

class ScriptHighlighter {
public:
    virtual ~ScriptHighlighter() = default;
    // The classes of `source`, exactly as long as it. Default: richtext::getSyntaxClasses.
    virtual TString highlight(const TString& source);
};
inline ScriptHighlighter& scriptHighlighter() {
    return Seam<ScriptHighlighter>::get();
}
