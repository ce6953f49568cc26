// Level files: binary levels ("KL-V1.00" to "KL-V1.05", a packed board followed by line
// sections) and text levels (first line "KLEVNW01" or "KSERVL01", one record per line).
//
// Both come from servers and downloads, so every read is bounded by the buffer's size and a
// file that ends early keeps what was read, with one "levels" line per file and the player's
// notice (LevelFileNotice.h). Lines and words are read as views of the buffer's bytes: a level
// of several hundred lines allocates only for what it creates (links, NPCs, added layers).
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "anim/TKaniObject.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/TByteBuffer.h"
#include "base/TStringList.h"
#include "client/hooks.h"
#include "level/BoardCodec.h"
#include "level/FileValues.h"
#include "level/LevelFileNotice.h"
#include "level/TServerLevel.h"
#include "level/TServerLevelLink.h"
#include "level/TTilesLayer.h"
#include "level/TokenPrefix.h"
#include "net/TClient.h"

namespace {

// Ids of text-level NPCs: one counter for the whole process, never reset.
int32_t nextTextLevelNpcId = 1;

// --- lines and words -----------------------------------------------------------------------

// The next line from the buffer's position: the bytes up to the next line feed, without one
// carriage return before it. False (position unchanged) at the end of the data, where a read
// line would be empty.
bool nextLine(TByteBuffer* data, std::string_view& line) {
    const int end = data->size < data->data.length() ? data->size : data->data.length();
    if (data->position < 0) data->position = 0;
    if (data->position >= end) return false;
    const char* bytes = data->data.text();
    const int start = data->position;
    const auto* lineFeed = static_cast<const char*>(std::memchr(bytes + start, '\n', size_t(end - start)));
    int lineEnd = lineFeed ? static_cast<int>(lineFeed - bytes) : end;
    data->position = lineFeed ? lineEnd + 1 : end;
    if (lineEnd > start && bytes[lineEnd - 1] == '\r') --lineEnd;
    line = std::string_view(bytes + start, size_t(lineEnd - start));
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlankByte(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlankByte(text.back())) text.remove_suffix(1);
    return text;
}

// The words of a line as splitWords finds them: blanks trimmed at both ends, words separated
// by a space, blanks after a separator skipped.
class WordCursor {
public:
    explicit WordCursor(std::string_view line) {
        line = trimmed(line);
        pos_ = line.data();
        end_ = pos_ + line.size();
    }
    bool next(std::string_view& word) {
        if (pos_ >= end_) return false;
        const char* space = pos_;
        while (space < end_ && *space != ' ') ++space;
        word = std::string_view(pos_, size_t(space - pos_));
        pos_ = space < end_ ? space + 1 : end_;
        while (pos_ < end_ && isBlankByte(*pos_)) ++pos_;
        return true;
    }

private:
    const char* pos_ = nullptr;
    const char* end_ = nullptr;
};

// A word list for one line after another. Its texts are kept between lines: once the list has
// let go of them, each is refilled in place, so a line's words cost no allocation unless a word
// outgrows its text or a link kept it.
class WordList {
public:
    const TStringList& fill(WordCursor& cursor) {
        list_.clear();
        size_t n = 0;
        std::string_view word;
        while (cursor.next(word)) {
            if (n == texts_.size()) texts_.emplace_back();
            texts_[n].assignBytes(word.data(), int(word.size()), 16);
            list_.add(texts_[n]);
            ++n;
        }
        return list_;
    }

private:
    TStringList list_;
    std::vector<TString> texts_;
};

// The engine's text-to-number rules on a view, through one reused text.
class NumberReader {
public:
    int32_t toInt(std::string_view word) {
        scratch_.assignBytes(word.data(), int(word.size()), 32);
        return scratch_.toInt();
    }
    double toDouble(std::string_view word) {
        scratch_.assignBytes(word.data(), int(word.size()), 32);
        return scratch_.toDouble();
    }

private:
    TString scratch_;
};

// --- what a file leaves behind ----------------------------------------------------------

// Collects what a file left unread and reports it once, when the file has been read: one
// "levels" line and the player's notice. A board that stops short is named by the rows it holds,
// the line that says most about a cut file; otherwise the first place where the file ended early
// or held a broken record is named.
class FileReport {
public:
    explicit FileReport(const TServerLevel& level) : level_(level) {}
    ~FileReport() {
        if (rowsRead_ >= 0) {
            logFailure("Level " + level_.fileName + " ends after row " + TString(rowsRead_) + " of " +
                           TString(TServerLevel::kSize),
                       "levels");
        } else if (where_) {
            logFailure("Level " + level_.fileName + " ends early or is damaged, in " + where_, "levels");
        } else {
            return;
        }
        tellLevelFileProblem(level_.fileName, LevelFileProblem::damaged);
    }
    FileReport(const FileReport&) = delete;
    FileReport& operator=(const FileReport&) = delete;

    void problem(const char* where) {
        if (!where_) where_ = where;
    }
    // The layer-0 board holds only its first rowsRead whole rows.
    void boardEnds(int rowsRead) {
        if (rowsRead_ < 0) rowsRead_ = rowsRead;
    }

private:
    const TServerLevel& level_;
    const char* where_ = nullptr;
    int rowsRead_ = -1;
};

// --- NPCs ---------------------------------------------------------------------------------

// An image is only ever a name for the file index: no folders, no NUL.
TString imageName(std::string_view raw) {
    const size_t nul = raw.find('\0');
    if (nul != std::string_view::npos) raw = raw.substr(0, nul);
    TString name = textOf(raw);
    if (raw.find('/') != std::string_view::npos || raw.find('\\') != std::string_view::npos) {
        name = getFileName(name);
    }
    if (name == "." || name == "..") return TString();
    return name;
}

// A member level's NPCs live in its map, at the level's place there.
void placeLevelFileNpc(TServerLevel& level, TKaniObject* npc) {
    if (level.map) {
        npc->mapX = level.mapX;
        npc->mapY = level.mapY;
        clientActors().setNpcLevel(npc, level.map);
    } else {
        clientActors().setNpcLevel(npc, &level);
    }
}

// --- binary sections ------------------------------------------------------------------------
// Each returns false when the data ended before the section's closing line or record.

bool endsLineSection(std::string_view line) {
    return line.empty() || line == "#";
}

// Adds a link from a line's words, unless the level holds kMaxFileLinks already; the first
// refused link of a read logs one line (refused is the read's own flag).
void addFileLink(TServerLevel& level, WordList& words, WordCursor& cursor, bool& refused) {
    if (level.links.count() >= TServerLevel::kMaxFileLinks) {
        if (!refused) {
            const TString& file = level.fileName.isEmpty() ? level.levelName : level.fileName;
            logFailure("Level " + file + " holds more than " + TString(TServerLevel::kMaxFileLinks) +
                           " links; the others are not read",
                       "levels");
            refused = true;
        }
        return;
    }
    auto* link = new TServerLevelLink();
    link->setFromWords(words.fill(cursor));
    level.links.add(link);
}

bool readLinkSection(TServerLevel& level, TByteBuffer* data) {
    WordList words;
    bool refused = false;
    std::string_view line;
    for (;;) {
        if (!nextLine(data, line)) return false;
        if (endsLineSection(line)) return true;
        WordCursor cursor(line);
        addFileLink(level, words, cursor, refused);
    }
}

bool skipBaddySection(TByteBuffer* data) {
    const int end = data->size < data->data.length() ? data->size : data->data.length();
    if (data->position < 0) data->position = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data->data.text());
    for (;;) {
        // The first three bytes belong to the record whatever they are, line feeds included.
        if (end - data->position < 3) {
            if (data->position < end) data->position = end;
            return false;
        }
        const unsigned char first = bytes[data->position];
        data->position += 3;
        const void* lineFeed = std::memchr(bytes + data->position, '\n', size_t(end - data->position));
        if (!lineFeed) {
            data->position = end;
            return first >= 128;
        }
        data->position = static_cast<int>(static_cast<const unsigned char*>(lineFeed) - bytes) + 1;
        if (first >= 128) return true;
    }
}

// The NPCs one read has made. Past kMaxFileNpcs the lines are still read but make nothing; the
// first refused one logs one line naming the file.
class NpcBudget {
public:
    explicit NpcBudget(const TServerLevel& level) : level_(level) {}
    bool take() {
        if (made_ < TServerLevel::kMaxFileNpcs) {
            ++made_;
            return true;
        }
        if (!refused_) {
            const TString& file = level_.fileName.isEmpty() ? level_.levelName : level_.fileName;
            logFailure("Level " + file + " holds more than " + TString(TServerLevel::kMaxFileNpcs) +
                           " NPCs; the others are not made",
                       "levels");
            refused_ = true;
        }
        return false;
    }

private:
    const TServerLevel& level_;
    int made_ = 0;
    bool refused_ = false;
};

bool readBinaryNpcSection(TServerLevel& level, TByteBuffer* data, bool createNPCs, FileReport* report) {
    NpcBudget budget(level);
    std::string_view line;
    for (;;) {
        if (!nextLine(data, line)) return false;
        if (endsLineSection(line)) return true;
        if (!createNPCs || currentClient()) continue;
        if (line.size() < 2) {
            if (report) report->problem("an NPC line");
            continue;
        }
        if (!budget.take()) continue;
        const double x = double(static_cast<unsigned char>(line[0])) - 32;
        const double y = double(static_cast<unsigned char>(line[1])) - 32;
        std::string_view rest = line.substr(2);
        const size_t hash = rest.find('#');
        // Without a "#" the whole rest is script and the NPC has no image.
        const TString image = hash == std::string_view::npos ? TString() : imageName(rest.substr(0, hash));
        if (TKaniObject* npc = clientActors().newLevelFileNpc(-1, x, y, image)) placeLevelFileNpc(level, npc);
    }
}

bool skipLineSection(TByteBuffer* data) {
    std::string_view line;
    for (;;) {
        if (!nextLine(data, line)) return false;
        if (endsLineSection(line)) return true;
    }
}

// Signs end with their first line of at most one character.
bool skipSignSection(TByteBuffer* data) {
    std::string_view line;
    for (;;) {
        if (!nextLine(data, line)) return false;
        if (line.size() <= 1) return true;
    }
}

// --- heights --------------------------------------------------------------------------------

// Row r (0 to 8) of the record from a comma-separated token line; later rows are only counted.
// Only the row's first nine tokens are split off: a row of millions of values costs no more.
void readHeightRow(LevelHeightRecord* record, int row, std::string_view line) {
    if (row >= LevelHeightRecord::kSide) return;
    TStringList tokens;
    tokens.loadTokens(textOf(firstTokens(line, LevelHeightRecord::kSide)));
    const int count = tokens.count() < LevelHeightRecord::kSide ? tokens.count() : LevelHeightRecord::kSide;
    for (int k = 0; k < count; ++k) {
        record->heights[row * LevelHeightRecord::kSide + k] = heightValue(tokens.at(k).toDouble());
    }
    record->used = true;
}

// A member level's corner heights follow its record; a level without a map keeps its heights.
void applyHeightRecordToLevel(TServerLevel& level) {
    level.applyHeightRecord(0, 0, LevelHeightRecord::kSide - 1, LevelHeightRecord::kSide - 1);
}

// --- text levels ------------------------------------------------------------------------------

// Positions 0 to 63 of the base64 alphabet; -1 for other bytes.
struct Base64Positions {
    int8_t position[256];
    Base64Positions() {
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::memset(position, -1, sizeof position);
        for (int i = 0; i < 64; ++i)
            position[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    }
};

const Base64Positions& base64Positions() {
    static const Base64Positions positions;
    return positions;
}

// The row's y when it is a row of layer 0 that passed its checks (so that the reader can tell
// whether the board is whole), else -1.
int readBoardRow(TServerLevel& level, WordCursor& words, NumberReader& numbers) {
    std::string_view field[5];
    for (auto& f : field) {
        if (!words.next(f)) return -1;  // four words or fewer: no row
    }
    const int64_t x = numbers.toInt(field[0]);
    const int64_t y = numbers.toInt(field[1]);
    const int64_t width = numbers.toInt(field[2]);
    const int64_t layer = numbers.toInt(field[3]);
    const std::string_view tiles = field[4];

    if (layer + 1 > level.getLayerCount()) {
        level.setLayerCount(static_cast<int32_t>(
            layer + 1 < TServerLevel::kMaxLayers ? layer + 1 : TServerLevel::kMaxLayers));
    }
    TTilesLayer* target =
        layer >= 0 && layer < level.getLayerCount() ? level.layerAt(static_cast<int32_t>(layer)) : nullptr;
    if (!target || x < 0 || x > 63 || y < 0 || y > 63 || width <= 0 || x + width > 64 ||
        int64_t(tiles.size()) < 2 * width) {
        return -1;
    }
    const int8_t* position = base64Positions().position;
    for (int64_t j = 0; j < width; ++j) {
        const int a = position[static_cast<unsigned char>(tiles[size_t(2 * j)])];
        const int b = position[static_cast<unsigned char>(tiles[size_t(2 * j + 1)])];
        if (a < 0 || b < 0) break;
        target->tiles[y * 64 + x + j] = static_cast<int16_t>(64 * a + b);
    }
    return layer == 0 ? static_cast<int>(y) : -1;
}

// Skips the lines of a block up to and including its end line; false when the data ended first.
bool skipBlock(TByteBuffer* data, std::string_view endLine) {
    std::string_view line;
    while (nextLine(data, line)) {
        if (line == endLine) return true;
    }
    return false;
}

void readTextNpc(TServerLevel& level, TByteBuffer* data, WordCursor& words, NumberReader& numbers,
                 FileReport& report, NpcBudget& budget) {
    TString image;
    double x = 0;
    double y = 0;
    std::string_view field[3];
    if (words.next(field[0]) && words.next(field[1]) && words.next(field[2])) {
        if (field[0] != "-") image = imageName(field[0]);
        x = numbers.toDouble(field[1]);
        y = numbers.toDouble(field[2]);
    }
    // The script is not used here; an NPC whose end line is missing is still made.
    if (!skipBlock(data, "NPCEND")) report.problem("an NPC block");
    if (!budget.take()) return;
    if (TKaniObject* npc = clientActors().newLevelFileNpc(nextTextLevelNpcId, x, y, image)) {
        ++nextTextLevelNpcId;
        placeLevelFileNpc(level, npc);
    }
}

bool readTextHeights(TServerLevel& level, TByteBuffer* data) {
    LevelHeightRecord* record = level.ensureHeightRecord();
    int row = 0;
    std::string_view line;
    bool closed = false;
    while (nextLine(data, line)) {
        if (line == "HEIGHTSEND") {
            closed = true;
            break;
        }
        readHeightRow(record, row, line);
        if (row < LevelHeightRecord::kSide) ++row;
    }
    applyHeightRecordToLevel(level);
    return closed;
}

bool isTextMagic(std::string_view text) {
    return text == "KLEVNW01" || text == "KSERVL01";
}

void readTextLevel(TServerLevel& level, TByteBuffer* data) {
    data->position = 0;
    std::string_view line;
    if (!nextLine(data, line)) return;
    if (!isTextMagic(line)) {
        // A file that starts with the magic but runs on in its first line was cut or joined
        // wrongly; nothing of it is read, and that is worth telling.
        if (line.size() > 8 && isTextMagic(line.substr(0, 8))) {
            FileReport report(level);
            report.problem("the first line");
        }
        return;
    }

    FileReport report(level);
    NumberReader numbers;
    WordList linkWords;
    bool linksRefused = false;
    NpcBudget npcs(level);
    // A text level gives its board first, all 64 rows of layer 0, then its other records. One
    // that ends among its BOARD lines (or holds no record at all) with rows missing was cut.
    // Bit y: a BOARD line wrote into row y of layer 0.
    uint64_t boardRows = 0;
    bool recordAfterBoard = false;
    while (nextLine(data, line)) {
        WordCursor words(line);
        std::string_view keyword;
        if (!words.next(keyword)) continue;
        if (keyword == "BOARD") {
            const int row = readBoardRow(level, words, numbers);
            if (row >= 0) boardRows |= uint64_t{1} << row;
            recordAfterBoard = false;
            continue;
        }
        if (keyword == "LINK") {
            addFileLink(level, linkWords, words, linksRefused);
        } else if (keyword == "SIGN") {
            if (!skipBlock(data, "SIGNEND")) report.problem("a SIGN block");
        } else if (keyword == "NPC") {
            readTextNpc(level, data, words, numbers, report, npcs);
        } else if (keyword == "BADDY") {
            if (!skipBlock(data, "BADDYEND")) report.problem("a BADDY block");
        } else if (keyword == "HEIGHTS") {
            if (!readTextHeights(level, data)) report.problem("a HEIGHTS block");
        } else if (keyword == "REPLACENPCS") {
            if (!skipBlock(data, "REPLACENPCSEND")) report.problem("a REPLACENPCS block");
        } else if (keyword != "CHEST") {
            continue;  // not a record; a CHEST is one, with nothing to keep
        }
        recordAfterBoard = true;
    }
    const int rowsRead = std::countr_one(boardRows);
    if (rowsRead < TServerLevel::kSize && !recordAfterBoard) report.boardEnds(rowsRead);
}

// Binary forms by their first 8 bytes: 0 to 5 for "KL-V1.00" to "KL-V1.05", -1 for any other.
int binaryVersion(const char* magic, int length) {
    if (length != 8 || std::memcmp(magic, "KL-V1.0", 7) != 0) return -1;
    return magic[7] >= '0' && magic[7] <= '5' ? magic[7] - '0' : -1;
}

}  // namespace

LevelHeightRecord* TServerLevel::ensureHeightRecord() {
    if (heightRecord) return heightRecord;
    auto* record = new LevelHeightRecord();
    record->sampledFrom = this;
    if (heights) {
        for (int r = 0; r < LevelHeightRecord::kSide; ++r) {
            for (int k = 0; k < LevelHeightRecord::kSide; ++k) {
                record->heights[r * LevelHeightRecord::kSide + k] =
                    heights[(8 * r) * TServerLevel::kHeightSide + 8 * k];
            }
        }
    }
    heightRecord = record;
    return record;
}

void TServerLevel::loadFromStream(TByteBuffer* data) {
    if (!data || currentClient()) return;
    data->position = 0;
    char magic[8];
    const int length = data->read(magic, 8);
    // Both text magics are read alike.
    if (length == 8 && (std::memcmp(magic, "KLEVNW01", 8) == 0 || std::memcmp(magic, "KSERVL01", 8) == 0)) {
        loadTextLevel(data);
        return;
    }

    // Any other start is read as the oldest binary form.
    const int version = binaryVersion(magic, length);
    FileReport report(*this);
    // A short board leaves the tiles it did not reach as they were.
    const int tilesRead = decodeTileBoardTiles(data, layerAt(0)->tiles, version >= 2 ? 13 : 12);
    if (tilesRead < kTileCount) report.boardEnds(tilesRead / kSize);
    if (!readLinkSection(*this, data)) report.problem("the links");
    if (!skipBaddySection(data)) report.problem("the baddies");
    if (version >= 0 && !readBinaryNpcSection(*this, data, true, &report)) report.problem("the NPC lines");
    if (version >= 1 && !skipLineSection(data)) report.problem("the chests");
    if (!skipSignSection(data)) report.problem("the signs");
}

void TServerLevel::loadTextLevel(TByteBuffer* data) {
    if (!data || currentClient()) return;
    readTextLevel(*this, data);
}

void TServerLevel::readLinkLines(TByteBuffer* data) {
    if (data) readLinkSection(*this, data);
}

void TServerLevel::skipBaddyRecords(TByteBuffer* data) {
    if (data) skipBaddySection(data);
}

void TServerLevel::readNPCLines(TByteBuffer* data, bool createNPCs) {
    if (data) readBinaryNpcSection(*this, data, createNPCs, nullptr);
}

void TServerLevel::readHeightsSection(TByteBuffer* data) {
    if (!data) return;
    LevelHeightRecord* record = nullptr;
    int row = 0;
    std::string_view line;
    while (nextLine(data, line) && !line.empty()) {
        if (!record) {
            if (line == "HEIGHTS") {
                record = ensureHeightRecord();
                row = 0;
            }
        } else if (trimmed(line) == "HEIGHTSEND") {
            record = nullptr;
        } else {
            readHeightRow(record, row, line);
            if (row < LevelHeightRecord::kSide) ++row;
        }
    }
}
