/*
 * Converts byte strings and doubles to their written form and back. What quote and formatNumber
 * write, unquote (given the part between the quotes) and parseNumber read back to the same bytes
 * or value, so a change on one side needs its match on the other. Malformed input makes the
 * parsers return false; parseNumber then leaves its result alone, whereas unquote may leave partly
 * decoded bytes.
 */
#include "tools/kasm/TextForm.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kasm {

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Only a is folded to lower case, so b must be given in lower case.
bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

}  // namespace

std::string TextForm::quote(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char c : bytes) {
        // Unsigned, because a byte such as E9 may be negative as a char and would spoil the shift
        // and the table index below.
        auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            // Two digits even for small values: a NUL before a 1 becomes \x001, and unquote takes
            // exactly two digits back.
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 15];
        }
    }
    out += '"';
    return out;
}

bool TextForm::unquote(std::string_view inner, std::string& bytes, std::string& error) {
    bytes.clear();
    for (size_t i = 0; i < inner.size(); ++i) {
        char c = inner[i];
        if (c != '\\') {
            bytes += c;
            continue;
        }
        if (++i >= inner.size()) {
            error = "a text ends inside an escape";
            return false;
        }
        switch (inner[i]) {
            case '"':
            case '\\':
                bytes += inner[i];
                break;
            case 'n':
                bytes += '\n';
                break;
            case 'x':
                // i stands on the x, so both digits must still lie within inner. \x4A gives 4 * 16
                // + 10 = 74.
                if (i + 2 >= inner.size() || !isHexDigit(inner[i + 1]) || !isHexDigit(inner[i + 2])) {
                    error = "\\x needs two hex digits";
                    return false;
                }
                bytes += static_cast<char>(hexValue(inner[i + 1]) * 16 + hexValue(inner[i + 2]));
                i += 2;
                break;
            default:
                error = std::string("unknown escape \\") + inner[i];
                return false;
        }
    }
    return true;
}

bool TextForm::parseNumber(std::string_view word, double& value) {
    size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
    std::string_view rest = word.substr(i);
    if (rest.empty()) return false;
    double v = 0;
    if (equalNoCase(rest, "nan")) {
        v = std::numeric_limits<double>::quiet_NaN();
    } else if (equalNoCase(rest, "inf") || equalNoCase(rest, "infinity")) {
        v = std::numeric_limits<double>::infinity();
    } else if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        uint64_t bits = 0;
        auto r = std::from_chars(rest.data() + 2, rest.data() + rest.size(), bits, 16);
        if (r.ec != std::errc() || r.ptr != rest.data() + rest.size()) return false;
        v = static_cast<double>(bits);
    } else {
        // from_chars would itself accept a minus sign or a word such as infinity, so without this
        // test --5 would be read as 5.
        bool startsWell = (rest[0] >= '0' && rest[0] <= '9') ||
                          (rest[0] == '.' && rest.size() > 1 && rest[1] >= '0' && rest[1] <= '9');
        if (!startsWell) return false;
        auto r = std::from_chars(rest.data(), rest.data() + rest.size(), v, std::chars_format::general);
        // Both halves count: 1e999 is out of range, and 12ab leaves characters unread. A bare 0x
        // also ends here and fails at the x.
        if (r.ec != std::errc() || r.ptr != rest.data() + rest.size()) return false;
    }
    value = negative ? -v : v;
    return true;
}

std::string TextForm::formatNumber(double value) {
    // parseNumber takes only the plain word, while to_chars is allowed to write a longer form of
    // NaN.
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

// A leading digit or dot is refused, which keeps names apart from digits and from directives such
// as .proc. The words nan and inf pass both here and in parseNumber, so a caller's order of tests
// decides how they are read.
bool TextForm::isName(std::string_view word) {
    if (word.empty()) return false;
    char first = word[0];
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_')) return false;
    for (char c : word) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace kasm
