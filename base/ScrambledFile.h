// Scrambled cache files: the on-disk form of the web-level, weapon and animation caches.
//
//   offset 0       4 bytes   little-endian word: data length L + 8
//   offset 4       8 * N     N = ceil(L / 8) blocks: the data padded with line feeds to a whole
//                            block, each block DES-ECB encrypted with its own key
//   offset 4 + 8N  8 bytes   byte i is the sum (mod 256) of byte i of every plain block
//
// Each block's key is the low bytes of the next eight values of the process-wide random
// sequence (randomNextSeed, base/MathUtil.h). The caller positions the sequence (sets
// randomSeed from the cached item's name) before every save and every load; both move it on by
// eight values per block. Game thread only, because that sequence is not locked.
#pragma once

#include "base/TString.h"

class TByteBuffer;

// Pads buffer in place with line feeds to a multiple of 8 bytes (its size and position follow;
// the position ends at the end) and writes the scrambled file, replacing an older one. Returns
// false for a null buffer, a buffer too large for the format, or a failed write (which the
// writer logs).
bool saveScrambledFile(TByteBuffer* buffer, const TString& path);

// A new buffer (position 0, the caller deletes it) with the data of a scrambled file, or null
// when path is not a regular file or cannot be read, when its header word is below 8, when the
// file is shorter than the header, every block the header promises and the sum, or when the sum
// does not match (which is also what a wrong key sequence shows as).
TByteBuffer* loadScrambledFile(const TString& path);
