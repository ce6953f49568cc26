// The per-frame level pass, the entering events, the draw hooks and the fixed-step driver.
//
// The frame walks only the lists that hold work (projectiles, fading show-images, NPCs with
// queued moves, the players passing through), so a level full of idle NPCs costs next to nothing.
// The walks that may remove entries go from the last to the first: only the current entry or
// entries already visited can shift then. Nothing here allocates per frame.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "anim/TKaniObject.h"
#include "anim/TLevelObject.h"
#include "base/Clock.h"
#include "base/MathUtil.h"
#include "base/Profiler.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "level/LocalView.h"
#include "level/TProjectile.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "script/ScriptEvent.h"
#include "script/hooks.h"

namespace {

constexpr script_event kPlayerEntersEvent = static_cast<script_event>(0);
constexpr double kFixedStep = 0.05;
constexpr int kMaxFixedSteps = 20;

// Online, the level work of a frame and the entering events belong to the map the local player
// is on (or, off any map, to its level): a member level of that map does not do it again.
bool localPlayerMapAllows(const TServerLevel* level) {
    if (!currentClient()) return true;
    TServerLevel* currentMap = localPlayerWorld().currentMap(ownLocalPlayer());
    return !currentMap || currentMap == level;
}

// Takes the entry out at its index (where the backward walks find it), or wherever it went.
void removeEntry(TList& list, int index, void* entry) {
    if (index < list.count() && list.get(index) == entry) {
        list.removeAt(index);
    } else {
        list.remove(entry);
    }
}

void addOwnDrawObjects(TKelnoVar* object, DrawContext* viewer) {
    if (auto* drawable = asDrawableObject(object)) drawable->addDrawObjects(viewer);
}

// Whether a grid cell lies within one cell of the player's cell (or anywhere, off a map).
bool cellInRange(bool onMap, int32_t playerColumn, int32_t playerRow, int32_t column, int32_t row) {
    if (!onMap) return true;
    return std::llabs(int64_t{playerColumn} - column) <= 1 && std::llabs(int64_t{playerRow} - row) <= 1;
}

}  // namespace

// --- the frame --------------------------------------------------------------------------------

void TServerLevel::animate() {
    animateProjectiles();
    animateNPCs();
}

void TServerLevel::animateProjectiles() {
    if (projectiles.isEmpty()) return;
    PROFILE_SECTION("AnimateLevel_Projectiles");
    for (int i = projectiles.count() - 1; i >= 0; --i) {
        // A step may end other flights of the level; what is gone is not visited.
        if (i >= projectiles.count()) continue;
        // Scripts see the list as an array: what is no projectile there does not fly.
        auto* projectile = dynamic_cast<TProjectile*>(static_cast<TKelnoVar*>(projectiles.get(i)));
        if (!projectile || !projectile->step()) continue;
        projectile->onEnd();
        removeEntry(projectiles, i, projectile);
        delete projectile;
    }
}

void TServerLevel::animateNPCs() {
    PROFILE_SECTION("AnimateLevel_NPCs");

    for (int i = fadingShowImgs.count() - 1; i >= 0; --i) {
        if (i >= fadingShowImgs.count()) continue;
        auto* showImg = static_cast<TKelnoVar*>(fadingShowImgs.get(i));
        if (showImg) {
            showImages().playShowImage(showImg);
            if (showImages().showImgLiveParticles(showImg) > 0) continue;
        }
        removeEntry(fadingShowImgs, i, showImg);
        delete showImg;
    }

    if (movingNPCs) {
        // A finished queue takes its NPC out of the list during its own step.
        for (int i = movingNPCs->count() - 1; i >= 0; --i) {
            if (i < movingNPCs->count())
                clientActors().npcMovementStep(static_cast<TKaniObject*>(movingNPCs->get(i)));
        }
    }

    // An inner level's players move with its owner; on a map, the map animates its levels'
    // players once (the member levels would do it a second time).
    if (ownerObject || !localPlayerMapAllows(this)) return;
    TKelnoVar* local = localPlayer();
    for (int i = 0; i < players.count(); ++i) {
        auto* player = static_cast<TKelnoVar*>(players.get(i));
        if (player == local) continue;
        if (auto* object = dynamic_cast<TLevelObject*>(player)) object->playAnimation();
    }
}

void TServerLevel::deleteProjectilesAndEffects() {
    while (!projectiles.isEmpty()) {
        const int last = projectiles.count() - 1;
        auto* projectile = static_cast<TKelnoVar*>(projectiles.get(last));
        projectiles.removeAt(last);
        delete projectile;
    }
    // Taken out first: a show-image's destructor may look for itself in the list.
    while (!fadingShowImgs.isEmpty()) {
        auto* showImg = static_cast<TKelnoVar*>(fadingShowImgs.get(0));
        fadingShowImgs.removeAt(0);
        delete showImg;
    }
}

// --- drawing ----------------------------------------------------------------------------------

void TServerLevel::addDrawObjects(DrawContext* viewer) {
    if (!viewer) return;
    addEffectDrawObjects(viewer, false);
    // On a map the world view gathers the NPCs and players of all its levels itself.
    if (viewer->onWorldMap()) return;
    const uint32_t flags = viewer->viewFlags();
    if (flags & kViewShowsNPCs) {
        for (int i = 0; i < npcs.count(); ++i)
            addOwnDrawObjects(static_cast<TKelnoVar*>(npcs.get(i)), viewer);
    }
    if (flags & kViewShowsPlayers) {
        // The viewer lists itself right after its level (its own view flag decides), so its place
        // in its level's players must not list it a second time.
        const TKelnoVar* const viewerObject = viewer->viewerObject();
        for (int i = 0; i < players.count(); ++i) {
            auto* player = static_cast<TKelnoVar*>(players.get(i));
            if (player == viewerObject) continue;
            // A player standing on an object is drawn with that object.
            auto* object = dynamic_cast<TLevelObject*>(player);
            if (object && object->getAttachedTo()) continue;
            addOwnDrawObjects(player, viewer);
        }
    }
}

void TServerLevel::addEffectDrawObjects(DrawContext* viewer, bool skip) {
    if (skip) return;
    for (int i = 0; i < projectiles.count(); ++i) {
        addOwnDrawObjects(static_cast<TKelnoVar*>(projectiles.get(i)), viewer);
    }
    for (int i = 0; i < fadingShowImgs.count(); ++i) {
        addOwnDrawObjects(static_cast<TKelnoVar*>(fadingShowImgs.get(i)), viewer);
    }
}

// --- entering ---------------------------------------------------------------------------------

void TServerLevel::notifyPlayerEnters(const TString& oldName, int32_t oldColumn, int32_t oldRow,
                                      int32_t newColumn, int32_t newRow) {
    if (currentClient() && !localPlayer()) return;
    if (!localPlayerMapAllows(this)) return;
    const bool same = oldName == levelName;
    if (same && oldColumn == newColumn && oldRow == newRow) return;

    auto cameIntoRange = [&](int32_t column, int32_t row) {
        const bool wasInRange = same && cellInRange(isMap, oldColumn, oldRow, column, row);
        return !wasInRange && cellInRange(isMap, newColumn, newRow, column, row);
    };

    // A script that handles the event may change the lists: deliver to a copy.
    TList receivers;
    TList* npcList = getActiveNPCs();
    for (int i = 0; i < npcList->count(); ++i) {
        auto* npc = static_cast<TKelnoVar*>(npcList->get(i));
        auto* object = dynamic_cast<TLevelObject*>(npc);
        if (object && cameIntoRange(object->mapX, object->mapY)) receivers.add(npc);
    }
    for (int i = 0; i < projectiles.count(); ++i) {
        auto* projectile = dynamic_cast<TKaniObject*>(static_cast<TKelnoVar*>(projectiles.get(i)));
        if (projectile && projectile->scriptNPC && cameIntoRange(projectile->mapX, projectile->mapY)) {
            receivers.add(projectile->scriptNPC);
        }
    }
    for (int i = 0; i < receivers.count(); ++i) {
        static_cast<TKelnoVar*>(receivers.get(i))->receiveEvent(TString(), kPlayerEntersEvent, nullptr);
    }
}

// --- the fixed-step driver ----------------------------------------------------------------------

bool runFixedSteps(TLevelObject* object) {
    if (!object) return false;
    const double now = getAbsoluteTime();
    double& last = object->fixedStepTime;
    if (now < last) last = now;

    int steps = 1;
    if (last != 0) {
        const double due = (now - last) / kFixedStep + 0.0001;
        if (!(due >= 1)) return false;
        steps = due >= kMaxFixedSteps ? kMaxFixedSteps : static_cast<int>(std::floor(due));
    }
    // A long stall is caught up by at most kMaxFixedSteps steps; the rest is dropped.
    if (steps < kMaxFixedSteps && last != 0) {
        last += steps * kFixedStep;
    } else {
        last = now;
    }
    for (int i = 0; i < steps; ++i) object->playAnimation();
    return true;
}

// --- player orders ------------------------------------------------------------------------------

namespace {

// The difference as a sort order: its sign, and its value whenever that fits in 32 bits (two
// far-apart positions or ids must not wrap round to the wrong order).
int32_t orderOf(int64_t difference) {
    return saturateInt64ToInt32(difference);
}

int32_t compareByPlace(TKaniObject* a, TKaniObject* b, Point2I RemotePlayerMapPlace::*position) {
    RemotePlayerMapPlace placeA;
    RemotePlayerMapPlace placeB;
    clientActors().mapPlace(a, placeA);
    clientActors().mapPlace(b, placeB);
    const Point2I& pa = placeA.*position;
    const Point2I& pb = placeB.*position;
    if (pa.y != pb.y) return orderOf(int64_t{pa.y} - pb.y);
    if (pa.x != pb.x) return orderOf(int64_t{pa.x} - pb.x);
    return orderOf(int64_t{scriptActors().playerId(a)} - scriptActors().playerId(b));
}

}  // namespace

int32_t compareByMapPosition(TKaniObject* a, TKaniObject* b) {
    return compareByPlace(a, b, &RemotePlayerMapPlace::bigMap);
}

int32_t compareByMinimapPosition(TKaniObject* a, TKaniObject* b) {
    return compareByPlace(a, b, &RemotePlayerMapPlace::minimap);
}
