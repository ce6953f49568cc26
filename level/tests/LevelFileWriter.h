// Test-side writer of level files and board streams. It packs codes with its own few lines of
// bit arithmetic, so the readers are never checked against the codec they use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace level_files_test {

// Codes of `bits` bits packed least significant bit first; the last byte is padded with zeros.
std::string packCodes(const std::vector<int>& codes, int bits);
// Every whole code of `bits` bits in the bytes (a trailing partial code is dropped).
std::vector<int> unpackCodes(const std::string& bytes, int bits);

// A board of 4096 tiles as codes: runs of equal tiles (up to 255) as one repeat code and the
// tile, everything else tile by tile. Tiles are taken as they are (0..2^(bits-1) - 1).
std::vector<int> boardCodes(const std::vector<int>& tiles, int bits);

// A binary level file. The board is `boardBytes` when set, else the packed boardCodes of
// `tiles` (4096 zeros when empty) in the width of the magic. Each section is written with its
// closing line unless `cutAfter` ends the bytes earlier.
struct BinaryLevel {
    std::string magic = "KL-V1.00";
    std::vector<int> tiles;
    std::string boardBytes;
    bool useBoardBytes = false;
    std::vector<std::string> links;
    // Raw records without their line feed; the section is closed with 255 255 255 and a line feed.
    std::vector<std::string> baddies;
    std::vector<std::string> npcLines;
    std::vector<std::string> chestLines;
    std::vector<std::string> signLines;

    int codeWidth() const;
    bool hasNpcSection() const;
    bool hasChestSection() const;
    std::string board() const;
    std::string bytes() const;
};

// The bytes of an NPC line of a binary file: x + 32, y + 32, then the rest.
std::string binaryNpcLine(int x, int y, const std::string& rest);

// A text level: the magic line, then the lines, each ended by a line feed.
std::string textLevel(const std::vector<std::string>& lines, const std::string& magic = "KLEVNW01");

// A BOARD row's tile text for the codes (two base64 characters each).
std::string boardRowText(const std::vector<int>& codes);

// With the environment variable set to a folder, writes the bytes there as a fuzz seed (named by
// their hash; inputs above 64 KiB are left out). Nothing otherwise.
void saveSeed(const char* environmentVariable, const std::string& bytes);

}  // namespace level_files_test
