#include "level/WebLevelCache.h"

#include <cmath>
#include <cstring>

#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/MathUtil.h"
#include "base/ScrambledFile.h"
#include "base/TByteBuffer.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "level/BoardCodec.h"
#include "level/LevelFileNotice.h"
#include "level/TServerLevel.h"
#include "level/TServerLevelLink.h"
#include "level/TTilesLayer.h"
#include "net/ServerChange.h"

namespace {

constexpr char kCacheMagic[] = "KWEBL001";
constexpr char kBoardOnlyMagic[] = "KL-V1.03";
constexpr char kHeightsMagic[] = "KL-V1.04";
constexpr char kLayersMagic[] = "KL-V1.05";
constexpr int kMagicLength = 8;
constexpr int kTimeLength = 5;
// The largest count one character holds (255 - 32).
constexpr int kMaxCount = 223;
// Where the level-name seed starts. Any fixed value will do; it only has to be the same for
// writing and reading, and it ties the files to this build.
constexpr uint32_t kNameSeedStart = 0x9E3779B9u;
// A server that logs in with number 73 still accepts files written under number 1.
constexpr int kOldLoginNumber = 1;
constexpr int kLoginNumberAcceptingOld = 73;
// Heights closer to 0 than this are written as "0".
constexpr double kZeroHeight = 0.0001;

// A copy written for another server, login or level is out of date, not broken: the server sends
// the level again, and the player need not hear of it.
constexpr char kAnotherServer[] = "another server";
constexpr char kAnotherLogin[] = "another login";
constexpr char kAnotherLevel[] = "another level";

bool isOutdatedCopy(const char* reason) {
    return reason == kAnotherServer || reason == kAnotherLogin || reason == kAnotherLevel;
}

// --- writing -------------------------------------------------------------------------------

// Moves the buffer's size and position to the end of its data, as the board encoder leaves it.
void syncToEnd(TByteBuffer* out) {
    out->size = out->data.length();
    out->position = out->size;
}

void appendCount(TString& out, int count) {
    out += static_cast<char>((count + 32) & 255);
}

void appendCounted(TString& out, const TString& text) {
    appendCount(out, text.length());
    out += text;
}

void appendLoginNumber(TString& out, int number) {
    if (number > kWebLevelMaxLoginNumber) number = kWebLevelMaxLoginNumber;
    out += static_cast<char>(((number >> 7) + 32) & 255);
    out += static_cast<char>(((number & 127) + 32) & 255);
}

void appendHeights(TString& out, const LevelHeightRecord& record) {
    out += "HEIGHTS\n";
    for (int row = 0; row < LevelHeightRecord::kSide; ++row) {
        for (int column = 0; column < LevelHeightRecord::kSide; ++column) {
            if (column > 0) out += ',';
            const double height = record.heights[row * LevelHeightRecord::kSide + column];
            if (std::fabs(height) < kZeroHeight) {
                out += '0';
            } else {
                out += height;
            }
        }
        out += '\n';
    }
    out += "HEIGHTSEND\n";
}

// --- reading -------------------------------------------------------------------------------

// The readable end of a buffer: its size, never past its data.
int dataEnd(const TByteBuffer* in) {
    const int length = in->data.length();
    return in->size < length ? (in->size < 0 ? 0 : in->size) : length;
}

int remaining(const TByteBuffer* in) {
    const int end = dataEnd(in);
    if (in->position < 0 || in->position > end) return 0;
    return end - in->position;
}

const uint8_t* cursor(const TByteBuffer* in) {
    return reinterpret_cast<const uint8_t*>(in->data.text()) + in->position;
}

// The next byte as an unsigned value; -1 at the end.
int readByte(TByteBuffer* in) {
    if (remaining(in) < 1) return -1;
    const int value = *cursor(in);
    ++in->position;
    return value;
}

// Whether the next count bytes are these; moves past them when they are.
bool readMatching(TByteBuffer* in, const char* bytes, int count) {
    if (count < 0 || remaining(in) < count) return false;
    if (count > 0 && std::memcmp(cursor(in), bytes, static_cast<size_t>(count)) != 0) return false;
    in->position += count;
    return true;
}

enum class Counted { same, other, cut };

// A text written as its length + 32 and its bytes: the expected text, another, or a count the
// data cannot hold (a cut or damaged file rather than one for another server or level).
Counted readCounted(TByteBuffer* in, const TString& expected) {
    const int length = readByte(in) - 32;
    if (length < 0 || remaining(in) < length) return Counted::cut;
    return length == expected.length() && readMatching(in, expected.text(), length) ? Counted::same
                                                                                    : Counted::other;
}

// The next line (without its line feed and a carriage return before it); an empty line at the
// end of the data. Nothing is copied.
int readLineLength(TByteBuffer* in, const uint8_t*& start) {
    const int left = remaining(in);
    start = nullptr;
    if (left <= 0) return 0;
    start = cursor(in);
    const void* feed = std::memchr(start, '\n', static_cast<size_t>(left));
    int length = feed ? static_cast<int>(static_cast<const uint8_t*>(feed) - start) : left;
    in->position += feed ? length + 1 : length;
    if (feed && length > 0 && start[length - 1] == '\r') --length;
    return length;
}

// Chest lines run up to an empty line or "#".
void skipChestLines(TByteBuffer* in) {
    for (;;) {
        const uint8_t* line = nullptr;
        const int length = readLineLength(in, line);
        if (length == 0 || (length == 1 && line[0] == '#')) return;
    }
}

// Sign lines run up to and including a line of at most one character.
void skipSignLines(TByteBuffer* in) {
    for (;;) {
        const uint8_t* line = nullptr;
        if (readLineLength(in, line) <= 1) return;
    }
}

bool isLoginNumberBelieved(int fileNumber, int currentNumber) {
    return fileNumber == currentNumber ||
           (fileNumber == kOldLoginNumber && currentNumber == kLoginNumberAcceptingOld);
}

TString serverCacheFolder() {
    return getUserFolder() + "weblevels/" + percentEscapeFileName(server_change::targetHost) + "/";
}

}  // namespace

TString webLevelCacheFilePath(const TString& levelName) {
    return serverCacheFolder() + percentEscapeFileName(levelName) + "-" + TString(server_change::targetPort) +
           ".code";
}

TString getWebLevelCachePath(const TString& levelName) {
    TString path = webLevelCacheFilePath(levelName);
    if (isRegularFile(path)) return path;
    path = serverCacheFolder() + percentEscapeFileName(levelName) + ".code";
    if (isRegularFile(path)) return path;
    return TString();
}

uint32_t webLevelNameSeed(const TString& levelName) {
    uint32_t seed = kNameSeedStart;
    for (int i = 0; i < levelName.length(); ++i) seed *= static_cast<uint8_t>(levelName.charAt(i));
    return seed;
}

TString encodeWebLevelTime(uint32_t time) {
    char text[kTimeLength];
    for (int i = 0; i < kTimeLength; ++i) {
        const int shift = 7 * (kTimeLength - 1 - i);
        text[i] = static_cast<char>(((time >> shift) & 127) + 32);
    }
    return TString(text, kTimeLength);
}

namespace {

uint32_t decodeTimeBytes(const uint8_t* bytes) {
    uint32_t time = 0;
    for (int i = 0; i < kTimeLength; ++i) time = time * 128u + (static_cast<uint32_t>(bytes[i]) - 32u);
    return time;
}

}  // namespace

uint32_t decodeWebLevelTime(const TString& time) {
    if (time.length() != kTimeLength) return 0;
    return decodeTimeBytes(reinterpret_cast<const uint8_t*>(time.text()));
}

void TServerLevel::writeWebLevelCache(TByteBuffer* out) {
    if (!out) return;
    TString& data = out->data;
    const int layerCount = getLayerCount();
    const bool heightsUsed = heightRecord && heightRecord->used;

    data += kCacheMagic;
    appendCounted(data, server_change::targetHost);
    appendLoginNumber(data, server_change::serverLoginNumber);
    data += encodeWebLevelTime(static_cast<uint32_t>(modTime));
    appendCounted(data, levelName);
    if (layerCount >= 2) {
        data += kLayersMagic;
        appendCount(data, layerCount < kMaxCount ? layerCount : kMaxCount);
    } else {
        data += heightsUsed ? kHeightsMagic : kBoardOnlyMagic;
    }
    syncToEnd(out);

    const int boards = layerCount >= 2 ? layerCount : 1;
    for (int i = 0; i < boards; ++i) {
        if (TTilesLayer* layer = layerAt(i)) encodeTileBoard(out, layer->tiles);
    }

    for (int i = 0; i < links.count(); ++i) {
        data += static_cast<TServerLevelLink*>(links.get(i))->getLine();
        data += '\n';
    }
    data += "#\n";
    data += "\xFF\xFF\xFF\n";
    data += "#\n#\n\n";
    if (heightsUsed) appendHeights(data, *heightRecord);
    syncToEnd(out);
}

bool TServerLevel::readWebLevelCache(TByteBuffer* data, const char** reason) {
    const auto fail = [reason](const char* why) {
        if (reason) *reason = why;
        return false;
    };
    if (!data) return fail("no content");
    if (!readMatching(data, kCacheMagic, kMagicLength)) return fail("not a cache file");
    switch (readCounted(data, server_change::targetHost)) {
        case Counted::same:
            break;
        case Counted::other:
            return fail(kAnotherServer);
        case Counted::cut:
            return fail("cut short");
    }

    const int high = readByte(data);
    const int low = readByte(data);
    if (high < 0 || low < 0) return fail("cut short");
    if (!isLoginNumberBelieved((high - 32) * 128 + (low - 32), server_change::serverLoginNumber)) {
        return fail(kAnotherLogin);
    }

    if (remaining(data) < kTimeLength) {
        modTime = 0;
        return fail("cut short");
    }
    modTime = static_cast<int32_t>(decodeTimeBytes(cursor(data)));
    data->position += kTimeLength;

    switch (readCounted(data, levelName)) {
        case Counted::same:
            break;
        case Counted::other:
            return fail(kAnotherLevel);
        case Counted::cut:
            return fail("cut short");
    }

    const bool layered = readMatching(data, kLayersMagic, kMagicLength);
    if (!layered && !readMatching(data, kHeightsMagic, kMagicLength) &&
        !readMatching(data, kBoardOnlyMagic, kMagicLength)) {
        return fail("unknown level format");
    }
    if (layered) {
        const int count = readByte(data);
        if (count < 0) return fail("cut short");
        setLayerCount(count - 32);
        for (int i = 0; i < getLayerCount(); ++i) {
            if (!decodeTileBoard(data, layerAt(i)->tiles, 13, true)) return fail("board cut short");
        }
    } else if (!decodeTileBoard(data, layerAt(0)->tiles, 13, true)) {
        return fail("board cut short");
    }

    readLinkLines(data);
    skipBaddyRecords(data);
    readNPCLines(data, false);
    skipChestLines(data);
    skipSignLines(data);
    readHeightsSection(data);
    if (reason) *reason = nullptr;
    return true;
}

void TServerLevel::saveToWebLevelCache(const TString& time) {
    if (time.length() != kTimeLength) return;
    modTime = static_cast<int32_t>(decodeWebLevelTime(time));
    const TString path = webLevelCacheFilePath(levelName);
    createFoldersForFile(path);
    TByteBuffer content;
    writeWebLevelCache(&content);
    // The seed and the write are one sequence: the block keys are the generator's next values.
    randomSeed = webLevelNameSeed(levelName);
    // A failed write logs itself and leaves the older file as it was.
    saveScrambledFile(&content, path);
}

void TServerLevel::loadFromWebLevelCache() {
    const TString path = getWebLevelCachePath(levelName);
    heightsGenerated = false;
    randomSeed = webLevelNameSeed(levelName);
    TByteBuffer* content = loadScrambledFile(path);
    const char* reason = "unreadable";
    const bool believed = content && readWebLevelCache(content, &reason);
    delete content;
    const bool terrain = (isMap && hasHeightMap) || (map && map->hasHeightMap);
    if (terrain && !heightsGenerated) generateHeights();
    if (believed) return;
    modTime = 0;
    // No file is the usual case for a level seen the first time: nothing to report.
    if (path.isEmpty()) return;
    removeFile(path);
    logFailure("Cached level " + path + " not used (" + reason + "), deleted", "levels");
    if (!isOutdatedCopy(reason)) tellLevelFileProblem(levelName, LevelFileProblem::cachedCopy);
}
