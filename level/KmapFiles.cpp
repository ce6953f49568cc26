// World maps from kmap files: the reader, the generated member names and the part pictures'
// files.
#include "level/KmapFiles.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/TByteBuffer.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "level/FileValues.h"
#include "level/TServerLevel.h"
#include "level/TokenPrefix.h"
#include "net/CachedStreams.h"

namespace {

// The lines of a kmap's bytes as views, as TStringList::loadLines splits them: a line feed ends
// a line, a carriage return before it is dropped, the last line counts without a line feed, and
// an empty line that ends the bytes is none. The bytes stay in their buffer: a file of millions
// of lines costs no list of them.
class KmapLines {
public:
    explicit KmapLines(const TByteBuffer& buffer)
        : bytes_(buffer.data.text()),
          end_(buffer.size < buffer.data.length() ? buffer.size : buffer.data.length()) {}
    bool next(std::string_view& line) {
        if (end_ <= 0 || pos_ >= end_) return false;
        const int start = pos_;
        const auto* lineFeed =
            static_cast<const char*>(std::memchr(bytes_ + start, '\n', size_t(end_ - start)));
        int lineEnd = lineFeed ? static_cast<int>(lineFeed - bytes_) : end_;
        pos_ = lineFeed ? lineEnd + 1 : end_;
        if (lineEnd > start && bytes_[lineEnd - 1] == '\r') --lineEnd;
        if (lineEnd == start && pos_ >= end_) return false;
        line = std::string_view(bytes_ + start, size_t(lineEnd - start));
        return true;
    }
    // Back to the line after the first.
    void restart(int at) { pos_ = at; }
    int position() const { return pos_; }

private:
    const char* bytes_;
    int end_;
    int pos_ = 0;
};

// A keyword line: the first word and the one after it (empty when missing).
struct KmapLine {
    std::string_view keyword;
    std::string_view value;
};

bool isSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

KmapLine splitLine(std::string_view line) {
    KmapLine out;
    const size_t length = line.size();
    size_t start = 0;
    while (start < length && isSpaceOrTab(line[start])) ++start;
    size_t end = start;
    while (end < length && !isSpaceOrTab(line[end])) ++end;
    out.keyword = line.substr(start, end - start);
    start = end;
    while (start < length && isSpaceOrTab(line[start])) ++start;
    end = start;
    while (end < length && !isSpaceOrTab(line[end])) ++end;
    out.value = line.substr(start, end - start);
    return out;
}

// The lines of a block up to its end line (or the end of the file), each given to row(text,
// index); the end line itself is read.
template <typename RowFn>
void readBlock(KmapLines& lines, const char* endLine, RowFn row) {
    int rowIndex = 0;
    std::string_view line;
    while (lines.next(line)) {
        if (line == endLine) return;
        row(line, rowIndex++);
    }
}

const char* blockEnd(std::string_view keyword) {
    if (keyword == "LEVELNAMES") return "LEVELNAMESEND";
    if (keyword == "HEIGHTMAP") return "HEIGHTMAPEND";
    if (keyword == "RANDOMSEEDS") return "RANDOMSEEDSEND";
    if (keyword == "HEIGHTS") return "HEIGHTSEND";
    return nullptr;
}

bool takesValue(std::string_view keyword) {
    return keyword == "WIDTH" || keyword == "HEIGHT" || keyword == "GENERATED" || keyword == "GENSEED" ||
           keyword == "LEVHEIGHT" || keyword == "LEVCHAOS" || keyword == "MINIMAPIMG" || keyword == "HEIGHTS";
}

// Whether every WIDTH and HEIGHT the file gives stays within the cap: the reader sizes its grids
// from them as it goes, so a file past it is refused before anything changes.
bool sizesAllowed(KmapLines& lines) {
    std::string_view text;
    while (lines.next(text)) {
        const KmapLine line = splitLine(text);
        if (const char* end = blockEnd(line.keyword)) {
            readBlock(lines, end, [](std::string_view, int) {});
            continue;
        }
        if ((line.keyword == "WIDTH" || line.keyword == "HEIGHT") && !line.value.empty() &&
            textOf(line.value).toInt() > TServerLevel::kMaxMapSide) {
            return false;
        }
    }
    return true;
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
    TByteBuffer file;
    const TByteBuffer* bytes = &file;
    TCachedStream* cached = findCachedStream(path);
    if (cached && cached->buffer.size > 0) {
        bytes = &cached->buffer;
    } else if (isRegularFile(path)) {
        file.loadFromFile(path);
    }
    KmapLines lines(*bytes);
    std::string_view first;
    if (!lines.next(first) || first != "KLMAP001") return;
    const int afterMagic = lines.position();
    if (!sizesAllowed(lines)) {
        logFailure("Map " + path + " not read: it is larger than " + TString(kMaxMapSide) + " x " +
                       TString(kMaxMapSide) + " levels",
                   "levels");
        return;
    }
    lines.restart(afterMagic);
    bool namesRefused = false;

    isMap = true;
    // Whatever the file gives (corners, seeds, shape) may differ from what the borders were made
    // from, even at the same size: the next member to generate makes them anew.
    heightsGenerated = false;
    // A map that does not opt out keeps pictures of its parts for the map page.
    noAutoMapping = false;
    std::string_view text;
    while (lines.next(text)) {
        const KmapLine line = splitLine(text);
        const std::string_view keyword = line.keyword;
        // Only a keyword that keeps its value makes a text of it.
        const TString value = takesValue(keyword) ? textOf(line.value) : TString();
        if (keyword == "LEVELNAMES") {
            levelNames->clear();
            readBlock(lines, "LEVELNAMESEND", [&](std::string_view row, int) {
                const int room = kMaxMapNames - levelNames->count();
                // Only the tokens there is room for are split off.
                const std::string_view kept = room > 0 ? firstTokens(row, room) : row.substr(0, 0);
                if (!kept.empty()) {
                    TStringList tokens;
                    tokens.loadTokens(textOf(kept));
                    const int count = tokens.count() < room ? tokens.count() : room;
                    for (int k = 0; k < count; ++k) levelNames->add(tokens.at(k));
                }
                if (kept.size() < row.size() && !namesRefused) {
                    logFailure("Map " + path + " lists more than " + TString(kMaxMapNames) +
                                   " level names; the others are not read",
                               "levels");
                    namesRefused = true;
                }
            });
        } else if (keyword == "HEIGHTMAP") {
            hasHeightMap = true;
            allocateMapHeights();
            readBlock(lines, "HEIGHTMAPEND", [this](std::string_view row, int index) {
                if (!gridsMatchSize(*this) || index > mapHeight) return;
                TStringList values;
                values.loadCommaSeparated(textOf(firstCommaPieces(row, mapWidth + 1)));
                const int count = values.count() < mapWidth + 1 ? values.count() : mapWidth + 1;
                for (int c = 0; c < count; ++c) {
                    heights[int64_t{index} * (mapWidth + 1) + c] = heightValue(values.at(c).toDouble());
                }
            });
        } else if (keyword == "RANDOMSEEDS") {
            allocateMapHeights();
            readBlock(lines, "RANDOMSEEDSEND", [this](std::string_view row, int index) {
                if (!gridsMatchSize(*this) || index >= mapHeight) return;
                TStringList values;
                values.loadCommaSeparated(textOf(firstCommaPieces(row, mapWidth)));
                const int count = values.count() < mapWidth ? values.count() : mapWidth;
                for (int c = 0; c < count; ++c)
                    levelSeeds[int64_t{index} * mapWidth + c] = values.at(c).toInt();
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
            readBlock(lines, "HEIGHTSEND", [target](std::string_view row, int index) {
                if (!target || index >= LevelHeightRecord::kSide) return;
                TStringList values;
                values.loadCommaSeparated(textOf(firstCommaPieces(row, LevelHeightRecord::kSide)));
                const int count =
                    values.count() < LevelHeightRecord::kSide ? values.count() : LevelHeightRecord::kSide;
                for (int k = 0; k < count; ++k) {
                    target->heights[index * LevelHeightRecord::kSide + k] =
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
