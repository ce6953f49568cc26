// Player packets and the combat workers they share with the datagram exchange.
#include "net/TClient.h"
#include "net/Topics.h"

void installPlayerPackets() {}

void TClient::applyHit(TKelnoVar*, const TString&, int) {}

void TClient::applyShot(TKelnoVar*, const TString&) {}

void TClient::applyPreciseShot(TKelnoVar*, const TString&) {}

void TClient::applyTriggerAction(TKelnoVar*, const TString&) {}

void TClient::testSwordHitByPlayer(TKelnoVar*) {}
