// The tile-board codec: 4096 16-bit tile codes as a bit-packed byte stream with run codes, as
// binary level files (12- or 13-bit codes) and the web-level cache (13-bit) store boards.
#pragma once

#include <cstdint>

class TByteBuffer;

// Decodes from the buffer's position until 4096 tiles are written or the data ends, and leaves
// the position after the last byte used. True when all 4096 were written; false at once for a
// null buffer or array. bits is 12 or 13.
bool decodeTileBoard(TByteBuffer* in, int16_t* tiles, int bits);
// Appends the 13-bit encoding of the 4096 tiles to the end of out and moves its position there.
void encodeTileBoard(TByteBuffer* out, const int16_t* tiles);
