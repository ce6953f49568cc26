// The local player's show-images each frame: their step, and what changed in them for the
// server (the display objects build and encode the message).
#include "client/hooks.h"
#include "player/TPlayer.h"
#include "player/hooks.h"

namespace {

void playShowImagesOf(TKaniObject* holder) {
    if (!holder) return;
    // Counts are read anew: a show-image's step may run scripts that change the list.
    for (int i = 0; i < holder->showImgs.count(); ++i) {
        if (auto* showImg = static_cast<TKelnoVar*>(holder->showImgs.get(i)))
            showImages().playShowImage(showImg);
    }
}

}  // namespace

bool TPlayer::sendShowImgChanges() {
    return playerDisplay().sendShowImgChanges(*this);
}

void TPlayer::playShowImages() {
    // The player's own list had its step with the base's animation step this frame; a second
    // step would spin and emit twice as fast. The weapons' and the emoticon's are the player's
    // too, and only its animation override (hosted mode) reaches them otherwise.
    for (int i = 0; weapons && i < weapons->getArraySize(); ++i)
        playShowImagesOf(dynamic_cast<TKaniObject*>(weapons->getArrayCellObject(i)));
    if (emoticon) showImages().playShowImage(emoticon);
    // What carries the player, then what it carries.
    playShowImagesOf(dynamic_cast<TKaniObject*>(getAttachedTo()));
    for (int i = 0; i < attachedPlayers.count(); ++i)
        playShowImagesOf(dynamic_cast<TKaniObject*>(static_cast<TKelnoVar*>(attachedPlayers.get(i))));
}
