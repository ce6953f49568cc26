/*
 * Sets up the session and keeps the local players' views in step with it. sessionInit runs its
 * steps once, guarded by sessionInitialised, and calls createLocalPlayer between reading the
 * stored settings and applying them to the player. The local players' list is the shared state:
 * the functions that walk it turn each entry into a TPlayer through asLocalPlayer, then reach its
 * PlayerView to build or free tile buffers.
 */
#include "session/Session.h"

#include "anim/StandardAnimations.h"
#include "base/Clock.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/Log.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "client/Languages.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/LoginInfo.h"
#include "client/settings/TControlBinding.h"
#include "level/TileDefinitions.h"
#include "net/UrlCache.h"
#include "player/TPlayer.h"
#include "script/ScriptCpuTopList.h"
#include "script/hooks.h"
#include "session/Game.h"
#include "view/PlayerView.h"
#include "vm/hooks.h"

void setupDataDirectories(const TString& dataFolder, const TString& userFolder) {
    setDataFolders(dataFolder, userFolder);
    const TString& data = getBaseFolder();
    // With "/opt/app/" as the data folder, dropping the last "/" makes getFileFolder yield the
    // parent "/opt/", so the user folder becomes "/opt/Documents/".
    if (userFolder.isEmpty() && !data.isEmpty()) {
        setDataFolders(data, getFileFolder(data.subString(0, data.length() - 1)) + "Documents/");
    }
    logMessage("Data directory: " + getBaseFolder(), 0, 0, 0, "files");
    if (getUserFolder() != getBaseFolder()) {
        logMessage("User data directory: " + getUserFolder(), 0, 0, 0, "files");
    }
}

bool clientStart(const TString& path) {
    return sessionInit(toInternalPath(path));
}

bool sessionInit(const TString& path) {
    const ClientOptions& options = clientOptions();
    // A repeated call ignores path and rereads no settings, so it can't add a second local player.
    if (sessionInitialised) {
        hostProgram().setWindowMode(options.windowMode);
        hostProgram().setFullScreenMode(options.fullScreenMode);
        machineServices().initScripting();
        return true;
    }
    if (programPath.isEmpty()) programPath = path;

    platformLoginServers(loginHosts, loginPort);

    initDefaultControlBindings();
    readGameConfig();
    scanFolderStructure();
    loadURLCache();
    createLocalPlayer();
    loadLoginInfo();
    loadLanguage();
    hostProgram().setWindowMode(options.windowMode);
    hostProgram().setFullScreenMode(options.fullScreenMode);
    // This has to follow createLocalPlayer, loadLoginInfo and loadLanguage: it needs the player as
    // well as the nickname and language.
    if (TPlayer* player = asLocalPlayer(localPlayer())) {
        player->setLanguage(clientOptions().currentLanguage);
        player->setNick(loginNickname());
    }
    sessionInitialised = true;
    return true;
}

void createLocalPlayer() {
    // Numbers are read and written in the "C" form by the engine's own conversions, so the
    // process locale is never touched here (setlocale is not thread-safe).
    currentFrameTime = getAbsoluteTime();
    machineServices().initScripting();
    rebuildScriptCpuTopList();
    // The list holds untyped pointers that are read back as TKelnoVar*, so the entry must be
    // stored as that base; a plain TPlayer* could carry a different address.
    localPlayers().add(static_cast<TKelnoVar*>(new TPlayer(1)));
    // A weapon's level is its local player's: names the scripts looked up there may move.
    levelsChanged();
    for (int i = 0; i < localPlayers().count(); ++i) {
        TPlayer* player = asLocalPlayer(static_cast<TKelnoVar*>(localPlayers().get(i)));
        if (!player) continue;
        // Each local player is drawn by a view of its own, made with it.
        PlayerView::of(*player);
        player->updateViewArea();
    }
}

void initGameDefaults() {
    const bool hosted = hostedMode();
    // In hosted mode the tileset and bomb images stay as they are; the rest is reset in both
    // modes.
    if (!hosted) tiledefs::updateTileset();
    spritesimage = "sprites.png";
    statusimage = "state.png";
    if (!hosted) {
        bombImage1 = "bomb1.png";
        bombImage2 = "bomb2.png";
    }
    restoreStandardAniNames();
    tiledefs::resetGroundHeights();
}

void rebuildPlayerViews(TGame*) {
    for (int i = 0; i < localPlayers().count(); ++i) {
        if (TPlayer* player = asLocalPlayer(static_cast<TKelnoVar*>(localPlayers().get(i))))
            PlayerView::of(*player).initTileBuffers();
    }
}

void freePlayerViews() {
    for (int i = 0; i < localPlayers().count(); ++i) {
        TPlayer* player = asLocalPlayer(static_cast<TKelnoVar*>(localPlayers().get(i)));
        // Uses find rather than of, so freeing makes no view for a player that has none.
        if (PlayerView* view = PlayerView::find(player)) view->freeTileBuffers();
    }
}

TPlayer* asLocalPlayer(TKelnoVar* object) {
    // The cast checks the real type at run time, so a null entry or another kind of object gives
    // null, which callers must test.
    return dynamic_cast<TPlayer*>(object);
}

void rebuildPlayerViewsIfWorldView() {
    if (currentGame) rebuildPlayerViews(currentGame);
}

void freePlayerViewsIfWorldView() {
    if (currentGame) freePlayerViews();
}
