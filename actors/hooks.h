// What players and NPCs need of folders built after them: seams (base/Seam.h), one per providing
// folder. Each method's body is the safe answer while the provider has not landed. Game thread
// only.
//
//   ActorsDisplay   display/ (installDisplay)
#pragma once

#include "base/Seam.h"
#include "net/hooks.h"

class TServerPlayer;

// --- display objects: the show-images of players and NPCs (installDisplay) -------------------
// The server's show-image records (packet 32 for a player, the nearby players' datagrams) are
// applied by the one record parser of the display objects, which own the show-image class.
class ActorsDisplay {
public:
    virtual ~ActorsDisplay() = default;
    // Applies a show-image record of that many bytes to the player or NPC (null: nothing); the
    // bytes may be anything. Default: nothing (no show-images without the display objects).
    virtual void applyShowImgAttributes(TServerPlayer* object, const char* data, int length) {}
    // The player's map icon (a part of the display objects' icon sheets): whether it has one and
    // whether it shows anything, and its drawing at a zoom (1: 16 x 16). Defaults: none, nothing.
    virtual MapIconState mapIconState(TServerPlayer* player) { return MapIconState::none; }
    virtual void drawMapIcon(TServerPlayer* player, double x, double y, double zoom) {}
};
inline ActorsDisplay& actorsDisplay() {
    return Seam<ActorsDisplay>::get();
}
