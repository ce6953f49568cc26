// Token lists, CSV lines and escaped texts of any bytes: the parsers never crash, and once a
// parsed list has been written and read back (writing drops control bytes, so the first pass
// may change items), writing and reading it again changes nothing.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/TString.h"
#include "base/TStringList.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::string describe(const TStringList& list) {
    std::string out = std::to_string(list.count()) + " items";
    for (int i = 0; i < list.count(); ++i) {
        const TString& item = list.at(i);
        out += "\n[";
        for (int c = 0; c < item.length(); ++c) {
            const auto byte = static_cast<unsigned char>(item.charAt(c));
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += (byte >= 0x20 && byte < 0x7F) ? std::string(1, static_cast<char>(byte)) : std::string(hex);
        }
        out += "]";
    }
    return out;
}

bool sameItems(const TStringList& a, const TStringList& b) {
    if (a.count() != b.count()) return false;
    for (int i = 0; i < a.count(); ++i)
        if (!(a.at(i) == b.at(i))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TString text = fuzz_support::toText(data, size);

    TStringList parsed;
    parsed.loadTokens(text);
    TStringList tokens;
    tokens.loadTokens(parsed.joinTokens());
    TStringList tokensAgain;
    tokensAgain.loadTokens(tokens.joinTokens());
    if (!sameItems(tokens, tokensAgain))
        fuzz_support::fail("token list changed by a second write and read",
                           describe(tokens) + "\n--- read back as ---\n" + describe(tokensAgain));

    parsed.loadCSV(text);
    TStringList csv;
    csv.loadCSV(parsed.joinCSV());
    TStringList csvAgain;
    csvAgain.loadCSV(csv.joinCSV());
    if (!sameItems(csv, csvAgain))
        fuzz_support::fail("CSV list changed by a second write and read",
                           describe(csv) + "\n--- read back as ---\n" + describe(csvAgain));

    TStringList pieces;
    pieces.tokenize(text, " \t\n:,");
    pieces.tokenize(text, "");

    (void)text.isTokenList();
    (void)text.unescape();
    (void)text.unescapeBasic();
    (void)text.unescapeQuotes();
    return 0;
}
