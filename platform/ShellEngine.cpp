#include "platform/ShellEngine.h"

#include "base/FileUpdates.h"
#include "base/LogForwarding.h"
#include "client/hooks.h"
#include "graphics/DrawOperations.h"
#include "graphics/TWindow.h"
#include "gui/GuiCanvas.h"
#include "net/TClient.h"
#include "script/TScriptUniverse.h"
#include "session/Connection.h"
#include "session/FirstGui.h"
#include "session/Frame.h"
#include "session/FrontEndInput.h"
#include "session/OfflineStart.h"
#include "session/Session.h"
#include "session/Shutdown.h"

ShellEngine::ShellEngine() {
    installEngine = [] {};
    setupDataDirectories = [](const TString& data, const TString& user) {
        ::setupDataDirectories(data, user);
    };
    setLoginServers = [](const TString& a, const TString& b, const TString& c, int port) {
        ::setLoginServers(a, b, c, port);
    };
    deleteConsoleLog = [] { ::deleteConsoleLog(); };
    clientStart = [](const TString& path) { return ::clientStart(path); };
    createMainWindow = [] { return ::createMainWindow(); };
    hasMainWindow = [] { return mainWindow() != nullptr; };
    handleUrlScheme = [](const TString& url) { ::handleUrlScheme(url); };
    initFirstGui = [](bool online) { ::initFirstGui(online); };
    startOfflineGame = [] { return ::startOfflineGame(); };
    noOfflineScriptsMessage = [] { return ::noOfflineScriptsMessage(); };
    // A message box that quits has shut the game down already: once is enough. The texts the
    // path conversions handed out since the last frame's end go too: a game that ends before
    // its first frame (an offline start without offline scripts) has had no frame's end.
    shutdownGame = [] {
        if (!gameWasShutDown()) ::shutdownGame();
        clearPathScratch();
    };

    pointerMove = [](int pointer, float x, float y, int modifiers) {
        deliverPointerMove(mainWindow(), pointer, x, y, modifiers);
    };
    pointerButton = [](int pointer, int button, bool pressed, int modifiers) {
        deliverPointerButton(mainWindow(), pointer, button, pressed, modifiers);
    };
    pointerWheel = [](int pointer, double delta, int modifiers) {
        deliverPointerWheel(mainWindow(), pointer, delta, modifiers);
    };
    deliverKey = [](int kind, int code, const TString& text, int modifiers) {
        deliverKeyEvent(kind, code, text, modifiers);
    };
    notifyFileUpdated = [](const TString& path, bool known) { ::notifyFileUpdated(path, known); };
    offerFileForUpload = [](const TString& path) {
        if (TClient* client = currentClient()) client->offerFileForUpload(path);
    };
    raiseUniverseText = [](const char* event, const TString& text) {
        if (TScriptUniverse* universe = currentUniverse) universe->triggerEvent(event, "s", text.text());
    };
    dropFiles = [](const TStringList& names) {
        GuiCanvas* canvas = mainCanvas();
        if (!canvas) return;
        const Point2I at = canvas->getPointerPosition(0);
        if (canvas->canDropFilesAt(at)) canvas->dropFiles(at, names);
    };
    raiseAccelerator = [](double x, double y, double z) {
        if (TScriptUniverse* universe = currentUniverse)
            universe->triggerEvent("onAccelerator", "fff", x, y, z);
    };

    engineUpdate = [] { ::engineUpdate(); };
    runCanvasTimers = [] { ::runCanvasTimers(); };
    mainCanvasDirty = [] {
        GuiCanvas* canvas = mainCanvas();
        return canvas && !canvas->getUpdateRegion().isEmpty();
    };
    renderGUI = [] { RenderGUI(); };
    presentMainWindowDirtyRegion = [] {
        if (TWindow* window = mainWindow()) window->presentDirtyRegion();
    };
    endFrame = [](int milliseconds) { ::endFrame(milliseconds); };
    drawImage = [](const TString& name, int x, int y, int width, int height) {
        Draw_Image(name, x, y, width, height, 0, 0, width, height);
    };
}

ShellEngine& shellEngine() {
    static ShellEngine engine;
    return engine;
}
