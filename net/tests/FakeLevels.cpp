// The recording world's fakes for the level and board packets and the level warp topic.
#include "net/tests/FakeLevels.h"

#include <fstream>
#include <memory>

#include "base/FileSystem.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/hooks.h"
#include "net/tests/RecordingWorld.h"
#include "script/TKelnoVar.h"

namespace net_test {

namespace {

// Replaced but never left null, so levelFakes() can be dereferenced even with no world. In that
// state its world pointer is null: look-ups by player answer empty, but adding levels or building
// cache paths needs fillLevelFakes first.
std::unique_ptr<LevelFakes> g_fakes = std::make_unique<LevelFakes>();

void recordLevelCall(const std::string& line) {
    worldCalls().push_back(line);
}

std::string lowerFileName(const std::string& name) {
    return str(getLowerFileName(TString(name.c_str(), static_cast<int>(name.size()))));
}

bool isLocal(const void* player) {
    return g_fakes->world && player == g_fakes->world->localPlayer;
}

// Indexing made creates the entry, which is how level() later tells the fakes' own objects from
// others. The caller still has to put the object in a list.
TKelnoVar* makeLevelObject(const std::string& name, bool isMap) {
    TKelnoVar* object = g_fakes->world->makeObject(name);
    FakeLevel& fields = g_fakes->made[object];
    fields.isMap = isMap;
    return object;
}

}  // namespace

TString WorldLevels::levelName(TServerLevel* level) {
    return level ? objectOf(level)->name : TString();
}

void WorldLocalPlayer::redrawTilesArea(TLevelObject* player, int layer, int x, int y, int width, int height) {
    if (!player) return;
    recordLevelCall("redrawTilesArea " + std::to_string(layer) + " " + std::to_string(x) + " " +
                    std::to_string(y) + " " + std::to_string(width) + " " + std::to_string(height));
}

TString LevelFakes::neighbourName(const void* player, int index) const {
    // The bounds are tested before the array is touched. The parameter hides the member of the
    // same name, hence this->player below.
    if (!isLocal(player) || index < 0 || index >= 9) return TString();
    return TString(this->player.neighbours[index].c_str());
}

TKelnoVar* LevelFakes::addLevel(const std::string& name, uint32_t modTime) {
    TKelnoVar* level = makeLevelObject(name, false);
    made[level].modTime = modTime;
    levels.push_back(level);
    return level;
}

// The number of names is not compared with width x height, so a 2 x 2 map given three names keeps
// just three.
TKelnoVar* LevelFakes::addMap(const std::string& name, int width, int height,
                              const std::vector<std::string>& names) {
    TKelnoVar* map = makeLevelObject(name, true);
    FakeLevel& fields = made[map];
    fields.mapWidth = width;
    fields.mapHeight = height;
    fields.mapNames = names;
    maps.push_back(map);
    return map;
}

// The pointer stays good while more levels are added, since std::map does not move its entries; it
// dies when the fakes are replaced.
FakeLevel* LevelFakes::level(TKelnoVar* object) {
    auto it = made.find(object);
    return it == made.end() ? nullptr : &it->second;
}

TKelnoVar* LevelFakes::find(const std::string& name, bool inMaps) const {
    const std::string wanted = lowerFileName(name);
    // Names are not kept unique on adding, so among duplicates the one added first wins.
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
    // The temporary stream closes at the end of this statement, so a read straight afterwards sees
    // the whole number.
    std::ofstream(path, std::ios::binary) << time;
}

uint32_t LevelFakes::readCacheFile(const std::string& name) const {
    std::ifstream in(cachePath(name), std::ios::binary);
    uint32_t time = 0;
    // A file holding "0" reads the same as a missing one.
    if (!(in >> time)) return 0;
    return time;
}

LevelFakes& levelFakes() {
    return *g_fakes;
}

// Starting from new fakes drops pointers to objects of an earlier world. The world is kept by
// address and must outlive its use here.
void fillLevelFakes(RecordingWorld& world) {
    g_fakes = std::make_unique<LevelFakes>();
    g_fakes->world = &world;
}

void resetLevelFakes() {
    // The world deletes the objects; only the fields go.
    g_fakes = std::make_unique<LevelFakes>();
}

}  // namespace net_test
