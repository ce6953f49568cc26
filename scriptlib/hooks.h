// What the script built-in library needs of subsystems built later: one table per providing
// subsystem (the tables whose entries no lower folder calls).
//
// Every call goes through the forwarding function below its table, which gives the safe answer
// while the provider has not landed. Only the provider's install<Folder>() writes its table;
// tests swap tables with testing/ScopedHooks.h. Game thread only.
#pragma once

#include "base/TString.h"
#include "scriptlib/Geometry.h"

struct ColorI;
class TKelnoVar;

// --- rich text ------------------------------------------------------------------------------

struct RichTextHooks {
    // The named-colour lookup that the colour readers try before reading numbers: writes the
    // named colour's red, green and blue bytes and alpha 255 and returns true when the table of
    // colour names holds the name (ignoring letter case); returns false and leaves the colour
    // otherwise. Default: no such name, so colour texts are read as numbers.
    bool (*lookupColorName)(const TString& name, ColorI& colour) = nullptr;

    // The rich-text control that shows a GUI canvas's hint: a new control (the caller owns it),
    // its text (laid out again at once) and its laid-out size after that reflow. Defaults: null,
    // so no hint appears; nothing; 0 x 0.
    TKelnoVar* (*newHintText)() = nullptr;
    void (*setHintText)(TKelnoVar* control, const TString& text) = nullptr;
    Point2I (*hintTextExtent)(TKelnoVar* control) = nullptr;

    // The text filter: the bytes up to a zero byte or `length`, without the control characters
    // below 32 (newline and tab kept unless dropNewlineAndTab). Default: exactly that, without
    // tag handling (the rich-text filter adds tags when it lands).
    TString (*sanitizeText)(const char* bytes, int length, bool dropNewlineAndTab, bool handleTags) = nullptr;
};

RichTextHooks& richTextHooks();

bool lookupColorName(const TString& name, ColorI& colour);
TKelnoVar* newHintText();
void setHintText(TKelnoVar* control, const TString& text);
Point2I hintTextExtent(TKelnoVar* control);
TString sanitizeText(const char* bytes, int length, bool dropNewlineAndTab, bool handleTags);
