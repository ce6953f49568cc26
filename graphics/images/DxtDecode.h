// DXT (S3TC) block decoding, as the DDS reader uses it: one mipmap level of DXT1, DXT3 or DXT5
// blocks into R, G, B, A bytes. Only whole 4 x 4 blocks are written: w >> 2 across, h >> 2 down;
// texels of a level smaller than 4 x 4 and the right and bottom edges of sides that are not
// multiples of 4 are left as they are.
#pragma once

#include <cstddef>
#include <cstdint>

enum class DxtKind { Dxt1, Dxt3, Dxt5 };

// Bytes per 4 x 4 block: 8 for DXT1, 16 for DXT3 and DXT5.
constexpr size_t dxtBlockBytes(DxtKind kind) {
    return kind == DxtKind::Dxt1 ? 8 : 16;
}

// `blocks` holds (width >> 2) x (height >> 2) blocks row by row; `rgba` has width x height x 4
// bytes.
void decodeDxtLevel(DxtKind kind, const uint8_t* blocks, int width, int height, uint8_t* rgba);
// The same for `across` x `down` blocks written into rows of `stride` bytes, for a level whose
// stored blocks cover less than the picture they are decoded into (at least across x 16 bytes
// per row and down x 4 rows).
void decodeDxtBlocks(DxtKind kind, const uint8_t* blocks, int across, int down, uint8_t* rgba, size_t stride);
