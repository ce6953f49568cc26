// Everything the shell asks of the engine, gathered behind one seam (base/Seam.h) so that the
// shell's logic runs on a scripted host: the interface's bodies are the real calls, and tests put
// a recording subclass in its place for the length of a scope (testing/ScopedSeam.h). No folder
// provides it. Game thread only, unless a method says otherwise.
#pragma once

#include "base/Seam.h"
#include "base/TString.h"

class TStringList;

class ShellEngine {
public:
    virtual ~ShellEngine() = default;

    // --- start-up (engineInit and the game thread's start) ---
    // Every folder's install: the start-up list the program gave runShell (tools/kelno passes
    // installEngine), nothing before one is set. Not a method to override: the list the shell is
    // given decides, whichever engine answers; a test that records the installs sets its own.
    void installEngine() const {
        if (installer_) installer_();
    }
    void setInstaller(void (*installer)()) { installer_ = installer; }
    virtual void setupDataDirectories(const TString& dataFolder, const TString& userFolder);
    virtual void setLoginServers(const TString& first, const TString& second, const TString& third, int port);
    virtual void deleteConsoleLog();
    virtual bool clientStart(const TString& programPath);
    virtual bool createMainWindow();
    virtual bool hasMainWindow();
    virtual void handleUrlScheme(const TString& url);
    virtual void initFirstGui(bool online);
    // The offline sequence after the chooser's "Offline" (session/OfflineStart.h).
    virtual bool startOfflineGame();
    // What the player is told when it found no offline scripts: what and where.
    virtual TString noOfflineScriptsMessage();
    // The orderly end before the process quits.
    virtual void shutdownGame();

    // --- input (the drain) ---
    virtual void pointerMove(int pointer, float x, float y, int modifiers);
    virtual void pointerButton(int pointer, int button, bool pressed, int modifiers);
    virtual void pointerWheel(int pointer, double delta, int modifiers);
    // One key record on the engine's key road (session/FrontEndInput.h deliverKeyEvent).
    virtual void deliverKey(int kind, int code, const TString& text, int modifiers);
    // The file index learns of a file the user picked.
    virtual void notifyFileUpdated(const TString& path, bool known);
    // Offers a picked file for upload (the current client's list); nothing without a client.
    virtual void offerFileForUpload(const TString& path);
    // Raises an event on the current script universe with a text argument ("s"); the
    // accelerometer's ("fff") has its own method. Nothing without a universe.
    virtual void raiseUniverseText(const char* event, const TString& text);
    virtual void raiseAccelerator(double x, double y, double z);
    // Files dropped on the window: the main canvas takes them at its pointer 0 when a control
    // there accepts dropped files. Nothing without a main canvas.
    virtual void dropFiles(const TStringList& names);

    // --- the frame ---
    virtual void engineUpdate();
    virtual void runCanvasTimers();
    // Whether the main canvas has something to redraw (false without a main canvas).
    virtual bool mainCanvasDirty();
    virtual void renderGUI();
    virtual void presentMainWindowDirtyRegion();
    virtual void endFrame(int elapsedMilliseconds);
    // Draws a named image of the data folder into the game view (the splash "Default.png").
    virtual void drawImage(const TString& name, int x, int y, int width, int height);

private:
    void (*installer_)() = nullptr;
};

inline ShellEngine& shellEngine() {
    return Seam<ShellEngine>::get();
}
