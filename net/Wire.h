// The server protocol's byte-level conventions, shared by the connection, its tests, the fuzz
// target and the benchmark: packet numbers and short strings, the keystream, the frame header
// and the automatic choice of compression.
//
// Frame: a 2-byte big-endian length T (or FF FF and a 4-byte T when T is 65535 or more), then,
// in automatic mode only, one compression byte (counted in T), then the payload. Compression
// bytes: 1 plain, 2 plain with keystream, 3 zlib, 4 zlib with keystream, 5 bzip2, 6 bzip2 with
// keystream. Everything here is plain arithmetic over caller memory: no allocation, no logging.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "net/PacketIds.h"

namespace wire {

inline constexpr uint32_t initialKeystreamState = 0x6D2F9E51u;
inline constexpr uint32_t keystreamMultiplier = 134775813u;
// A packet is its id + 32, its data and a line feed; ids therefore run from 0 to 223.
inline constexpr int idOffset = 32;
inline constexpr int maxPacketId = 223;
// The one outgoing id whose data may hold line feeds.
inline constexpr int rawBlockOutgoingId = static_cast<int>(ClientPacket::rawBlockData);
// Frames are cut into pieces of this size for the socket; the outgoing buffer is framed at once
// when it passes frameThreshold bytes.
inline constexpr int pieceSize = 1000;
inline constexpr int frameThreshold = 4095;
inline constexpr int maxQueuedPieces = 65;
// Inflated payloads above this are refused; a declared frame length above twice as much fails
// the connection before anything of it is buffered.
inline constexpr int maxInflatedPayload = 4 * 1024 * 1024;
inline constexpr int64_t maxDeclaredFrameLength = 2 * int64_t{maxInflatedPayload};
// Largest header: FF FF, four length bytes, the compression byte.
inline constexpr int maxHeaderSize = 7;

enum Treatment : int {
    plain = 1,
    plainScrambled = 2,
    zlib = 3,
    zlibScrambled = 4,
    bzip2 = 5,
    bzip2Scrambled = 6,
};

inline bool isValidTreatment(int treatment) {
    return treatment >= plain && treatment <= bzip2Scrambled;
}
inline bool isScrambled(int treatment) {
    return treatment == plainScrambled || treatment == zlibScrambled || treatment == bzip2Scrambled;
}

// The treatment automatic mode gives an outgoing buffer of this many bytes.
int automaticTreatment(int bufferLength, bool compressionDisabled);

// Keystream words a payload of n bytes (after compression) takes under a treatment: for 2,
// (n + 3) / 4 up to 12; for 4 and 6, n / 4 up to 4; none otherwise.
int keystreamWords(int treatment, int payloadLength);
// XORs the keystream over the payload's first words in place, advancing state once per word.
void applyKeystream(uint32_t& state, uint32_t increment, char* payload, int payloadLength, int treatment);

// Writes the header for a payload of payloadLength bytes (with the compression byte when
// treatment is not 0) and returns its size: 2, 3, 6 or 7 bytes.
int writeFrameHeader(char* out, int64_t payloadLength, int treatment);

// Numbers of n characters (1 to 5): groups of 7 bits, most significant first, each + 32; the
// first group is not masked, so the value is capped at what the characters can hold (two hold
// 0 to 28671, three 0 to 3670015). Negative values are written as 0.
int64_t largestNumber(int characters);
void appendNumber(TString& out, int64_t value, int characters);
// Reads n characters (bytes) as such a number; a reader never looks past `characters`. Inline:
// handlers read numbers of a fixed size, which then take no loop.
inline int64_t readNumber(const char* bytes, int characters) {
    int64_t value = 0;
#pragma GCC unroll 8
    for (int i = 0; i < characters; ++i) {
        value = (value << 7) + (static_cast<unsigned char>(bytes[i]) - idOffset);
    }
    return value;
}
// A length character (length + 32, at most 223) and that many bytes of the text.
void appendShortString(TString& out, const TString& text);
// One byte field: a value outside 0..255 is clamped, since a wrapped value would name another
// place.
void appendByte(TString& out, int64_t value);

}  // namespace wire
