// A LocalPlayerWorld (client/hooks.h) that hands every question to the one that answered when it
// was made: a test's recorder derives from it, overrides only what it records, and keeps the
// answers of the fixtures (or the provider) around it. Put it behind the seam with
// testing/ScopedSeam.h after it is made.
#pragma once

#include "client/hooks.h"

class ForwardingPlayerWorld : public LocalPlayerWorld {
public:
    ForwardingPlayerWorld() : next_(localPlayerWorld()) {}

    // What answered before.
    LocalPlayerWorld& next() const { return next_; }

    TPlayer* asLocalPlayer(TKelnoVar* object) override { return next_.asLocalPlayer(object); }
    TKaniObject* playerObject(TPlayer* player) override { return next_.playerObject(player); }
    bool neighbourhoodLevel(TPlayer* player, int column, int row, TServerLevel*& level) override {
        return next_.neighbourhoodLevel(player, column, row, level);
    }
    TServerLevel* currentMap(TPlayer* player) override { return next_.currentMap(player); }
    TList* knownPlayers(TPlayer* player) override { return next_.knownPlayers(player); }
    bool neighbourhoodInUse(TPlayer* player) override { return next_.neighbourhoodInUse(player); }
    void removeNPCFromLevel(TPlayer* player, TKelnoVar* npc) override {
        next_.removeNPCFromLevel(player, npc);
    }
    void markNewAnimation(TPlayer* player) override { next_.markNewAnimation(player); }
    void putNPCInLevel(TPlayer* player, TServerNPC* npc) override { next_.putNPCInLevel(player, npc); }
    bool testBodyRect(TPlayer* player, double x, double y, double width, double height) override {
        return next_.testBodyRect(player, x, y, width, height);
    }
    void checkMapLevel(TPlayer* player, bool keepPosition) override {
        next_.checkMapLevel(player, keepPosition);
    }
    TKelnoVar* carriedNPC(TPlayer* player) override { return next_.carriedNPC(player); }
    void setCarriedNPC(TPlayer* player, TServerNPC* npc) override { next_.setCarriedNPC(player, npc); }
    void setSparringStart(TPlayer* player) override { next_.setSparringStart(player); }
    void removeWeapon(TPlayer* player, TServerNPC* weapon) override { next_.removeWeapon(player, weapon); }
    void sendLook(TPlayer* player, TServerPlayer* receiver) override { next_.sendLook(player, receiver); }
    void setCarrying(TPlayer* player, bool carrying) override { next_.setCarrying(player, carrying); }
    void hurtByServer(TPlayer* player) override { next_.hurtByServer(player); }
    void testSwordHitBy(TPlayer* player, TServerPlayer* attacker) override {
        next_.testSwordHitBy(player, attacker);
    }
    const TStringList* minimapLevelNames(TPlayer* player) override { return next_.minimapLevelNames(player); }
    int minimapWidth(TPlayer* player) override { return next_.minimapWidth(player); }

private:
    LocalPlayerWorld& next_;
};
