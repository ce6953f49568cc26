// Conversions between the engine's strings and the standard ones that test assertions read best in.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "base/TString.h"
#include "base/TStringList.h"

namespace testing_support {

// Every byte of `s`, zero bytes included.
inline std::string bytes(const TString& s) {
    return std::string(s.text(), static_cast<size_t>(s.length()));
}

inline TString str(const std::string& s) {
    return TString(s.data(), static_cast<int>(s.size()));
}

inline std::vector<std::string> itemsOf(const TStringList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(bytes(list.get(i)));
    return out;
}

inline TStringList listOf(const std::vector<std::string>& texts) {
    TStringList list;
    for (const std::string& text : texts) list.add(str(text));
    return list;
}

}  // namespace testing_support

// Lets GoogleTest print a TString in a failed assertion.
inline void PrintTo(const TString& s, std::ostream* os) {
    *os << '"' << testing_support::bytes(s) << '"';
}
