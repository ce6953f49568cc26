// The peer's own reading of the client's login packet (id 5), written from the packet's layout
// and never from the client's code, so that a test of the client's packet is not the client's
// writer checked against its own reader.
//
// Layout of the data, as ProtocolPeer::received() hands it over: the key byte that follows the
// id in the client's very first packet is already taken off there (the peer reads the key from
// it; ProtocolPeer::clientKey() gives it back), so the data starts at the protocol identifier:
//   8 bytes   the protocol identifier ("K3D04048")
//   1 + n     the account as a short string: one length character (n + 32, so at most 223
//             bytes follow), then n bytes
//   1 + n     the password, the same way
//   the rest  a token list of five entries: the platform name, then system identifiers 0 to 3
//
// The token list is the engine's joinTokens form, read by parseTokenList below: entries joined
// with ","; an entry holding a blank, comma, double quote or backslash is wrapped in double
// quotes, with a double quote written twice and a backslash written twice (the engine's reader
// also takes a backslash before a double quote or an apostrophe); an empty entry is written
// `""`. The reader here is stricter than the engine's: whatever joinTokens never writes (an
// unclosed quote, bytes after a closing quote, a bare empty entry, a blank, quote or backslash
// outside quotes, a backslash before any other byte, a byte below 30) is an error, so a packet
// that only the lenient reader would accept fails the test.
//
// Plain functions over the given bytes; they never read past them. Any thread.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct LoginPacket {
    std::string protocol;
    std::string account;
    std::string password;
    // The platform name, then system identifiers 0, 1, 2 and 3.
    std::vector<std::string> tokens;
};

// The number of entries the login packet's token list holds.
constexpr size_t loginPacketTokenCount = 5;

// Fills `out` from the data of a login packet; false with the reason in `error` when the data is
// short, a length character is below 32, or the token list is malformed or has another number
// of entries. `out` may be partly filled after a failure.
bool decodeLoginPacket(const std::string& data, LoginPacket& out, std::string& error);

// The entries of a token list; false with the reason in `error` when it is malformed. An empty
// text holds no entries.
bool parseTokenList(const std::string& text, std::vector<std::string>& entries, std::string& error);

}  // namespace testing_support
