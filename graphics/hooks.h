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
class TWindow;

// --- the client -------------------------------------------------------------------------------

struct ClientHooks {
    // The face that text drawing uses when a caller gives no font name. Default: "arial".
    TString (*defaultFontName)() = nullptr;
    // Splits text into lines (appended to `lines`) no wider than `width` (in pixels of the font
    // when inPixels is set, else in characters), breaking after any of `breakCharacters`.
    // Default: the whole text as one line.
    void (*wordWrapText)(TStringList& lines, const TString& text, const TString& fontName, const TString& style,
                         const TString& breakCharacters, int width, bool inPixels, int fontSize) = nullptr;
    // Asks the program to end (the quit flag); the main window's close. Default: nothing.
    void (*requestQuit)() = nullptr;
    // The game-facing screen size scripts and layouts use. Default: the main window's
    // getWidth() x getHeight(), (0, 0) without one.
    Point2I (*screenSize)() = nullptr;
    // The window (null: the main window) changed its size. Default: nothing.
    void (*onWindowResized)(TWindow* window, int width, int height) = nullptr;
    // The water level in height units the height-mapped tiles compare with. Default: 0.
    double (*getWaterHeight)() = nullptr;
    // Closes the window control shown in the window's canvas. Default: nothing (there is none).
    void (*closeWindowControl)(TWindow* window, bool flag) = nullptr;
};

ClientHooks& clientHooks();

TString defaultFontName();
void requestQuit();
Point2I getScreenSize();
void onWindowResized(TWindow* window, int width, int height);
double getWaterHeight();
void closeWindowControl(TWindow* window, bool flag);
void wordWrapText(TStringList& lines, const TString& text, const TString& fontName, const TString& style,
                  const TString& breakCharacters, int width, bool inPixels, int fontSize);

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

// --- the client settings ----------------------------------------------------------------------

struct ClientSettingsHooks {
    // The option "windowmode" ("WIDTHxHEIGHT"). Defaults: "" and nothing stored.
    TString (*windowMode)() = nullptr;
    void (*setWindowMode)(const TString& mode) = nullptr;
    // Writes the options file. Default: nothing.
    void (*saveGameConfig)() = nullptr;
};

ClientSettingsHooks& clientSettingsHooks();

TString windowModeOption();
void setWindowModeOption(const TString& mode);
void saveGameConfig();

// --- the GUI core -----------------------------------------------------------------------------
// Canvases are opaque here.

struct GuiHooks {
    // Stores the window in the main canvas when that exists. Default: nothing.
    void (*setMainCanvasWindow)(TWindow* window) = nullptr;
    // A window goes: a canvas naming it forgets it. Default: nothing.
    void (*windowDestroyed)(TWindow* window) = nullptr;
    // The canvas of the window (the default canvas for null), or null. Default: null.
    void* (*canvasForWindow)(TWindow* window) = nullptr;
    // One per-frame step and one render of a canvas. Defaults: nothing.
    void (*processTimer)(void* canvas) = nullptr;
    void (*renderFrame)(void* canvas) = nullptr;
};

GuiHooks& guiHooks();

void setMainCanvasWindow(TWindow* window);
void canvasWindowDestroyed(TWindow* window);
void* getCanvasForWindow(TWindow* window);
void processCanvasTimer(void* canvas);
void renderCanvasFrame(void* canvas);
