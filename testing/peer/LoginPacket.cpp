/*
 * Takes login packet data apart with one cursor, `at`, which is handed by reference from reader to
 * reader: eight fixed bytes, two length-prefixed strings, then everything left as a token list. A
 * reader that succeeds leaves the cursor just behind what it consumed, so the order of the calls
 * in decodeLoginPacket is the packet's layout. The first failure ends the decoding, with the
 * reason and a byte position in `error`.
 */
#include "testing/peer/LoginPacket.h"

namespace testing_support {

namespace {

constexpr size_t protocolLength = 8;

// joinTokens leaves bytes below 30 out of every entry.
bool isControl(char c) {
    // Without the cast, bytes from 128 up would be negative where char is signed and would count
    // as control bytes.
    return static_cast<unsigned char>(c) < 30;
}

// What makes joinTokens wrap an entry in quotes.
bool needsQuotes(char c) {
    return c == ' ' || c == ',' || c == '"' || c == '\\';
}

std::string where(size_t at) {
    return " at byte " + std::to_string(at);
}

// The short string at `at`; moves `at` past it.
bool readShortString(const std::string& data, size_t& at, const char* what, std::string& out,
                     std::string& error) {
    if (at >= data.size()) {
        error = std::string("no length character for the ") + what + where(at);
        return false;
    }
    const unsigned char lengthCharacter = static_cast<unsigned char>(data[at]);
    if (lengthCharacter < 32) {
        error = std::string("length character ") + std::to_string(lengthCharacter) + " below 32 for the " +
                what + where(at);
        return false;
    }
    // The length is stored with 32 added: the character '%' (37) announces 5 bytes, and a space
    // (32) an empty string.
    const size_t length = lengthCharacter - 32u;
    ++at;
    // The cursor is at most data.size() here, so the subtraction cannot wrap; adding length to the
    // cursor is not needed.
    if (data.size() - at < length) {
        error = std::string("the ") + what + " needs " + std::to_string(length) + " bytes, " +
                std::to_string(data.size() - at) + " left";
        return false;
    }
    out = data.substr(at, length);
    at += length;
    return true;
}

// The quoted entry whose opening quote is at `at`; leaves `at` after the closing quote.
bool readQuotedEntry(const std::string& text, size_t& at, std::string& entry, std::string& error) {
    const size_t start = at;
    for (size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (isControl(c)) {
            error = "control byte in a quoted entry" + where(i);
            return false;
        }
        if (c == '\\') {
            if (i + 1 >= text.size() || (text[i + 1] != '\\' && text[i + 1] != '"' && text[i + 1] != '\'')) {
                error = "backslash without an escaped byte" + where(i);
                return false;
            }
            // Stepping over the escaped byte keeps an escaped quote from being taken for the
            // closing one.
            entry += text[++i];
        } else if (c == '"') {
            // A doubled quote stands for one quote, so "a""b" yields a"b. A quote followed by
            // anything else closes the entry, and the caller judges what comes next.
            if (i + 1 < text.size() && text[i + 1] == '"') {
                entry += '"';
                ++i;
            } else {
                at = i + 1;
                return true;
            }
        } else {
            entry += c;
        }
    }
    error = "unclosed quote" + where(start);
    return false;
}

}  // namespace

bool parseTokenList(const std::string& text, std::vector<std::string>& entries, std::string& error) {
    // Cleared first, so after a failure the list holds just the entries read before the bad one.
    entries.clear();
    if (text.empty()) return true;
    size_t at = 0;
    for (;;) {
        std::string entry;
        if (at < text.size() && text[at] == '"') {
            if (!readQuotedEntry(text, at, entry, error)) return false;
        } else {
            const size_t start = at;
            while (at < text.size() && text[at] != ',') {
                if (isControl(text[at]) || needsQuotes(text[at])) {
                    error = "unquoted entry holds byte " +
                            std::to_string(static_cast<unsigned char>(text[at])) + where(at);
                    return false;
                }
                ++at;
            }
            // Reached at a comma or the end without a byte consumed: a,,b fails at byte 2.
            if (at == start) {
                error = "empty entry not written \"\"" + where(at);
                return false;
            }
            entry = text.substr(start, at - start);
        }
        entries.push_back(std::move(entry));
        if (at == text.size()) return true;
        // Can only be true after a quoted entry, since the unquoted loop stops at a comma or the
        // end.
        if (text[at] != ',') {
            error = "bytes after a closing quote" + where(at);
            return false;
        }
        ++at;  // a comma at the very end is followed by an entry, which is then empty: an error
    }
}

bool decodeLoginPacket(const std::string& data, LoginPacket& out, std::string& error) {
    out = LoginPacket();
    if (data.size() < protocolLength) {
        error = "only " + std::to_string(data.size()) + " bytes, the protocol identifier needs 8";
        return false;
    }
    out.protocol = data.substr(0, protocolLength);
    size_t at = protocolLength;
    if (!readShortString(data, at, "account", out.account, error)) return false;
    if (!readShortString(data, at, "password", out.password, error)) return false;
    // Positions in these errors count from the start of the list, not of the packet. When the
    // password ends the data, the list is empty and parses, and the count below rejects it.
    if (!parseTokenList(data.substr(at), out.tokens, error)) {
        error = "token list: " + error;
        return false;
    }
    if (out.tokens.size() != loginPacketTokenCount) {
        error = "token list of " + std::to_string(out.tokens.size()) + " entries, not 5";
        return false;
    }
    return true;
}

}  // namespace testing_support
