#include "client/hooks.h"

#include "base/Log.h"
#include "base/TList.h"

namespace {

SessionSteps steps;
ClientNetworkHooks network;
ClientLevelHooks level;
ClientActorHooks actors;
LocalPlayerHooks localPlayer;
GuiCoreHooks guiCore;
GuiControlsHooks guiControls;
ShellHooks shell;

}  // namespace

// --- the session steps -----------------------------------------------------------------------

SessionSteps& sessionSteps() {
    return steps;
}

void initControlBindings() {
    if (steps.initControlBindings) steps.initControlBindings();
}

void loadGameConfig() {
    if (steps.loadGameConfig) steps.loadGameConfig();
}

void loginInfo_load() {
    if (steps.loginInfo_load) steps.loginInfo_load();
}

void loginInfo_renewBuffers() {
    if (steps.loginInfo_renewBuffers) steps.loginInfo_renewBuffers();
}

TString loginInfo_getNickname() {
    return steps.loginInfo_getNickname ? steps.loginInfo_getNickname() : TString();
}

void loadLanguage() {
    if (steps.loadLanguage) steps.loadLanguage();
}

void loadURLCache() {
    if (steps.loadURLCache) steps.loadURLCache();
}

void saveURLCache(bool force, bool now) {
    if (steps.saveURLCache) steps.saveURLCache(force, now);
}

void loadMutedAccounts() {
    if (steps.loadMutedAccounts) steps.loadMutedAccounts();
}

void loadBuddyAccounts() {
    if (steps.loadBuddyAccounts) steps.loadBuddyAccounts();
}

void loadIgnoredAccounts() {
    if (steps.loadIgnoredAccounts) steps.loadIgnoredAccounts();
}

void handleDisconnect(TGame* game, bool showMessage) {
    if (steps.handleDisconnect) steps.handleDisconnect(game, showMessage);
}

void showMessageBox(const TString& title, const TString& text, bool quit) {
    if (steps.showMessageBox) {
        steps.showMessageBox(title, text, quit);
        return;
    }
    logMessage(title + ": " + text, 0.5, 0, 0, "gui");
}

void openPendingWebPage(TGame* game) {
    if (steps.openPendingWebPage) steps.openPendingWebPage(game);
}

// --- the network client ----------------------------------------------------------------------

ClientNetworkHooks& clientNetworkHooks() {
    return network;
}

bool connectToServer(const TString& name, const TString& host, int port) {
    return network.connectToServer && network.connectToServer(name, host, port);
}

TString lastServerName() {
    return network.lastServerName ? network.lastServerName() : TString();
}

TString lastServerHost() {
    return network.lastServerHost ? network.lastServerHost() : TString();
}

int lastServerPort() {
    return network.lastServerPort ? network.lastServerPort() : 0;
}

void setPlayerListIcons(const TString& names) {
    if (network.setPlayerListIcons) network.setPlayerListIcons(names);
}

void initStaffTags() {
    if (network.initStaffTags) network.initStaffTags();
}

bool clientReconnectRequested() {
    return network.reconnectRequested && network.reconnectRequested();
}

void clientDispatchReceivedPackets() {
    if (network.dispatchReceivedPackets) network.dispatchReceivedPackets();
}

bool clientClosed() {
    return network.closed && network.closed();
}

void clientCloseConnection() {
    if (network.closeConnection) network.closeConnection();
}

void clientRetryFileRequests() {
    if (network.retryFileRequests) network.retryFileRequests();
}

void clientPollUDP() {
    if (network.pollUDP) network.pollUDP();
}

bool clientHasUDPSocket() {
    return network.hasUDPSocket && network.hasUDPSocket();
}

int clientUdpSilentPolls() {
    return network.udpSilentPolls ? network.udpSilentPolls() : 0;
}

void clientSetUdpSilentPolls(int polls) {
    if (network.setUdpSilentPolls) network.setUdpSilentPolls(polls);
}

int clientSocketState() {
    return network.socketState ? network.socketState() : 0;
}

double clientConnectStartTime() {
    return network.connectStartTime ? network.connectStartTime() : 0.0;
}

void clientFlush() {
    if (network.flush) network.flush();
}

void clientSendText(const TString& sender, const TString& kind, const TString& option, const TString& data) {
    if (network.sendText) network.sendText(sender, kind, option, data);
}

void takeByteCounts(int64_t& received, int64_t& sent) {
    received = 0;
    sent = 0;
    if (network.takeByteCounts) network.takeByteCounts(received, sent);
}

TList* allPlayersList() {
    static TList empty;
    TList* list = network.allPlayersList ? network.allPlayersList() : nullptr;
    return list ? list : &empty;
}

void deleteKnownPlayer(TKelnoVar* player) {
    if (player && network.deleteKnownPlayer) network.deleteKnownPlayer(player);
}

// --- levels ----------------------------------------------------------------------------------

ClientLevelHooks& clientLevelHooks() {
    return level;
}

void updateTileset() {
    if (level.updateTileset) level.updateTileset();
}

void resetGroundHeights() {
    if (level.resetGroundHeights) level.resetGroundHeights();
}

void reloadTileDefinitionsIfMarked() {
    if (level.reloadTileDefinitionsIfMarked) level.reloadTileDefinitionsIfMarked();
}

// --- players, NPCs and weapons ---------------------------------------------------------------

ClientActorHooks& clientActorHooks() {
    return actors;
}

void resetStandardAnimations() {
    if (actors.resetStandardAnimations) actors.resetStandardAnimations();
}

void setNick(TKelnoVar* player, const TString& nick) {
    if (player && actors.setNick) actors.setNick(player, nick);
}

TString waitingPMText(TKelnoVar* player) {
    return player && actors.waitingPMText ? actors.waitingPMText(player) : TString();
}

int64_t leaveTime(TKelnoVar* player) {
    return player && actors.leaveTime ? actors.leaveTime(player) : 0;
}

void setUpdatedThisFrame(TKelnoVar* player, bool updated) {
    if (player && actors.setUpdatedThisFrame) actors.setUpdatedThisFrame(player, updated);
}

void idleStep(TKelnoVar* player) {
    if (player && actors.idleStep) actors.idleStep(player);
}

// --- the local player and the world view -----------------------------------------------------

LocalPlayerHooks& localPlayerHooks() {
    return localPlayer;
}

TKelnoVar* newLocalPlayer() {
    return localPlayer.newLocalPlayer ? localPlayer.newLocalPlayer() : nullptr;
}

void updateViewArea(TKelnoVar* player) {
    if (player && localPlayer.updateViewArea) localPlayer.updateViewArea(player);
}

void initTileBuffers(TKelnoVar* player) {
    if (player && localPlayer.initTileBuffers) localPlayer.initTileBuffers(player);
}

void freeTileBuffers(TKelnoVar* player) {
    if (player && localPlayer.freeTileBuffers) localPlayer.freeTileBuffers(player);
}

void respawnPlayer(TKelnoVar* player, bool noWarp) {
    if (player && localPlayer.respawn) localPlayer.respawn(player, noWarp);
}

void playerFrameTimer(TKelnoVar* player) {
    if (player && localPlayer.frameTimer) localPlayer.frameTimer(player);
}

void drawPlayerView(TKelnoVar* player) {
    if (player && localPlayer.drawView) localPlayer.drawView(player);
}

void setPlayerLanguage(TKelnoVar* player, const TString& language) {
    if (player && localPlayer.setLanguage) localPlayer.setLanguage(player, language);
}

TString playerAccountName(TKelnoVar* player) {
    return player && localPlayer.accountName ? localPlayer.accountName(player) : TString();
}

bool playerViewArea(TKelnoVar* player, RectI& viewArea) {
    return player && localPlayer.viewArea && localPlayer.viewArea(player, viewArea);
}

// --- GUI core --------------------------------------------------------------------------------

GuiCoreHooks& guiCoreHooks() {
    return guiCore;
}

GuiCanvas* mainGuiCanvas() {
    return guiCore.mainCanvas ? guiCore.mainCanvas() : nullptr;
}

bool mainCanvasDirtyRegionEmpty() {
    return !guiCore.mainCanvasDirtyRegionEmpty || guiCore.mainCanvasDirtyRegionEmpty();
}

int canvasCount() {
    return guiCore.canvasCount ? guiCore.canvasCount() : 0;
}

GuiCanvas* canvasAt(int index) {
    return guiCore.canvasAt ? guiCore.canvasAt(index) : nullptr;
}

int canvasChildCount(GuiCanvas* canvas) {
    return canvas && guiCore.canvasChildCount ? guiCore.canvasChildCount(canvas) : 0;
}

void processCanvasTimer(GuiCanvas* canvas) {
    if (canvas && guiCore.processTimer) guiCore.processTimer(canvas);
}

void deleteCanvas(GuiCanvas* canvas) {
    if (canvas && guiCore.deleteCanvas) guiCore.deleteCanvas(canvas);
}

void renderCanvasFrame(GuiCanvas* canvas) {
    if (canvas && guiCore.renderFrame) guiCore.renderFrame(canvas);
}

void checkCanvasFreeResources(GuiCanvas* canvas) {
    if (canvas && guiCore.checkFreeResources) guiCore.checkFreeResources(canvas);
}

// --- GUI basic controls ----------------------------------------------------------------------

GuiControlsHooks& guiControlsHooks() {
    return guiControls;
}

bool worldView2DAwake() {
    return guiControls.worldView2DAwake && guiControls.worldView2DAwake();
}

bool worldView3DAwake() {
    return guiControls.worldView3DAwake && guiControls.worldView3DAwake();
}

// --- the platform shell and sound ------------------------------------------------------------

ShellHooks& shellHooks() {
    return shell;
}

void shutdownSound() {
    if (shell.shutdownSound) shell.shutdownSound();
}

void clearSoundCache() {
    if (shell.clearSoundCache) shell.clearSoundCache();
}

void updateMusic() {
    if (shell.updateMusic) shell.updateMusic();
}

void updateMicrophoneQuality() {
    if (shell.updateMicrophoneQuality) shell.updateMicrophoneQuality();
}
