/*
 * Computes MD5 digests piece by piece and builds the one-call helpers on that. md5Init sets the
 * starting state, md5Update may then run as often as needed, and md5Final closes the message.
 * Between calls the context carries the four-word state, the bit count and the bytes of an
 * unfinished block. Whole blocks go through transform, which mixes them into the state. The
 * hexadecimal and folded forms run the same sequence on a local context by way of md5Digest.
 */
#include "base/Md5.h"

#include <cstring>

namespace {

// n must lie in 1 to 31, since shifting a 32-bit word by 32 is undefined; the steps below use 4 to
// 23.
inline uint32_t rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Little-endian word load; compilers turn it into one load on little-endian machines.
inline uint32_t loadLe32(const uint8_t* p) {
    // Each byte is widened before its shift, so a top byte of 0x80 or more does not run into the
    // sign bit of an int. Bytes 01 02 03 04 give 0x04030201.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Inverse of loadLe32; writing byte by byte keeps the output the same on any host byte order and
// needs no alignment of p.
inline void storeLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Bitwise choice without a branch: where a bit of x is set the result takes the bit of y,
// elsewhere that of z.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// The same choice with z as the selector: set bits take x, clear bits take y.
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Expands to two statements, so it must not be the body of an if without braces. The first
// variable is updated in place, and the calls below rotate the roles of a, b, c and d instead of
// moving values.
#define MD5_STEP(f, a, b, c, d, x, t, s) \
    (a) += f((b), (c), (d)) + (x) + (t); \
    (a) = rotl((a), (s)) + (b)

// Hashes `blocks` whole 64-byte blocks.
void transform(uint32_t state[4], const uint8_t* data, size_t blocks) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; blocks > 0; --blocks, data += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i) x[i] = loadLe32(data + 4 * i);
        // The values before this block are kept, because they are added back after the four
        // rounds.
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

        // The first round takes the message words in order, 0 to 15. Every step uses the result of
        // the one before, so the steps cannot be reordered.
        MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22);

        // The second round starts at word 1 and moves on by 5 modulo 16: 1, 6, 11, 0 and so on.
        MD5_STEP(MD5_G, a, b, c, d, x[1], 0xf61e2562, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[6], 0xc040b340, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[11], 0x265e5a51, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
        MD5_STEP(MD5_G, a, b, c, d, x[5], 0xd62f105d, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[10], 0x02441453, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[15], 0xd8a1e681, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
        MD5_STEP(MD5_G, a, b, c, d, x[9], 0x21e1cde6, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[14], 0xc33707d6, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[3], 0xf4d50d87, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[8], 0x455a14ed, 20);
        MD5_STEP(MD5_G, a, b, c, d, x[13], 0xa9e3e905, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[2], 0xfcefa3f8, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[7], 0x676f02d9, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

        // The third round starts at word 5 and moves on by 3 modulo 16: 5, 8, 11, 14, 1.
        MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23);

        // The fourth round starts at word 0 and moves on by 7 modulo 16: 0, 7, 14, 5.
        MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21);

        // Adding the starting values chains the blocks; without it the steps of a block could
        // simply be run backwards from the result.
        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I
#undef MD5_STEP

void md5Digest(const void* data, size_t length, uint8_t digest[16]) {
    Md5Context context;
    md5Init(&context);
    md5Update(&context, data, length);
    md5Final(digest, &context);
}

}  // namespace

void md5Init(Md5Context* context) {
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    context->count[0] = 0;
    context->count[1] = 0;
}

void md5Update(Md5Context* context, const void* data, size_t length) {
    if (length == 0) return;
    const uint8_t* input = static_cast<const uint8_t*>(data);
    // Bytes waiting in the buffer, taken before the count is raised. After 100 bytes the count is
    // 800 bits, and 100 & 63 gives 36.
    size_t used = (context->count[0] >> 3) & 63;

    // The bit count is 64 bits wide, kept as two words.
    const uint64_t bits = (uint64_t(context->count[1]) << 32 | context->count[0]) + (uint64_t(length) << 3);
    context->count[0] = uint32_t(bits);
    context->count[1] = uint32_t(bits >> 32);

    if (used > 0) {
        const size_t room = 64 - used;
        // Too little to complete the block: the bytes are appended and the state stays as it is
        // until a later call fills the buffer.
        if (length < room) {
            std::memcpy(context->buffer + used, input, length);
            return;
        }
        std::memcpy(context->buffer + used, input, room);
        transform(context->state, context->buffer, 1);
        input += room;
        length -= room;
    }
    const size_t blocks = length / 64;
    if (blocks > 0) {
        // Whole blocks are hashed straight from the caller's memory, without passing through the
        // buffer.
        transform(context->state, input, blocks);
        input += blocks * 64;
        length -= blocks * 64;
    }
    // The buffer holds no pending bytes at this point, so the remainder, at most 63 bytes, goes to
    // its start.
    if (length > 0) std::memcpy(context->buffer, input, length);
}

void md5Final(uint8_t digest[16], Md5Context* context) {
    uint8_t lengthBytes[8];
    // The length is saved before padding, because md5Update counts the padding bytes as well.
    storeLe32(lengthBytes, context->count[0]);
    storeLe32(lengthBytes + 4, context->count[1]);

    // Pad with 0x80 and zeros to 56 bytes modulo 64, then the original length in bits.
    static const uint8_t padding[64] = {0x80};
    const size_t used = (context->count[0] >> 3) & 63;
    // At least one byte is needed for the 0x80 marker. With 55 bytes used the padding is 1; with
    // 56 it is 64, which spills into a further block.
    const size_t padLength = used < 56 ? 56 - used : 120 - used;
    md5Update(context, padding, padLength);
    // These 8 bytes complete the last block, so this call runs transform and the state becomes
    // final.
    md5Update(context, lengthBytes, 8);

    for (int i = 0; i < 4; ++i) storeLe32(digest + 4 * i, context->state[i]);
    // The context may have held secret bytes; a wipe the compiler may not drop.
    explicit_bzero(context, sizeof(Md5Context));
}

TString md5Hex(const void* data, size_t length) {
    static const char hexDigits[] = "0123456789abcdef";
    uint8_t digest[16];
    md5Digest(data, length, digest);
    char text[32];
    for (int i = 0; i < 16; ++i) {
        // A byte 0xa7 gives 'a' and then '7'. The array has no terminator, so the length is passed
        // on below.
        text[2 * i] = hexDigits[digest[i] >> 4];
        text[2 * i + 1] = hexDigits[digest[i] & 15];
    }
    return TString(text, 32);
}

TString md5Hex(const TString& text) {
    return md5Hex(text.text(), size_t(text.length()));
}

void md5Fold8(const TString& text, uint8_t out[8]) {
    uint8_t digest[16];
    md5Digest(text.text(), size_t(text.length()), digest);
    for (int i = 0; i < 8; ++i) out[i] = digest[i] ^ digest[i + 8];
}
