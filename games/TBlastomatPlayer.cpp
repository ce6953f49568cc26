/*
 * Construction ties each player to the one shared property table and starts its walk sound time at
 * the current frame time.
 */
#include "games/TBlastomatPlayer.h"

#include "graphics/FrameTime.h"
#include "script/TProperties.h"

TBlastomatPlayer::TBlastomatPlayer(const TString& name) : TKelnoVar(name) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    walksoundtime = frameTime;
}

TBlastomatPlayer::~TBlastomatPlayer() = default;

TKelnoVar* createTBlastomatPlayer(const TString& name) {
    return new TBlastomatPlayer(name);
}
