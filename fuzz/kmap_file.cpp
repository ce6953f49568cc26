// Kmap files of any contents: the bytes are written as a file and read into a fresh map, its
// part records are prepared and its first members are made (each joins the map and generates its
// terrain). Nothing may crash; a map's size stays within the reader's cap; every part picture's
// file lies in the user folder's maps/parts/; generating a member again gives the same grid bit
// for bit and never touches the scripts' random sequence. The bytes are also read as a minimap
// text file, whose names and columns stay within their caps. Seeds: the kmap texts of
// level/tests/KmapFilesTest.cpp and the terrain fixture beside it, written by hand.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/Log.h"
#include "base/MathUtil.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "fuzz/FuzzSupport.h"
#include "level/KmapFiles.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"
#include "startup/Startup.h"

namespace {

// Members made per input: enough to cover neighbours and records, few enough to stay fast.
constexpr int kMembersMade = 9;
constexpr int kCells = TServerLevel::kHeightSide * TServerLevel::kHeightSide;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        setLogToConsole(false);
        installEngine();
        fuzz_support::scratchFolder();
        return true;
    }();
    (void)ready;

    const std::string path = fuzz_support::writeScratchFile("data/fuzz.kmap", data, size);
    auto* map = new TServerLevel(TString(path.c_str()));
    mapList().add(map);
    map->loadKmapFile(map->fileName);

    if (map->mapWidth > TServerLevel::kMaxMapSide || map->mapHeight > TServerLevel::kMaxMapSide)
        fuzz_support::fail("size", std::to_string(map->mapWidth) + " x " + std::to_string(map->mapHeight));

    map->prepareMapParts();
    const TString partsFolder = getUserFolder() + "maps/parts/";
    if (map->mapParts) {
        if (int64_t{map->mapParts->count()} != int64_t{map->mapWidth} * map->mapHeight)
            fuzz_support::fail("parts", std::to_string(map->mapParts->count()));
        for (int i = 0; i < map->mapParts->count(); ++i) {
            const TString& file = static_cast<MapPartRecord*>(map->mapParts->get(i))->fileName;
            if (file.isEmpty()) continue;
            // Below the folder: one title folder, then the picture; neither climbs out.
            const TString rest = file.subString(partsFolder.length());
            const int slash = rest.indexOf('/');
            const TString title = rest.subString(0, slash);
            const TString picture = rest.subString(slash + 1);
            if (!file.startsWith(partsFolder) || slash <= 0 || picture.indexOf('/') >= 0 || title == ".." ||
                title == "." || picture.indexOf('\\') >= 0 || title.indexOf(TString("..")) >= 0)
                fuzz_support::fail("part file outside its folder", file.text());
        }
    }

    randomSeed = 4321;
    const int members = map->levelNames->count() < kMembersMade ? map->levelNames->count() : kMembersMade;
    for (int i = 0; i < members; ++i) {
        auto* level = new TServerLevel(map->levelNames->at(i));
        levelList().add(level);
        if (randomSeed != 4321) fuzz_support::fail("generation moved the scripts' sequence", "");
        if (!level->heights || level->map != map || !level->heightsGenerated) continue;
        std::vector<float> first(level->heights, level->heights + kCells);
        level->heightsGenerated = false;
        level->generateHeights();
        if (std::memcmp(first.data(), level->heights, sizeof(float) * kCells) != 0)
            fuzz_support::fail("a second generation differs", level->levelName.text());
    }
    clearLevelLists();

    // The same bytes as a minimap text file: its names and columns stay within their caps.
    int32_t columns = 0;
    std::unique_ptr<TStringList> names(TPlayer::readMinimapTextFile(TString(path.c_str()), columns));
    if (columns < 0 || columns > 256 || (names && names->count() > 65536))
        fuzz_support::fail("minimap", std::to_string(columns) + " columns");
    return 0;
}
