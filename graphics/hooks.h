// What the drawing code needs of subsystems built later: one table per providing subsystem.
//
// Every call goes through the forwarding function below its table, which gives the safe answer
// while the provider has not landed. Only the provider's install<Folder>() writes its table;
// tests swap tables with testing/ScopedHooks.h. Game thread only.
#pragma once

#include <cstdint>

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
    // The process-wide water level in height units, which height-mapped tiles shade below.
    // Default: 0.
    double (*getWaterHeight)() = nullptr;
};

ClientHooks& clientHooks();

TString defaultFontName();
void wordWrapText(TStringList& lines, const TString& text, const TString& fontName, const TString& style,
                  const TString& breakCharacters, int width, bool inPixels, int fontSize);
double getWaterHeight();

// --- the world view ---------------------------------------------------------------------------

struct WorldViewHooks {
    // Whether a local player is being drawn; when one is, its view area (x, y, width, height in
    // panel pixels) goes to viewArea. Default: none.
    bool (*currentLocalPlayer)(RectI& viewArea) = nullptr;
    // Whether a local player is being drawn; when one is, its statistics-display mask (the
    // script's showstats) goes to mask. Tile buffers draw only while bit 0x400 is set.
    // Default: none, so tiles are not drawn.
    bool (*currentLocalPlayerStatistics)(uint32_t& mask) = nullptr;
};

WorldViewHooks& worldViewHooks();

// False (viewArea untouched) while no local player is being drawn.
bool currentLocalPlayerViewArea(RectI& viewArea);
// False (mask untouched) while no local player is being drawn.
bool currentLocalPlayerStatisticsMask(uint32_t& mask);
