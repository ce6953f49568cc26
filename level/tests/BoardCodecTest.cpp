// The tile-board codec: the codes the encoder chooses, decoding of hand-packed streams in both
// widths, the cache's empty runs, and streams that end early or carry hostile codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/TByteBuffer.h"
#include "level/BoardCodec.h"
#include "level/tests/LevelFileWriter.h"

// Everything below is local to this file (the tests build in unity batches).
namespace board_codec_test {

namespace {

using level_files_test::packCodes;
using level_files_test::unpackCodes;

using Board = std::vector<int16_t>;

// The streams the tests decode are also seeds of the board codec fuzz target
// (KELNO_BOARD_CORPUS): a mode byte (bit 0: 13-bit codes, bit 1: empty runs), then the stream.
void saveBoardSeed(const std::string& bytes, int bits, bool emptyRuns) {
    const char mode = static_cast<char>((bits == 13 ? 1 : 0) | (emptyRuns ? 2 : 0));
    level_files_test::saveSeed("KELNO_BOARD_CORPUS", mode + bytes);
}

TByteBuffer bufferOf(const std::string& bytes) {
    TByteBuffer buffer;
    buffer.data = TString(bytes.data(), static_cast<int>(bytes.size()));
    buffer.size = buffer.data.length();
    return buffer;
}

std::string encoded(const Board& tiles) {
    TByteBuffer out;
    encodeTileBoard(&out, tiles.data());
    return std::string(out.data.text(), out.data.length());
}

// The 13-bit codes the encoder wrote (padding bits of the last byte never form a whole code).
std::vector<int> encodedCodes(const Board& tiles) {
    return unpackCodes(encoded(tiles), 13);
}

// Tiles that never repeat at distance 1 or 2 (so no run and no pair run), starting at `base`.
Board distinctTiles(int base = 0) {
    Board tiles(4096);
    for (int i = 0; i < 4096; ++i) tiles[i] = static_cast<int16_t>((base + i) % 4000);
    return tiles;
}

TEST(BoardCodec, OneValueIs64RunsOf64In208Bytes) {
    const Board tiles(4096, 1234);
    const std::string bytes = encoded(tiles);
    EXPECT_EQ(bytes.size(), 208u);
    std::vector<int> expected;
    for (int k = 0; k < 64; ++k) {
        expected.push_back(4160);
        expected.push_back(1234);
    }
    EXPECT_EQ(unpackCodes(bytes, 13), expected);
}

TEST(BoardCodec, EncoderChoosesRunPairOrPlainCodes) {
    struct Row {
        const char* name;
        Board head;  // written over distinct tiles from tile 0
        std::vector<int> firstCodes;
    };
    const std::vector<Row> rows = {
        {"pair run of three", {1, 2, 1, 2, 1, 2, 3000}, {4355, 1, 2, 3000}},
        {"pair run of two", {1, 2, 1, 2, 3001}, {4354, 1, 2, 3001}},
        {"three equal tiles are a run", {7, 7, 7, 3002}, {4099, 7, 3002}},
        {"two equal tiles are a run", {7, 7, 3003}, {4098, 7, 3003}},
        {"a pair needs its second tile again", {1, 2, 1, 3, 3004}, {1, 2, 1, 3, 3004}},
        {"a run masks the tile to 12 bits", {4096 + 5, 4096 + 5, 3005}, {4098, 5, 3005}},
    };
    for (const auto& row : rows) {
        Board tiles = distinctTiles(100);
        for (size_t i = 0; i < row.head.size(); ++i) tiles[i] = row.head[i];
        const std::vector<int> codes = encodedCodes(tiles);
        ASSERT_GE(codes.size(), row.firstCodes.size()) << row.name;
        EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + row.firstCodes.size()), row.firstCodes)
            << row.name;
    }
}

TEST(BoardCodec, RunsStopAt64) {
    Board tiles = distinctTiles(100);
    for (int i = 0; i < 70; ++i) tiles[i] = 9;
    for (int i = 100; i < 100 + 2 * 66; i += 2) {
        tiles[i] = 1;
        tiles[i + 1] = 2;
    }
    const std::vector<int> codes = encodedCodes(tiles);
    // 64 nines, then a run of the six left; later 64 pairs, then a pair run of the two left.
    EXPECT_EQ(codes[0], 4096 + 64);
    EXPECT_EQ(codes[2], 4096 + 6);
    const auto pairs = std::find(codes.begin(), codes.end(), 4352 + 64);
    ASSERT_NE(pairs, codes.end());
    EXPECT_EQ(pairs[3], 4352 + 2);
}

TEST(BoardCodec, StepsFromTile4093ArePlainButEarlierRunsReachTheEnd) {
    Board tail = distinctTiles(100);
    tail[4093] = tail[4094] = tail[4095] = 5;
    std::vector<int> codes = encodedCodes(tail);
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(std::vector<int>(codes.end() - 3, codes.end()), (std::vector<int>{5, 5, 5}));

    Board earlier = distinctTiles(100);
    earlier[4092] = earlier[4093] = earlier[4094] = earlier[4095] = 5;
    codes = encodedCodes(earlier);
    EXPECT_EQ(std::vector<int>(codes.end() - 2, codes.end()), (std::vector<int>{4100, 5}));
}

TEST(BoardCodec, RoundTripMasksTo12BitsAndStopsAfterTheBytes) {
    Board tiles = distinctTiles(0);
    tiles[0] = 4096 + 17;
    tiles[1] = -2;
    tiles[2] = 32767;
    for (int i = 600; i < 700; ++i) tiles[i] = 77;
    for (int i = 800; i < 900; i += 2) {
        tiles[i] = 1;
        tiles[i + 1] = 4095;
    }
    const std::string bytes = encoded(tiles) + "next section";
    saveBoardSeed(bytes, 13, false);
    TByteBuffer in = bufferOf(bytes);
    Board back(4096, 0);
    ASSERT_TRUE(decodeTileBoard(&in, back.data(), 13));
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(back[i], tiles[i] & 4095) << "tile " << i;
    EXPECT_EQ(in.position, static_cast<int>(bytes.size() - std::string("next section").size()));
}

TEST(BoardCodec, EncoderAppendsAtTheEnd) {
    TByteBuffer out = bufferOf("KL-V1.03");
    out.position = 2;
    const Board tiles(4096, 3);
    encodeTileBoard(&out, tiles.data());
    EXPECT_EQ(out.size, 8 + 208);
    EXPECT_EQ(out.position, out.size);
    EXPECT_EQ(std::string(out.data.text(), 8), "KL-V1.03");
    encodeTileBoard(nullptr, tiles.data());
    encodeTileBoard(&out, nullptr);
    EXPECT_EQ(out.size, 8 + 208);
}

// Hand-packed streams against a board of 100s: what was written, what stayed, the result.
TEST(BoardCodec, DecodesHandPackedStreams) {
    struct Row {
        const char* name;
        int bits;
        std::vector<int> codes;
        std::vector<int16_t> head;  // the first tiles expected; the rest stay 100 unless full
        bool complete;
        int written;  // the count of tiles the decoder says it wrote
    };
    std::vector<int> fullRun12;
    for (int k = 0; k < 16; ++k) {
        fullRun12.push_back(2048 + 255);
        fullRun12.push_back(6);
    }
    fullRun12.push_back(2048 + 16);
    fullRun12.push_back(6);
    const std::vector<Row> rows = {
        {"12-bit run of three", 12, {2048 + 3, 5}, {5, 5, 5, 100}, false, 3},
        {"count 0 writes nothing", 13, {4096 + 0, 5, 6}, {6, 100}, false, 1},
        {"count 0 pair writes nothing", 13, {4352 + 0, 5, 6, 7}, {7, 100}, false, 1},
        {"pair run", 13, {4352 + 3, 1, 2, 9}, {1, 2, 1, 2, 1, 2, 9, 100}, false, 7},
        {"count 1 repeat is a plain tile", 13, {4096 + 1, 8, 9}, {8, 9, 100}, false, 2},
        // A repeat code without the pair flag keeps pair mode.
        {"pair mode outlives count 1", 13, {4352 + 1, 3, 4096 + 2, 4, 5}, {3, 4, 5, 4, 5, 100}, false, 5},
        {"runs fill the board exactly", 12, fullRun12, {6, 6, 6}, true, 4096},
    };
    for (const auto& row : rows) {
        saveBoardSeed(packCodes(row.codes, row.bits), row.bits, false);
        TByteBuffer in = bufferOf(packCodes(row.codes, row.bits));
        Board tiles(4096, 100);
        EXPECT_EQ(decodeTileBoard(&in, tiles.data(), row.bits), row.complete) << row.name;
        for (size_t i = 0; i < row.head.size(); ++i)
            EXPECT_EQ(tiles[i], row.head[i]) << row.name << " tile " << i;
        if (row.complete) {
            for (int i = 0; i < 4096; ++i) ASSERT_EQ(tiles[i], 6) << row.name << " tile " << i;
        }
        EXPECT_EQ(in.position, in.size) << row.name;
        TByteBuffer again = bufferOf(packCodes(row.codes, row.bits));
        EXPECT_EQ(decodeTileBoardTiles(&again, tiles.data(), row.bits), row.written) << row.name;
    }
}

TEST(BoardCodec, EarlyEndKeepsLaterTiles) {
    // 100 plain tiles, cut in the middle of the 51st code's bytes.
    std::vector<int> codes;
    for (int i = 0; i < 100; ++i) codes.push_back(i + 1);
    const std::string all = packCodes(codes, 13);
    TByteBuffer in = bufferOf(all.substr(0, 50 * 13 / 8 + 1));
    Board tiles(4096, -7);
    EXPECT_FALSE(decodeTileBoard(&in, tiles.data(), 13));
    EXPECT_EQ(tiles[49], 50);
    EXPECT_EQ(tiles[50], -7);
    EXPECT_EQ(tiles[4095], -7);
    EXPECT_EQ(in.position, in.size);
    // The count tells the reader of a cut file how many rows it holds.
    TByteBuffer again = bufferOf(all.substr(0, 50 * 13 / 8 + 1));
    EXPECT_EQ(decodeTileBoardTiles(&again, tiles.data(), 13), 50);
}

TEST(BoardCodec, HostileStreamsStayInsideBoardAndData) {
    struct Row {
        const char* name;
        int bits;
        std::vector<int> codes;
    };
    // 4094 plain tiles, then the codes of the row.
    std::vector<int> to4094(4094, 1);
    auto after4094 = [&](std::vector<int> tail) {
        std::vector<int> codes = to4094;
        codes.insert(codes.end(), tail.begin(), tail.end());
        return codes;
    };
    std::vector<int> to4095(4095, 1);
    to4095.insert(to4095.end(), {4352 + 200, 2, 3, 4});
    const std::vector<Row> rows = {
        {"repeat as last code", 13, {1, 2, 4096 + 255}},
        {"pair run at tile 4094 fits once", 13, after4094({4352 + 255, 2, 3})},
        {"pair run at tile 4095 writes no pair", 13, to4095},
        {"run of 255 past the end", 12, after4094({2048 + 255, 2})},
    };
    for (const auto& row : rows) {
        const std::string bytes = packCodes(row.codes, row.bits);
        saveBoardSeed(bytes, row.bits, false);
        // Copy into an exact-size buffer so a read past the data shows under the sanitizer.
        TByteBuffer in = bufferOf(bytes);
        std::vector<int16_t> guarded(4096 + 16, -5);
        decodeTileBoard(&in, guarded.data(), row.bits);
        for (int i = 4096; i < 4096 + 16; ++i) ASSERT_EQ(guarded[i], -5) << row.name;
        EXPECT_LE(in.position, in.size) << row.name;
    }
    // The pair at 4094 is written once; at 4095 none is, and 4 becomes the last tile.
    TByteBuffer pairAt4094 = bufferOf(packCodes(after4094({4352 + 255, 2, 3}), 13));
    Board tiles(4096, 0);
    EXPECT_TRUE(decodeTileBoard(&pairAt4094, tiles.data(), 13));
    EXPECT_EQ(tiles[4094], 2);
    EXPECT_EQ(tiles[4095], 3);
    TByteBuffer pairAt4095 = bufferOf(packCodes(to4095, 13));
    EXPECT_TRUE(decodeTileBoard(&pairAt4095, tiles.data(), 13));
    EXPECT_EQ(tiles[4095], 4);
}

TEST(BoardCodec, RejectsNullsAndOtherWidths) {
    TByteBuffer in = bufferOf(packCodes({1, 2, 3}, 12));
    Board tiles(4096, 9);
    EXPECT_FALSE(decodeTileBoard(nullptr, tiles.data(), 12));
    EXPECT_FALSE(decodeTileBoard(&in, nullptr, 12));
    EXPECT_FALSE(decodeTileBoard(&in, tiles.data(), 16));
    EXPECT_EQ(decodeTileBoardTiles(nullptr, tiles.data(), 12), 0);
    EXPECT_EQ(in.position, 0);
    EXPECT_EQ(tiles[0], 9);
    TByteBuffer empty;
    EXPECT_FALSE(decodeTileBoard(&empty, tiles.data(), 13));
}

TEST(BoardCodec, EmptyTilesTravelAsEmptyRunsForTheCache) {
    Board tiles = distinctTiles(0);
    for (int i = 0; i < 300; ++i) tiles[i] = -1;  // longer than one code holds
    tiles[1000] = -1;                             // alone
    tiles[2000] = 5;                              // an empty tile is never half of a pair
    tiles[2001] = -1;
    tiles[2002] = 5;
    tiles[2003] = -1;
    tiles[4095] = -1;  // in the plain-code tail
    const std::vector<int> codes = encodedCodes(tiles);
    EXPECT_EQ(codes[0], 0x1000 | 0x200 | 255);
    EXPECT_EQ(codes[1], 0x1000 | 0x200 | 45);
    EXPECT_EQ(codes.back(), 0x1000 | 0x200 | 1);

    const std::string bytes = encoded(tiles);
    saveBoardSeed(bytes, 13, true);
    TByteBuffer in = bufferOf(bytes);
    Board back(4096, 0);
    ASSERT_TRUE(decodeTileBoard(&in, back.data(), 13, true));
    EXPECT_EQ(back, tiles);
    EXPECT_EQ(in.position, in.size);

    // Level files never carry the form: their decoder does not write empty tiles.
    TByteBuffer plain = bufferOf(bytes);
    Board levelBoard(4096, 0);
    decodeTileBoard(&plain, levelBoard.data(), 13);
    for (int16_t tile : levelBoard) ASSERT_NE(tile, -1);
}

TEST(BoardCodec, EmptyRunsStopAtTheBoardEnd) {
    std::vector<int> codes(4000, 1);
    codes.push_back(0x1000 | 0x200 | 255);
    TByteBuffer in = bufferOf(packCodes(codes, 13));
    std::vector<int16_t> guarded(4096 + 16, 3);
    EXPECT_TRUE(decodeTileBoard(&in, guarded.data(), 13, true));
    EXPECT_EQ(guarded[4095], -1);
    EXPECT_EQ(guarded[4096], 3);
}

}  // namespace

}  // namespace board_codec_test
