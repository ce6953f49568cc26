// The script class "TServerPlayer": a player's world position and its head number. Its parent is
// "TKaniObject"; x and y here replace the level object's entries.
#include <algorithm>
#include <cmath>

#include "actors/TServerPlayer.h"
#include "base/FileSystem.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"
#include "script/TScriptMachine.h"
#include "script/hooks.h"

namespace {

TServerPlayer* playerOf(TKelnoVar* o) {
    return dynamic_cast<TServerPlayer*>(o);
}

// A weapon's script moving the player counts as a move from the server (the idle counter
// restarts); an ordinary NPC's does not.
void noteWeaponMove(TServerPlayer& player, double value, double current) {
    TKelnoVar* npc = currentNPC;
    if (npc && isServerWeapon(npc) && value != current) player.movedFlag = true;
}

// Off a world map the board's edges hold the player: low..high; NaN reads as 0.
double boardClamp(const TServerPlayer& player, double value, double low, double high) {
    if (std::isnan(value)) value = 0;
    if (player.mapLevel) return value;
    return std::clamp(value, low, high);
}

TProperties* makeTable() {
    auto* t = new TProperties("TServerPlayer", "TKaniObject");
    t->addProperty(
        "headset", 'i',
        [](TKelnoVar* o) -> int32_t {
            TServerPlayer* p = playerOf(o);
            if (!p) return -1;
            TString name = p->headimg;
            return getImageNumber(name, TString("head"));
        },
        [](TKelnoVar* o, int32_t n) {
            TServerPlayer* p = playerOf(o);
            if (!p || n < 0 || n >= 100) return;
            TString name("head");
            name += n;
            name += ".png";
            p->setHeadImage(name);
        });
    t->addProperty(
        "x", 'd',
        [](TKelnoVar* o) -> double {
            TServerPlayer* p = playerOf(o);
            return p ? p->getlocalx() + p->mapX * TLevelObject::kLevelSize : 0.0;
        },
        [](TKelnoVar* o, double v) {
            TServerPlayer* p = playerOf(o);
            if (!p) return;
            noteWeaponMove(*p, v, p->getlocalx());
            p->setlocalx(boardClamp(*p, v, -1.5, 62.5) - p->mapX * TLevelObject::kLevelSize);
        });
    t->addProperty(
        "y", 'd',
        [](TKelnoVar* o) -> double {
            TServerPlayer* p = playerOf(o);
            return p ? p->getlocaly() + p->mapY * TLevelObject::kLevelSize : 0.0;
        },
        [](TKelnoVar* o, double v) {
            TServerPlayer* p = playerOf(o);
            if (!p) return;
            noteWeaponMove(*p, v, p->getlocaly());
            p->setlocaly(boardClamp(*p, v, -1.0, 62.0) - p->mapY * TLevelObject::kLevelSize);
        });
    return t;
}

}  // namespace

TProperties* TServerPlayer::table() {
    // Never destroyed: players may point at it while other statics are torn down.
    static TProperties* const instance = makeTable();
    return instance;
}

void registerServerPlayers() {
    // Parents first: the script start-up may have merged every table before this one existed.
    TKelnoVarProperties::get();
    TKaniObject::table();
    TServerPlayer::table()->resolveParent();
}
