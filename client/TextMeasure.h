// Text measuring with the font given inside the text, the client's one line breaker, and the
// full-view colour effect. Font texts and wrapped texts come from scripts: any bytes, any width.
// Game thread only.
#pragma once

#include "base/ColorF.h"
#include "base/TString.h"

struct RectI;
class TStringList;

// A font text: "name@style@text", "name@text" or the text alone. Takes the name and the style
// off the front of fontText (each trimmed of blanks); an empty or missing name is the default font
// name, a missing style "". The alignment is the style's (getAlignmentFromStyle).
void parseFontSpec(TString& fontText, TString& fontName, TString& style, int& alignment);
// 0 when the style holds "c", else 1 when it holds "r", else -1.
int getAlignmentFromStyle(const TString& style);
// The width in pixels of the font text's own text without its trailing blanks, in its font.
int measureSpecTextWidth(const TString& fontText, int fontSize);
// The line height in pixels of the font text's font.
int measureSpecTextHeight(const TString& fontText, int fontSize);

// Appends to lines the lines of text (trimmed of blanks) that fit maxWidth: pixels of the font
// with inPixels, else characters. A line may end after any of breakCharacters; a word wider
// than the width is cut, at least one character a line. Nothing for a null list or a width
// below 1.
void wordWrapText(TStringList* lines, const TString& text, const TString& fontName, const TString& style,
                  int maxWidth, bool inPixels, int fontSize, const TString& breakCharacters);

// The colour of the full-view effect (seteffect); all zero at start and after the world is
// cleared.
extern ColorF screenEffectColour;
// Offsets the colours of a view (panel pixels) by the effect colour; nothing while every
// component is 0.
void drawScreenEffect(const RectI& view);

// Registers the script functions gettextwidth, gettextheight (a zoom of 1 measures in the base
// text size), wraptext (characters), wraptext2 (pixels) and seteffect (a NaN component is 0).
void registerTextFunctions();
