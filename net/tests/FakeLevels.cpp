// The recording world's fakes for the level and board packets and the level warp topic.
#include "net/tests/FakeLevels.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "base/FileSystem.h"
#include "net/ServerState.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/hooks.h"
#include "net/tests/RecordingWorld.h"
#include "script/TKelnoVar.h"

namespace net_test {

namespace {

std::unique_ptr<LevelFakes> g_fakes = std::make_unique<LevelFakes>();

void recordLevelCall(const std::string& line) {
    worldCalls().push_back(line);
}

std::string levelsNameOf(TKelnoVar* object) {
    return object ? str(object->name) : "null";
}

std::string lowerFileName(const std::string& name) {
    return str(getLowerFileName(TString(name.c_str(), static_cast<int>(name.size()))));
}

std::string number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

bool isLocal(TKelnoVar* player) {
    return g_fakes->world && player == g_fakes->world->localPlayer;
}

TKelnoVar* makeLevelObject(const std::string& name, bool isMap) {
    TKelnoVar* object = g_fakes->world->makeObject(name);
    FakeLevel& fields = g_fakes->made[object];
    fields.isMap = isMap;
    return object;
}

// As the contract says: finds or makes the awaited level (loaded from the cache when new),
// moves the player there, makes it current when the names match, login stage 6.
void enterLevel(TKelnoVar* player, const TString& data, bool raw) {
    LevelFakes& fakes = *g_fakes;
    const std::string name = fakes.player.awaitedName;
    recordLevelCall("enterLevel " + name + " raw=" + std::to_string(raw) + " bytes=" + std::to_string(data.length()));
    TKelnoVar* level = fakes.find(name, false);
    if (!level) {
        level = makeLevelObject(name, false);
        fakes.made[level].modTime = fakes.readCacheFile(name);
        fakes.levels.push_back(level);
    }
    if (raw) fakes.made[level].links.clear();
    if (FakeActor* fields = fakeFields(player)) {
        fields->level = level;
        fields->levelName = name;
        fields->x = fakes.player.awaitedX;
        fields->y = fakes.player.awaitedY;
    }
    if (TString(name.c_str()) == net_state::currentLevelName) {
        net_state::currentLevel = level;
        if (!currentClient()) net_state::packetLevel = level;
    }
    net_state::loginStage = 6;
}

std::string tilesText(const int32_t* tiles, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? "," : "") + std::to_string(tiles[i]);
    return out;
}

void fillLevelHooks() {
    NetLevelHooks& levels = netLevelHooks();
    levels.findLevel = [](const TString& name) { return g_fakes->find(str(name), false); };
    levels.findMap = [](const TString& name, bool create) -> TKelnoVar* {
        if (TKelnoVar* map = g_fakes->find(str(name), true)) return map;
        if (!create) return nullptr;
        recordLevelCall("findMap created " + str(name));
        TKelnoVar* map = makeLevelObject(str(name), true);
        g_fakes->maps.push_back(map);
        return map;
    };
    levels.levelName = [](TKelnoVar* level) { return level->name; };
    levels.isMapLevel = [](TKelnoVar* level) { return g_fakes->level(level) && g_fakes->level(level)->isMap; };
    levels.mapWidth = [](TKelnoVar* map) { return g_fakes->level(map) ? g_fakes->level(map)->mapWidth : 0; };
    levels.mapHeight = [](TKelnoVar* map) { return g_fakes->level(map) ? g_fakes->level(map)->mapHeight : 0; };
    levels.mapLevelCount = [](TKelnoVar* map) {
        return g_fakes->level(map) ? static_cast<int>(g_fakes->level(map)->mapNames.size()) : 0;
    };
    levels.mapLevelName = [](TKelnoVar* map, int index) {
        FakeLevel* fields = g_fakes->level(map);
        if (!fields || index < 0 || index >= static_cast<int>(fields->mapNames.size())) return TString();
        return TString(fields->mapNames[static_cast<size_t>(index)].c_str());
    };
    levels.deleteLevelLinks = [](TKelnoVar* level) {
        recordLevelCall("deleteLevelLinks " + levelsNameOf(level));
        if (FakeLevel* fields = g_fakes->level(level)) fields->links.clear();
    };
    levels.addLevelLink = [](TKelnoVar* level, const TString& text) {
        recordLevelCall("addLevelLink " + levelsNameOf(level) + " " + str(text));
        if (FakeLevel* fields = g_fakes->level(level)) fields->links.push_back(str(text));
    };
    levels.saveToWebLevelCache = [](TKelnoVar* level, const TString& time) {
        if (time.length() != 5) {
            recordLevelCall("saveToWebLevelCache " + levelsNameOf(level) + " length=" + std::to_string(time.length()));
            return;
        }
        const auto value = static_cast<uint32_t>(wire::readNumber(time.text(), 5));
        recordLevelCall("saveToWebLevelCache " + levelsNameOf(level) + " " + std::to_string(value));
        if (FakeLevel* fields = g_fakes->level(level)) fields->modTime = value;
        g_fakes->writeCacheFile(levelsNameOf(level), value);
    };
    levels.levelModTime = [](TKelnoVar* level) { return g_fakes->level(level) ? g_fakes->level(level)->modTime : 0u; };
    levels.clearNeighbourhoodMark = [](TKelnoVar* level) {
        recordLevelCall("clearNeighbourhoodMark " + levelsNameOf(level));
        if (FakeLevel* fields = g_fakes->level(level)) fields->neighbourhood = false;
    };
    levels.newLevel = [](const TString& name) {
        recordLevelCall("newLevel " + str(name));
        return makeLevelObject(str(name), false);
    };
    levels.loadFromWebLevelCache = [](TKelnoVar* level) {
        recordLevelCall("loadFromWebLevelCache " + levelsNameOf(level));
        if (FakeLevel* fields = g_fakes->level(level)) fields->modTime = g_fakes->readCacheFile(levelsNameOf(level));
    };
    levels.addToLevelList = [](TKelnoVar* level) {
        recordLevelCall("addToLevelList " + levelsNameOf(level));
        g_fakes->levels.push_back(level);
    };
    levels.deleteLevel = [](TKelnoVar* level) {
        recordLevelCall("deleteLevel " + levelsNameOf(level));
        g_fakes->made.erase(level);
        delete level;
    };
    levels.heightGrid = [](TKelnoVar* level) {
        NetLevelHooks::HeightGrid grid;
        if (FakeLevel* fields = g_fakes->level(level)) {
            fields->hasGrid = true;
            grid.heights = fields->heights;
            grid.set = &fields->heightsSet;
        }
        return grid;
    };
    levels.updateGroundHeights = [](TKelnoVar* level) { recordLevelCall("updateGroundHeights " + levelsNameOf(level)); };
    levels.viewGridPosition = [](TKelnoVar* level, int& column, int& row) {
        if (FakeLevel* fields = g_fakes->level(level)) {
            column = fields->gridColumn;
            row = fields->gridRow;
        }
    };
}

void fillPlayerHooks() {
    NetLocalPlayerHooks& player = netLocalPlayerHooks();
    player.enterLevel = enterLevel;
    player.applyBoardChanges = [](TKelnoVar*, TKelnoVar* level, const TString& data) {
        recordLevelCall("applyBoardChanges " + levelsNameOf(level) + " " + std::to_string(data.length()));
    };
    player.applyRawBoard = [](TKelnoVar*, TKelnoVar* level, const TString& data, bool redraw) {
        recordLevelCall("applyRawBoard " + levelsNameOf(level) + " " + std::to_string(data.length()) +
               " redraw=" + std::to_string(redraw));
    };
    player.applyBoardLayerData = [](TKelnoVar*, TKelnoVar* level, const TString& data, bool redraw) {
        recordLevelCall("applyBoardLayerData " + levelsNameOf(level) + " " + std::to_string(data.length()) +
               " redraw=" + std::to_string(redraw));
    };
    player.modifyLevelBoard = [](TKelnoVar*, TKelnoVar* level, int layer, int x, int y, int width, int height,
                                 const int32_t* tiles, bool send) {
        recordLevelCall("modifyLevelBoard " + levelsNameOf(level) + " layer=" + std::to_string(layer) + " " + std::to_string(x) +
               "," + std::to_string(y) + " " + std::to_string(width) + "x" + std::to_string(height) +
               " tiles=" + tilesText(tiles, width * height) + " send=" + std::to_string(send));
    };
    player.setMinimap = [](TKelnoVar*, const TString& image, const TString& textFile, double x, double y) {
        recordLevelCall("setMinimap " + str(image) + " " + str(textFile) + " " + number(x) + " " + number(y));
    };
    player.redrawTilesArea = [](TKelnoVar*, int layer, int x, int y, int width, int height) {
        recordLevelCall("redrawTilesArea " + std::to_string(layer) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
               std::to_string(width) + " " + std::to_string(height));
    };
    player.setMapColumn = [](TKelnoVar* p, int column) {
        recordLevelCall("setMapColumn " + std::to_string(column));
        if (FakeActor* fields = fakeFields(p)) fields->mapColumn = column;
    };
    player.setMapRow = [](TKelnoVar* p, int row) {
        recordLevelCall("setMapRow " + std::to_string(row));
        if (FakeActor* fields = fakeFields(p)) fields->mapRow = row;
    };
    player.playerMap = [](TKelnoVar* p) { return isLocal(p) ? g_fakes->player.map : nullptr; };
    player.awaitedLevelName = [](TKelnoVar* p) {
        return isLocal(p) ? TString(g_fakes->player.awaitedName.c_str()) : TString();
    };
    player.setAwaitedLevel = [](TKelnoVar* p, const TString& name, double x, double y) {
        if (!isLocal(p)) return;
        g_fakes->player.awaitedName = str(name);
        g_fakes->player.awaitedX = x;
        g_fakes->player.awaitedY = y;
    };
    player.setWarpRecord = [](TKelnoVar* p, const TString& name, double x, double y) {
        if (!isLocal(p)) return;
        g_fakes->player.warpName = str(name);
        g_fakes->player.warpX = x;
        g_fakes->player.warpY = y;
    };
    player.clearWarpRequest = [](TKelnoVar* p) {
        recordLevelCall("clearWarpRequest");
        if (isLocal(p)) g_fakes->player.warpRequest.clear();
    };
    player.playerState = [](TKelnoVar* p) { return isLocal(p) ? g_fakes->player.state : 0; };
    player.neighbourLevelName = [](TKelnoVar* p, int index) {
        if (!isLocal(p) || index < 0 || index >= 9) return TString();
        return TString(g_fakes->player.neighbours[index].c_str());
    };
    player.setPosition = [](TKelnoVar* p, double x, double y) {
        recordLevelCall("setPosition " + number(x) + " " + number(y));
        if (FakeActor* fields = fakeFields(p)) {
            fields->x = x;
            fields->y = y;
        }
    };
}

}  // namespace

TKelnoVar* LevelFakes::addLevel(const std::string& name, uint32_t modTime) {
    TKelnoVar* level = makeLevelObject(name, false);
    made[level].modTime = modTime;
    levels.push_back(level);
    return level;
}

TKelnoVar* LevelFakes::addMap(const std::string& name, int width, int height, const std::vector<std::string>& names) {
    TKelnoVar* map = makeLevelObject(name, true);
    FakeLevel& fields = made[map];
    fields.mapWidth = width;
    fields.mapHeight = height;
    fields.mapNames = names;
    maps.push_back(map);
    return map;
}

FakeLevel* LevelFakes::level(TKelnoVar* object) {
    auto it = made.find(object);
    return it == made.end() ? nullptr : &it->second;
}

TKelnoVar* LevelFakes::find(const std::string& name, bool inMaps) const {
    const std::string wanted = lowerFileName(name);
    for (TKelnoVar* object : inMaps ? maps : levels) {
        if (lowerFileName(str(object->name)) == wanted) return object;
    }
    return nullptr;
}

std::string LevelFakes::cachePath(const std::string& name) const {
    return world->userFolder() + "weblevels/" + name;
}

void LevelFakes::writeCacheFile(const std::string& name, uint32_t time) const {
    const std::string path = cachePath(name);
    createFoldersForFile(TString(path.c_str()));
    std::ofstream(path, std::ios::binary) << time;
}

uint32_t LevelFakes::readCacheFile(const std::string& name) const {
    std::ifstream in(cachePath(name), std::ios::binary);
    uint32_t time = 0;
    if (!(in >> time)) return 0;
    return time;
}

LevelFakes& levelFakes() {
    return *g_fakes;
}

void fillLevelFakes(RecordingWorld& world) {
    g_fakes = std::make_unique<LevelFakes>();
    g_fakes->world = &world;
    fillLevelHooks();
    fillPlayerHooks();
}

void resetLevelFakes() {
    // The world deletes the objects; only the fields go.
    g_fakes = std::make_unique<LevelFakes>();
}

}  // namespace net_test
