// The datagram exchange with nearby players.
#include "net/TClient.h"

void TClient::createUDPSocket() {}

void TClient::sendUDPToPlayer(TKelnoVar*, const TString&) {}

void TClient::sendUDPMessage(int, const TString&) {}

void TClient::sendUDPToAdjacent(int, const TString&) {}

void TClient::sendUDPToLevel(int, const TString&) {}

void TClient::pollUDP() {}

void TClient::handleUDPMessage(TKelnoVar*, const TString&) {}
