// triggeraction: a script's action at a world point, delivered to the local player's weapons and
// NPCs here and sent to the server (packet 38). A weapon's action names the local player as its
// sender and goes out without an NPC; an NPC's goes out as that NPC's and has no local sender. In
// hosted mode only a "serverside" action reaches the host, as the weapon named first in its
// parameters. Game thread only.
#include <span>

#include "actors/TServerNPC.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "player/PlayerScriptFunctions.h"
#include "player/TPlayer.h"
#include "script/ScriptNative.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"

namespace {

using Args = std::span<const TNativeValue>;

// Tiles per level side: a world position is the level's plus 64 per map column and row.
constexpr double kLevelTiles = TServerLevel::kSize;

// The host hears a weapon's server-side action: the weapon's name is taken from the front of the
// parameters, which go on without it.
void sendToHost(const TString& action, TKelnoVar* parameters) {
    static const TString& serverSide = *new TString("serverside");
    if (action != serverSide || !parameters || parameters->getArraySize() <= 1) return;
    const TString weapon = parameters->getArrayCellString(0);
    parameters->deleteArrayCell(0);
    hostProgram().sendRequest("trigger", "weapon," + weapon + "," + parameters->readString());
}

TNativeValue triggerActionFunction(Args args) {
    const double x = argument(args, 0).asNumber();
    const double y = argument(args, 1).asNumber();
    const TString& action = argument(args, 2).asText();
    TKelnoVar* parameters = argument(args, 3).asObject();
    if (hostedMode()) {
        sendToHost(action, parameters);
        return {};
    }
    auto* local = dynamic_cast<TPlayer*>(localPlayer());
    if (!local) return {};
    auto* npc = dynamic_cast<TServerNPC*>(static_cast<TKelnoVar*>(currentNPC));
    TServerPlayer* localSender = npc && npc->isWeapon ? local : nullptr;
    TServerPlayer* networkSender = npc && !npc->isWeapon ? npc : nullptr;
    local->triggerAction(x, y, action, parameters, localSender, true);
    if (TClient* client = currentClient()) {
        const TString parameterText = parameters ? parameters->readString() : TString();
        client->sendTriggerAction(networkSender, x - kLevelTiles * local->mapLevelX,
                                  y - kLevelTiles * local->mapLevelY, action, parameterText);
    }
    return {};
}

}  // namespace

void registerTriggerActionFunction() {
    new TScriptProperty("triggeraction", 'v', "ddsX", triggerActionFunction);
}
