// The standard CRC-32 (ISO 3309 / ITU-T V.42, the one of zip and PNG), started from the
// value of the empty input: 0 for no bytes, CBF43926 for "123456789".
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/TString.h"

uint32_t crc32Checksum(const void* data, size_t length);
inline uint32_t crc32Checksum(const TString& text) {
    return crc32Checksum(text.text(), size_t(text.length()));
}
