/*
 * Builds and reads the byte strings of update packages. The request's decoder and encoder mirror
 * each other field by field, and 32-bit numbers pass through one pair of functions that cut them
 * into five characters, none below 32.
 */
#include "testing/peer/UpdatePackagePackets.h"

namespace testing_support {

namespace {

constexpr int kOffset = 32;
constexpr size_t kNumberLength = 5;

}  // namespace

// For 300, which is 2 * 128 + 44, the characters are 32, 32, 32, 34 and 76.
std::string fiveCharacterNumber(uint32_t value) {
    std::string out;
    out += static_cast<char>((value >> 28) + kOffset);
    for (int shift : {21, 14, 7, 0}) out += static_cast<char>(((value >> shift) & 127) + kOffset);
    return out;
}

uint32_t readFiveCharacterNumber(const char* bytes) {
    uint32_t value = 0;
    // Groups run up to 127 + 32 = 159, so each byte is read as unsigned; a signed char would turn
    // those above 127 negative.
    for (size_t i = 0; i < kNumberLength; ++i)
        value = (value << 7) | static_cast<uint32_t>(static_cast<unsigned char>(bytes[i]) - kOffset);
    return value;
}

bool decodeUpdatePackageRequest(const std::string& data, UpdatePackageRequest& out, std::string& error) {
    // A reused `out` must not keep numbers from an earlier call.
    out = UpdatePackageRequest();
    if (data.empty()) {
        error = "empty request";
        return false;
    }
    out.lengthByte = static_cast<unsigned char>(data[0]);
    const int length = out.lengthByte - kOffset;
    // The 2 counts the length byte and the compare mode: a name of 3 needs at least 5 bytes.
    if (length < 0 || static_cast<size_t>(length) + 2 > data.size()) {
        error = "the name's length byte " + std::to_string(out.lengthByte) + " passes the data";
        return false;
    }
    out.name = data.substr(1, static_cast<size_t>(length));
    out.compareMode = static_cast<unsigned char>(data[static_cast<size_t>(length) + 1]) - kOffset;
    const std::string rest = data.substr(static_cast<size_t>(length) + 2);
    // An empty rest passes, giving a request without numbers.
    if (rest.size() % kNumberLength != 0) {
        error = "the file numbers are not groups of five characters";
        return false;
    }
    for (size_t at = 0; at < rest.size(); at += kNumberLength)
        out.numbers.push_back(readFiveCharacterNumber(&rest[at]));
    return true;
}

std::string encodeUpdatePackageRequest(const std::string& name, int compareMode,
                                       const std::vector<uint32_t>& numbers) {
    std::string out;
    out += static_cast<char>(name.size() + kOffset);
    out += name;
    out += static_cast<char>(compareMode + kOffset);
    for (uint32_t number : numbers) out += fiveCharacterNumber(number);
    return out;
}

std::string updatePackageSize(const std::string& name, uint32_t size) {
    return static_cast<char>(name.size() + kOffset) + name + fiveCharacterNumber(size);
}

// The file's bytes carry no length, so they must come last.
std::string wholeFileChunk(const std::string& name, const std::string& bytes, uint32_t time) {
    return fiveCharacterNumber(time) + static_cast<char>(name.size() + kOffset) + name + bytes;
}

}  // namespace testing_support
