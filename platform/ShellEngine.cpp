/*
 * Passes the shell's requests on to the engine's global functions, or to the main window, main
 * canvas, current client or script universe. Those objects are looked up anew in each call and not
 * kept here, so a method works with whatever exists at that moment. engineInit drives the start-up
 * calls in a fixed order, input and frame calls follow while the game runs, and shutdownGame comes
 * last.
 */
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

// The leading :: selects the engine's global function; without it the name would resolve to this
// member, which would call itself endlessly. The same holds for the other methods that share a
// name with their target.
void ShellEngine::setupDataDirectories(const TString& data, const TString& user) {
    ::setupDataDirectories(data, user);
}

void ShellEngine::setLoginServers(const TString& first, const TString& second, const TString& third,
                                  int port) {
    ::setLoginServers(first, second, third, port);
}

void ShellEngine::deleteConsoleLog() {
    ::deleteConsoleLog();
}

// On false engineInit returns before createMainWindow, yet runGameThread still goes on to its
// frames, so later methods can run without a main window.
bool ShellEngine::clientStart(const TString& programPath) {
    return ::clientStart(programPath);
}

bool ShellEngine::createMainWindow() {
    return ::createMainWindow();
}

bool ShellEngine::hasMainWindow() {
    return mainWindow() != nullptr;
}

void ShellEngine::handleUrlScheme(const TString& url) {
    ::handleUrlScheme(url);
}

void ShellEngine::initFirstGui(bool online) {
    ::initFirstGui(online);
}

// On false runGameThread asks noOfflineScriptsMessage for the text and shows it as an alert.
bool ShellEngine::startOfflineGame() {
    return ::startOfflineGame();
}

TString ShellEngine::noOfflineScriptsMessage() {
    return ::noOfflineScriptsMessage();
}

void ShellEngine::shutdownGame() {
    // A message box that quits has shut the game down already: once is enough. The texts the
    // path conversions handed out since the last frame's end go too: a game that ends before
    // its first frame (an offline start without offline scripts) has had no frame's end.
    if (!gameWasShutDown()) ::shutdownGame();
    // Outside the condition, so the texts are released even when the game was already shut down.
    clearPathScratch();
}

void ShellEngine::pointerMove(int pointer, float x, float y, int modifiers) {
    deliverPointerMove(mainWindow(), pointer, x, y, modifiers);
}

void ShellEngine::pointerButton(int pointer, int button, bool pressed, int modifiers) {
    deliverPointerButton(mainWindow(), pointer, button, pressed, modifiers);
}

void ShellEngine::pointerWheel(int pointer, double delta, int modifiers) {
    deliverPointerWheel(mainWindow(), pointer, delta, modifiers);
}

void ShellEngine::deliverKey(int kind, int code, const TString& text, int modifiers) {
    deliverKeyEvent(kind, code, text, modifiers);
}

void ShellEngine::notifyFileUpdated(const TString& path, bool known) {
    ::notifyFileUpdated(path, known);
}

void ShellEngine::offerFileForUpload(const TString& path) {
    // The pointer is fetched once and tested in the same statement, so the client tested is the
    // client used.
    if (TClient* client = currentClient()) client->offerFileForUpload(path);
}

void ShellEngine::raiseUniverseText(const char* event, const TString& text) {
    // The format has one letter per argument after it: "s" goes with the text's character pointer
    // here, "fff" with the three readings in raiseAccelerator.
    if (TScriptUniverse* universe = currentUniverse) universe->triggerEvent(event, "s", text.text());
}

void ShellEngine::raiseAccelerator(double x, double y, double z) {
    if (TScriptUniverse* universe = currentUniverse) universe->triggerEvent("onAccelerator", "fff", x, y, z);
}

void ShellEngine::dropFiles(const TStringList& names) {
    GuiCanvas* canvas = mainCanvas();
    if (!canvas) return;
    // The pointer's position when this call runs, not one recorded with the drop. The same point
    // serves the question and the drop itself; if the canvas declines, the names are discarded.
    const Point2I at = canvas->getPointerPosition(0);
    if (canvas->canDropFilesAt(at)) canvas->dropFiles(at, names);
}

void ShellEngine::engineUpdate() {
    ::engineUpdate();
}

void ShellEngine::runCanvasTimers() {
    ::runCanvasTimers();
}

bool ShellEngine::mainCanvasDirty() {
    GuiCanvas* canvas = mainCanvas();
    return canvas && !canvas->getUpdateRegion().isEmpty();
}

void ShellEngine::renderGUI() {
    RenderGUI();
}

void ShellEngine::presentMainWindowDirtyRegion() {
    if (TWindow* window = mainWindow()) window->presentDirtyRegion();
}

void ShellEngine::endFrame(int elapsedMilliseconds) {
    ::endFrame(elapsedMilliseconds);
}

void ShellEngine::drawImage(const TString& name, int x, int y, int width, int height) {
    // The size is handed on twice with 0, 0 in between: 480 by 320 at 10, 20 becomes 10, 20, 480,
    // 320, 0, 0, 480, 320.
    Draw_Image(name, x, y, width, height, 0, 0, width, height);
}
