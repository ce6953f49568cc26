// World maps from kmap files: the reader, the generated member names and the part pictures'
// files.
#include "level/KmapFiles.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "level/TServerLevel.h"
#include "net/CachedStreams.h"

namespace {

// A keyword line: the first word and the one after it ("" when missing).
struct KmapLine {
    TString keyword;
    TString value;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

KmapLine splitLine(const TString& line) {
    KmapLine out;
    const int length = line.length();
    int start = 0;
    while (start < length && isBlank(line.charAt(start))) ++start;
    int end = start;
    while (end < length && !isBlank(line.charAt(end))) ++end;
    out.keyword = line.subString(start, end);
    start = end;
    while (start < length && isBlank(line.charAt(start))) ++start;
    end = start;
    while (end < length && !isBlank(line.charAt(end))) ++end;
    out.value = line.subString(start, end);
    return out;
}

// The lines of a block after line `first`, up to its end line (or the end of the file); calls
// row(text, index) for each and returns the index of the end line (lines.count() without one).
template <typename RowFn>
int readBlock(const TStringList& lines, int first, const char* endLine, RowFn row) {
    int index = first;
    int rowIndex = 0;
    for (; index < lines.count(); ++index) {
        const TString& line = lines.at(index);
        if (line == endLine) break;
        row(line, rowIndex++);
    }
    return index;
}

const char* blockEnd(const TString& keyword) {
    if (keyword == "LEVELNAMES") return "LEVELNAMESEND";
    if (keyword == "HEIGHTMAP") return "HEIGHTMAPEND";
    if (keyword == "RANDOMSEEDS") return "RANDOMSEEDSEND";
    if (keyword == "HEIGHTS") return "HEIGHTSEND";
    return nullptr;
}

// Whether every WIDTH and HEIGHT the file gives stays within the cap: the reader sizes its grids
// from them as it goes, so a file past it is refused before anything changes.
bool sizesAllowed(const TStringList& lines) {
    for (int i = 1; i < lines.count(); ++i) {
        const KmapLine line = splitLine(lines.at(i));
        if (const char* end = blockEnd(line.keyword)) {
            i = readBlock(lines, i + 1, end, [](const TString&, int) {});
            continue;
        }
        if ((line.keyword == "WIDTH" || line.keyword == "HEIGHT") && !line.value.isEmpty() &&
            line.value.toInt() > TServerLevel::kMaxMapSide) {
            return false;
        }
    }
    return true;
}

float heightValue(double value) {
    if (std::isnan(value)) return 0;
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

// The map's level-corner heights and seeds were made for its current size: rows go nowhere else.
bool gridsMatchSize(const TServerLevel& map) {
    return map.heights && map.levelSeeds && map.mapWidth > 0 && map.mapHeight > 0 &&
           map.heightGridWidth == map.mapWidth && map.heightGridHeight == map.mapHeight;
}

void generateLevelNames(TServerLevel& map, const TString& templateName) {
    const int dot = templateName.indexOf('.');
    const TString extension = dot >= 0 ? templateName.subString(dot) : TString();
    const TString base = dot >= 0 ? templateName.subString(0, dot) : templateName;
    const int underscore = base.indexOf('_');
    if (underscore < 0) return;
    const TString prefix = base.subString(0, underscore);
    map.levelNames->clear();
    for (int32_t row = 0; row < map.mapHeight; ++row) {
        for (int32_t column = 0; column < map.mapWidth; ++column) {
            map.levelNames->add(getGeneratedLevelName(map, prefix, extension, column, row));
        }
    }
}

// A name part that could leave the map's parts folder: "..", a separator, a drive or a control
// byte. Empty names have no picture either.
bool isUnsafePathPart(const TString& part) {
    if (part.isEmpty() || part.indexOf(TString("..")) >= 0) return true;
    for (int i = 0; i < part.length(); ++i) {
        const auto c = static_cast<unsigned char>(part.charAt(i));
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return true;
    }
    return false;
}

}  // namespace

void TServerLevel::loadKmapFile(const TString& path) {
    static const TString& kMagic = *new TString("KLMAP001");
    TStringList lines;
    TCachedStream* cached = findCachedStream(path);
    if (cached && cached->buffer.size > 0) {
        cached->buffer.position = 0;
        lines.loadLines(&cached->buffer);
    } else {
        lines.loadFromFile(path);
    }
    if (lines.isEmpty() || lines.at(0) != kMagic) return;
    if (!sizesAllowed(lines)) {
        logFailure("Map " + path + " not read: it is larger than " + TString(kMaxMapSide) + " x " +
                       TString(kMaxMapSide) + " levels",
                   "levels");
        return;
    }

    isMap = true;
    // Whatever the file gives (corners, seeds, shape) may differ from what the borders were made
    // from, even at the same size: the next member to generate makes them anew.
    heightsGenerated = false;
    // A map that does not opt out keeps pictures of its parts for the map page.
    noAutoMapping = false;
    for (int i = 1; i < lines.count(); ++i) {
        const KmapLine line = splitLine(lines.at(i));
        const TString& keyword = line.keyword;
        const TString& value = line.value;
        if (keyword == "LEVELNAMES") {
            levelNames->clear();
            i = readBlock(lines, i + 1, "LEVELNAMESEND", [this](const TString& text, int) {
                TStringList tokens;
                tokens.loadTokens(text);
                for (int k = 0; k < tokens.count(); ++k) levelNames->add(tokens.at(k));
            });
        } else if (keyword == "HEIGHTMAP") {
            hasHeightMap = true;
            allocateMapHeights();
            i = readBlock(lines, i + 1, "HEIGHTMAPEND", [this](const TString& text, int row) {
                if (!gridsMatchSize(*this) || row > mapHeight) return;
                TStringList values;
                values.loadCommaSeparated(text);
                const int count = values.count() < mapWidth + 1 ? values.count() : mapWidth + 1;
                for (int c = 0; c < count; ++c) {
                    heights[int64_t{row} * (mapWidth + 1) + c] = heightValue(values.at(c).toDouble());
                }
            });
        } else if (keyword == "RANDOMSEEDS") {
            allocateMapHeights();
            i = readBlock(lines, i + 1, "RANDOMSEEDSEND", [this](const TString& text, int row) {
                if (!gridsMatchSize(*this) || row >= mapHeight) return;
                TStringList values;
                values.loadCommaSeparated(text);
                const int count = values.count() < mapWidth ? values.count() : mapWidth;
                for (int c = 0; c < count; ++c)
                    levelSeeds[int64_t{row} * mapWidth + c] = values.at(c).toInt();
            });
        } else if (keyword == "HEIGHTS") {
            allocateMapHeights();
            LevelHeightRecord* target = nullptr;
            if (mapWidth >= 1 && mapHeight >= 1 && !value.isEmpty()) {
                const int32_t index = indexOfLevelFileName(value, levelNames);
                // A name listed past the map's cells has no slot: its rows are only skipped.
                if (index >= 0 && index < int64_t{mapWidth} * mapHeight &&
                    index < levelHeightRecords->count()) {
                    target = static_cast<LevelHeightRecord*>(levelHeightRecords->get(index));
                    if (!target) {
                        target = new LevelHeightRecord();
                        levelHeightRecords->set(index, target);
                    }
                    target->used = true;
                }
            }
            i = readBlock(lines, i + 1, "HEIGHTSEND", [target](const TString& text, int row) {
                if (!target || row >= LevelHeightRecord::kSide) return;
                TStringList values;
                values.loadCommaSeparated(text);
                const int count =
                    values.count() < LevelHeightRecord::kSide ? values.count() : LevelHeightRecord::kSide;
                for (int k = 0; k < count; ++k) {
                    target->heights[row * LevelHeightRecord::kSide + k] =
                        heightValue(values.at(k).toDouble());
                }
            });
        } else if (keyword == "NOAUTOMAPPING") {
            noAutoMapping = true;
        } else if (value.isEmpty()) {
            continue;
        } else if (keyword == "WIDTH") {
            mapWidth = value.toInt();
        } else if (keyword == "HEIGHT") {
            mapHeight = value.toInt();
        } else if (keyword == "GENERATED") {
            generateLevelNames(*this, value);
        } else if (keyword == "GENSEED") {
            genSeed = value.toInt();
        } else if (keyword == "LEVHEIGHT") {
            levHeight = value.toDouble();
        } else if (keyword == "LEVCHAOS") {
            levChaos = value.toDouble();
        } else if (keyword == "MINIMAPIMG") {
            minimapImage = value;
        }
    }
    setMapSize(mapWidth, mapHeight);
}

void TServerLevel::prepareMapParts() {
    if (noAutoMapping) {
        mapPartsEnabled = false;
        return;
    }
    if (mapParts || mapWidth <= 0 || mapHeight <= 0) return;
    mapPartsEnabled = true;
    // The world view rebuilds its overview from these.
    mapViewX = mapViewY = -1000;
    mapViewColumn = mapViewRow = -1;
    mapParts = new TList();
    for (int32_t row = 0; row < mapHeight; ++row) {
        for (int32_t column = 0; column < mapWidth; ++column) {
            auto* record = new MapPartRecord();
            record->fileName = getMapPartFileName(*this, column, row);
            mapParts->add(record);
        }
    }
}

TString getGeneratedLevelName(const TServerLevel& map, const TString& prefix, const TString& extension,
                              int32_t column, int32_t row) {
    constexpr int kLetters = 26;
    TString letters;
    if (map.mapWidth >= kLetters) letters += TString(static_cast<char>('a' + (column / kLetters) % kLetters));
    letters += TString(static_cast<char>('a' + column % kLetters));
    TString number(row + 1);
    const int digits = map.mapHeight >= 100 ? 3 : map.mapHeight >= 10 ? 2 : 1;
    while (number.length() < digits) number = "0" + number;
    return prefix + "_" + letters + "-" + number + extension;
}

TString getMapPartFileName(const TServerLevel& map, int32_t column, int32_t row) {
    if (column < 0 || row < 0 || column >= map.mapWidth || row >= map.mapHeight || !map.levelNames)
        return TString();
    const int64_t index = int64_t{row} * map.mapWidth + column;
    if (index >= map.levelNames->count()) return TString();
    const TString title = getLowerFileTitle(map.fileName);
    const TString& name = map.levelNames->at(static_cast<int>(index));
    // Both come from the kmap, which is outside data: the picture must stay in maps/parts/.
    if (isUnsafePathPart(title) || isUnsafePathPart(name)) return TString();
    static const TString& kPartsFolder = *new TString("maps/parts/");
    return getUserFolder() + kPartsFolder + title + "/" + name + ".png";
}
