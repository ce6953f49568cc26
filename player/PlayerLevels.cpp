// Entering levels: the server's board road (enterLevel), the offline loader (loadLevelLocally,
// loadLevelFromBuffer), the steps both end in (levelChanged), and the view centring that every
// level change and every frame use.
#include <cmath>
#include <cstring>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/MathUtil.h"
#include "base/TByteBuffer.h"
#include "base/TStringList.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/hooks.h"
#include "level/LevelBoard.h"
#include "level/LevelFileNotice.h"
#include "level/TServerLevel.h"
#include "level/TServerLevelLink.h"
#include "level/TileDefinitions.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "player/hooks.h"
#include "vm/hooks.h"

namespace {

constexpr double kLevelSide = TServerLevel::kSize;
// The frames the level-failed notice stays.
constexpr int32_t kLevelFailedFrames = 40;

// The starts of the files the offline loader reads. The level reader also knows "KL-V1.04" and
// "KL-V1.05", but those are levels made for servers; shipped and demo levels are text levels.
constexpr const char* kAcceptedMagics[] = {"Z3-V1.03", "Z3-V1.04", "KL-V1.00", "KL-V1.01",
                                           "KL-V1.02", "KL-V1.03", "KLEVNW01"};
constexpr int kMagicLength = 8;

TKelnoVar* asVar(TPlayer* player) {
    return static_cast<TKelnoVar*>(player);
}

// The map cell of an object of a map level, from its position in map tiles.
bool mapCellOf(TKelnoVar* object, int32_t& column, int32_t& row) {
    auto* placed = dynamic_cast<TLevelObject*>(object);
    if (!placed) return false;
    column = saturateToInt32(std::floor(placed->getlocalx() / kLevelSide));
    row = saturateToInt32(std::floor(placed->getlocaly() / kLevelSide));
    return true;
}

void setObjectActive(TKelnoVar* object, bool on) {
    if (auto* kani = dynamic_cast<TKaniObject*>(object)) kani->setActive(on);
}

// A new listed level read from a whole file.
TServerLevel* newLevelFromFile(const TString& name, TByteBuffer* file) {
    auto* made = new TServerLevel(name);
    levelList().add(made);
    made->deleteProjectilesAndEffects();
    made->loadFromStream(file);
    return made;
}

}  // namespace

bool TPlayer::isAcceptedLevelFile(TByteBuffer* buffer, const TString& fileName) {
    if (!buffer) return false;
    char magic[kMagicLength] = {};
    buffer->position = 0;
    const int got = buffer->read(magic, kMagicLength);
    if (got == kMagicLength) {
        for (const char* accepted : kAcceptedMagics) {
            if (std::memcmp(magic, accepted, kMagicLength) == 0) return true;
        }
    }
    logFailure("Level " + fileName + " is not a level file this client reads", "levels");
    tellLevelFileProblem(fileName, LevelFileProblem::unreadable);
    return false;
}

TServerLevel* TPlayer::readLevelFileOffline(const TString& name) {
    if (currentClient()) return nullptr;
    TByteBuffer* file = loadFileBuffer(name, false);
    if (!file) return nullptr;
    TString path = getFullFilePath(name, true);
    if (path.isEmpty()) path = getLowerFileName(name);
    TServerLevel* made = isAcceptedLevelFile(file, path) ? newLevelFromFile(path, file) : nullptr;
    delete file;
    return made;
}

double TPlayer::viewOriginFor(double focus, int32_t viewSize) {
    // Whole pixels: the tile buffers scroll by pixels, and a fraction would blur every tile.
    const double focusPixel = std::floor(focus * 16.0 + 0.0001);
    const double halfView = std::floor(viewSize / 2.0 + 0.0001);
    return (focusPixel - halfView) / 16.0;
}

void TPlayer::moveIntoLevel(TServerLevel* target) {
    if (level && level != target) level->players.remove(asVar(this));
    setLevel(target);
    if (target && target->players.indexOf(asVar(this)) < 0) target->players.add(asVar(this));
    levelsChanged();
}

void TPlayer::enterLevel(const TString& board, bool raw) {
    // Without a client there is no server state to set: it reads as cleared.
    TClient* client = currentClient();
    if (client) client->loginStage = 6;
    playState = PlayState::playing;
    if (getHP() <= 0) setHP(0.5);

    const TString oldName = levelName;
    levelName = warpLevelName;
    sleepFrames = 0;

    TServerLevel* target = findLevel(levelName);
    if (!target) {
        target = new TServerLevel(levelName);
        levelList().add(target);
        target->loadFromWebLevelCache();
    }
    if (client && !client->currentLevelName.isEmpty() &&
        levelFileName(levelName) == client->currentLevelName) {
        client->currentLevel = target;
    }
    // The player is in the level before its board is drawn: the board steps draw the player's
    // neighbourhood.
    moveIntoLevel(target);

    if (raw) {
        // The links of a raw board arrive in a packet of their own.
        for (int i = target->links.count() - 1; i >= 0; --i)
            delete static_cast<TServerLevelLink*>(target->links.get(i));
        target->links.clear();
        applyFullBoard(*target, board);
        if (candidateMap) {
            candidateMap->mapViewX = -1000;
            candidateMap->mapViewY = -1000;
            candidateMap->mapViewColumn = -1;
            candidateMap->mapViewRow = -1;
        }
    } else {
        const TString chunks = board;
        std::vector<BoardArea> changed;
        applyBoardChanges(*target, chunks, changed);
        playerViews().repaintBoardAreas(*this, *target, changed);
    }
    respawnLevelName2 = levelName;
    levelChanged(oldName, raw);
}

void TPlayer::loadLevelLocally(const TString& name, double x, double y) {
    if (currentClient()) return;
    pendingWarpLevel.clear();
    warpLevelName = name;
    warpX = x;
    warpY = y;

    if (TServerLevel* loaded = findLevel(name)) {
        loadLevelFromBuffer(nullptr, loaded);
        return;
    }
    // Only indexed files: a name from a link or a script cannot reach anything else.
    TByteBuffer* file = loadFileBuffer(name, false);
    if (!file) return;
    warpLevelName = getFullFilePath(name, true);
    if (warpLevelName.isEmpty()) warpLevelName = getLowerFileName(name);
    loadLevelFromBuffer(file, nullptr);
    delete file;
}

bool TPlayer::loadLevelFromBuffer(TByteBuffer* buffer, TServerLevel* given) {
    if ((!buffer && !given) || currentClient()) return false;
    if (buffer && !isAcceptedLevelFile(buffer, warpLevelName)) {
        levelFailed = true;
        levelFailedFrames = kLevelFailedFrames;
        return false;
    }

    playState = PlayState::playing;
    const TString oldName = levelName;
    levelName = warpLevelName;

    TServerLevel* target = given ? given : newLevelFromFile(levelName, buffer);
    moveIntoLevel(target);
    levelChanged(oldName, false);
    return true;
}

void TPlayer::levelChanged(const TString& oldLevelName, bool forceRedraw) {
    if (TClient* client = currentClient()) client->sendLevelActivated();

    // A move to a level of the old neighbourhood keeps the buffers' tiles, shifted into the new
    // level's coordinates.
    bool movedWithinMap = false;
    if (level) {
        int32_t column = -1;
        int32_t row = -1;
        level->getViewGridPosition(column, row);
        if (column >= 0 && column <= 2 && row >= 0 && row <= 2) {
            bufferOriginX += 64 - 64 * column;
            bufferOriginY += 64 - 64 * row;
            movedWithinMap = true;
        }
    }

    const bool candidateChanged = switchToMapOfLevel(levelName);
    if (candidateChanged && mapPlayers) {
        for (int i = 0; i < mapPlayers->count(); ++i)
            setObjectActive(static_cast<TKelnoVar*>(mapPlayers->get(i)), false);
        mapPlayers->clear();
    }

    updateNeighbourLevels();

    // Ids below 1000 are the level's own NPCs, which stay behind.
    if (attachId >= 0 && attachId < 1000) detach();

    TServerLevel* oldMap = currentMap;
    updateMapMembership();
    if (oldMap && oldMap != currentMap) {
        for (int i = 0; i < oldMap->npcs.count(); ++i)
            setObjectActive(static_cast<TKelnoVar*>(oldMap->npcs.get(i)), false);
    }
    if (currentMap) {
        for (int i = 0; i < currentMap->npcs.count(); ++i) {
            auto* npc = static_cast<TKelnoVar*>(currentMap->npcs.get(i));
            int32_t column = 0;
            int32_t row = 0;
            if (!mapCellOf(npc, column, row)) continue;
            const bool near = std::abs(static_cast<int64_t>(column) - mapLevelX) <= 1 &&
                              std::abs(static_cast<int64_t>(row) - mapLevelY) <= 1;
            setObjectActive(npc, near);
        }
    }

    settingsSound().stopAllSoundEffects();

    if (!currentMap || currentMap != oldMap) {
        focusOverrideX = kNoFocusPoint;
        focusOverrideY = kNoFocusPoint;
        removeWeaponParticles();
    }

    if (actionState == ActionState::jumping) {
        jumpStartX += warpX - getlocalx();
        groundY += warpY - getlocaly();
    }
    if (!getAttachedTo()) {
        setlocalx(warpX);
        setlocaly(warpY);
    }
    centerView();
    deactivateOtherLevelNPCs();
    setActive(true);
    testSeats();
    notifyLevelEntered();

    if (!tiledefs::updateTileset() && (!movedWithinMap || forceRedraw || candidateChanged))
        playerViews().invalidateTileBuffers(*this);

    const bool inMapList = candidateMap && indexOfLevelFileName(levelName, candidateMap->levelNames) >= 0;
    offViewerMap = !inMapList;
    offViewerMinimap = indexOfLevelFileName(levelName, minimapLevels) < 0;

    // The respawn point follows the player across the border of its map, not within it.
    const bool oldInMapList =
        candidateMap && indexOfLevelFileName(oldLevelName, candidateMap->levelNames) >= 0;
    if (oldLevelName.isEmpty() || oldInMapList != inMapList) {
        respawnLevel = levelName;
        respawnX = getlocalx();
        respawnY = getlocaly();
        respawnDir = getdir();
    }

    if (clientOptions().microOn) settingsSound().startMicrophone();
}

void TPlayer::removeWeaponParticles() {
    // Particles placed in the old map's coordinates would fly on in the new one.
    if (!weapons) return;
    for (int i = 0; i < weapons->getArraySize(); ++i) {
        auto* kani = dynamic_cast<TKaniObject*>(weapons->getArrayCellObject(i));
        if (!kani) continue;
        for (int k = 0; k < kani->showImgs.count(); ++k) {
            if (auto* showImg = dynamic_cast<TLevelObject*>(kani->showImgAt(k)))
                playerDisplay().removeShowImgParticles(showImg);
        }
    }
}

void TPlayer::centerView() {
    setViewOrigin(viewOriginFor(getViewFocusX(), viewWidth), viewOriginFor(getViewFocusY(), viewHeight));
    updateSwimming();
}
