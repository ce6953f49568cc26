// Script source as the editor colours it, any bytes, through `getSyntaxClasses`: the result is
// exactly as long as the text, every byte a class from 0 to 5, a continuation (1) only after a
// coloured byte, and a second run gives the same bytes (no state is kept between scans).
//
// Input: the text itself. Seeds: the scanner tests' sources (richtext/tests/ScannerSeeds.h),
// in corpus/script_scanner.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/TString.h"
#include "fuzz/FuzzSupport.h"
#include "richtext/ScriptScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 17)) return 0;
    const TString text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const std::string source(reinterpret_cast<const char*>(data), size);
    const TString classes = richtext::getSyntaxClasses(text);
    if (classes.length() != text.length()) fuzz_support::fail("classes of another length", source);
    for (int i = 0; i < classes.length(); ++i) {
        const int kind = classes.charAt(i);
        if (kind < 0 || kind > 5) fuzz_support::fail("a class out of range", source);
        if (kind == 1 && (i == 0 || classes.charAt(i - 1) == 0))
            fuzz_support::fail("a continuation alone", source);
    }
    if (richtext::getSyntaxClasses(text) != classes) fuzz_support::fail("a second scan differs", source);
    return 0;
}
