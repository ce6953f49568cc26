// Board changes from the server and from the player: board-modify messages, whole boards,
// layer blocks and rectangles of tiles; what each writes, which layers it adds, what it repaints,
// what it sends, and how malformed chunks end the data without writing outside the layer.
//
// With KELNO_BOARD_CHANGES_CORPUS set to a folder, the inputs of the tables below are also written there
// as seeds of fuzz/board_changes (its input format is in that file).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "view/BoardPackets.h"
#include "view/tests/TileBoardWorld.h"

namespace board_changes_test {
namespace {

using namespace tile_board_world;

// One board-modify chunk; layerByte < 0 leaves the layer byte out.
std::string modifyChunk(int x, int y, int width, int height, const std::vector<int>& tiles,
                        int layerByte = -1) {
    // A header of four characters, then two per tile, all shifted up by 32. Tiles are split in
    // base 128: 300 is 2 and 44, written as characters 34 and 76.
    std::string out;
    // Written without the shift, so callers pass 96 plus the layer. A column of at most 63 is
    // written as 95 or less, which keeps a leading layer byte distinguishable from an x.
    if (layerByte >= 0) out += static_cast<char>(layerByte);
    for (int v : {x, y, width, height}) out += static_cast<char>(v + 32);
    for (int t : tiles) {
        // The high part can be at most 223, as 223 + 32 fills a byte; this gives the largest tile,
        // 223 * 128 + 127 = 28671.
        out += static_cast<char>(t / 128 + 32);
        out += static_cast<char>(t % 128 + 32);
    }
    return out;
}

// One chunk of a layer block (raw bytes, little-endian tiles).
std::string blockChunk(int layer, int x, int y, int width, int height, const std::vector<int>& tiles) {
    // Here the layer is part of every chunk and nothing is shifted, so tiles use all 16 bits:
    // 0x1234 is written as 0x34, 0x12.
    std::string out;
    for (int v : {layer, x, y, width, height}) out += static_cast<char>(v);
    for (int t : tiles) {
        out += static_cast<char>(t & 0xff);
        out += static_cast<char>((t >> 8) & 0xff);
    }
    return out;
}

// Seeds for the fuzz target: the first byte picks the applier (0 message, 1 block, 2 full board).
void writeSeed(const std::string& name, char kind, const std::string& data) {
    const char* folder = std::getenv("KELNO_BOARD_CHANGES_CORPUS");
    // An unset and an empty variable both mean that no seeds are wanted, so a normal run writes no
    // files.
    if (!folder || !*folder) return;
    // Binary mode keeps bytes such as 0x0A unchanged. The folder must exist already: the stream
    // does not create it, and a failed open passes silently.
    std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
    // kind is written as the byte value 0, 1 or 2, not as a digit.
    out << kind << data;
}

std::string seedName(const std::string& what) {
    std::string name;
    // Turns "past row 63" into "past_row_63". The cast is needed because isalnum is undefined for
    // negative char values.
    for (char c : what) name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
    return name;
}

using BoardChanges = TileBoardWorld;

// Each case applies one message to an empty single-layer level, then checks the layer count,
// chosen tiles and the number of log lines. Cases with a bad chunk also look at cells that the bad
// or later chunks would have changed.
TEST_F(BoardChanges, MessagesWriteTheirChunksAndAddLayers) {
    const struct Case {
        const char* what;
        std::string message;
        int layers;                                         // the level's layer count afterwards
        std::vector<std::tuple<int, int, int, int>> tiles;  // layer, x, y, value
        // 1 where a bad chunk ends the data. A layer number past the limit and three left-over
        // characters are expected to pass without a log line.
        size_t logLines;
    } cases[] = {
        {"tile characters 33 33 give 129", modifyChunk(0, 0, 1, 1, {129}), 1, {{0, 0, 0, 129}}, 0},
        {"first byte 96 is layer 0 with a layer byte",
         modifyChunk(5, 6, 1, 1, {7}, 96),
         1,
         {{0, 5, 6, 7}},
         0},
        {"97 writes layer 1 and creates it",
         modifyChunk(1, 2, 2, 1, {5, 300}, 97),
         2,
         {{1, 1, 2, 5}, {1, 2, 2, 300}},
         0},
        {"two chunks, rows then columns",
         modifyChunk(10, 20, 2, 2, {1, 2, 3, 4}) + modifyChunk(63, 63, 1, 1, {9}),
         1,
         {{0, 10, 20, 1}, {0, 11, 20, 2}, {0, 10, 21, 3}, {0, 11, 21, 4}, {0, 63, 63, 9}},
         0},
        {"the largest tile", modifyChunk(0, 0, 1, 1, {223 * 128 + 127}), 1, {{0, 0, 0, 28671}}, 0},
        {"a layer past the last one is skipped, the next chunk applies",
         modifyChunk(0, 0, 1, 1, {1}, 96 + 150) + modifyChunk(3, 3, 1, 1, {2}),
         100,
         {{0, 3, 3, 2}},
         0},
        {"past column 63: refused, earlier chunks kept, later ones not",
         modifyChunk(0, 0, 1, 1, {11}) + modifyChunk(62, 0, 3, 1, {1, 2, 3}) + modifyChunk(5, 5, 1, 1, {12}),
         1,
         {{0, 0, 0, 11}, {0, 62, 0, 0}, {0, 63, 0, 0}, {0, 0, 1, 0}, {0, 5, 5, 0}},
         1},
        {"past row 63",
         modifyChunk(0, 0, 1, 1, {11}) + modifyChunk(0, 63, 1, 2, {1, 2}),
         1,
         {{0, 0, 0, 11}, {0, 0, 63, 0}},
         1},
        {"short tile data",
         modifyChunk(0, 0, 1, 1, {11}) + modifyChunk(1, 1, 2, 1, {5}),
         1,
         {{0, 0, 0, 11}, {0, 1, 1, 0}},
         1},
        {"a first character below 32 stops",
         std::string("\x1f\x20\x21\x21\x20\x21", 6) + modifyChunk(2, 2, 1, 1, {4}),
         1,
         {{0, 2, 2, 0}},
         1},
        {"a width of 0 stops",
         modifyChunk(4, 4, 0, 1, {}) + modifyChunk(2, 2, 1, 1, {4}),
         1,
         {{0, 2, 2, 0}},
         1},
        {"a layer byte with too little after it",
         modifyChunk(1, 1, 1, 1, {6}) + std::string("\x61\x20\x20\x21", 4),
         1,
         {{0, 1, 1, 6}},
         1},
        {"three characters left over are ignored",
         modifyChunk(1, 1, 1, 1, {6}) + "\x20\x20\x21",
         1,
         {{0, 1, 1, 6}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeSeed("message_" + seedName(c.what), 0, c.message);
        // All cases share one level, so layers and tiles left by the case before must go, or they
        // could satisfy or spoil the checks below.
        level->setLayerCount(1);
        for (int16_t& t : level->layerAt(0)->tiles) t = 0;
        log.clear();

        applyBoardChanges(level, boardText(c.message));

        EXPECT_EQ(level->getLayerCount(), c.layers);
        for (const auto& [layer, x, y, value] : c.tiles) {
            EXPECT_EQ(tile(layer, x, y), value) << "layer " << layer << " at " << x << "," << y;
        }
        // Counting the lines tells a refusal from a skip, which may leave the same tiles behind.
        EXPECT_EQ(log.texts("levels").size(), c.logLines);
    }
}

TEST_F(BoardChanges, AChangedRectangleIsRepaintedWhereTheBufferHoldsIt) {
    // Inside the 24 x 16 buffer, partly outside, and wholly outside.
    applyBoardChanges(level, boardText(modifyChunk(22, 14, 3, 3, std::vector<int>(9, 1))));
    // The 3 x 3 rectangle at (22, 14) ends at 25 and 17, the buffer at 24 and 16, so 2 x 2 cells
    // remain.
    EXPECT_EQ(view.paintedSet(), cellsOf(0, 22, 14, 2, 2));

    // The record of painted cells adds up over calls, so it is emptied before each check that
    // expects nothing.
    view.painted.clear();
    applyBoardChanges(level, boardText(modifyChunk(30, 30, 2, 2, std::vector<int>(4, 1))));
    EXPECT_TRUE(view.painted.empty());

    // Tiles change while repaints are suspended, but nothing is painted.
    view.tileRedrawSuspended = true;
    applyBoardChanges(level, boardText(modifyChunk(1, 1, 1, 1, {77})));
    EXPECT_EQ(tile(0, 1, 1), 77);
    EXPECT_TRUE(view.painted.empty());
    // Needed for the rest of the test, whose last check expects a repaint.
    view.tileRedrawSuspended = false;

    // A level to the right of the player's: its column 0 is the player's column 64.
    TServerLevel* right = otherLevel("right.nw");
    // Entry 7 is column 2, row 1 of the grid, which is stored column by column.
    player.levelGrid[7] = right;
    // With a width of 24 the buffer now covers columns 48 to 71, which takes in columns 64 and 65
    // painted below.
    player.bufferOriginX = 48;
    applyBoardChanges(right, boardText(modifyChunk(0, 2, 2, 1, {3, 3})));
    EXPECT_EQ(right->layerAt(0)->tiles[2 * 64], 3);
    EXPECT_EQ(view.paintedSet(), cellsOf(0, 64, 2, 2, 1));
}

TEST_F(BoardChanges, AFullBoardReplacesLayerZeroAndVoidsTheChangeRecord) {
    std::string board;
    // The values stay positive in 16 bits, up to 4094 * 7 = 28658, except for the last one: 0xFFFF
    // has to come back as -1, which shows that the tiles are stored signed.
    for (int i = 0; i < 4096; ++i) {
        const int t = i == 4095 ? 0xFFFF : i * 7;
        board += static_cast<char>(t & 0xff);
        board += static_cast<char>(t >> 8);
    }
    writeSeed("full_board", 2, board);
    // The record needs an entry and a pending mark beforehand, as there would be nothing to void
    // otherwise.
    level->boardChanges.add(TString("change"));
    level->boardChangesPending = true;

    // One byte short of 4096 * 2 = 8192: the board is refused as a whole. Tile 1 would have become
    // 7 but stays 0, and the record is kept.
    applyFullBoard(level, boardText(board.substr(0, 8191)), true);
    EXPECT_EQ(tile(0, 1, 0), 0);
    EXPECT_TRUE(voided.empty());

    applyFullBoard(level, boardText(board), false);
    EXPECT_EQ(tile(0, 1, 0), 7);
    EXPECT_EQ(tile(0, 63, 63), -1);
    EXPECT_EQ(voided, std::vector<TServerLevel*>{level});
    // The last argument was false, so the tiles changed without a repaint.
    EXPECT_TRUE(view.painted.empty());

    // Bytes after the first 8192 are ignored. With the flag set the whole board is repainted, cut
    // to the 24 x 16 cells of the buffer.
    applyFullBoard(level, boardText(board + "extra"), true);
    EXPECT_EQ(view.paintedSet(), cellsOf(0, 0, 0, 24, 16));
}

// Same scheme as the message cases, with the change record checked as well: it is voided when a
// chunk for layer 0 was written, and kept for other layers or when the layer 0 chunk was refused.
TEST_F(BoardChanges, LayerBlocksWriteRawChunksAndOnlyLayerZeroVoidsTheRecord) {
    const struct Case {
        const char* what;
        std::string block;
        int layers;
        std::vector<std::tuple<int, int, int, int>> tiles;
        // How often the record is expected to be voided: 1 where a layer 0 chunk is written,
        // otherwise 0.
        size_t voided;
        size_t logLines;
    } cases[] = {
        {"layer 0 voids the record",
         blockChunk(0, 2, 3, 2, 1, {0x1234, 0x8001}),
         1,
         {{0, 2, 3, 0x1234}, {0, 3, 3, -32767}},
         1,
         0},
        {"layer 2 adds layers and keeps the record", blockChunk(2, 0, 0, 1, 1, {5}), 3, {{2, 0, 0, 5}}, 0, 0},
        {"a whole 64-wide row",
         blockChunk(0, 0, 9, 64, 1, std::vector<int>(64, 3)),
         1,
         {{0, 0, 9, 3}, {0, 63, 9, 3}},
         1,
         0},
        {"past column 63: refused, earlier chunk kept",
         blockChunk(1, 0, 0, 1, 1, {8}) + blockChunk(0, 60, 0, 5, 1, {1, 1, 1, 1, 1}) +
             blockChunk(0, 4, 4, 1, 1, {2}),
         2,
         {{1, 0, 0, 8}, {0, 60, 0, 0}, {0, 0, 1, 0}, {0, 4, 4, 0}},
         0,
         1},
        {"past row 63", blockChunk(0, 0, 60, 1, 5, {1, 1, 1, 1, 1}), 1, {{0, 0, 60, 0}}, 0, 1},
        {"a width of 65", blockChunk(0, 0, 0, 65, 1, std::vector<int>(65, 1)), 1, {{0, 0, 0, 0}}, 0, 1},
        {"short data", blockChunk(0, 0, 0, 2, 1, {1}), 1, {{0, 0, 0, 0}}, 0, 1},
        {"four bytes left over are ignored",
         blockChunk(0, 1, 1, 1, 1, {4}) + std::string("\0\0\0\1", 4),
         1,
         {{0, 1, 1, 4}},
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeSeed("block_" + seedName(c.what), 1, c.block);
        level->setLayerCount(1);
        for (int16_t& t : level->layerAt(0)->tiles) t = 0;
        voided.clear();
        view.painted.clear();
        log.clear();
        // Set anew for each case, because a case that voids the record leaves it empty.
        level->boardChanges.add(TString("change"));
        level->boardChangesPending = true;

        applyBoardLayerData(level, boardText(c.block), false);

        EXPECT_EQ(level->getLayerCount(), c.layers);
        for (const auto& [layer, x, y, value] : c.tiles) {
            EXPECT_EQ(tile(layer, x, y), value) << "layer " << layer << " at " << x << "," << y;
        }
        EXPECT_EQ(voided.size(), c.voided);
        // The entries and the pending mark have to agree: both gone after a void, both still there
        // without one.
        EXPECT_EQ(level->boardChanges.isEmpty(), c.voided > 0);
        EXPECT_EQ(level->boardChangesPending, c.voided == 0);
        // Cases that keep the record would otherwise pass their entry on to the next one.
        level->boardChanges.clear();
        EXPECT_TRUE(view.painted.empty());
        EXPECT_EQ(log.texts("levels").size(), c.logLines);
    }

    // With the repaint flag set, the 8 x 8 block at (20, 10) is cut at 24 and 16, leaving 4 x 6
    // cells.
    applyBoardLayerData(level, boardText(blockChunk(0, 20, 10, 8, 8, std::vector<int>(64, 1))), true);
    EXPECT_EQ(view.paintedSet(), cellsOf(0, 20, 10, 4, 6));
}

// The array passed in runs column by column while the message runs row by row, so the values
// differ from one another to reveal a mix-up.
TEST_F(BoardChanges, SetBoardTilesWritesColumnByColumnAndSendsOnlyChanges) {
    goOnline();
    // Column 0 holds tiles 1, 2, column 1 holds 3, 4.
    const int tiles[] = {1, 2, 3, 4};
    setBoardTiles(nullptr, 0, 5, 6, 2, 2, tiles, true);
    EXPECT_EQ(tile(0, 5, 6), 1);
    EXPECT_EQ(tile(0, 5, 7), 2);
    EXPECT_EQ(tile(0, 6, 6), 3);
    EXPECT_EQ(tile(0, 6, 7), 4);
    EXPECT_EQ(view.paintedSet(), cellsOf(0, 5, 6, 2, 2));
    // Rows on the wire: 1, 3 then 2, 4.
    EXPECT_EQ(client->sent(kBoardModifyPacket),
              std::vector<std::string>{modifyChunk(5, 6, 2, 2, {1, 3, 2, 4})});

    // The same tiles again: nothing changes, nothing is painted or sent.
    view.painted.clear();
    client->packets.clear();
    // Both records were emptied just before, so anything found in them now would come from this
    // repeated call.
    setBoardTiles(nullptr, 0, 5, 6, 2, 2, tiles, true);
    EXPECT_TRUE(view.painted.empty());
    EXPECT_TRUE(client->packets.empty());

    // A tile too large for two characters goes out capped; a new layer is added first.
    const int large[] = {28700};
    setBoardTiles(level, 2, 0, 0, 1, 1, large, true);
    EXPECT_EQ(level->getLayerCount(), 3);
    // The level keeps the full value; the cap to 28671 applies to the message alone. Its layer
    // byte 98 is 96 + 2.
    EXPECT_EQ(tile(2, 0, 0), 28700);
    EXPECT_EQ(client->sent(kBoardModifyPacket),
              std::vector<std::string>{modifyChunk(0, 0, 1, 1, {28671}, 98)});

    // Without the send flag nothing goes out.
    client->packets.clear();
    // Differs from the 0 the cell holds, so the missing packet is due to the flag and not to an
    // unchanged tile.
    const int other[] = {9};
    setBoardTiles(nullptr, 0, 0, 0, 1, 1, other, false);
    EXPECT_EQ(tile(0, 0, 0), 9);
    EXPECT_TRUE(client->packets.empty());
}

// The level argument is null throughout, so the test also shows which level is picked: the
// player's own, or the packet level when a received change names another.
TEST_F(BoardChanges, SetBoardTilesRefusesRectanglesOffTheBoardAndKeepsToThePacketLevel) {
    const int tiles[] = {5, 5, 5, 5};
    // One step past the right and lower edges, one before the left and upper ones, and an empty
    // width or height.
    const struct {
        int x, y, width, height;
    } refused[] = {{63, 0, 2, 1}, {0, 63, 1, 2}, {-1, 0, 1, 1}, {0, -1, 1, 1}, {0, 0, 0, 1}, {0, 0, 1, 0}};
    for (const auto& r : refused) {
        setBoardTiles(nullptr, 0, r.x, r.y, r.width, r.height, tiles, false);
    }
    // Scans the whole layer because a wrongly wrapped index could write far from the rectangle.
    // ASSERT stops at the first bad tile instead of reporting up to 4096.
    for (int16_t t : level->layerAt(0)->tiles) ASSERT_EQ(t, 0);
    // Without tiles the call has to return before reading them; the check below covers this and
    // the refused rectangles together.
    setBoardTiles(nullptr, 0, 0, 0, 1, 1, nullptr, false);
    EXPECT_TRUE(view.painted.empty());

    // A change for the level the packets speak of, while the player shows another: written there,
    // not painted.
    TServerLevel* packetLevel = otherLevel("packet.nw");
    goOnline();
    client->packetLevel = packetLevel;
    setBoardTiles(nullptr, 1, 3, 3, 1, 1, tiles, false);
    EXPECT_EQ(packetLevel->getLayerCount(), 2);
    EXPECT_EQ(packetLevel->layerAt(1)->tiles[3 + 64 * 3], 5);
    // The player's level gained no layer 1, so the change did not reach it as well.
    EXPECT_EQ(level->getLayerCount(), 1);
    EXPECT_TRUE(view.painted.empty());

    // The player's own sends always go to its level.
    setBoardTiles(nullptr, 0, 3, 3, 1, 1, tiles, true);
    // client->packetLevel still names the other level, so this shows that the send flag takes
    // precedence over it.
    EXPECT_EQ(tile(0, 3, 3), 5);
    EXPECT_EQ(view.paintedSet(), cellsOf(0, 3, 3, 1, 1));
}

// One call per packet handler, each with its own position and value, so that no check can pass on
// the work of an earlier call.
TEST_F(BoardChanges, ThePacketHandlersReachThePlayer) {
    goOnline();
    client->currentLevel = level;
    client->currentLevelName = "board.nw";
    onBoardData(*client, boardText(modifyChunk(1, 1, 1, 1, {40})));
    EXPECT_EQ(tile(0, 1, 1), 40);

    onBoardLayers(*client, boardText(blockChunk(0, 2, 2, 1, 1, {41})));
    EXPECT_EQ(tile(0, 2, 2), 41);

    // 8192 bytes of 1 make every tile 0x0101, overwriting the 40 and 41 from before.
    onRawBoard(*client, boardText(std::string(8192, '\1')));
    EXPECT_EQ(tile(0, 0, 0), 0x0101);

    // The cell holds 0x0101 after the full board, so 42 can only come from this message.
    onBoardModify(*client, boardText(modifyChunk(3, 3, 1, 1, {42})));
    EXPECT_EQ(tile(0, 3, 3), 42);
}

}  // namespace
}  // namespace board_changes_test
