// The peer's side of the update packages, written from the wire format rather than from the
// client's code: the client's request (packet 159) read back, and the server's packets the peer
// sends (the size announcement 105, a whole file as one chunk 102).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct UpdatePackageRequest {
    // The length byte as sent (the name's length + 32) and the name.
    int lengthByte = 0;
    std::string name;
    // 1: the numbers are modification times, 2: checksums.
    int compareMode = 0;
    // One per file entry of the package.
    std::vector<uint32_t> numbers;
};

// False with the problem in `error` when the data is not a whole request.
bool decodeUpdatePackageRequest(const std::string& data, UpdatePackageRequest& out, std::string& error);
// The request's bytes, as a server would expect them (for a peer step that awaits one).
std::string encodeUpdatePackageRequest(const std::string& name, int compareMode,
                                       const std::vector<uint32_t>& numbers);
// A number of five characters: groups of 7 bits, most significant first (the first one 4 bits),
// each + 32.
std::string fiveCharacterNumber(uint32_t value);
uint32_t readFiveCharacterNumber(const char* bytes);
// Packet 105's data: the name's length + 32, the name, the size.
std::string updatePackageSize(const std::string& name, uint32_t size);
// Packet 102's data for a whole file: the time, the name's length + 32, the name, the bytes.
std::string wholeFileChunk(const std::string& name, const std::string& bytes, uint32_t time);

}  // namespace testing_support
