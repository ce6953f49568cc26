// Contact cards (".vcf" files dropped on the window while the contact picker waits) of any bytes:
// the reader never crashes, and what it gives is what the picker may announce: only the five
// entry names, in their order and each once, with values that are not empty, hold no control
// characters and come back unchanged through the token list the record carries.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/TString.h"
#include "base/TStringList.h"
#include "fuzz/FuzzSupport.h"
#include "platform/VCard.h"

namespace {

const char* const kNames[] = {"firstname", "middlename", "lastname", "nick", "email"};

std::string show(const TStringList& list) {
    std::string out;
    for (int i = 0; i < list.count(); ++i) {
        out += std::string(list.at(i).text(), static_cast<size_t>(list.at(i).length()));
        out += '\n';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(kMaxVCardBytes)) return 0;
    TStringList entries;
    readVCardContact(fuzz_support::toText(data, size), entries);

    int next = 0;
    for (int i = 0; i < entries.count(); ++i) {
        const TString name = entries.getNameAt(i);
        const TString value = entries.getValueAt(i);
        while (next < 5 && !(name == kNames[next])) ++next;
        if (next == 5) fuzz_support::fail("an entry out of order or not one of the five", show(entries));
        ++next;
        if (value.isEmpty()) fuzz_support::fail("an empty entry", show(entries));
        for (int c = 0; c < value.length(); ++c) {
            const auto byte = static_cast<unsigned char>(value.charAt(c));
            if (byte < 0x20 || byte == 0x7F)
                fuzz_support::fail("a control character in an entry", show(entries));
        }
    }

    TStringList readBack;
    readBack.loadTokens(entries.joinTokens());
    if (readBack.count() != entries.count()) fuzz_support::fail("the token list lost entries", show(entries));
    for (int i = 0; i < entries.count(); ++i) {
        if (!(readBack.at(i) == entries.at(i)))
            fuzz_support::fail("the token list changed an entry", show(entries));
    }
    return 0;
}
