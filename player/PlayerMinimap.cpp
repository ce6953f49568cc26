// The local player's minimap: a grid of levels, named in a text file (or by the world map the
// player is on), drawn from an image by the HUD. Asking for one, loading it, the request that
// waits for its text file, the refresh when that file arrives, and the players' places on it.
//
// A text file is a server's (or a script's) data: its names are bounded so that a hostile file
// cannot make a grid the markers' arithmetic or the name lookups choke on.
#include <memory>

#include "actors/TServerPlayer.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FileUpdates.h"
#include "base/Log.h"
#include "base/MathUtil.h"
#include "base/TByteBuffer.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "client/SessionState.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "script/TScriptUniverse.h"

namespace {

constexpr int32_t kLevelTiles = 64;
constexpr const char* kCategory = "levels";

// A setminimap whose text file was not here yet; one for the whole process, replaced by a later
// request and emptied once its file arrived.
struct PendingMinimap {
    TString textFile;
    TString imageFile;
    double x = 0;
    double y = 0;
};

PendingMinimap& pendingMinimap() {
    static PendingMinimap* pending = new PendingMinimap;
    return *pending;
}

void logLoaded(const TString& source) {
    static const TString& kLoaded = *new TString("Loaded minimap from ");
    logMessage(kLoaded + getLowerFileName(source), 0.5, 0, 0, kCategory);
}

void logRefused(const TString& path, const char* what, int32_t limit) {
    TString line = "Refused minimap ";
    line += getLowerFileName(path);
    line += ": more than ";
    line += limit;
    line += " ";
    line += what;
    logFailure(line, kCategory);
}

TPlayer* asLocalPlayer(TKelnoVar* object) {
    return dynamic_cast<TPlayer*>(object);
}

// Whether the player counts as on the minimap: its level is listed, or (on a world map with its
// own minimap) it stands on that map.
bool onMinimap(const TServerPlayer& player, const TStringList* names, const TString& mapFile) {
    if (!mapFile.isEmpty() && !player.mapName.isEmpty() && levelFileName(player.mapName) == mapFile)
        return true;
    return !player.levelName.isEmpty() && names && indexOfLevelFileName(player.levelName, names) >= 0;
}

bool refreshMinimapFiles(const FileRefresh& file) {
    TList& players = localPlayers();
    for (int i = 0; i < players.count(); ++i) {
        TPlayer* player = asLocalPlayer(static_cast<TKelnoVar*>(players.get(i)));
        if (player && !player->minimapListFile.isEmpty() &&
            getLowerFileName(player->minimapListFile) == file.lower)
            player->loadMinimap(player->minimapListFile, player->minimapImageFile);
    }
    PendingMinimap& pending = pendingMinimap();
    if (!pending.textFile.isEmpty() && getLowerFileName(pending.textFile) == file.lower) {
        // Taken first: setMinimap may store a new request.
        const PendingMinimap request = pending;
        pending.textFile.clear();
        if (TPlayer* player = asLocalPlayer(localPlayer()))
            player->setMinimap(request.textFile, request.imageFile, request.x, request.y);
    }
    return false;
}

}  // namespace

void TPlayer::setMinimap(const TString& textFile, const TString& imageFile, double x, double y) {
    TClient* client = currentClient();
    if (isFileIndexed(textFile)) {
        if (client) client->requestFileUpdate(textFile);
        minimapPosX = saturateToInt32(x * kLevelTiles);
        minimapPosY = saturateToInt32(y * kLevelTiles);
        loadMinimap(textFile, imageFile);
        return;
    }
    // Asked for already: its arrival loads it.
    if (textFile == minimapListFile) return;
    // Offline nothing can bring the file.
    if (!client) return;
    pendingMinimap() = PendingMinimap{textFile, imageFile, x, y};
    client->requestFile(textFile);
}

void TPlayer::loadMinimap(const TString& textFile, const TString& imageFile) {
    minimapListFile = textFile;
    minimapImageFile = imageFile;
    if (minimapPosX < 0) minimapPosX = 0;
    if (minimapPosY < 0) minimapPosY = 0;

    // A world map with its own minimap image is its own minimap, whatever file was named: the
    // map the player's level chose (candidateMap), which stays while the player steps off it.
    if (TServerLevel* map = candidateMap; map && !map->minimapImage.isEmpty()) {
        if (!minimapLevels) minimapLevels = new TStringList;
        minimapLevels->assign(map->levelNames);
        minimapColumns = map->mapWidth;
        minimapRows = map->mapHeight;
        minimapImage = map->minimapImage;
        minimapPosX = 0;
        minimapPosY = saturateToInt32(double(minimapRows) * kLevelTiles);
        refreshMinimapPositions();
        logLoaded(map->fileName);
        return;
    }

    const TString path = getFullFilePath(textFile, true);
    if (!path.isEmpty()) {
        int32_t columns = 0;
        std::unique_ptr<TStringList> names(readMinimapTextFile(path, columns));
        if (names && columns >= 1) {
            delete minimapLevels;
            minimapRows = names->count() / columns;
            minimapLevels = names.release();
            minimapColumns = columns;
            minimapImage = imageFile;
            refreshMinimapPositions();
            logLoaded(path);
            return;
        }
        if (!minimapLevels) minimapLevels = new TStringList;
        minimapLevels->clear();
        minimapColumns = 1;
        minimapRows = 1;
    }

    // The default position stays on the grid.
    const int64_t width = int64_t{minimapColumns} * kLevelTiles;
    const int64_t height = int64_t{minimapRows} * kLevelTiles;
    if (minimapPosX >= width) minimapPosX = saturateInt64ToInt32(width - 1);
    if (minimapPosY >= height) minimapPosY = saturateInt64ToInt32(height - 1);
}

TStringList* TPlayer::readMinimapTextFile(const TString& path, int32_t& columns) {
    columns = 0;
    std::unique_ptr<TByteBuffer> file(loadFileBuffer(path, false));
    if (!file) return nullptr;
    TStringList lines;
    lines.loadLines(file.get());
    auto names = std::make_unique<TStringList>();
    TStringList tokens;
    for (int i = 0; i < lines.count(); ++i) {
        const TString& line = lines.at(i);
        if (line.isEmpty()) break;
        tokens.loadTokens(line);
        if (i == 0) {
            if (tokens.count() > kMinimapMaxColumns) {
                logRefused(path, "columns", kMinimapMaxColumns);
                return nullptr;
            }
            columns = tokens.count();
        }
        if (names->count() + tokens.count() > kMinimapMaxNames) {
            columns = 0;
            logRefused(path, "levels", kMinimapMaxNames);
            return nullptr;
        }
        for (int k = 0; k < tokens.count(); ++k) names->add(getLowerFileName(tokens.at(k)));
    }
    return names.release();
}

void TPlayer::refreshMinimapPositions() {
    // On a world map with its own minimap, the players the server places on that map are on it
    // even before their level is known here.
    const TString mapFile =
        candidateMap && candidateMap->isMap ? levelFileName(candidateMap->fileName) : TString();

    minimapX = minimapPosX;
    minimapY = minimapPosY;
    offViewerMinimap = !onMinimap(*this, minimapLevels, TString());
    updateMapPosition(this, false);

    TScriptUniverse* universe = currentUniverse;
    if (!universe || !universe->allPlayers) return;
    TList& players = *universe->allPlayers;
    for (int i = 0; i < players.count(); ++i) {
        auto* player = dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(players.get(i)));
        if (!player || player == this) continue;
        player->minimapX = minimapPosX;
        player->minimapY = minimapPosY;
        player->offViewerMinimap = !onMinimap(*player, minimapLevels, mapFile);
        player->updateMapPosition(this, false);
    }
}

void TPlayer::installMinimapRefresher() {
    addFileRefresher(FileRefreshStep::maps, refreshMinimapFiles);
}
