// The level animation pass. (Placeholder: its owner fills it.)
#include "player/TPlayer.h"

void TPlayer::animateLevels() {}

void TPlayer::deactivateOtherLevelNPCs() {}

void TPlayer::refreshUniverseLists() {}

void TPlayer::addNPCToLevel(TKelnoVar*) {}

void TPlayer::removeNPCFromLevel(TKelnoVar*) {}

void TPlayer::reloadLevelFromStream(TByteBuffer*) {}
