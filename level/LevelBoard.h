// Board changes as a level takes them: the server's whole boards, layer blocks and board-modify
// messages, and rectangles of tiles put on a layer. Each writes the level's layers and reports the
// rectangles it changed (level tiles of that level), which a view repaints.
//
// All of it comes from packets: a chunk whose rectangle does not fit the 64 x 64 board, or whose
// data is short, is malformed and ends the message or block with one "levels" line; the chunks
// before it stay applied and nothing is written outside the layer.
#pragma once

#include <cstdint>
#include <vector>

class TServerLevel;
class TString;

// A rectangle of one layer's tiles, in level tiles of its level.
struct BoardArea {
    int32_t layer = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The board-modify message (chunks of offset characters); each chunk applied lands in `changed`.
void applyBoardChanges(TServerLevel& level, const TString& message, std::vector<BoardArea>& changed);
// 8192 bytes: the 4096 tiles of layer 0, little-endian; shorter data changes nothing (false).
bool applyFullBoard(TServerLevel& level, const TString& data);
// Packet 107's blocks of raw chunks; each block applied lands in `changed`.
void applyBoardLayerData(TServerLevel& level, const TString& data, std::vector<BoardArea>& changed);
// tiles: width x height values column by column (column c, row r at c x height + r). Whether a
// tile changed; a rectangle off the board or a layer that cannot exist changes nothing.
bool setBoardTiles(TServerLevel& level, int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height,
                   const int32_t* tiles);
// The level's record of board changes is void once the server replaced its layer 0.
void clearBoardChanges(TServerLevel& level);
