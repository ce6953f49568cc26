// The script class "TPlayer": the local player's own values over the inherited "TServerPlayer"
// entries (among them its look: sprite, hurt, swimming, and the chat write), and setlevel2, the
// offline level change that shipped weapons call.
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "base/Log.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "player/PlayerRules.h"
#include "player/TKelnoClientVar.h"
#include "player/TPlayer.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

namespace {

using Args = std::span<const TNativeValue>;

TPlayer* playerOf(TKelnoVar* o) {
    return dynamic_cast<TPlayer*>(o);
}

// A number from a script bounded to lo..hi; NaN is lo.
double boundedNumber(double value, double lo, double hi) {
    if (!(value >= lo)) return lo;
    return value > hi ? hi : value;
}

// A chosen player-list icon is one of the names the server gave: at most the last one (-1 without
// any, as the names' own setter leaves it).
int boundedListIcon(int value) {
    const int last = playerListIconNames().count() - 1;
    return value < 0 ? std::min(0, last) : std::min(value, last);
}

#define PLAYER_INT(expression)       \
    [](TKelnoVar* o) -> int {        \
        TPlayer* p = playerOf(o);    \
        return p ? (expression) : 0; \
    }

#define PLAYER_SET_INT(statement)       \
    [](TKelnoVar* o, int value) {       \
        if (TPlayer* p = playerOf(o)) { \
            statement;                  \
        }                               \
    }

double readFreezeTime(TKelnoVar* o) {
    TPlayer* p = playerOf(o);
    if (!p || p->freezetime < 0) return -1;
    return p->freezetime / 20.0;
}

void writeFreezeTime(TKelnoVar* o, double seconds) {
    TPlayer* p = playerOf(o);
    // While the server moves the player it also decides when it stands still.
    if (!p || serverControlsMovement()) return;
    const double bounded = boundedNumber(seconds, 0, 30);
    p->freezetime = static_cast<int32_t>(std::floor(bounded * 20 + 0.0001));
    p->setActionState(ActionState::normal);
}

double readHearts(TKelnoVar* o) {
    TPlayer* p = playerOf(o);
    return p ? p->getHP() : 0;
}

void writeHearts(TKelnoVar* o, double value) {
    TPlayer* p = playerOf(o);
    if (!p || !std::isfinite(value)) return;
    // Through the hearts rule (full hearts, death, the shown change), not a plain store.
    p->changeHearts(value - p->getHP());
}

TNativeValue setlevel2Method(Args args) {
    TPlayer* player = playerOf(args[0].asObject());
    if (!player) return {};
    const double x = args[2].asNumber();
    const double y = args[3].asNumber();
    if (!std::isfinite(x) || !std::isfinite(y)) {
        logError(TString("setlevel2: position is not a number, level ") + args[1].asText() + " not entered",
                 "scripts");
        return {};
    }
    // The same road as the map's offline warp (online it does nothing).
    player->loadLevelLocally(args[1].asText(), x, y);
    return {};
}

// The classic sprite number as the local states show it: hurt and dead looks while the default
// movement runs.
int readSprite(TKelnoVar* o) {
    TPlayer* p = playerOf(o);
    if (!p) return 0;
    if (p->getDefaultMovement()) {
        if (p->actionState == ActionState::hurt) return 39;
        if (p->getHP() <= 0) return 40;
    }
    return p->getSpriteNumber();
}

#define PLAYER_NUMBER(expression)    \
    [](TKelnoVar* o) -> double {     \
        TPlayer* p = playerOf(o);    \
        return p ? (expression) : 0; \
    }

#define PLAYER_FLAG(expression)              \
    [](TKelnoVar* o) -> bool {               \
        TPlayer* p = playerOf(o);            \
        return p != nullptr && (expression); \
    }

bool menuPageOpen(const TPlayer& p, int32_t page) {
    return p.playState == PlayState::menuOpen && p.menuPage == page;
}

// The pause menu stops the game only where the server does not move the player and the level
// allows pausing.
bool readPaused(TKelnoVar* o) {
    TPlayer* p = playerOf(o);
    return p && p->playState == PlayState::menuOpen &&
           (p->enabledFeatures & player_rules::kFeaturePause) != 0 && !serverControlsMovement() &&
           !(p->level && p->level->noPause);
}

TKelnoVar* readWeapon(TKelnoVar* o) {
    TPlayer* p = playerOf(o);
    TList* list = p && p->weapons ? p->weapons->elementList() : nullptr;
    if (!list || p->selectedWeapon < 0 || p->selectedWeapon >= list->count()) return nullptr;
    return static_cast<TKelnoVar*>(list->get(p->selectedWeapon));
}

// The current local player's chosen players; a script may hand any array, of which only the
// players are kept (the list is read as players elsewhere).
TKelnoVar* readSelectedListPlayers(TKelnoVar*) {
    auto* p = dynamic_cast<TPlayer*>(localPlayer());
    return p ? p->selectedlistplayers : nullptr;
}

void writeSelectedListPlayers(TKelnoVar*, TKelnoVar* value) {
    auto* p = dynamic_cast<TPlayer*>(localPlayer());
    TKelnoVar* list = p ? p->selectedlistplayers : nullptr;
    if (!list) return;
    // A script may assign the list to itself: its players are taken before it is emptied.
    std::vector<TKelnoVar*> players;
    TKelnoVar* source = value ? value->readObject() : nullptr;
    const int count = source && source->hasElementList() ? source->getArraySize() : 0;
    for (int i = 0; i < count; ++i) {
        TKelnoVar* element = source->getArrayCellObject(i);
        if (dynamic_cast<TServerPlayer*>(element)) players.push_back(element);
    }
    list->clearArray();
    list->invalidateString();
    for (TKelnoVar* player : players) {
        // The array refers to the players; they stay the world's.
        list->insertArrayCellObject(-1, player);
        list->invalidateString();
    }
}

bool readHurt(TKelnoVar* o) {
    TPlayer* p = playerOf(o);
    return p && p->actionState == ActionState::hurt && p->actionCounter >= 30;
}

TProperties* makeTPlayerTable() {
    auto* t = new TProperties("TPlayer", "TServerPlayer");
    t->addProperty("ap", 'i', PLAYER_INT(p->getAlignment()), PLAYER_SET_INT({
                       p->setAlignment(value < 0 ? 0 : value > 100 ? 100 : value);
                       p->apFrames = 60;
                   }));
    t->addProperty("bombs", 'i', PLAYER_INT(p->getBombsCount()), PLAYER_SET_INT(p->setBombsCount(value)));
    t->addProperty(
        "chat", 's',
        [](TKelnoVar* o) -> TString {
            TPlayer* p = playerOf(o);
            return p ? p->chat : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            if (TPlayer* p = playerOf(o)) p->writeChat(value);
        });
    t->addProperty("darts", 'i', PLAYER_INT(p->getArrows()), PLAYER_SET_INT(p->setArrows(value)));
    t->addProperty(
        "defaultwalkspeed", 'd',
        [](TKelnoVar* o) -> double {
            TPlayer* p = playerOf(o);
            return p ? p->defaultwalkspeed : 0;
        },
        [](TKelnoVar* o, double value) {
            if (TPlayer* p = playerOf(o)) p->defaultwalkspeed = boundedNumber(value, 0, 64);
        });
    t->addProperty("freezetime", 'd', readFreezeTime, writeFreezeTime);
    t->addProperty("glovepower", 'i', PLAYER_INT(p->getGlovePower()),
                   PLAYER_SET_INT(p->setGlovePower(value)));
    t->addProperty("hearts", 'd', readHearts, writeHearts);
    t->addProperty("hp", 'd', readHearts, writeHearts);
    t->addProperty("hurt", 'b', readHurt, nullptr);
    t->addProperty("hurtdx", 'd', PLAYER_NUMBER(p->hurtdx), nullptr);
    t->addProperty("hurtdy", 'd', PLAYER_NUMBER(p->hurtdy), nullptr);
    t->addProperty("hurted", 'b', readHurt, nullptr);
    t->addProperty("hurtpower", 'd', PLAYER_NUMBER(p->hurtpower), nullptr);
    t->addProperty(
        "isobserver", 'b',
        [](TKelnoVar*) -> bool {
            return player_rules::connectionClientType() == player_rules::kObserverClient;
        },
        nullptr);
    t->addProperty(
        "letters", 's',
        [](TKelnoVar* o) -> TString {
            TPlayer* p = playerOf(o);
            return p ? p->letters : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            if (TPlayer* p = playerOf(o)) p->letters = value;
        });
    t->addProperty("map", 'b', PLAYER_FLAG(menuPageOpen(*p, MenuPage::map)), nullptr);
    t->addProperty("maxhp", 'i', PLAYER_INT(p->getMaxHP()), PLAYER_SET_INT(p->setMaxHP(value)));
    t->addProperty(
        "online", 'b', [](TKelnoVar*) -> bool { return currentClient() != nullptr; }, nullptr);
    t->addProperty("paused", 'b', readPaused, nullptr);
    t->addProperty(
        "playerlisticon", 'i', [](TKelnoVar*) -> int { return chosenPlayerListIcon(); },
        [](TKelnoVar* o, int value) {
            if (playerOf(o)) setPlayerListIcon(boundedListIcon(value));
        });
    t->addProperty("reading", 'b', PLAYER_FLAG(menuPageOpen(*p, MenuPage::reading)), nullptr);
    t->addProperty("selectedweapon", 'i', PLAYER_INT(p->selectedWeapon), nullptr);
    // The local player's images set its powers as well (the base only stores the name).
    t->addProperty(
        "shieldimg", 's',
        [](TKelnoVar* o) -> TString {
            TPlayer* p = playerOf(o);
            return p ? p->shield : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            if (TPlayer* p = playerOf(o)) p->setShieldImage(value);
        });
    t->addProperty("showstats", 'i', PLAYER_INT(p->showstats), nullptr);
    t->addProperty("sprite", 'i', readSprite, PLAYER_SET_INT(p->setSpriteNumber(value)));
    t->addProperty(
        "swimming", 'b',
        [](TKelnoVar* o) -> bool {
            TPlayer* p = playerOf(o);
            return p && p->actionState == ActionState::swimming;
        },
        nullptr);
    t->addProperty(
        "swordimg", 's',
        [](TKelnoVar* o) -> TString {
            TPlayer* p = playerOf(o);
            return p ? p->sword : TString();
        },
        [](TKelnoVar* o, const TString& value) {
            if (TPlayer* p = playerOf(o)) p->setSwordImage(value);
        });
    t->addProperty("weapon", 'o', readWeapon, nullptr);
    t->addProperty(
        "weapons", 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            TPlayer* p = playerOf(o);
            return p ? p->weapons : nullptr;
        },
        nullptr);
    t->addMethod("setlevel2", 'v', "sdd", setlevel2Method);
    return t;
}

#undef PLAYER_INT
#undef PLAYER_SET_INT
#undef PLAYER_NUMBER
#undef PLAYER_FLAG

}  // namespace

TProperties* TPlayer::table() {
    // Never destroyed: players may point at it while other statics are torn down.
    static TProperties* const instance = makeTPlayerTable();
    return instance;
}

void registerPlayers() {
    TServerPlayer::table();
    TPlayer::table()->resolveParent();
    new TScriptProperty("selectedlistplayers", 'o', readSelectedListPlayers, writeSelectedListPlayers);
}

TKelnoVar* TPlayer::readObject() {
    if (hostedMode()) {
        if (void* hosted = hostProgram().hostObjectForPlayer(this)) return static_cast<TKelnoVar*>(hosted);
    }
    return TServerPlayer::readObject();
}

void TPlayer::moveObjectVarsTo(THashList* table) {
    TServerPlayer::moveObjectVarsTo(table);
    THashList* own = ownVariablesIfMade();
    if (!table || !own || table == own) return;
    // The client trees go along emptied: a reset of the script variables leaves them as new. The
    // weapon list and the chosen players go along as they are: the player's fields hold them.
    for (TKelnoVar* kept : {static_cast<TKelnoVar*>(clientVars), clientrVars}) {
        if (!kept || own->find(kept->name) != kept) continue;
        kept->clear();
        own->remove(kept);
        table->add(kept);
    }
    for (TKelnoVar* kept : {weapons, selectedlistplayers}) {
        if (!kept || own->find(kept->name) != kept) continue;
        own->remove(kept);
        table->add(kept);
    }
}
