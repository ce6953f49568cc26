// The refresh steps of a file update that belong to players and NPCs: players whose head is made
// from the updated file tell the scripts, and NPCs drawn with it take their new size in the
// level's trees.
#include "actors/FileRefreshers.h"

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "base/FileUpdates.h"
#include "base/TList.h"
#include "client/SessionState.h"
#include "level/TServerLevel.h"
#include "script/TScriptUniverse.h"

namespace {

const TString& playerChangesEvent() {
    static const TString& name = *new TString("onPlayerChanges");
    return name;
}

// Whether the player's head is drawn from the file: its head image itself, or, for the heads
// made from a server image ("khead…", "zone_head…"), the image its attribute 1 names.
bool headUsesFile(TServerPlayer& player, const TString& lower) {
    const TString head = player.headimg.toLower();
    if (head == lower) return true;
    if (head.startsWith("khead") || head.startsWith("zone_head"))
        return player.getParamOrAttr(false, 1) == lower;
    return false;
}

void refreshHead(TKelnoVar* object, const TString& lower) {
    auto* player = dynamic_cast<TServerPlayer*>(object);
    if (!player || !headUsesFile(*player, lower) || !currentUniverse) return;
    currentUniverse->triggerEvent(playerChangesEvent(), "oi", object, player->id);
}

bool refreshPlayerHeads(const FileRefresh& file) {
    if (currentUniverse && currentUniverse->allPlayers) {
        TList* players = currentUniverse->allPlayers;
        // An event's script may change the list: the count is read anew each time.
        for (int i = 0; i < players->count(); ++i)
            refreshHead(static_cast<TKelnoVar*>(players->get(i)), file.lower);
    }
    refreshHead(localPlayer(), file.lower);
    return false;
}

void refreshImagesIn(TList& npcs, const TString& lower) {
    for (int i = 0; i < npcs.count(); ++i) {
        auto* npc = dynamic_cast<TServerNPC*>(static_cast<TKelnoVar*>(npcs.get(i)));
        if (npc && npc->getImage().toLower() == lower) npc->updateBSPPosition();
    }
}

bool refreshNpcImages(const FileRefresh& file) {
    refreshImagesIn(npcList(), file.lower);
    for (TList* levels : {&levelList(), &mapList()}) {
        for (int i = 0; i < levels->count(); ++i) {
            if (auto* level = static_cast<TServerLevel*>(levels->get(i)))
                refreshImagesIn(level->npcs, file.lower);
        }
    }
    return false;
}

}  // namespace

void installActorFileRefreshers() {
    addFileRefresher(FileRefreshStep::playerHeads, refreshPlayerHeads);
    addFileRefresher(FileRefreshStep::npcImages, refreshNpcImages);
}
