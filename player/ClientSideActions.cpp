// Client-side trigger actions from the server: each names a weapon and waits in the local
// player's queue until that weapon and its script code are here, then the weapon hears it (or
// the bomb game's filter takes it). Also the events a weapon is given by name.
#include "player/ClientSideActions.h"

#include <memory>
#include <vector>

#include "actors/TServerWeapon.h"
#include "base/TList.h"
#include "player/TPlayer.h"
#include "player/hooks.h"
#include "script/TKelnoVar.h"
#include "script/hooks.h"

namespace {

const TString& clientSideType() {
    static const TString& type = *new TString("actionclientside");
    return type;
}

// Events given by the engine name no function.
const TString& noFunction() {
    static const TString& empty = *new TString;
    return empty;
}

// The server may send actions for weapons that never come: the oldest go once this many wait.
constexpr int kMaxWaitingActions = 101;

}  // namespace

TClientSideAction::TClientSideAction(const TString& text) : type(clientSideType()) {
    const int comma = text.indexOf(',');
    action = comma < 0 ? text : text.subString(0, comma);
    const TString rest = comma < 0 ? TString() : text.subString(comma + 1);
    // An empty text would make an array of one empty element: a weapon counts its parameters.
    params =
        rest.isEmpty() ? machineServices().newArrayVar(false) : machineServices().newArrayVarFromString(rest);
}

TClientSideAction::TClientSideAction(const TClientSideAction& other)
    : action(other.action), type(other.type), params(other.params ? other.params->clone() : nullptr) {}

TClientSideAction::~TClientSideAction() {
    machineServices().releaseVar(params);
}

void TPlayer::triggerWeaponEvent(const TString& weaponName, const TString& event, TKelnoVar* params) {
    if (TKelnoVar* weapon = findWeapon(weaponName)) weapon->receiveEvent(noFunction(), event, params);
}

void TPlayer::queueClientSideAction(std::unique_ptr<TClientSideAction> record) {
    if (!record || !clientSideActions) return;
    while (clientSideActions->count() >= kMaxWaitingActions) {
        auto* oldest = static_cast<TClientSideAction*>(clientSideActions->get(0));
        clientSideActions->removeAt(0);
        delete oldest;
    }
    clientSideActions->add(record.release());
    deliverClientSideActions();
}

void TPlayer::deliverClientSideActions() {
    // The queue is read anew after every delivery: what hears an action (a filter, and through
    // it any script) may delete the weapon, queue more actions or clear the queue. A record is
    // out of the queue before anyone hears it, so nothing can delete it twice.
    int index = 0;
    while (clientSideActions && index < clientSideActions->count()) {
        auto* record = static_cast<TClientSideAction*>(clientSideActions->get(index));
        TKelnoVar* weapon = record ? findWeapon(record->action) : nullptr;
        if (record && !(weapon && weapon->hasScriptCode())) {
            ++index;
            continue;
        }
        clientSideActions->removeAt(index);
        if (!record) continue;
        const std::unique_ptr<TClientSideAction> taken(record);
        if (!playerGames().filterClientSideAction(dynamic_cast<TServerWeapon*>(weapon), taken->type,
                                                  taken->params))
            weapon->receiveEvent(noFunction(), taken->type, taken->params);
    }
}

void TPlayer::clearClientSideActions() {
    if (!clientSideActions) return;
    // Emptied first: a record's parameters could be anything a script made.
    std::vector<TClientSideAction*> records;
    records.reserve(static_cast<size_t>(clientSideActions->count()));
    for (int i = 0; i < clientSideActions->count(); ++i)
        records.push_back(static_cast<TClientSideAction*>(clientSideActions->get(i)));
    clientSideActions->clear();
    for (TClientSideAction* record : records) delete record;
}
