// The message that keeps the other players' copies of the local player's show-images (its
// emoticon and its weapons' show-images) up to date: what changed since the last call, and every
// 101st call the whole set.
#pragma once

class TPlayer;

// Builds the message from the player's records (TPlayer::sentShowImgs, replaced by this call)
// and hands it to the current connection. False offline and when there was nothing to send.
bool sendShowImgChanges(TPlayer& player);
