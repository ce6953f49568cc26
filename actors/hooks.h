// What players and NPCs need of folders built after them: seams (base/Seam.h), one per providing
// folder. Each method's body is the safe answer while the provider has not landed. Game thread
// only.
//
//   ActorsDisplay   display/ (installDisplay)
#pragma once

#include "base/Seam.h"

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
};
inline ActorsDisplay& actorsDisplay() {
    return Seam<ActorsDisplay>::get();
}
