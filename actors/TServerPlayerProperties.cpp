// The script class "TServerPlayer". (Placeholder: the actors' owner fills the table.)
#include "actors/TServerPlayer.h"
#include "script/TProperties.h"

TProperties* TServerPlayer::table() {
    // Never destroyed: players may point at it while other statics are torn down.
    static TProperties* const instance = new TProperties("TServerPlayer", "TKaniObject");
    return instance;
}

void registerServerPlayers() {
    TKaniObject::table();
    TServerPlayer::table()->resolveParent();
}
