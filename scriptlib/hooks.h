// What the script built-in library needs of subsystems built later: one seam (base/Seam.h) per
// providing subsystem (the ones no lower folder calls). RichText is provided by installRichText().
// Game thread only.
#pragma once

#include "base/Seam.h"
#include "base/TString.h"
#include "scriptlib/Geometry.h"

struct ColorI;
class GuiControl;

class RichText {
public:
    virtual ~RichText() = default;

    // The named-colour lookup that the colour readers try before reading numbers: writes the
    // named colour's red, green and blue bytes and alpha 255 and returns true when the table of
    // colour names holds the name (ignoring letter case); returns false and leaves the colour
    // otherwise. Default: no such name, so colour texts are read as numbers.
    virtual bool lookupColorName(const TString& name, ColorI& colour) { return false; }

    // The rich-text control that shows a GUI canvas's hint: a new control (the caller owns it),
    // its text (laid out again at once) and its laid-out size after that reflow, of a control
    // (may be null: nothing, 0 x 0). Defaults: null, so no hint appears; nothing; 0 x 0.
    virtual GuiControl* newHintText() { return nullptr; }
    virtual void setHintText(GuiControl* control, const TString& text) {}
    virtual Point2I hintTextExtent(GuiControl* control) { return {}; }

    // The text filter: the bytes (may be null: empty) up to a zero byte or `length`, without the
    // control characters below 32 (newline and tab kept unless dropNewlineAndTab). Default:
    // exactly that, without tag handling (the rich-text filter adds tags).
    virtual TString sanitizeText(const char* bytes, int length, bool dropNewlineAndTab, bool handleTags) {
        TString kept;
        if (!bytes) return kept;
        for (int i = 0; i < length && bytes[i] != 0; ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            const bool keptControl = !dropNewlineAndTab && (c == '\n' || c == '\t');
            if (c >= 32 || keptControl) kept += static_cast<char>(c);
        }
        return kept;
    }
};
inline RichText& richText() {
    return Seam<RichText>::get();
}
