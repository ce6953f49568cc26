// ForwardingScriptActors, ForwardingLocalPlayers: answer every ScriptActors or ScriptLocalPlayers call
// as the provider behind the seam when they were made (the actors' or the client's own in a binary
// that installs them, else the defaults). A test's recorder derives from one to replace the
// answers it fakes and keep the others, where it cannot name the provider itself.
#pragma once

#include "script/hooks.h"

namespace testing_support {

class ForwardingScriptActors : public ScriptActors {
public:
    bool isServerPlayer(TKelnoVar* object) override { return previous_.isServerPlayer(object); }
    bool isServerNPC(TKelnoVar* object) override { return previous_.isServerNPC(object); }
    bool isServerWeapon(TKelnoVar* object) override { return previous_.isServerWeapon(object); }
    TProperties* weaponClassTable() override { return previous_.weaponClassTable(); }
    int32_t playerId(TKelnoVar* player) override { return previous_.playerId(player); }
    TString playerAccount(TKelnoVar* player) override { return previous_.playerAccount(player); }
    TString playerCommunityName(TKelnoVar* player) override { return previous_.playerCommunityName(player); }
    TString playerLevelName(TKelnoVar* player) override { return previous_.playerLevelName(player); }
    double playerX(TKelnoVar* player) override { return previous_.playerX(player); }
    double playerY(TKelnoVar* player) override { return previous_.playerY(player); }
    uint32_t enabledFeatures(TKelnoVar* player) override { return previous_.enabledFeatures(player); }
    void setNpcEventPlayerId(TKelnoVar* npc, int32_t id) override { previous_.setNpcEventPlayerId(npc, id); }
    TString npcParameterText(TKelnoVar* npc) override { return previous_.npcParameterText(npc); }

private:
    ScriptActors& previous_ = scriptActors();
};

class ForwardingLocalPlayers : public ScriptLocalPlayers {
public:
    TKelnoVar* localPlayer() override { return previous_.localPlayer(); }
    TList* localPlayerList() override { return previous_.localPlayerList(); }

private:
    ScriptLocalPlayers& previous_ = scriptLocalPlayers();
};

}  // namespace testing_support
