#include "games/Install.h"

#include "actors/TServerWeapon.h"
#include "base/Profiler.h"
#include "games/GuiBlastomatCtrl.h"
#include "games/GuiSpriteCtrl.h"
#include "games/GuiTennisCtrl.h"
#include "games/TBomberComputer.h"
#include "player/hooks.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "vm/TVarHandle.h"

namespace {

const TString& noFunction() {
    static const TString& empty = *new TString;
    return empty;
}

// The element at index read as an object, null outside the array.
TKelnoVar* objectAt(TKelnoVar* array, int index) {
    return array && index < array->getArraySize() ? array->getArrayCellObject(index) : nullptr;
}

// The bomb maze's filter of the local player's client-side actions: while a control is the active
// filter control, the game's updates ("actionclientside" with "bonus" and ["update", text]) are
// applied by the control and the weapon's script hears only what the control passes on.
class BombGameFilter final : public PlayerGames {
public:
    bool filterClientSideAction(TServerWeapon* weapon, const TString& type, TKelnoVar* params) override {
        GuiBlastomatCtrl* control = GuiBlastomatCtrl::activeFilterControl();
        // Without an active control, or for an addressee that is no weapon, the dispatch delivers.
        if (!control || !weapon) return false;
        PROFILE_SECTION("BlastomatFilter");
        TKelnoVar* data = updateData(*control, type, params);
        if (!data) {
            weapon->receiveEvent(noFunction(), type, params);
            return true;
        }
        // Applying the update raises events whose handlers may free the weapon.
        const TVarHandle target(weapon);
        const TString rest = control->filterData(data->readString());
        if (rest.isEmpty() || !target.get()) return true;
        data->writeString(rest);
        weapon->receiveEvent(noFunction(), type, params);
        return true;
    }

private:
    // The update text's holder when the action is the game's update for this control, else null.
    static TKelnoVar* updateData(const GuiBlastomatCtrl& control, const TString& type, TKelnoVar* params) {
        if (!currentUniverse.get() || control.filterMask() == 0 || type != "actionclientside") return nullptr;
        if (!params || params->getArraySize() <= 1 || params->getArrayCellString(0) != "bonus")
            return nullptr;
        TKelnoVar* update = objectAt(params, 1);
        if (!update || update->getArraySize() <= 1 || update->getArrayCellString(0) != "update")
            return nullptr;
        return objectAt(update, 1);
    }
};

}  // namespace

void installGames() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    registerBomberComputer();
    registerBlastomat();
    registerTennis();
    static BombGameFilter filter;
    Seam<PlayerGames>::install(&filter);
    registerSpriteShooter();
}
