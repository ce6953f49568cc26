#include "actors/NpcNetHooks.h"

#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "anim/KaniLoader.h"
#include "anim/StandardAnimations.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "base/TString.h"
#include "base/TStringList.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "net/hooks.h"
#include "script/TScriptUniverse.h"
#include "vm/TVarHandle.h"

namespace {

// The standard animation a dropped NPC's carrier goes back to: "idle".
constexpr int idleAnimation = 0;

TServerNPC* npcOf(TKelnoVar* object) {
    return dynamic_cast<TServerNPC*>(object);
}

TServerLevel* asLevel(TKelnoVar* object) {
    return dynamic_cast<TServerLevel*>(object);
}

TServerPlayer* asPlayer(TKelnoVar* object) {
    return dynamic_cast<TServerPlayer*>(object);
}

void attachWaiting(TServerNPC& npc) {
    TScriptUniverse* universe = currentUniverse;
    const TList* players = universe ? universe->players : nullptr;
    if (!players) return;
    for (int i = 0; i < players->count(); ++i) {
        TServerPlayer* player = asPlayer(static_cast<TKelnoVar*>(players->get(i)));
        if (player && player != &npc && !player->getAttachedTo() && player->attachId == npc.id) {
            // The player's own attach refuses a carrier chain that leads back to it.
            player->attachToObject(&npc);
        }
    }
}

void dropCarried(TKelnoVar* object, TKelnoVar* npc) {
    TServerPlayer* player = asPlayer(object);
    if (!player) return;
    // The local player keeps its carrying flag beside the field: its own entry clears both.
    const bool carries = player->carriedNPC == npc || playerCarriedNPC(object) == npc;
    if (!carries) return;
    setPlayerCarriedNPC(object, nullptr);
    player->carriedNPC = nullptr;
    player->setCarrySprite(-1);
    player->setAni(standardAniReplacement(idleAnimation));
}

// Every NPC of the levels and maps goes with its level's deleteAllNPCs; the global NPCs in no
// level would be held by nothing once the registry is emptied, so they are deleted too.
void deleteEveryNpc() {
    for (TList* levels : {&levelList(), &mapList()}) {
        for (int i = 0; i < levels->count(); ++i) {
            if (auto* level = static_cast<TServerLevel*>(levels->get(i))) level->deleteAllNPCs();
        }
    }
    std::vector<TVarHandle> left;
    TList& registered = npcList();
    left.reserve(static_cast<size_t>(registered.count()));
    for (int i = 0; i < registered.count(); ++i) left.emplace_back(static_cast<TKelnoVar*>(registered.get(i)));
    registered.clear();
    npcTable().clear(false);
    for (const TVarHandle& npc : left) {
        if (TServerNPC* orphan = npcOf(npc.get())) delete orphan;
    }
}

}  // namespace

void receiveKaniCodeForAnimation(const TString& name, const TString& className, const TString& code) {
    TString key = name;
    TKelnoAni* animation = loadAnimation(key, false);
    if (!animation) return;
    saveKaniCodeCache(animation, code);
    animation->className = className;
    reloadAnimationUsers(animation);
}

void receiveKaniFileForAnimation(const TString& name, const TStringList& lines) {
    TString key = name;
    TKelnoAni* animation = loadAnimation(key, false);
    if (!animation) return;
    // As a file read again: the packet's lines replace what the animation held, never add to it.
    animation->clear();
    animation->loadFromText(&lines);
    animation->computeBounds();
}

void installNpcNetHooks() {
    NetActorHooks& hooks = netActorHooks();
    hooks.globalNpcById = [](int32_t id) -> TKelnoVar* {
        return static_cast<TServerNPC*>(npcTable().findByHash(static_cast<uint32_t>(id)));
    };
    hooks.newNpc = [](int32_t id) -> TKelnoVar* { return new TServerNPC(id); };
    hooks.npcTileSize = [](TKelnoVar* o, double& width, double& height) {
        if (TServerNPC* npc = npcOf(o)) {
            const Point2F size = npc->getTileSize();
            width = size.x;
            height = size.y;
        }
    };
    hooks.registerGlobalNpc = [](TKelnoVar* o) {
        TServerNPC* npc = npcOf(o);
        if (!npc) return;
        npcList().add(npc);
        npcTable().addHashed(npc, static_cast<uint32_t>(npc->id));
    };
    // Out of the registry first, so no lookup can meet the deleted NPC whatever its
    // destructor unhooks.
    hooks.deleteNpc = [](TKelnoVar* o) {
        TServerNPC* npc = npcOf(o);
        if (!npc) return;
        npcList().remove(npc);
        npcTable().removeHashed(npc, static_cast<uint32_t>(npc->id));
        delete npc;
    };
    hooks.setNpcActive = [](TKelnoVar* o, bool active) {
        if (TServerNPC* npc = npcOf(o)) npc->setActive(active);
    };
    hooks.placeNpcInLevel = [](TKelnoVar* o, TKelnoVar* level) {
        if (TServerNPC* npc = npcOf(o)) npc->setLevel(asLevel(level));
    };
    hooks.npcLevel = [](TKelnoVar* o) -> TKelnoVar* {
        TServerNPC* npc = npcOf(o);
        return npc ? npc->level : nullptr;
    };
    hooks.addToExtraNpcList = [](TKelnoVar* l, TKelnoVar* npc) {
        TServerLevel* level = asLevel(l);
        if (level && level->nearbyNPCs && level->nearbyNPCs->indexOf(npc) < 0) level->nearbyNPCs->add(npc);
    };
    hooks.applyNpcAttributes = [](TKelnoVar* o, const TString& record) {
        TServerNPC* npc = npcOf(o);
        if (!npc) return;
        TString rest = record;
        npc->applyAttributes(rest);
    };
    hooks.loadNpcImage = [](TKelnoVar* o) {
        TServerNPC* npc = npcOf(o);
        if (npc && !npc->getImage().isEmpty()) npc->setImage(npc->getImage());
    };
    hooks.attachWaitingPlayers = [](TKelnoVar* o) {
        if (TServerNPC* npc = npcOf(o)) attachWaiting(*npc);
    };
    hooks.dropCarriedNpc = dropCarried;
    hooks.setNpcPosition = [](TKelnoVar* o, double x, double y) {
        TServerNPC* npc = npcOf(o);
        if (!npc) return;
        npc->setlocalx(x);
        npc->setlocaly(y);
    };
    hooks.updateNpcTreePosition = [](TKelnoVar* o) {
        if (TServerNPC* npc = npcOf(o)) npc->updateBSPPosition();
    };
    hooks.levelNpcList = [](TKelnoVar* l) -> TList* {
        TServerLevel* level = asLevel(l);
        return level ? &level->npcs : nullptr;
    };
    hooks.deleteAllNpcs = deleteEveryNpc;
    hooks.receiveKaniCode = receiveKaniCodeForAnimation;
    hooks.receiveKaniFile = receiveKaniFileForAnimation;
}
