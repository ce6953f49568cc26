#include "graphics/hooks.h"

#include "base/TStringList.h"
#include "graphics/TWindow.h"

namespace {

ClientHooks client;
WorldViewHooks worldView;
ClientSettingsHooks clientSettings;
GuiHooks gui;

}  // namespace

// --- the client -------------------------------------------------------------------------------

ClientHooks& clientHooks() {
    return client;
}

TString defaultFontName() {
    return client.defaultFontName ? client.defaultFontName() : TString("arial");
}

void wordWrapText(TStringList& lines, const TString& text, const TString& fontName, const TString& style,
                  const TString& breakCharacters, int width, bool inPixels, int fontSize) {
    if (client.wordWrapText) {
        client.wordWrapText(lines, text, fontName, style, breakCharacters, width, inPixels, fontSize);
        return;
    }
    lines.add(text);
}

void requestQuit() {
    if (client.requestQuit) client.requestQuit();
}

Point2I getScreenSize() {
    if (client.screenSize) return client.screenSize();
    TWindow* window = mainWindow();
    return window ? Point2I{window->getWidth(), window->getHeight()} : Point2I{};
}

void onWindowResized(TWindow* window, int width, int height) {
    if (client.onWindowResized) client.onWindowResized(window, width, height);
}

double getWaterHeight() {
    return client.getWaterHeight ? client.getWaterHeight() : 0.0;
}

void closeWindowControl(TWindow* window, bool flag) {
    if (client.closeWindowControl) client.closeWindowControl(window, flag);
}

// --- the world view ---------------------------------------------------------------------------

WorldViewHooks& worldViewHooks() {
    return worldView;
}

bool currentLocalPlayerViewArea(RectI& viewArea) {
    return worldView.currentLocalPlayer && worldView.currentLocalPlayer(viewArea);
}

bool currentLocalPlayerStatisticsMask(uint32_t& mask) {
    return worldView.currentLocalPlayerStatistics && worldView.currentLocalPlayerStatistics(mask);
}

// --- the client settings ----------------------------------------------------------------------

ClientSettingsHooks& clientSettingsHooks() {
    return clientSettings;
}

TString windowModeOption() {
    return clientSettings.windowMode ? clientSettings.windowMode() : TString();
}

void setWindowModeOption(const TString& mode) {
    if (clientSettings.setWindowMode) clientSettings.setWindowMode(mode);
}

void saveGameConfig() {
    if (clientSettings.saveGameConfig) clientSettings.saveGameConfig();
}

// --- the GUI core -----------------------------------------------------------------------------

GuiHooks& guiHooks() {
    return gui;
}

void setMainCanvasWindow(TWindow* window) {
    if (gui.setMainCanvasWindow) gui.setMainCanvasWindow(window);
}

void canvasWindowDestroyed(TWindow* window) {
    if (gui.windowDestroyed) gui.windowDestroyed(window);
}

void* getCanvasForWindow(TWindow* window) {
    return gui.canvasForWindow ? gui.canvasForWindow(window) : nullptr;
}

void processCanvasTimer(void* canvas) {
    if (gui.processTimer) gui.processTimer(canvas);
}

void renderCanvasFrame(void* canvas) {
    if (gui.renderFrame) gui.renderFrame(canvas);
}
