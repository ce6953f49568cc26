// The script table "TServerNPC". (Placeholder: its owner fills it.)
#include "actors/TServerNPC.h"

TProperties* TServerNPC::table() {
    return TServerPlayer::table();
}

void registerServerNPCs() {}
