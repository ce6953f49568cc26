// The vocabulary tests' texts as seeds of the markup_vocabulary fuzz target: with
// KELNO_MARKUP_CORPUS set to a folder, every text a table row hands to the parser, the entity
// lookup, the colour reader or the filter is also written there (named by a hash of its bytes).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace richtext_test {

inline void keepSeed(const std::string& bytes) {
    const char* folder = std::getenv("KELNO_MARKUP_CORPUS");
    if (!folder || !*folder) return;
    const std::string path =
        std::string(folder) + "/" + std::to_string(std::hash<std::string>{}(bytes)) + ".txt";
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

}  // namespace richtext_test
