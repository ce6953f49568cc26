/*
 * Builds level files in memory for tests, so a case can choose each section's content.
 * BinaryLevel::bytes() joins the magic, the board and the line sections in a fixed order, and the
 * magic alone decides the code width and which optional sections appear. Unless raw board bytes
 * are given, the tiles pass through boardCodes and then packCodes, which must use the same width.
 */
#include "level/tests/LevelFileWriter.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace level_files_test {

std::string packCodes(const std::vector<int>& codes, int bits) {
    std::string out;
    int bitCount = 0;
    for (int code : codes) {
        for (int b = 0; b < bits; ++b, ++bitCount) {
            // A zero byte is added whenever the previous one is full, so out.back() exists before
            // a bit is set and unused high bits stay zero.
            if (bitCount % 8 == 0) out += '\0';
            if ((code >> b) & 1) out.back() = static_cast<char>(out.back() | (1 << (bitCount % 8)));
        }
    }
    return out;
}

std::vector<int> unpackCodes(const std::string& bytes, int bits) {
    std::vector<int> codes;
    const size_t totalBits = bytes.size() * 8;
    for (size_t start = 0; start + bits <= totalBits; start += bits) {
        int code = 0;
        for (int b = 0; b < bits; ++b) {
            const size_t bit = start + b;
            if ((static_cast<unsigned char>(bytes[bit / 8]) >> (bit % 8)) & 1) code |= 1 << b;
        }
        codes.push_back(code);
    }
    return codes;
}

std::vector<int> boardCodes(const std::vector<int>& tiles, int bits) {
    // The top bit marks a repeat count, so tiles must stay below it. At 12 bits, 300 tiles of 12
    // become 2048|255, 12, 2048|45, 12.
    const int top = 1 << (bits - 1);
    std::vector<int> codes;
    size_t i = 0;
    while (i < tiles.size()) {
        size_t run = 1;
        while (i + run < tiles.size() && run < 255 && tiles[i + run] == tiles[i]) ++run;
        if (run > 1) codes.push_back(top | static_cast<int>(run));
        codes.push_back(tiles[i]);
        i += run;
    }
    return codes;
}

int BinaryLevel::codeWidth() const {
    return magic == "KL-V1.02" || magic == "KL-V1.03" || magic == "KL-V1.04" || magic == "KL-V1.05" ? 13 : 12;
}

bool BinaryLevel::hasNpcSection() const {
    return magic.size() == 8 && magic.compare(0, 7, "KL-V1.0") == 0 && magic[7] >= '0' && magic[7] <= '5';
}

bool BinaryLevel::hasChestSection() const {
    return hasNpcSection() && magic != "KL-V1.00";
}

std::string BinaryLevel::board() const {
    if (useBoardBytes) return boardBytes;
    std::vector<int> all = tiles;
    // Pads a short board with zeros and cuts a longer one to 4096 tiles.
    all.resize(4096, 0);
    return packCodes(boardCodes(all, codeWidth()), codeWidth());
}

std::string BinaryLevel::bytes() const {
    std::string out = magic + board();
    for (const auto& link : links) out += link + "\n";
    out += "#\n";
    for (const auto& baddy : baddies) out += baddy + "\n";
    out += "\xFF\xFF\xFF\n";
    if (hasNpcSection()) {
        for (const auto& line : npcLines) out += line + "\n";
        out += "#\n";
    }
    if (hasChestSection()) {
        for (const auto& line : chestLines) out += line + "\n";
        out += "#\n";
    }
    for (const auto& line : signLines) out += line + "\n";
    out += "#\n";
    return out;
}

std::string binaryNpcLine(int x, int y, const std::string& rest) {
    std::string line;
    // The offset is stored in one byte, so 30 becomes 62 and 223 is the highest that fits; -22
    // would give a line feed and split the line.
    line += static_cast<char>(x + 32);
    line += static_cast<char>(y + 32);
    return line + rest;
}

std::string textLevel(const std::vector<std::string>& lines, const std::string& magic) {
    std::string out = magic + "\n";
    for (const auto& line : lines) out += line + "\n";
    return out;
}

std::string boardRowText(const std::vector<int>& codes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (int code : codes) {
        // High six bits come first: 1234 is 19 * 64 + 18, written "TS". Bits above the twelfth are
        // dropped.
        out += alphabet[(code >> 6) & 63];
        out += alphabet[code & 63];
    }
    return out;
}

void saveSeed(const char* environmentVariable, const std::string& bytes) {
    const char* folder = std::getenv(environmentVariable);
    if (!folder || !*folder || bytes.size() > 65536) return;
    char name[32];
    // Equal bytes give the same name, so repeated inputs overwrite one file instead of piling up.
    std::snprintf(name, sizeof name, "/%016zx", std::hash<std::string>()(bytes));
    if (FILE* file = std::fopen((std::string(folder) + name).c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

}  // namespace level_files_test
