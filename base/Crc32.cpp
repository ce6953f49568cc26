/*
 * Runs zlib's crc32_z, whose length is a size_t, over the bytes.
 */
#include "base/Crc32.h"

#include <zlib.h>

uint32_t crc32Checksum(const void* data, size_t length) {
    if (length == 0) return 0;
    return static_cast<uint32_t>(crc32_z(crc32_z(0, nullptr, 0), static_cast<const Bytef*>(data), length));
}
