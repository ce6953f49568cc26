// What the drawing code needs of subsystems built later: one seam (base/Seam.h) per providing
// subsystem. GraphicsClient is provided by installClient(), GraphicsSession by the session's
// installInputRouting(), GraphicsSettings by installClientSettings(), WindowCanvases by
// installGuiCore() and LocalPlayerView by installPlayer(). Game thread only.
#pragma once

#include <cstdint>

#include "base/Seam.h"
#include "base/TString.h"
#include "scriptlib/Geometry.h"

class GuiCanvas;
class TStringList;
class TWindow;

// --- the client -------------------------------------------------------------------------------

class GraphicsClient {
public:
    virtual ~GraphicsClient() = default;
    // The face that text drawing uses when a caller gives no font name. Default: "arial".
    virtual TString defaultFontName() { return "arial"; }
    // Splits text into lines (appended to `lines`) no wider than `width` (in pixels of the font
    // when inPixels is set, else in characters), breaking after any of `breakCharacters`.
    // Default: the whole text as one line.
    virtual void wordWrapText(TStringList& lines, const TString& text, const TString& fontName,
                              const TString& style, const TString& breakCharacters, int width, bool inPixels,
                              int fontSize);
    // Asks the program to end (the quit flag); the main window's close. Default: nothing.
    virtual void requestQuit() {}
    // The game-facing screen size scripts and layouts use. Default: the main window's
    // getWidth() x getHeight(), (0, 0) without one.
    virtual Point2I screenSize();
};
inline GraphicsClient& graphicsClient() {
    return Seam<GraphicsClient>::get();
}

// --- the game session -------------------------------------------------------------------------

class GraphicsSession {
public:
    virtual ~GraphicsSession() = default;
    // The window (null: the main window) changed its size. Default: nothing.
    virtual void onWindowResized(TWindow* window, int width, int height) {}
    // The water level in height units the height-mapped tiles compare with. Default: 0.
    virtual double getWaterHeight() { return 0.0; }
    // Closes the window control shown in the window's canvas. Default: nothing (there is none).
    virtual void closeWindowControl(TWindow* window, bool flag) {}
};
inline GraphicsSession& graphicsSession() {
    return Seam<GraphicsSession>::get();
}

// --- the world view ---------------------------------------------------------------------------

class LocalPlayerView {
public:
    virtual ~LocalPlayerView() = default;
    // Whether a local player is being drawn; when one is, its view area (x, y, width, height in
    // panel pixels) goes to viewArea, else viewArea is untouched. Default: none.
    virtual bool viewArea(RectI& viewArea) { return false; }
    // Whether a local player is being drawn; when one is, its statistics-display mask (the
    // script's showstats) goes to mask, else mask is untouched. Tile buffers draw only while bit
    // 0x400 is set. Default: none, so tiles are not drawn.
    virtual bool statisticsMask(uint32_t& mask) { return false; }
};
inline LocalPlayerView& localPlayerView() {
    return Seam<LocalPlayerView>::get();
}

// --- the client settings ----------------------------------------------------------------------

class GraphicsSettings {
public:
    virtual ~GraphicsSettings() = default;
    // The option "windowmode" ("WIDTHxHEIGHT"). Defaults: "" and nothing stored.
    virtual TString windowMode() { return {}; }
    virtual void setWindowMode(const TString& mode) {}
    // Writes the options file. Default: nothing.
    virtual void saveGameConfig() {}
};
inline GraphicsSettings& graphicsSettings() {
    return Seam<GraphicsSettings>::get();
}

// --- the GUI core -----------------------------------------------------------------------------

class WindowCanvases {
public:
    virtual ~WindowCanvases() = default;
    // Stores the window in the main canvas when that exists. Default: nothing.
    virtual void setMainCanvasWindow(TWindow* window) {}
    // A window goes: a canvas naming it forgets it. Default: nothing.
    virtual void windowDestroyed(TWindow* window) {}
    // The canvas of the window (the default canvas for null), or null. Default: null.
    virtual GuiCanvas* canvasForWindow(TWindow* window) { return nullptr; }
    // One per-frame step and one render of a canvas (may be null: nothing). Defaults: nothing.
    virtual void processTimer(GuiCanvas* canvas) {}
    virtual void renderFrame(GuiCanvas* canvas) {}
};
inline WindowCanvases& windowCanvases() {
    return Seam<WindowCanvases>::get();
}
