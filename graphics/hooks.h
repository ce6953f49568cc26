// What the drawing code needs of subsystems built later: one table per providing subsystem.
//
// Every call goes through the forwarding function below its table, which gives the safe answer
// while the provider has not landed. Only the provider's install<Folder>() writes its table;
// tests swap tables with testing/ScopedHooks.h. Game thread only.
#pragma once

#include "base/TString.h"
#include "scriptlib/Geometry.h"

class TStringList;

// --- the client -------------------------------------------------------------------------------

struct ClientHooks {
    // The face that text drawing uses when a caller gives no font name. Default: "arial".
    TString (*defaultFontName)() = nullptr;
    // Splits text into lines (appended to `lines`) no wider than `width` (in pixels of the font
    // when inPixels is set, else in characters), breaking after any of `breakCharacters`.
    // Default: the whole text as one line.
    void (*wordWrapText)(TStringList& lines, const TString& text, const TString& fontName, const TString& style,
                         const TString& breakCharacters, int width, bool inPixels, int fontSize) = nullptr;
};

ClientHooks& clientHooks();

TString defaultFontName();
void wordWrapText(TStringList& lines, const TString& text, const TString& fontName, const TString& style,
                  const TString& breakCharacters, int width, bool inPixels, int fontSize);

// --- the world view ---------------------------------------------------------------------------

struct WorldViewHooks {
    // Whether a local player is being drawn; when one is, its view area (x, y, width, height in
    // panel pixels) goes to viewArea. Default: none.
    bool (*currentLocalPlayer)(RectI& viewArea) = nullptr;
};

WorldViewHooks& worldViewHooks();

// False (viewArea untouched) while no local player is being drawn.
bool currentLocalPlayerViewArea(RectI& viewArea);
