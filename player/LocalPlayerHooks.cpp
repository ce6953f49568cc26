// What the local player answers for the folders below it: the world code (its view, levels,
// drawing context and NPC services: LocalPlayerWorld), the settings (account, nickname, options)
// and the network client (failure notice, status mask, the waiting flag, the reset for a new
// world). The network client's timer, walking and view entries are filled by their own files'
// installs. Anything that is not a local player gets the default answer and changes nothing.
#include "actors/TServerNPC.h"
#include "base/CachedDowncast.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/settings/hooks.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "net/hooks.h"
#include "player/LocalPlayerPackets.h"
#include "player/PlayerForNet.h"
#include "player/PlayerRules.h"
#include "player/TPlayer.h"
#include "player/hooks.h"

namespace {

TPlayer* asPlayer(TKelnoVar* o) {
    return dynamic_cast<TPlayer*>(o);
}

// What the world code asks of the local player. A null player gets the interface's default
// answer.
class PlayerWorld final : public LocalPlayerWorld {
public:
    // A type test: the object may be any script value. Every tile query and repaint asks, with the
    // same object again and again.
    TPlayer* asLocalPlayer(TKelnoVar* object) override { return cachedDowncast<TPlayer>(object); }
    TKaniObject* playerObject(TPlayer* p) override { return p; }

    // levels
    bool neighbourhoodLevel(TPlayer* p, int column, int row, TServerLevel*& level) override {
        const bool inGrid = column >= 0 && column <= 2 && row >= 0 && row <= 2;
        level = p && inGrid ? p->levelGrid[static_cast<size_t>(column * 3 + row)] : nullptr;
        return true;
    }
    TServerLevel* currentMap(TPlayer* p) override { return p ? p->currentMap : nullptr; }
    // Both are fields of the player, and asLocalPlayer is a type test: the level queries keep the
    // places for the player's address and type and read the fields live.
    bool levelPlaces(TPlayer* p, TServerLevel* const*& neighbourhood, TServerLevel* const*& map) override {
        if (!p) return false;
        neighbourhood = p->levelGrid.data();
        map = &p->currentMap;
        return true;
    }
    TList* knownPlayers(TPlayer* p) override { return p ? p->mapPlayers : nullptr; }
    bool neighbourhoodInUse(TPlayer* p) override { return p && p->levelGridSet; }

    // kani objects: model
    void removeNPCFromLevel(TPlayer* p, TKelnoVar* npc) override {
        if (p && npc) p->removeNPCFromLevel(npc);
    }
    // A new animation chosen by a script goes to the others like one the engine chose.
    void markNewAnimation(TPlayer* p) override {
        if (p) p->markChanged(10);
    }

    // NPCs
    void putNPCInLevel(TPlayer* p, TServerNPC* npc) override {
        if (p) p->putNPCInLevel(npc);
    }
    bool testBodyRect(TPlayer* p, double x, double y, double width, double height) override {
        return p && p->testBodyRect(x, y, width, height);
    }
    void checkMapLevel(TPlayer* p, bool keepPosition) override {
        if (p) p->checkMapLevel(keepPosition);
    }
    TKelnoVar* carriedNPC(TPlayer* p) override { return p ? p->carriedNPC.get() : nullptr; }
    // The carrying flag follows: an NPC taken up is carried, dropping it carries nothing.
    void setCarriedNPC(TPlayer* p, TServerNPC* npc) override {
        if (!p) return;
        p->setCarriedNPC(npc);
        p->setCarrying(npc != nullptr);
    }
    void setSparringStart(TPlayer* p) override {
        if (p) p->setSparringStart();
    }
    void removeWeapon(TPlayer* p, TServerNPC* weapon) override {
        if (p && weapon) p->removeWeapon(weapon);
    }

    // Players
    void sendAttachAttributes(TPlayer* p) override {
        if (p) p->sendAttachAttributes();
    }
    void sendLook(TPlayer* p, TServerPlayer* receiver) override {
        if (p) p->sendLook(receiver);
    }
    void setCarrying(TPlayer* p, bool carrying) override {
        if (p) p->setCarrying(carrying);
    }
    void hurtByServer(TPlayer* p) override {
        if (p) p->hurt(0, p->hurtdx, p->hurtdy);
    }
    void testSwordHitBy(TPlayer* p, TServerPlayer* attacker) override {
        TClient* client = currentClient();
        if (p && client && client->localPlayer == p) testSwordHitByPlayer(*client, attacker);
    }
    const TStringList* minimapLevelNames(TPlayer* p) override { return p ? p->minimapLevels : nullptr; }
    int minimapWidth(TPlayer* p) override { return p ? p->minimapColumns : 0; }
};

// The settings' options and login data land on the local player; script/hooks.h's local player
// may be an object that is none of ours, which changes nothing.
class PlayerSettings final : public SettingsLocalPlayer {
public:
    void markOptionsChanged() override {
        if (TPlayer* p = asPlayer(localPlayer())) p->markOptionsChanged();
    }
    void setAccountName(const TString& account) override {
        if (TPlayer* p = asPlayer(localPlayer())) p->account = account;
    }
    void setNickname(const TString& nickname) override {
        if (TPlayer* p = asPlayer(localPlayer())) p->setNick(nickname);
    }
};

}  // namespace

// --- the network client's seam -----------------------------------------------------------------

TList* PlayerForNet::mapPlayers(TPlayer* player) {
    return player && player->currentMap ? player->mapPlayers : nullptr;
}

TKelnoVar* PlayerForNet::findWeapon(TPlayer* player, const TString& name) {
    return player ? player->findWeapon(name) : nullptr;
}

// The level code holds the player as a level object.
void PlayerForNet::redrawTilesArea(TLevelObject* player, int layer, int x, int y, int width, int height) {
    if (auto* p = dynamic_cast<TPlayer*>(player))
        playerViews().redrawTilesArea(*p, layer, x, y, width, height);
}

TString PlayerForNet::neighbourLevelName(TPlayer* player, int index) {
    return player && index >= 0 && index < 9 ? player->neighbourNames[static_cast<size_t>(index)] : TString();
}

void PlayerForNet::mapFiles(TPlayer* player, TString& mapFile, TString& minimapImage) {
    if (!player) return;
    mapFile = player->currentMap ? player->currentMap->fileName : TString();
    minimapImage = player->minimapImage;
}

// Every player that draws itself asks; only the local one changes.
void PlayerForNet::setActionState(TServerPlayer* player, int state) {
    if (auto* p = dynamic_cast<TPlayer*>(player)) p->setActionState(state);
}

// The NPCs' scripts name the local player as a player: any other cannot be hurt.
bool PlayerForNet::canBeHurt(TServerPlayer* player) {
    auto* p = dynamic_cast<TPlayer*>(player);
    return p && p->canBeHurt();
}

void PlayerForNet::hurt(TServerPlayer* player, double power, double pushX, double pushY) {
    if (auto* p = dynamic_cast<TPlayer*>(player)) p->hurt(power, pushX, pushY);
}

TServerLevel* PlayerForNet::neighbourLevel(TPlayer* player, int index) {
    return player && index >= 0 && index < 9 ? player->levelGrid[static_cast<size_t>(index)] : nullptr;
}

// The port goes out with the next attribute update.
void PlayerForNet::markDatagramPortChanged(TPlayer* player) {
    if (player) player->markChanged(player_rules::kDatagramPortAttribute);
}

// The chosen icon is the current local player's.
void PlayerForNet::markPlayerListIconChanged() {
    if (TPlayer* p = asPlayer(localPlayer())) p->markChanged(player_rules::kPlayerListIconAttribute);
}

void installPlayerHooks() {
    static PlayerWorld world;
    Seam<LocalPlayerWorld>::install(&world);
    static PlayerSettings settings;
    Seam<SettingsLocalPlayer>::install(&settings);
    static PlayerForNet net;
    Seam<NetLocalPlayer>::install(&net);
}
