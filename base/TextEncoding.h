// Conversions between UTF-8 and the one-byte Latin-1 text that TString normally holds.
#pragma once

#include <cstdint>

#include "base/TString.h"

// One byte per code point: its low 8 bits (exact for Latin-1, U+0000 to U+00FF). Reads up to
// the zero byte; stray continuation bytes, lead bytes 0xF8 to 0xFF and broken sequences
// (together with the byte that broke them) are dropped. Empty for null.
TString utf8ToLatin1(const char* bytes);

// Bytes 0x80 to 0xFF become two bytes each, ASCII is copied. A text without such bytes is
// returned as it is, sharing its buffer.
TString latin1ToUtf8(const TString& text);

// The next code point at *cursor, moving the cursor past it. Stray continuation bytes and
// lead bytes 0xF8 to 0xFF are skipped; a broken sequence is abandoned together with the byte
// that broke it. At the terminating zero byte it returns 0 and leaves the cursor on that
// byte, so further calls keep returning 0. A null cursor (or null *cursor) gives 0.
uint32_t utf8NextCodePoint(const char** cursor);

// True when every lead byte is followed by the continuation bytes it announces (sequences of
// 2 to 6 bytes) and no other byte above 0x7F stands alone. The empty text is valid.
bool isValidUtf8(const TString& text);
