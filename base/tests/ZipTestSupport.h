// Zip writing for the index tests; writeZip is defined in FolderScanTest.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace index_test {

struct ZipMember {
    std::string name;
    std::string data;
    uint32_t dosDateTime =
        (40u << 25 | 1u << 21 | 2u << 16) | (3u << 11 | 4u << 5 | 3u);  // 2020-01-02 03:04:06
    bool stored = false;
};

// Writes `members` into a new zip at `path` (creating its folder); false when any step fails.
bool writeZip(const std::string& path, const std::vector<ZipMember>& members);

}  // namespace index_test
