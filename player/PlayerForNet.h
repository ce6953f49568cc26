// The local player's answers to the network client's seam (net/hooks.h NetLocalPlayer), put
// behind it by installPlayerHooks (player/LocalPlayerHooks.cpp). Anything that is no local player
// gets the defaults. Declared here so that a test can record one method and keep the rest.
#pragma once

#include "net/hooks.h"

class PlayerForNet : public NetLocalPlayer {
public:
    TKelnoVar* findWeapon(TKelnoVar* player, const TString& name) override;
    void redrawTilesArea(TKelnoVar* player, int layer, int x, int y, int width, int height) override;
    TString neighbourLevelName(TKelnoVar* player, int index) override;
    void setActionState(TServerPlayer* player, int state) override;
    bool canBeHurt(TKelnoVar* player) override;
    void hurt(TKelnoVar* player, double power, double pushX, double pushY) override;
    TKelnoVar* neighbourLevel(TKelnoVar* player, int index) override;
};
