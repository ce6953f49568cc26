// Everything the shell asks of the engine, as one table. Each entry starts as the real call;
// tests put a recording fake engine in its place (testing/ScopedHooks.h), so the shell's logic
// runs on a scripted host. Game thread only, unless an entry says otherwise.
#pragma once

#include "base/TString.h"

class TStringList;

struct ShellEngine {
    // --- start-up (engineInit and the game thread's start) ---
    // Every folder's install (the start-up list; tools/kelno passes installEngine).
    void (*installEngine)() = nullptr;
    void (*setupDataDirectories)(const TString& dataFolder, const TString& userFolder);
    void (*setLoginServers)(const TString& first, const TString& second, const TString& third, int port);
    void (*deleteConsoleLog)();
    bool (*clientStart)(const TString& programPath);
    bool (*createMainWindow)();
    bool (*hasMainWindow)();
    void (*handleUrlScheme)(const TString& url);
    void (*initFirstGui)(bool online);
    // The offline sequence after the chooser's "Offline" (session/OfflineStart.h).
    bool (*startOfflineGame)();
    // What the player is told when it found no offline scripts: what and where.
    TString (*noOfflineScriptsMessage)();
    // The orderly end before the process quits.
    void (*shutdownGame)();

    // --- input (the drain) ---
    void (*pointerMove)(int pointer, float x, float y, int modifiers);
    void (*pointerButton)(int pointer, int button, bool pressed, int modifiers);
    void (*pointerWheel)(int pointer, double delta, int modifiers);
    // One key record on the engine's key road (session/FrontEndInput.h deliverKeyEvent).
    void (*deliverKey)(int kind, int code, const TString& text, int modifiers);
    // The file index learns of a file the user picked.
    void (*notifyFileUpdated)(const TString& path, bool known);
    // Offers a picked file for upload (the current client's list); nothing without a client.
    void (*offerFileForUpload)(const TString& path);
    // Raises an event on the current script universe with a text argument ("s"); the
    // accelerometer's ("fff") has its own entry. Nothing without a universe.
    void (*raiseUniverseText)(const char* event, const TString& text);
    void (*raiseAccelerator)(double x, double y, double z);
    // Files dropped on the window: the main canvas takes them at its pointer 0 when a control
    // there accepts dropped files. Nothing without a main canvas.
    void (*dropFiles)(const TStringList& names);

    // --- the frame ---
    void (*engineUpdate)();
    void (*runCanvasTimers)();
    // Whether the main canvas has something to redraw (false without a main canvas).
    bool (*mainCanvasDirty)();
    void (*renderGUI)();
    void (*presentMainWindowDirtyRegion)();
    void (*endFrame)(int elapsedMilliseconds);
    // Draws a named image of the data folder into the game view (the splash "Default.png").
    void (*drawImage)(const TString& name, int x, int y, int width, int height);

    ShellEngine();
};

ShellEngine& shellEngine();
