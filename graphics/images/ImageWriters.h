// The image writers: plain functions of a bitmap and a stream that write one whole file from the
// stream's position and give true only when every byte went out. They never log; a format a
// writer cannot store is refused with false before anything is written. TBitmap::save picks one
// by the file name.
#pragma once

class TBitmap;
class Stream;

// Formats 2 (RGB) and 1, 4, 7 (one channel), at most 4095 rows, quality from `jpegQuality`.
bool writeJPEG(TBitmap* bitmap, Stream* stream);
// Formats 2 (24 bits), 3 (32 bits) and 0 with a palette (8 bits), bottom-up rows.
bool writeBMP(TBitmap* bitmap, Stream* stream);
// Formats 2 (colour type 2) and 3 (colour type 6): signature, IHDR, one IDAT, IEND. `level` is
// zlib's compression level; a negative level means 9.
bool writePNG(TBitmap* bitmap, Stream* stream, int level);
