// Pieces of the assembler's text form shared by the assembler and the disassembler: quoted
// texts, number literals and names.
#pragma once

#include <string>
#include <string_view>

namespace kasm {

class TextForm {
public:
    // A quoted text: printable ASCII as it is, \" \\ \n, every other byte as \xNN.
    static std::string quote(std::string_view bytes);
    // Decodes the escapes between the quotes of a quoted text. False, with a message, on an
    // unknown or incomplete escape.
    static bool unquote(std::string_view inner, std::string& bytes, std::string& error);

    // A number literal: an optional sign, then decimal digits with an optional fraction and
    // exponent, a 0x hexadecimal whole number, or nan / inf.
    static bool parseNumber(std::string_view word, double& value);
    // The shortest literal that parses back to exactly the same value.
    static std::string formatNumber(double value);

    // A label name: a letter or '_' followed by letters, digits, '_' and '.'.
    static bool isName(std::string_view word);
};

}  // namespace kasm
