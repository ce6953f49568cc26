// The image readers: plain functions of a bitmap and a stream. Each reads from the stream's
// current position (the start of the file), fills the bitmap (format, size, data, frames of an
// animated image) and gives true; on false the bitmap may be half filled and the caller throws it
// away. Readers never log and never delete the stream.
#pragma once

class TBitmap;
class Stream;

using ImageReader = bool (*)(TBitmap* bitmap, Stream* stream);

// PNG (also the "CgBI" form) and MNG, through TMNGAnimation: one bitmap frame per image; a single
// image becomes a still bitmap that owns the decoder's canvas. Fails when no image has pixels.
bool readPNGorMNG(TBitmap* bitmap, Stream* stream);

// JPEG through libjpeg: grey gives format 4, colour format 2; CMYK and YCCK fail. A cut file
// decodes as far as it goes; corrupt data fails the read.
bool readJPEG(TBitmap* bitmap, Stream* stream);
// GIF through giflib: a format-0 bitmap of the logical screen with one frame per image (a single
// image becomes a still bitmap).
bool readGIF(TBitmap* bitmap, Stream* stream);
// DDS with DXT1, DXT3 or DXT5 blocks, decoded at once into RGBA (format 3) with its mipmaps.
bool readDDS(TBitmap* bitmap, Stream* stream);
// Uncompressed BMP of 4, 8, 24 or 32 bits.
bool readBMP(TBitmap* bitmap, Stream* stream);
// TGA of 24 or 32 bits, plain or run-length.
bool readTGA(TBitmap* bitmap, Stream* stream);
