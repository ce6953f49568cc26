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
