#include "base/FileUpdates.h"

#include "base/ActorHooks.h"
#include "base/FileEventHooks.h"
#include "base/FileIndex.h"
#include "base/FileNameCache.h"
#include "base/FileSystem.h"
#include "base/FileUpdateHooks.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "base/TResourceObject.h"
#include "base/hooks.h"

namespace {

const TString& webFilesFolderName() {
    static const TString name("webfiles/");
    return name;
}

// The entry is taken out of the index without being deleted: out of its owner's alternatives
// when it is one (an alternative must not be merged a second time into the same list when it is
// registered again), else out of the table of primaries.
void takeOutOfIndex(TResourceObject* entry) {
    if (TResourceObject* owner = entry->owner) {
        if (owner->alternatives) {
            owner->alternatives->remove(entry);
            if (owner->alternatives->isEmpty()) {
                delete owner->alternatives;
                owner->alternatives = nullptr;
            }
        }
        entry->owner = nullptr;
    }
    if (fileIndex().contains(entry)) fileIndex().remove(entry);
}

// A name compared with the refreshed file's lower-case name: an empty name never matches.
bool isSameName(const TString& candidate, const TString& lower) {
    return !lower.isEmpty() && candidate == lower;
}

TString lowerCased(const TString& text) {
    return text.toLower();
}

// --- image caches, textures and fonts ------------------------------------------------------

TString imageCacheKey(const TString& name) {
    const ImageHooks& hooks = imageHooks();
    if (hooks.getImageCacheKey) return hooks.getImageCacheKey(name);
    return name.indexOf(urlMark()) >= 0 ? name : name.toLower();
}

void dropImages(const TString& name) {
    const ImageHooks& hooks = imageHooks();
    if (hooks.forgetCachedImage) hooks.forgetCachedImage(imageCacheKey(name));
    if (hooks.dropTexture) hooks.dropTexture(name);
}

void dropFonts(const TString& name, const TString& ext) {
    if (ext == ".ttf" && imageHooks().dropFontsOfFile) imageHooks().dropFontsOfFile(name);
}

// --- animations ----------------------------------------------------------------------------

void reloadAnimationFile(const TString& name, const TString& lower) {
    const AnimationHooks& hooks = animationHooks();
    const TString animationName = lower.subString(0, lower.length() - 5);  // without ".kani"
    TKelnoAni* animation = hooks.findani ? hooks.findani(animationName) : nullptr;
    if (!animation) return;
    if (hooks.setAnimationFileName) hooks.setAnimationFileName(animation, name);
    if (hooks.loadAnimation) hooks.loadAnimation(animationName, true);
    TList* users = hooks.getAnimationUsers ? hooks.getAnimationUsers(animation) : nullptr;
    if (!users || !hooks.reloadAnimation) return;
    // Reloading may change who uses the animation; every index is checked again.
    for (int i = 0; i < users->count(); ++i) {
        if (auto* object = static_cast<TKelnoVar*>(users->get(i))) hooks.reloadAnimation(object);
    }
}

// --- sounds and translations ---------------------------------------------------------------

void reloadSounds(const TString& lower, const TString& ext) {
    const SoundHooks& hooks = soundHooks();
    const TString music = hooks.getMusicFileName ? hooks.getMusicFileName() : TString();
    if ((ext == ".wav" || isSameName(music, lower)) && hooks.reloadSound) hooks.reloadSound(lower);
}

// --- player heads --------------------------------------------------------------------------

bool usesHeadImage(TKelnoVar* player, const TString& lower) {
    const TString head = lowerCased(playerHeadImage(player));
    if (isSameName(head, lower)) return true;
    if (!head.startsWith("khead") && !head.startsWith("zone_head")) return false;
    const AnimationHooks& hooks = animationHooks();
    return hooks.getParamOrAttr && isSameName(hooks.getParamOrAttr(player, 0, 1), lower);
}

void refreshHead(TKelnoVar* player, const TString& lower) {
    if (player && usesHeadImage(player, lower)) raisePlayerChanges(player, playerId(player));
}

void refreshPlayerHeads(const TString& lower, TKelnoVar* local) {
    TList* players = universePlayers();
    for (int i = 0; i < players->count(); ++i) refreshHead(static_cast<TKelnoVar*>(players->get(i)), lower);
    refreshHead(local, lower);
}

// --- tiles, tileset, maps and minimaps -----------------------------------------------------

void refreshTiles(const TString& lower, TKelnoVar* local) {
    if (levelHooks().redrawTilesUsingImage) levelHooks().redrawTilesUsingImage(local, lower);
}

void refreshTileset(const TString& lower) {
    const LevelHooks& hooks = levelHooks();
    const TString tileset = hooks.getTilesetImage ? hooks.getTilesetImage() : TString();
    if (isSameName(tileset, lower)) {
        if (hooks.clearTilesetImage) hooks.clearTilesetImage();
        if (hooks.updateTileset) hooks.updateTileset();
    } else if (hooks.isTilesetImage && hooks.isTilesetImage(lower)) {
        if (hooks.updateTileset) hooks.updateTileset();
    }
}

void refreshMaps(const TString& lower, const TString& ext, TKelnoVar* local) {
    if (!local) return;
    const LevelHooks& hooks = levelHooks();
    if (ext == ".kmap" && hooks.loadMap) hooks.loadMap(local, lower, true);
    TServerLevel* map = hooks.getCurrentMap ? hooks.getCurrentMap(local) : nullptr;
    if (map && hooks.getLevelFileName && isSameName(hooks.getLevelFileName(map), lower)) {
        if (hooks.releaseMapCells) hooks.releaseMapCells(map);
        if (hooks.rebuildMapCells) hooks.rebuildMapCells(map);
    }
    if (hooks.getMinimapImage && isSameName(hooks.getMinimapImage(local), lower)) {
        const TString text = hooks.getMinimapTextFile ? hooks.getMinimapTextFile(local) : TString();
        if (hooks.reloadMinimap) hooks.reloadMinimap(local, lower, text);
    }
    PendingMinimap* pending = hooks.getPendingMinimap ? hooks.getPendingMinimap() : nullptr;
    if (pending && isSameName(pending->image, lower)) {
        // The request is taken before it is passed on, so that setMinimap may remember a new one.
        const PendingMinimap request = *pending;
        pending->image.clear();
        if (hooks.setMinimap) hooks.setMinimap(local, request.image, request.textFile, request.x, request.y);
    }
}

// --- NPC images ----------------------------------------------------------------------------

void refreshNpcsOf(TList* npcs, const TString& lower) {
    if (!npcs) return;
    const AnimationHooks& hooks = animationHooks();
    for (int i = 0; i < npcs->count(); ++i) {
        auto* npc = static_cast<TKelnoVar*>(npcs->get(i));
        if (npc && isSameName(lowerCased(npcImage(npc)), lower) && hooks.updateBSPPosition) {
            hooks.updateBSPPosition(npc);
        }
    }
}

void refreshNpcsOfLevels(TList* levels, const TString& lower) {
    if (!levels || !levelHooks().getLevelNpcs) return;
    for (int i = 0; i < levels->count(); ++i) {
        if (auto* level = static_cast<TServerLevel*>(levels->get(i))) {
            refreshNpcsOf(levelHooks().getLevelNpcs(level), lower);
        }
    }
}

void refreshNpcImages(const TString& lower) {
    refreshNpcsOf(npcList(), lower);
    refreshNpcsOfLevels(levelHooks().getLevelList ? levelHooks().getLevelList() : nullptr, lower);
    refreshNpcsOfLevels(levelHooks().getMapList ? levelHooks().getMapList() : nullptr, lower);
}

// --- skins, tile definitions and the GUI ---------------------------------------------------

void refreshGui(const TString& lower) {
    const GuiHooks& hooks = guiHooks();
    TList* canvases = hooks.getCanvasList ? hooks.getCanvasList() : nullptr;
    if (!canvases || !hooks.onFileDownloaded) return;
    for (int i = 0; i < canvases->count(); ++i) {
        if (auto* canvas = static_cast<GuiCanvas*>(canvases->get(i))) hooks.onFileDownloaded(canvas, lower);
    }
}

// --- the index -----------------------------------------------------------------------------

TString eventFileName(const TString& name) {
    const TString& userFolder = getUserFolder();
    if (!userFolder.isEmpty() && name.startsWith(userFolder)) return name.subString(userFolder.length());
    return name;
}

// Brings the entry of path in line with the disk (known false: always; known true: only when
// the index has no entry). Returns the entry afterwards, or null.
TResourceObject* resyncEntry(TResourceObject* entry, const TString& path, bool known) {
    if (known && entry) return entry;
    if (!known && entry) {
        detachAlternatives(entry);
        takeOutOfIndex(entry);
    }
    int size = 0;
    int time = 0;
    if (getFileSizeAndTime(path, size, time)) {
        entry = registerFile(entry, getFileFolder(path), getFileName(path), size, static_cast<uint32_t>(time),
                             true);
    } else if (entry && !entry->isArchiveMember()) {
        delete entry;
        entry = nullptr;
    } else if (entry) {
        // A member lives as long as its archive lists it; it only goes back to its place.
        addIndexEntry(entry);
    }
    scheduleFileNameCacheSave();
    return entry;
}

// An alternative whose primary's file has gone from the disk takes the primary's place. A
// primary inside an archive is left alone: it exists as long as its archive lists it.
void replaceVanishedOwner(TResourceObject* entry) {
    TResourceObject* owner = entry->owner;
    if (!owner || owner->isArchiveMember() || isRegularFile(owner->folder + owner->name)) return;
    promoteAlternative(owner, entry);
    if (fileIndex().contains(owner)) fileIndex().remove(owner);
    fileIndex().add(entry);
    delete owner;
    scheduleFileNameCacheSave();
}

}  // namespace

void detachAlternatives(TResourceObject* entry) {
    if (!entry || !entry->alternatives) return;
    TList* list = entry->alternatives;
    if (list->count() >= 1) {
        auto* first = static_cast<TResourceObject*>(list->get(0));
        fileIndex().add(first);
        if (list->count() == 1) {
            first->owner = nullptr;
        } else {
            promoteAlternative(entry, first);
        }
    }
    if (entry->alternatives) {
        delete entry->alternatives;
        entry->alternatives = nullptr;
    }
}

void notifyFileUpdated(const TString& name, bool known) {
    if (name.isEmpty()) return;
    const TString path = name.indexOf(urlMark()) >= 0
                             ? getUserFolder() + webFilesFolderName() + percentEscapeFileName(name)
                             : name;
    TResourceObject* entry = resyncEntry(findEntryByFullPath(path), path, known);
    if (entry) replaceVanishedOwner(entry);

    host_fileUpdated(name);
    reloadFileDependants(name);

    if (entry && entry->memberCount() > 0) {
        // Copied: announcing a member must not depend on the archive's list staying as it is.
        TList members;
        members.assign(entry->members);
        for (int i = 0; i < members.count(); ++i) {
            auto* member = static_cast<TResourceObject*>(members.get(i));
            notifyFileUpdated(member->folder + member->name, true);
        }
    }
    raiseLevelFileUpdated(eventFileName(name));
}

void reloadFileDependants(const TString& name) {
    if (name.isEmpty()) return;
    TString lower = getLowerFileNameOrUrl(name);
    TString ext = getFileExtension(lower);
    if (ext == ".enc") {
        lower = lower.subString(0, lower.length() - 4);
        ext = getFileExtension(lower);
    }

    // 1, 2: images, textures and fonts, by the name as it was given.
    dropImages(name);
    dropFonts(name, ext);
    // 3: an animation file feeds its animation and nothing else.
    if (ext == ".kani") {
        reloadAnimationFile(name, lower);
        return;
    }
    // 4, 5: sounds and music, translations.
    reloadSounds(lower, ext);
    if (ext == ".po") reloadTranslationFile(lower);
    // 6 to 10: players, tiles, tileset, maps and minimaps, NPCs.
    TKelnoVar* local = levelHooks().localPlayer ? levelHooks().localPlayer() : nullptr;
    refreshPlayerHeads(lower, local);
    refreshTiles(lower, local);
    refreshTileset(lower);
    refreshMaps(lower, ext, local);
    refreshNpcImages(lower);
    // 11 to 13: skins, tile definitions, the GUI.
    if (guiHooks().reloadStyleFile) guiHooks().reloadStyleFile(lower);
    if (levelHooks().reloadTileDefinitions) levelHooks().reloadTileDefinitions(lower);
    refreshGui(lower);
}
