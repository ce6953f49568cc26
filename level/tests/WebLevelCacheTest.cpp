/*
 * Tests the cache files that keep a level received from a server: their byte layout, their paths,
 * when a stored copy is accepted and what happens to one that is not. Files are made either by the
 * level's own save or by hand through the fixture, then read back by a load or as raw content.
 * Expected bytes are put together by small helpers here, so the header is checked apart from the
 * code that writes it. Host, port, login number, data folders and random seed are globals shared
 * with the tested code; the seed must be set from the level name before each scrambled file is
 * read or written by hand.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/FileSystem.h"
#include "base/MathUtil.h"
#include "base/ScrambledFile.h"
#include "base/TByteBuffer.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "level/BoardCodec.h"
#include "level/TServerLevel.h"
#include "level/TServerLevelLink.h"
#include "level/TTilesLayer.h"
#include "level/WebLevelCache.h"
#include "level/tests/LevelNoticeRecorder.h"
#include "net/ServerChange.h"
#include "net/hooks.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"

namespace {

using testing_support::LogCapture;
using testing_support::TempDir;

// The server the client connected to last, as the network client reports it.
struct LastServer {
    std::string host = "game.example.net";
    int port = 14900;
};

// One object for the whole run, so a host changed by one test would reach the next; SetUp puts the
// defaults back. The expected headers are built from it, while the tested code uses server_change,
// so both must name the same host.
LastServer& lastServer() {
    static LastServer server;
    return server;
}

// Passes the length explicitly, because the contents and some names hold zero bytes or bytes above
// 127 that must arrive unchanged.
TString str(const std::string& bytes) {
    return TString(bytes.data(), static_cast<int>(bytes.size()));
}

// The client's last game server becomes the host (the port stays).
void setLastHost(const std::string& host) {
    lastServer().host = host;
    server_change::targetHost = str(host);
}

std::string bytesOf(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// 32, 32, 32, 33, 32: the time 128.
const std::string kTime128 = "   ! ";

// A text is stored after one byte holding its length plus 32, so "town.lvl" with 8 characters
// starts with byte 40. That leaves room for at most 223 characters.
std::string counted(const std::string& text) {
    return std::string(1, static_cast<char>(text.size() + 32)) + text;
}

// Two groups of 7 bits, high group first, each plus 32: login 5 becomes bytes 32 and 37. Larger
// numbers make the first byte grow past 159, up to 255.
std::string loginBytes(int number) {
    return {static_cast<char>((number >> 7) + 32), static_cast<char>((number & 127) + 32)};
}

// The cache header up to the level magic.
std::string header(const std::string& host, int login, const std::string& time, const std::string& level) {
    // The time has no length byte, as it is always five characters in a file. With the default
    // host of 16 characters and "town.lvl" the header takes 8 + 17 + 2 + 5 + 9 = 41 bytes.
    return "KWEBL001" + counted(host) + loginBytes(login) + time + counted(level);
}

// Uses the real encoder, so tests built on this check which boards are written, in what order and
// where, not the encoding itself. The boards follow one another in a single buffer without
// separators.
std::string encodedBoards(TServerLevel& level, int count) {
    TByteBuffer out;
    for (int i = 0; i < count; ++i) encodeTileBoard(&out, level.layerAt(i)->tiles);
    return bytesOf(out.data);
}

// These bytes come after the boards and any link lines, also when the level has no links. A
// heights block, if there is one, comes after them.
const std::string kClosingMarks = std::string("#\n") + "\xFF\xFF\xFF\n" + "#\n#\n\n";

class WebLevelCacheTest : public ::testing::Test {
protected:
    // The user folder is moved to a temporary one, so the tests neither see nor touch a real
    // cache. The server data gets fixed values because host, port and login number all enter the
    // path or the header of a file.
    void SetUp() override {
        savedBase_ = getBaseFolder();
        savedUser_ = getUserFolder();
        savedLogin_ = server_change::serverLoginNumber;
        setDataFolders(savedBase_, TString(user_.path().c_str()));
        lastServer() = LastServer();
        server_change::targetHost = str(lastServer().host);
        server_change::targetPort = lastServer().port;
        server_change::serverLoginNumber = 5;
    }

    // The folders are put back before the temporary one is removed along with the fixture. Host
    // and port are not restored here: the ScopedValue members do that when they are destroyed.
    void TearDown() override {
        setDataFolders(savedBase_, savedUser_);
        server_change::serverLoginNumber = savedLogin_;
    }

    std::string weblevels() const { return user_.path() + "weblevels/"; }

    // The content of the level's cache file, read back through its container.
    static std::string storedContent(const TString& levelName) {
        // Finds whichever form of the path exists. An empty result can mean that there is no file,
        // that its container cannot be read, or that the content is empty.
        const TString path = getWebLevelCachePath(levelName);
        if (path.isEmpty()) return std::string();
        // Unscrambling takes its starting point from this global, so it must be set right before
        // the load and from the same name as when saving; otherwise the content does not come out.
        randomSeed = webLevelNameSeed(levelName);
        TByteBuffer* content = loadScrambledFile(path);
        std::string bytes = content ? bytesOf(content->data) : std::string();
        // The loaded buffer belongs to the caller; deleting null after a failed load does nothing.
        delete content;
        return bytes;
    }

    // Stores content as the level's cache file at path (default: the form with the port),
    // scrambled for seedName.
    static void storeContent(const std::string& content, const TString& levelName, const TString& seedName,
                             TString path = TString()) {
        if (path.isEmpty()) path = webLevelCacheFilePath(levelName);
        createFoldersForFile(path);
        TByteBuffer buffer;
        buffer.data = str(content);
        buffer.size = buffer.data.length();
        // With a seedName other than levelName the file sits at the right path but cannot be
        // unscrambled for that level.
        randomSeed = webLevelNameSeed(seedName);
        ASSERT_TRUE(saveScrambledFile(&buffer, path));
    }

    // Runs the writer straight into memory, with no file or scrambling involved. It also checks
    // that the buffer's size, text length and position agree, since a wrong count would cut or pad
    // the file on saving.
    static std::string contentOf(TServerLevel& level) {
        TByteBuffer out;
        level.writeWebLevelCache(&out);
        EXPECT_EQ(out.size, out.data.length());
        EXPECT_EQ(out.position, out.size);
        return bytesOf(out.data);
    }

    TempDir user_;
    ScopedValue<TString> savedHost_{server_change::targetHost};
    ScopedValue<int> savedPort_{server_change::targetPort};
    LogCapture log_;
    TString savedBase_;
    TString savedUser_;
    int savedLogin_ = 0;
};

// Gives each layer different but repeatable tiles, so the expected level can be rebuilt later with
// the same seed. With seed 0 the first tiles are 0, 0, 0, 3, 0, 0, 6 and the next group starts 37,
// 37, 46, which makes the encoder deal with repeats as well as lone values.
void fillPattern(TServerLevel& level, int layer, int seed) {
    int16_t* tiles = level.layerAt(layer)->tiles;
    for (int i = 0; i < TServerLevel::kTileCount; ++i) {
        // Runs, pairs and single tiles mixed, all inside 0..4095.
        tiles[i] = static_cast<int16_t>(((i / 7) * 37 + seed * 101 + (i % 3 == 0 ? i : 0)) & 4095);
    }
}

// Values are set at both ends of the 81 heights, so a shifted or cut block is noticed; the rest
// stay 0. The third one is too small for the text form and is written as 0. The level is given the
// pointer, and the tests do not delete it.
LevelHeightRecord* newHeightRecord(bool used) {
    auto* record = new LevelHeightRecord;
    record->used = used;
    record->heights[0] = 1.5f;
    record->heights[1] = -2.0f;
    record->heights[2] = 0.00005f;
    record->heights[80] = 0.25f;
    return record;
}

// The text for the record above: nine lines of nine values, with heights[80] as the very last.
const std::string kHeightsBlock =
    "HEIGHTS\n"
    "1.5,-2,0,0,0,0,0,0,0\n"
    "0,0,0,0,0,0,0,0,0\n"
    "0,0,0,0,0,0,0,0,0\n"
    "0,0,0,0,0,0,0,0,0\n"
    "0,0,0,0,0,0,0,0,0\n"
    "0,0,0,0,0,0,0,0,0\n"
    "0,0,0,0,0,0,0,0,0\n"
    "0,0,0,0,0,0,0,0,0\n"
    "0,0,0,0,0,0,0,0,0.25\n"
    "HEIGHTSEND\n";

TEST_F(WebLevelCacheTest, FileLayoutFollowsTheLevelsLayersAndHeights) {
    struct Row {
        const char* what;
        int layers;
        int heightRecord;  // 0 none, 1 unused, 2 used
        std::string magic;
        bool heightsBlock;
    };
    // One layer gives format 1.03, or 1.04 if the height record is in use; a record that exists
    // but is unused changes nothing. From two layers on it is 1.05, with or without heights,
    // followed by a byte for the layer count plus 32: '#' is 35, so 3 layers.
    const Row rows[] = {
        {"one layer", 1, 0, "KL-V1.03", false},
        {"one layer, unused height record", 1, 1, "KL-V1.03", false},
        {"one layer, used height record", 1, 2, "KL-V1.04", true},
        {"three layers", 3, 0, "KL-V1.05#", false},
        {"three layers, used height record", 3, 2, "KL-V1.05#", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The name has a capital letter, yet the header and the lookup below use "town.lvl": the
        // cache works with lower-case names.
        TServerLevel level("Town.lvl");
        level.setLayerCount(row.layers);
        for (int i = 0; i < row.layers; ++i) fillPattern(level, i, i);
        if (row.heightRecord) level.heightRecord = newHeightRecord(row.heightRecord == 2);
        level.saveToWebLevelCache(str(kTime128));

        const int boards = row.layers >= 2 ? row.layers : 1;
        const std::string expected = header(lastServer().host, 5, kTime128, "town.lvl") + row.magic +
                                     encodedBoards(level, boards) + kClosingMarks +
                                     (row.heightsBlock ? kHeightsBlock : std::string());
        EXPECT_EQ(storedContent("town.lvl"), expected);
    }
    EXPECT_TRUE(log_.texts("levels").empty());
}

TEST_F(WebLevelCacheTest, LinkLinesPrecedeTheClosingMarks) {
    TServerLevel level("town.lvl");
    auto* link = new TServerLevelLink;
    link->destlevel = "cave.lvl";
    // Link positions are written with one decimal, so 10.25 appears as 10.2 in the line, while
    // whole numbers carry no decimal point.
    link->x = 10.25;
    link->y = 3;
    link->width = 2;
    link->height = 1;
    link->destXText = "playerx";
    link->destYText = "playery";
    level.links.add(link);

    const std::string content = contentOf(level);
    const std::string board = encodedBoards(level, 1);
    // No time was set on this level, and time 0 is written as five bytes of 32, hence the five
    // spaces.
    const std::string head = header(lastServer().host, 5, "     ", "town.lvl") + "KL-V1.03" + board;
    ASSERT_EQ(content.substr(0, head.size()), head);
    EXPECT_EQ(content.substr(head.size()), "cave.lvl 10.2 3 2 1 playerx playery\n" + kClosingMarks);
}

TEST_F(WebLevelCacheTest, OnlyAFiveCharacterTimeIsStoredAndWritten) {
    struct Row {
        const char* what;
        std::string time;
        bool written;
        uint32_t modTime;
    };
    // A time is five groups of 7 bits, each stored plus 32 with the highest first. "   ! " is
    // therefore 1 * 128 + 0 = 128. '/' is 47, so it gives 15, which with four groups of 127 fills
    // exactly 32 bits. Byte 31 counts as -1 and wraps to the same value.
    const Row rows[] = {
        {"32,32,32,33,32", kTime128, true, 128},
        {"every group full", "/\x9F\x9F\x9F\x9F", true, 0xFFFFFFFFu},
        {"bytes below 32 wrap", "    \x1F", true, 0xFFFFFFFFu},
        {"four characters", "   !", false, 77},
        {"six characters", "   !  ", false, 77},
        {"empty", "", false, 77},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TServerLevel level("time.lvl");
        // No row's time is 77, so the value shows whether the save took the time over or refused
        // it.
        level.modTime = 77;
        level.saveToWebLevelCache(str(row.time));
        EXPECT_EQ(static_cast<uint32_t>(level.modTime), row.modTime);
        const std::string content = storedContent("time.lvl");
        if (!row.written) {
            EXPECT_TRUE(content.empty());
            continue;
        }
        // With time and name left empty, the header ends in the single length byte of the name.
        // Its size minus 1 is therefore the place where the time begins.
        const std::string head = header(lastServer().host, 5, "", "");
        ASSERT_GE(content.size(), head.size() - 1 + 5);
        // The time is written back in its canonical form.
        EXPECT_EQ(str(content.substr(head.size() - 1, 5)), encodeWebLevelTime(row.modTime));
        TServerLevel again("time.lvl");
        again.loadFromWebLevelCache();
        EXPECT_EQ(static_cast<uint32_t>(again.modTime), row.modTime);
        // The rows that must not write anything check for a missing file, so one left over from an
        // earlier row would spoil them.
        removeFile(webLevelCacheFilePath("time.lvl"));
    }
}

TEST_F(WebLevelCacheTest, RoundTripKeepsLayersLinksHeightsAndEmptyTiles) {
    {
        TServerLevel level("Round.lvl");
        level.setLayerCount(4);
        fillPattern(level, 0, 0);
        fillPattern(level, 1, 1);
        // Layer 2 stays empty (every tile -1); layer 3 holds empty runs between tiles.
        int16_t* mixed = level.layerAt(3)->tiles;
        // Sets every 300th tile only, 14 in all, so long runs of -1 lie between them. The other
        // tiles are the -1 an upper layer starts with.
        for (int i = 0; i < TServerLevel::kTileCount; i += 300) mixed[i] = static_cast<int16_t>(i & 4095);
        auto* link = new TServerLevelLink;
        link->setFromString("cave.lvl 1 2 3 4 playerx 62");
        level.links.add(link);
        link = new TServerLevelLink;
        link->setFromString("house.lvl 30 63 4 1 playerx 2");
        level.links.add(link);
        level.heightRecord = newHeightRecord(true);
        level.saveToWebLevelCache(str(kTime128));
    }

    // The saved level is gone by now, so the expected tiles are built again the same way. This
    // level is never saved or loaded.
    TServerLevel original("round.lvl");
    original.setLayerCount(4);
    fillPattern(original, 0, 0);
    fillPattern(original, 1, 1);
    for (int i = 0; i < TServerLevel::kTileCount; i += 300)
        original.layerAt(3)->tiles[i] = static_cast<int16_t>(i);

    TServerLevel level("round.lvl");
    // Set beforehand to prove that loading a file with heights clears the flag: the heights then
    // come from the file and are not generated.
    level.heightsGenerated = true;
    level.loadFromWebLevelCache();
    EXPECT_EQ(level.modTime, 128);
    EXPECT_FALSE(level.heightsGenerated);
    ASSERT_EQ(level.getLayerCount(), 4);
    for (int layer = 0; layer < 4; ++layer) {
        SCOPED_TRACE(layer);
        // tiles is an array member, not a pointer, so sizeof covers the whole board and every tile
        // is compared.
        EXPECT_EQ(0, std::memcmp(level.layerAt(layer)->tiles, original.layerAt(layer)->tiles,
                                 sizeof(original.layerAt(layer)->tiles)));
    }
    EXPECT_EQ(level.layerAt(2)->tiles[0], -1);
    EXPECT_EQ(level.layerAt(3)->tiles[1], -1);
    ASSERT_EQ(level.links.count(), 2);
    EXPECT_EQ(static_cast<TServerLevelLink*>(level.links.get(0))->getLine(), "cave.lvl 1 2 3 4 playerx 62");
    EXPECT_EQ(static_cast<TServerLevelLink*>(level.links.get(1))->getLine(), "house.lvl 30 63 4 1 playerx 2");
    ASSERT_NE(level.heightRecord, nullptr);
    EXPECT_TRUE(level.heightRecord->used);
    EXPECT_FLOAT_EQ(level.heightRecord->heights[0], 1.5f);
    EXPECT_FLOAT_EQ(level.heightRecord->heights[1], -2.0f);
    EXPECT_FLOAT_EQ(level.heightRecord->heights[2], 0.0f);
    EXPECT_FLOAT_EQ(level.heightRecord->heights[80], 0.25f);
    EXPECT_TRUE(isRegularFile(webLevelCacheFilePath("round.lvl")));
    EXPECT_TRUE(log_.texts("levels").empty());
}

TEST_F(WebLevelCacheTest, FileNotBelievedIsDeletedAndLeavesNoTime) {
    // Content of a plain level "town.lvl" with time 128, as the current server would write it.
    const auto plainContent = [](const char* levelName) {
        // Uses the host and login number in force at the moment of the call, so the rows below
        // change these globals first to get content meant for another server or login.
        TServerLevel level(levelName);
        level.modTime = 128;
        return contentOf(level);
    };
    struct Row {
        const char* what;
        std::function<void()> store;
        // A broken copy is told to the player once; one merely written for another server,
        // login or level is not.
        bool told = true;
    };
    const Row rows[] = {
        {"another server",
         [&] {
             setLastHost("other.example.net");
             const std::string content = plainContent("town.lvl");
             // The host must be put back before storing, because it is also part of the file's
             // path; otherwise the load would find no file at all instead of a wrong one.
             setLastHost("game.example.net");
             storeContent(content, "town.lvl", "town.lvl");
         },
         false},
        {"another login",
         [&] {
             server_change::serverLoginNumber = 6;
             const std::string content = plainContent("town.lvl");
             server_change::serverLoginNumber = 5;
             storeContent(content, "town.lvl", "town.lvl");
         },
         false},
        {"another level name", [&] { storeContent(plainContent("cave.lvl"), "town.lvl", "town.lvl"); },
         false},
        {"scrambled for another name",
         [&] { storeContent(plainContent("town.lvl"), "town.lvl", "cave.lvl"); }},
        {"wrong magic",
         [&] {
             std::string content = plainContent("town.lvl");
             // Index 7 is the last digit of the eight-byte "KWEBL001".
             content[7] = '2';
             storeContent(content, "town.lvl", "town.lvl");
         }},
        {"level format of a plain level file",
         [&] {
             std::string content = plainContent("town.lvl");
             const size_t at = content.find("KL-V1.03");
             // Turns "KL-V1.03" into "KL-V1.02", which the cache does not accept although the rest
             // of the content is intact.
             content[at + 7] = '2';
             storeContent(content, "town.lvl", "town.lvl");
         }},
        {"board cut short",
         [&] {
             std::string content = plainContent("town.lvl");
             // Keeps the eight bytes of the level magic and 20 bytes of the board, so decoding
             // runs out of data part-way.
             content.resize(content.find("KL-V1.03") + 8 + 20);
             storeContent(content, "town.lvl", "town.lvl");
         }},
        {"host length past the end",
         [&] {
             // Announces a host of 200 characters with only four following.
             storeContent(std::string("KWEBL001") + static_cast<char>(32 + 200) + "game", "town.lvl",
                          "town.lvl");
         }},
        {"cut inside the login number",
         [&] { storeContent("KWEBL001" + counted(lastServer().host) + "!", "town.lvl", "town.lvl"); }},
        {"cut before the time",
         [&] {
             storeContent("KWEBL001" + counted(lastServer().host) + loginBytes(5) + "  ", "town.lvl",
                          "town.lvl");
         }},
        {"empty content", [&] { storeContent("", "town.lvl", "town.lvl"); }},
        {"not a scrambled file",
         [&] {
             // Writes the bytes directly, without the container, so loading already fails before
             // any content can be looked at.
             const TString path = webLevelCacheFilePath("town.lvl");
             createFoldersForFile(path);
             ASSERT_TRUE(saveBytesToFile(path, "garbage!", 8, 0));
         }},
    };
    level_notice_test::LevelNoticeRecorder notices;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.store();
        const TString path = webLevelCacheFilePath("town.lvl");
        // An ASSERT inside a store function leaves only that function, so this check is what stops
        // the test when the file could not be prepared.
        ASSERT_TRUE(isRegularFile(path));
        log_.clear();
        notices.clear();
        // A damaged file is told to the player only once. Each row uses the same level, so without
        // this only the first broken one would give a notice.
        forgetToldLevelFiles();

        TServerLevel level("town.lvl");
        // A time other than 0 shows that a failed load resets it and does not just leave it alone;
        // with 0 the level no longer claims to have a stored copy of any age.
        level.modTime = 99;
        level.loadFromWebLevelCache();
        EXPECT_EQ(level.modTime, 0);
        EXPECT_FALSE(isRegularFile(path));
        // Each refusal is logged exactly once, whether or not the player is told: the second check
        // rules out further lines in other logs, such as one from the file code.
        EXPECT_EQ(log_.texts("levels").size(), 1u);
        EXPECT_EQ(log_.texts().size(), 1u);
        const std::vector<std::string> told = {
            "The saved copy of the level town.lvl was damaged, so it is loaded from the server again."};
        EXPECT_EQ(notices.texts(), row.told ? told : std::vector<std::string>());
    }
}

TEST_F(WebLevelCacheTest, LoginNumberOneIsAlsoBelievedUnder73) {
    struct Row {
        int written;
        int current;
        bool believed;
    };
    // The exception works one way only: a file written under login 1 is accepted under 73, but not
    // the reverse. Every other pair must be equal, 0 included.
    const Row rows[] = {
        {1, 73, true},  {1, 1, true},   {5, 5, true},  {0, 0, true},
        {73, 1, false}, {2, 73, false}, {0, 5, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.written) + " under " + std::to_string(row.current));
        server_change::serverLoginNumber = row.written;
        {
            TServerLevel level("login.lvl");
            level.saveToWebLevelCache(str(kTime128));
        }
        server_change::serverLoginNumber = row.current;
        TServerLevel level("login.lvl");
        level.loadFromWebLevelCache();
        EXPECT_EQ(level.modTime, row.believed ? 128 : 0);
        // A refused file is deleted, so its presence must match the verdict. The next row writes
        // the file anew.
        EXPECT_EQ(isRegularFile(webLevelCacheFilePath("login.lvl")), row.believed);
    }
}

TEST_F(WebLevelCacheTest, LoginNumberIsCappedWhenWritten) {
    server_change::serverLoginNumber = 40000;
    TServerLevel level("cap.lvl");
    const std::string content = contentOf(level);
    const std::string head = "KWEBL001" + counted(lastServer().host);
    // The first byte can hold at most 255 - 32 = 223 and the second is 159 - 32 = 127, so the
    // highest number that fits is 223 * 128 + 127 = 28671. 40000 is stored as that instead of
    // overflowing into other digits.
    EXPECT_EQ(content.substr(head.size(), 2), "\xFF\x9F");
}

TEST_F(WebLevelCacheTest, PathWithoutThePortIsReadWhenThePortPathIsMissing) {
    const TString portPath = webLevelCacheFilePath("old.lvl");
    // In both folder and file name a dot becomes "%046", a percent sign and its character code 46
    // in three digits.
    const TString oldPath = str(weblevels() + "game%046example%046net/old%046lvl.code");
    EXPECT_EQ(portPath, str(weblevels() + "game%046example%046net/old%046lvl-14900.code"));
    EXPECT_TRUE(getWebLevelCachePath("old.lvl").isEmpty());

    TServerLevel source("old.lvl");
    source.modTime = 300;
    // The path is given explicitly to get the older form, because the default is the one with the
    // port. The seed depends on the level name only, so the content is scrambled as usual.
    storeContent(contentOf(source), "old.lvl", "old.lvl", oldPath);
    EXPECT_EQ(getWebLevelCachePath("old.lvl"), oldPath);
    {
        TServerLevel level("old.lvl");
        level.loadFromWebLevelCache();
        EXPECT_EQ(level.modTime, 300);
    }

    // With both present the form with the port wins; saving never writes the old form.
    source.saveToWebLevelCache(str(kTime128));
    EXPECT_EQ(getWebLevelCachePath("old.lvl"), portPath);
    TServerLevel level("old.lvl");
    level.loadFromWebLevelCache();
    // 128 is the time in the file with the port and 300 the one in the old file, so the number
    // tells which of them was read.
    EXPECT_EQ(level.modTime, 128);
    EXPECT_TRUE(isRegularFile(oldPath));
}

// Having no cached copy is the normal first visit, not an error: the time is cleared so the level
// counts as not cached, and nothing is logged.
TEST_F(WebLevelCacheTest, MissingFileLeavesNoTimeAndLogsNothing) {
    TServerLevel level("never.lvl");
    level.modTime = 12;
    level.loadFromWebLevelCache();
    EXPECT_EQ(level.modTime, 0);
    EXPECT_TRUE(log_.texts().empty());
}

TEST_F(WebLevelCacheTest, HostileHostAndLevelNamesStayBelowTheCacheFolder) {
    struct Row {
        const char* what;
        std::string host;
        std::string levelName;
    };
    const Row rows[] = {
        {"dots", "..", ".."},
        {"climbing host", "../../outside", "town.lvl"},
        {"absolute host", "/tmp/x", "town.lvl"},
        {"backslashes", "..\\..\\x", "a\\b"},
        {"zero bytes", std::string("ho\0st", 5), std::string("le\0vel", 6)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        setLastHost(row.host);
        TServerLevel level("x");
        // Set through the member as a counted string, so the row with a zero byte keeps all six of
        // its bytes.
        level.levelName = str(row.levelName);
        level.saveToWebLevelCache(str(kTime128));

        const std::string path = bytesOf(webLevelCacheFilePath(level.levelName));
        ASSERT_EQ(path.compare(0, weblevels().size(), weblevels()), 0) << path;
        const std::string below = path.substr(weblevels().size());
        // The set is built with an explicit length of 2, as a plain literal would end before the
        // zero byte and leave only the backslash to look for.
        EXPECT_EQ(below.find_first_of(std::string("\\\0", 2)), std::string::npos) << below;
        // Equal first and last positions mean at most one slash; the next check rules out none. So
        // each file lies exactly one folder deep, host folder then file, whatever the names
        // contain.
        EXPECT_EQ(below.find('/'), below.rfind('/')) << below;
        EXPECT_NE(below.find('/'), std::string::npos) << below;
        EXPECT_EQ(below.find(".."), std::string::npos) << below;
        EXPECT_TRUE(isRegularFile(str(path))) << path;

        // The replaced characters must not break the lookup: the same odd names have to lead back
        // to the same file and pass its header check.
        TServerLevel again("x");
        again.levelName = level.levelName;
        again.loadFromWebLevelCache();
        EXPECT_EQ(again.modTime, 128);
    }
    // Nothing was written beside the cache folder.
    TStringList* entries = listFolder(str(user_.path()), "", true, true);
    ASSERT_NE(entries, nullptr);
    // The one entry is the weblevels folder itself.
    EXPECT_EQ(entries->count(), 1);
    delete entries;
}

TEST_F(WebLevelCacheTest, HostileContentIsNotBelieved) {
    const std::string head = header(lastServer().host, 5, kTime128, "town.lvl");
    struct Row {
        const char* what;
        std::string content;
        int layers;
    };
    // The layers column shows what a failed read leaves behind. Byte 255 asks for 223 layers and
    // is cut to the maximum, and these layers stay although the boards are missing. Byte 32 means
    // 0 layers, but a level always keeps its first one.
    const Row rows[] = {
        {"layer byte 255 clamps to the most layers", head + "KL-V1.05\xFF", TServerLevel::kMaxLayers},
        {"layer byte 32 keeps one layer", head + "KL-V1.05 ", 1},
        {"layer count missing", head + "KL-V1.05", 1},
        {"host length past the end", std::string("KWEBL001") + "\xFF" + "game", 1},
        {"host length below 32", std::string("KWEBL001") + "\x1F", 1},
        {"level name length past the end",
         "KWEBL001" + counted(lastServer().host) + loginBytes(5) + kTime128 + "\xFF", 1},
        {"nothing", "", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TServerLevel level("town.lvl");
        TByteBuffer data;
        data.data = str(row.content);
        data.size = data.data.length();
        const char* reason = nullptr;
        // Reads from the buffer directly, so the content does not have to pass through a file and
        // its container first.
        EXPECT_FALSE(level.readWebLevelCache(&data, &reason));
        EXPECT_NE(reason, nullptr);
        EXPECT_EQ(level.getLayerCount(), row.layers);
        // Even when a length byte lies about what follows, reading must stop at the end of the
        // data.
        EXPECT_LE(data.position, data.size);
    }
}

TEST_F(WebLevelCacheTest, FailedWriteKeepsTheOldFile) {
    {
        TServerLevel small("keep.lvl");
        small.saveToWebLevelCache(str(kTime128));
    }
    const std::string before = user_.read("weblevels/game%046example%046net/keep%046lvl-14900.code");
    ASSERT_FALSE(before.empty());
    // The first file has to fit under the limit set below, so that only the larger one can fail.
    ASSERT_LT(before.size(), 4096u);

    TServerLevel large("keep.lvl");
    large.setLayerCount(8);
    for (int i = 0; i < 8; ++i) fillPattern(large, i, i);
    // A file-size limit makes the write of the larger file fail part-way, whoever runs the test.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // Only the soft limit is lowered. An ordinary process may raise that again up to the hard
    // limit, whereas a lowered hard limit could not be undone.
    limited.rlim_cur = 4096;
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. When it is ignored
    // the write just returns an error, the case to be tested.
    void (*savedSignal)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    large.saveToWebLevelCache("  !  ");
    // The limit applies to the whole process, so it is lifted right after the save and before any
    // check could leave the test early.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedSignal);

    // Compares the raw bytes of the file, so even a partly overwritten or shortened old copy would
    // be noticed.
    EXPECT_EQ(user_.read("weblevels/game%046example%046net/keep%046lvl-14900.code"), before);
    EXPECT_FALSE(log_.texts("files").empty());
    TServerLevel level("keep.lvl");
    level.loadFromWebLevelCache();
    // The failed save carried the time "  !  ", which is 128 * 128 = 16384, and eight layers. Time
    // 128 and a single layer therefore prove that the older copy is still there and readable.
    EXPECT_EQ(level.modTime, 128);
    EXPECT_EQ(level.getLayerCount(), 1);
}

}  // namespace
