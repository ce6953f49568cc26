// The tile-board codec: 4096 16-bit tile codes as a bit-packed byte stream with run codes, as
// binary level files (12- or 13-bit codes) and the web-level cache (13-bit) store boards.
//
// Codes of w bits (12 or 13) are packed least significant bit first. A code with its top bit
// clear is a tile; with it set it is a repeat code: bits 0-7 a count n, bit 8 the pair flag.
// A repeat code makes the next tile (or, with the pair flag, the next two tiles) count n times.
//
// A 13-bit round trip keeps only the low 12 bits of a tile, so an empty tile (-1) would come
// back as 4095, a wall. The web-level cache therefore writes n empty tiles as one code of its
// own, top bit | 0x200 | n, with no tile after it; bit 9 is unused by level files. Only the
// cache's reader asks the decoder to understand it (emptyRuns); level files never carry it.
//
// Neither side logs: callers know which file they read and report a short board once, by the
// rows it reached.
#pragma once

#include <cstdint>

class TByteBuffer;

// The empty-run code's flag (beside the top bit) and the longest run one code holds.
constexpr int kBoardEmptyRunFlag = 0x200;
constexpr int kBoardMaxEmptyRun = 255;

// Decodes from the buffer's position until 4096 tiles are written or the data ends, and leaves
// the position after the last byte used. True when all 4096 were written; false at once for a
// null buffer or array or a width other than 12 or 13, and false when the data ends inside a
// code. Tiles not reached keep their values; nothing is ever written past tile 4095 and no byte
// past the buffer's size is read. With emptyRuns, top bit | 0x200 | n writes n tiles of -1.
bool decodeTileBoard(TByteBuffer* in, int16_t* tiles, int bits, bool emptyRuns = false);
// The same decode; the count of tiles written (4096 for a whole board, 0 for the cases above
// that write nothing), so that a caller can tell how many rows a short board holds.
int decodeTileBoardTiles(TByteBuffer* in, int16_t* tiles, int bits, bool emptyRuns = false);
// Appends the 13-bit encoding of the 4096 tiles to the end of out and moves its position and
// size there. Tiles keep their low 12 bits, except -1, which is written as empty runs (above).
// Nothing for a null buffer or array.
void encodeTileBoard(TByteBuffer* out, const int16_t* tiles);
