// The local player's answers to the network client's seam (net/hooks.h NetLocalPlayer), put
// behind it by installPlayerHooks (player/LocalPlayerHooks.cpp). The entries that take any player
// answer the defaults for one that is no local player. Declared here so that a test can record
// one method and keep the rest.
#pragma once

#include "net/hooks.h"

class PlayerForNet : public NetLocalPlayer {
public:
    TList* mapPlayers(TPlayer* player) override;
    TKelnoVar* findWeapon(TPlayer* player, const TString& name) override;
    void redrawTilesArea(TLevelObject* player, int layer, int x, int y, int width, int height) override;
    TString neighbourLevelName(TPlayer* player, int index) override;
    void mapFiles(TPlayer* player, TString& mapFile, TString& minimapImage) override;
    void setActionState(TServerPlayer* player, int state) override;
    bool canBeHurt(TServerPlayer* player) override;
    void hurt(TServerPlayer* player, double power, double pushX, double pushY) override;
    TServerLevel* neighbourLevel(TPlayer* player, int index) override;
    void markDatagramPortChanged(TPlayer* player) override;
    void markPlayerListIconChanged() override;
};
