// MD5 digests (RFC 1321): the incremental context, and the one-call helpers that give the
// digest as 32 lower-case hexadecimal digits or folded to 8 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/TString.h"

struct Md5Context {
    uint32_t state[4];
    uint32_t count[2];  // number of bits hashed, low word first
    uint8_t buffer[64];
};

void md5Init(Md5Context* context);
void md5Update(Md5Context* context, const void* data, size_t length);
// Writes the 16-byte digest and wipes the context.
void md5Final(uint8_t digest[16], Md5Context* context);

// The digest of the bytes as 32 lower-case hexadecimal digits, high nibble first.
TString md5Hex(const void* data, size_t length);
TString md5Hex(const TString& text);
// The digest of the text folded to 8 bytes: out[i] = digest[i] ^ digest[i + 8].
void md5Fold8(const TString& text, uint8_t out[8]);
