// What the local player needs of folders built after it: seams (base/Seam.h), one per providing
// folder. Each method's body is the safe answer while the provider has not landed. Game thread
// only.
//
//   PlayerDisplay   display/ (installDisplay)
//   PlayerViews     view/ (installView)
//   PlayerGames     games/ (installGames)
#pragma once

#include <cstdint>
#include <vector>

#include "base/Seam.h"

struct BoardArea;
class TKaniObject;
class TKelnoVar;
class TLevelObject;
class TPlayer;
class TServerLevel;
class TServerWeapon;
class TString;

// --- display objects: the local player's own show-images (installDisplay) ---------------------
// The show-images the local player keeps for itself (emoticons, sign images) are made here; the
// player fills them through writeString (the image string) and sizes them through
// ShowImages::showImgPixelSize (client/hooks.h). Without the display objects there are none.
class PlayerDisplay {
public:
    virtual ~PlayerDisplay() = default;
    // A new show-image on the level (may be null) with the owner (may be null) and the index,
    // in no owner's list: the caller keeps and deletes it. Default: null (no show-image).
    virtual TLevelObject* newShowImg(TServerLevel* level, TKaniObject* owner, int32_t index) {
        return nullptr;
    }
    // Sets the part rectangle of a show-image (image, text and poly kinds; x and y kept within
    // 0..16000, width and height at least 0). Default: nothing.
    virtual void setShowImgPartRect(TLevelObject* showImg, int32_t x, int32_t y, int32_t width,
                                    int32_t height) {}
    // Removes the live particles of a show-image's emitter (its drop emitters keep theirs).
    // Default: nothing.
    virtual void removeShowImgParticles(TLevelObject* showImg) {}
    // Sends the server what changed in the player's emoticon and weapon show-images since the
    // last call (the player keeps the records); whether a message went out. Default: false
    // (nothing to send without show-images).
    virtual bool sendShowImgChanges(TPlayer& player) { return false; }
};
inline PlayerDisplay& playerDisplay() {
    return Seam<PlayerDisplay>::get();
}

// --- the local player's view: its tile buffers (installView) -----------------------------------
// The tiles the player sees are painted into buffers its view keeps; what the player changes on
// its levels, and its frame's moves, reach them here. Without views nothing is painted.
class PlayerViews {
public:
    virtual ~PlayerViews() = default;
    // Repaints a rectangle of a layer's tiles (level tiles relative to the player's level) in
    // the player's view. Default: nothing.
    virtual void redrawTilesArea(TPlayer& player, int32_t layer, int32_t x, int32_t y, int32_t width,
                                 int32_t height) {}
    // Repaints what a board change did to one of the player's levels (areas in that level's
    // tiles). Default: nothing.
    virtual void repaintBoardAreas(TPlayer& player, const TServerLevel& level,
                                   const std::vector<BoardArea>& areas) {}
    // The player's tiles are all painted anew before its view next shows them. Default: nothing.
    virtual void invalidateTileBuffers(TPlayer& player) {}
    // A rectangle a script changed (x, y in map tiles): repainted and, online, sent to the server.
    // Default: nothing.
    virtual void updateBoard(TPlayer& player, int32_t layer, int32_t x, int32_t y, int32_t width,
                             int32_t height) {}
    // The frame's last step: the pending complete repaint, then the buffers follow the view
    // origin. Default: nothing.
    virtual void updateTileBuffers(TPlayer& player) {}
    // The player is being deleted: its view goes with it. Default: nothing.
    virtual void playerGone(TPlayer& player) {}
};
inline PlayerViews& playerViews() {
    return Seam<PlayerViews>::get();
}

// --- the bomb game: its filter of the server's client-side actions (installGames) ------------
// While the bomb game runs, its data reaches it as client-side actions for its weapon, which it
// reads itself instead of the weapon's script.
class PlayerGames {
public:
    virtual ~PlayerGames() = default;
    // The filter, when it is set, takes the action (the weapon, the event type, the parameter
    // array, all the caller's): true then, and the weapon's script hears nothing. Default: false
    // (no filter).
    virtual bool filterClientSideAction(TServerWeapon* weapon, const TString& type, TKelnoVar* params) {
        return false;
    }
};
inline PlayerGames& playerGames() {
    return Seam<PlayerGames>::get();
}
