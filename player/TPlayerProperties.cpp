// The script class "TPlayer". (Placeholder: its owner fills the table.)
#include "player/TPlayer.h"
#include "script/TProperties.h"

TProperties* TPlayer::table() {
    // Never destroyed: players may point at it while other statics are torn down.
    static TProperties* const instance = new TProperties("TPlayer", "TServerPlayer");
    return instance;
}

void registerPlayers() {
    TServerPlayer::table();
    TPlayer::table()->resolveParent();
}
