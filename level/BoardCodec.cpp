#include "level/BoardCodec.h"

// Placeholder until the codec lands.

bool decodeTileBoard(TByteBuffer*, int16_t*, int) {
    return false;
}

void encodeTileBoard(TByteBuffer*, const int16_t*) {}
