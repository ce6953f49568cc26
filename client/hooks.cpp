#include "client/hooks.h"

#include <cstdlib>

#include "base/Log.h"
#include "base/TList.h"

namespace {

SessionSteps steps;
ClientNetworkHooks network;
ClientLevelHooks level;
ClientActorHooks actors;
LocalPlayerHooks localPlayer;
GuiCoreHooks guiCore;

}  // namespace

// --- the session steps -----------------------------------------------------------------------

SessionSteps& sessionSteps() {
    return steps;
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

void showMessageBox(const TString& title, const TString& text, bool quit) {
    if (steps.showMessageBox) {
        steps.showMessageBox(title, text, quit);
        return;
    }
    logMessage(title + ": " + text, 0.5, 0, 0, "gui");
}

void shutdownBeforeQuit() {
    if (steps.shutdownBeforeQuit) steps.shutdownBeforeQuit();
}

void setChat(const TString& text) {
    if (steps.setChat) steps.setChat(text);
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

void clientRetryFileRequests() {
    if (network.retryFileRequests) network.retryFileRequests();
}

TList* allPlayersList() {
    static TList empty;
    TList* list = network.allPlayersList ? network.allPlayersList() : nullptr;
    return list ? list : &empty;
}

// --- levels ----------------------------------------------------------------------------------

ClientLevelHooks& clientLevelHooks() {
    return level;
}

// --- players, NPCs and weapons ---------------------------------------------------------------

ClientActorHooks& clientActorHooks() {
    return actors;
}

TString waitingPMText(TKelnoVar* player) {
    return player && actors.waitingPMText ? actors.waitingPMText(player) : TString();
}

// --- the local player and the world view -----------------------------------------------------

LocalPlayerHooks& localPlayerHooks() {
    return localPlayer;
}

bool playerViewArea(TKelnoVar* player, RectI& viewArea) {
    return player && localPlayer.viewArea && localPlayer.viewArea(player, viewArea);
}

void setPlayerViewSize(TKelnoVar* player, int width, int height) {
    if (player && localPlayer.setViewSize) localPlayer.setViewSize(player, width, height);
}

// --- GUI core --------------------------------------------------------------------------------

GuiCoreHooks& guiCoreHooks() {
    return guiCore;
}

GuiCanvas* mainGuiCanvas() {
    return guiCore.mainCanvas ? guiCore.mainCanvas() : nullptr;
}

// --- the platform shell and sound ------------------------------------------------------------

void PlatformShell::showNoInternetAlert() {
    logMessage("No internet connection and no offline content: the program ends.", 1, 0, 0, "net");
    std::exit(1);
}

// --- input routing ---------------------------------------------------------------------------

bool serverControlsMovement() {
    auto* hook = clientNetworkHooks().serverControlsMovement;
    return hook ? hook() : false;
}

void resizeTileBuffers(TKelnoVar* player) {
    if (auto* hook = localPlayerHooks().resizeTileBuffers; player && hook) hook(player);
}

void setCanvasCursorVisible(GuiCanvas* canvas, bool on) {
    if (auto* hook = guiCoreHooks().setCursorVisible; canvas && hook) hook(canvas, on);
}

void resizeModalChildren(GuiCanvas* canvas) {
    if (auto* hook = guiCoreHooks().resizeModalChildren; canvas && hook) hook(canvas);
}

int findPlayerWithPendingPM(const TList& players, TKelnoVar*& player) {
    auto* hook = clientNetworkHooks().findPlayerWithPendingPM;
    return hook ? hook(players, player) : 1000;
}

bool remotePlayerMapPlace(TKelnoVar* player, RemotePlayerMapPlace& place) {
    auto* hook = clientActorHooks().mapPlace;
    return player && hook ? hook(player, place) : false;
}

TString takeQueuedChatLine(TKelnoVar* player) {
    auto* hook = clientActorHooks().takeQueuedChatLine;
    return player && hook ? hook(player) : TString();
}

int profileRestriction() {
    auto* hook = clientNetworkHooks().profileRestriction;
    return hook ? hook() : 0;
}

bool playerPaused(TKelnoVar* player) {
    auto* hook = clientActorHooks().playerPaused;
    return player && hook ? hook(player) : false;
}

bool playerDead(TKelnoVar* player) {
    auto* hook = clientActorHooks().playerDead;
    return player && hook ? hook(player) : false;
}

bool npcTestArea(TKelnoVar* npc, double x, double y, double width, double height, bool blockingOnly) {
    auto* hook = clientActorHooks().npcTestArea;
    return npc && hook ? hook(npc, x, y, width, height, blockingOnly) : false;
}

int npcShapeTileType(TKelnoVar* npc, double x, double y) {
    auto* hook = clientActorHooks().npcShapeTileType;
    return npc && hook ? hook(npc, x, y) : 0;
}

bool npcShapeRect(TKelnoVar* npc, RectD& rect) {
    auto* hook = clientActorHooks().npcShapeRect;
    return npc && hook ? hook(npc, rect) : false;
}

TKelnoVar* newLevelFileNpc(int32_t id, double x, double y, const TString& image) {
    auto* hook = clientActorHooks().newLevelFileNpc;
    return hook ? hook(id, x, y, image) : nullptr;
}

void setNpcLevel(TKelnoVar* npc, TServerLevel* level) {
    if (auto* hook = clientActorHooks().setNpcLevel; npc && hook) hook(npc, level);
}

bool npcHasMoves(TKelnoVar* npc) {
    auto* hook = clientActorHooks().npcHasMoves;
    return npc && hook ? hook(npc) : false;
}

void npcReinsertInTrees(TKelnoVar* npc) {
    if (auto* hook = clientActorHooks().npcReinsertInTrees; npc && hook) hook(npc);
}

void npcMovementStep(TKelnoVar* npc) {
    if (auto* hook = clientActorHooks().npcMovementStep; npc && hook) hook(npc);
}

bool npcBlocksProjectiles(TKelnoVar* npc) {
    auto* hook = clientActorHooks().npcBlocksProjectiles;
    return npc && hook && hook(npc);
}

// --- connection handling and the chat bar ----------------------------------------------------

void clearGameWorld(bool keepProtected) {
    if (auto* hook = clientNetworkHooks().clearGameWorld) hook(keepProtected);
}

void clientSendNearbyChat(const TString& text) {
    if (auto* hook = clientNetworkHooks().sendNearbyChat) hook(text);
}

// --- drawable and level objects --------------------------------------------------------------

void tileCornerHeights(int worldX, int worldY, float heights[4]) {
    if (auto* hook = clientLevelHooks().tileCornerHeights) {
        hook(worldX, worldY, heights);
    } else {
        for (int i = 0; i < 4; ++i) heights[i] = 0;
    }
}

Point2I levelMapCell(TServerLevel* level) {
    auto* hook = clientLevelHooks().mapCell;
    return level && hook ? hook(level) : Point2I{};
}

bool levelIsWorldMap(TServerLevel* level) {
    auto* hook = clientLevelHooks().isWorldMap;
    return level && hook ? hook(level) : false;
}

TKelnoVar* levelScriptObject(TServerLevel* level) {
    auto* hook = clientLevelHooks().levelObject;
    return level && hook ? hook(level) : nullptr;
}

bool playerViewContext(TKelnoVar* player, int32_t& layerBase, TTransform2D& viewTransform) {
    auto* hook = localPlayerHooks().viewContext;
    return player && hook ? hook(player, layerBase, viewTransform) : false;
}

Point2I playerViewOrigin(TKelnoVar* player) {
    auto* hook = localPlayerHooks().viewOrigin;
    return player && hook ? hook(player) : Point2I{};
}

void playerRepaintScreenRect(TKelnoVar* player, RectD rect) {
    if (auto* hook = localPlayerHooks().repaintScreenRect; player && hook) hook(player, rect);
}

void playerRepaintLevelRect(TKelnoVar* player, RectD rect) {
    if (auto* hook = localPlayerHooks().repaintLevelRect; player && hook) hook(player, rect);
}

TServerLevel* playerNeighbourhoodLevel(TKelnoVar* player, int column, int row) {
    auto* hook = localPlayerHooks().neighbourhoodLevel;
    return player && hook ? hook(player, column, row) : nullptr;
}

TServerLevel* playerCurrentMap(TKelnoVar* player) {
    auto* hook = localPlayerHooks().currentMap;
    return player && hook ? hook(player) : nullptr;
}

TList* playerKnownPlayers(TKelnoVar* player) {
    auto* hook = localPlayerHooks().knownPlayers;
    return player && hook ? hook(player) : nullptr;
}

void playerUpdateBoard(TKelnoVar* player, int layer, int x, int y, int width, int height) {
    if (auto* hook = localPlayerHooks().updateBoard; player && hook) hook(player, layer, x, y, width, height);
}

bool playerNeighbourhoodInUse(TKelnoVar* player) {
    auto* hook = localPlayerHooks().neighbourhoodInUse;
    return player && hook && hook(player);
}

uint32_t playerViewFlags(TKelnoVar* player) {
    auto* hook = localPlayerHooks().viewFlags;
    return player && hook ? hook(player) : 0;
}

void playerInvalidateTileBuffers(TKelnoVar* player) {
    if (auto* hook = localPlayerHooks().invalidateTileBuffers; player && hook) hook(player);
}

// --- the message box and the connect message -------------------------------------------------

bool setNamedControlText(const TString& name, const TString& className, const TString& text) {
    auto* hook = guiCoreHooks().setNamedControlText;
    return hook ? hook(name, className, text) : false;
}

bool pushNamedDialog(GuiCanvas* canvas, const TString& name, int layer) {
    auto* hook = guiCoreHooks().pushNamedDialog;
    return canvas && hook ? hook(canvas, name, layer) : false;
}

void setQuitAfterDialog(GuiCanvas* canvas) {
    if (auto* hook = guiCoreHooks().setQuitAfterDialog; canvas && hook) hook(canvas);
}

bool namedControlVisible(const TString& name) {
    auto* hook = guiCoreHooks().namedControlVisible;
    return hook ? hook(name) : false;
}

void hideNamedControl(const TString& name) {
    if (auto* hook = guiCoreHooks().hideNamedControl) hook(name);
}

void showNamedControlInWorldView(const TString& name) {
    if (auto* hook = guiCoreHooks().showNamedControlInWorldView) hook(name);
}

// --- kani objects --------------------------------------------------------------------------------

// kani objects: model

TBSPTree* levelVisibleTree(TServerLevel* level) {
    auto* hook = clientLevelHooks().visibleTree;
    return level && hook ? hook(level) : nullptr;
}

TBSPTree* levelShapeTree(TServerLevel* level) {
    auto* hook = clientLevelHooks().shapeTree;
    return level && hook ? hook(level) : nullptr;
}

bool levelAddFadingShowImg(TServerLevel* level, TKelnoVar* showImg) {
    auto* hook = clientLevelHooks().addFadingShowImg;
    return level && showImg && hook && hook(level, showImg);
}

void playerRemoveNPCFromLevel(TKelnoVar* player, TKelnoVar* npc) {
    if (auto* hook = localPlayerHooks().removeNPCFromLevel; player && npc && hook) hook(player, npc);
}

void playerMarkNewAnimation(TKelnoVar* player) {
    if (auto* hook = localPlayerHooks().markNewAnimation; player && hook) hook(player);
}

// kani objects: selection and parameters

TKelnoVar* newAniScriptNPC() {
    auto* hook = clientActorHooks().newAnimationScriptNPC;
    return hook ? hook() : nullptr;
}

bool aniScriptNPCRunsOther(TKelnoVar* npc, TKelnoVar* animation) {
    auto* hook = clientActorHooks().animationScriptNPCAnimation;
    return hook && npc ? hook(npc) != animation : false;
}

void setAniScriptNPCAnimation(TKelnoVar* npc, TKelnoVar* animation) {
    auto* hook = clientActorHooks().setAnimationScriptNPCAnimation;
    if (hook && npc) hook(npc, animation);
}

void setAniScriptNPCOwner(TKelnoVar* npc, TKelnoVar* owner, bool onlyWhenNone) {
    auto* hook = clientActorHooks().setAnimationScriptNPCOwner;
    if (hook && npc) hook(npc, owner, onlyWhenNone);
}

void removeAniScriptNPCFromPlayerLevel(TKelnoVar* player, TKelnoVar* npc) {
    auto* hook = localPlayerHooks().removeNPCFromLevel;
    if (hook && player && npc) hook(player, npc);
}

// kani objects: playback and movie actors
TString kaniExpandMessageCodes(const TString& text) {
    if (auto* hook = clientActorHooks().expandMessageCodes) return hook(text);
    return text;
}

// kani objects: drawing

TString kaniMainTilesetImage() {
    if (auto* hook = clientLevelHooks().mainTilesetImage) return hook();
    return TString();
}

void viewerAddDrawObject(TKelnoVar* player, TKelnoVar* object) {
    if (!player || !object) return;
    if (auto* hook = localPlayerHooks().addDrawObject) hook(player, object);
}

bool viewerPushObjectTransform(TKelnoVar* player, TKelnoVar* object, double sx, double sy, double angle) {
    if (!player) return false;
    if (auto* hook = localPlayerHooks().pushObjectTransform) return hook(player, object, sx, sy, angle);
    return false;
}

bool viewerPushObjectColorTransform(TKelnoVar* player, const TColorTransform& transform) {
    if (!player) return false;
    if (auto* hook = localPlayerHooks().pushObjectColorTransform) return hook(player, transform);
    return false;
}

void viewerPopObjectTransform(TKelnoVar* player) {
    if (!player) return;
    if (auto* hook = localPlayerHooks().popObjectTransform) hook(player);
}

void viewerPopObjectColorTransform(TKelnoVar* player) {
    if (!player) return;
    if (auto* hook = localPlayerHooks().popObjectColorTransform) hook(player);
}

int viewerFrameCounter(TKelnoVar* player) {
    if (!player) return 0;
    if (auto* hook = localPlayerHooks().frameCounter) return hook(player);
    return 0;
}

Point2I viewerViewSize(TKelnoVar* player) {
    if (!player) return {};
    if (auto* hook = localPlayerHooks().viewSize) return hook(player);
    return {};
}

bool viewerHasLevel(TKelnoVar* player) {
    if (!player) return false;
    if (auto* hook = localPlayerHooks().hasLevel) return hook(player);
    return false;
}

void viewerDrawWorldImage(TKelnoVar* player, const TString& image, double x, double y, bool worldLayer,
                          int sx, int sy, int width, int height, double zoom) {
    if (!player) return;
    if (auto* hook = localPlayerHooks().drawWorldImage)
        hook(player, image, x, y, worldLayer, sx, sy, width, height, zoom);
}

void viewerDrawImagePart(TKelnoVar* player, const TString& image, int x, int y, int sx, int sy, int width,
                         int height, TKelnoVar* bodyColorOwner) {
    if (!player) return;
    if (auto* hook = localPlayerHooks().drawImagePart)
        hook(player, image, x, y, sx, sy, width, height, bodyColorOwner);
}

void viewerDrawWorldText(TKelnoVar* player, const TString& text, double x, double y, int colour,
                         bool deferred) {
    if (!player) return;
    if (auto* hook = localPlayerHooks().drawWorldText) hook(player, text, x, y, colour, deferred);
}

// players: drawing

void viewerDrawSpriteAt(TKelnoVar* player, int sprite, double x, double y) {
    if (!player) return;
    if (auto* hook = localPlayerHooks().drawSpriteAt) hook(player, sprite, x, y);
}

void viewerDrawSpriteCentered(TKelnoVar* player, int sprite, double x, double y) {
    if (!player) return;
    if (auto* hook = localPlayerHooks().drawSpriteCentered) hook(player, sprite, x, y);
}

void setSpriteSheetOverride(const TString& image) {
    if (auto* hook = localPlayerHooks().setSpriteSheetOverride) hook(image);
}

uint32_t viewerDisplayOptions(TKelnoVar* player) {
    if (!player) return 0x10;
    if (auto* hook = localPlayerHooks().displayOptions) return hook(player);
    return 0x10;
}

bool viewerRatingDisplayOn(TKelnoVar* player) {
    if (!player) return false;
    if (auto* hook = localPlayerHooks().ratingDisplayOn) return hook(player);
    return false;
}

// NPCs

void playerPutNPCInLevel(TKelnoVar* player, TKelnoVar* npc) {
    if (!player) return;
    if (auto* hook = localPlayerHooks().putNPCInLevel) hook(player, npc);
}

bool playerTestBodyRect(TKelnoVar* player, double x, double y, double width, double height) {
    if (!player) return false;
    if (auto* hook = localPlayerHooks().testBodyRect) return hook(player, x, y, width, height);
    return false;
}

void playerCheckMapLevel(TKelnoVar* player, bool keepPosition) {
    if (!player) return;
    if (auto* hook = localPlayerHooks().checkMapLevel) hook(player, keepPosition);
}

TKelnoVar* playerCarriedNPC(TKelnoVar* player) {
    if (!player) return nullptr;
    if (auto* hook = localPlayerHooks().carriedNPC) return hook(player);
    return nullptr;
}

void setPlayerCarriedNPC(TKelnoVar* player, TKelnoVar* npc) {
    if (!player) return;
    if (auto* hook = localPlayerHooks().setCarriedNPC) hook(player, npc);
}

void setPlayerSparringStart(TKelnoVar* player) {
    if (!player) return;
    if (auto* hook = localPlayerHooks().setSparringStart) hook(player);
}

void playerRemoveWeapon(TKelnoVar* player, TKelnoVar* weapon) {
    if (!player || !weapon) return;
    if (auto* hook = localPlayerHooks().removeWeapon) hook(player, weapon);
}
