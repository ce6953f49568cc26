// XML text of any bytes loaded into an object: the reader never crashes and never nests elements
// deeper than maxXmlDepth, whatever the text hides in declarations, quotes or broken UTF-8; the
// writer prints every tree the reader makes, its text reads back within the limit, and once a tree
// has been printed and read twice (reading condenses white space and numbers), printing it again
// gives the same text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/TString.h"
#include "fuzz/FuzzSupport.h"
#include "script/TKelnoVar.h"
#include "script/VarImportExport.h"

namespace {

// How deep elements other than text nodes nest below object (iteratively).
int elementDepth(TKelnoVar* object) {
    int deepest = 0;
    struct Level {
        TKelnoVar* object;
        int depth;
    };
    std::vector<Level> pending{{object, 0}};
    while (!pending.empty()) {
        Level level = pending.back();
        pending.pop_back();
        if (level.depth > deepest) deepest = level.depth;
        for (int i = 0; i < level.object->getArraySize(); ++i) {
            TKelnoVar* element = level.object->getArrayCellObject(i);
            if (element && !(element->name == "text")) pending.push_back({element, level.depth + 1});
        }
    }
    return deepest;
}

std::string asStd(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TString input = fuzz_support::toText(data, size);
    TKelnoVar first;
    loadXmlFromString(&first, input);
    if (elementDepth(&first) > maxXmlDepth) fuzz_support::fail("read deeper than the limit", asStd(input));

    const TString once = saveXmlToString(&first);
    TKelnoVar second;
    loadXmlFromString(&second, once);
    if (elementDepth(&second) > maxXmlDepth) fuzz_support::fail("printed deeper than the limit", asStd(once));
    const TString twice = saveXmlToString(&second);
    TKelnoVar third;
    loadXmlFromString(&third, twice);
    const TString thrice = saveXmlToString(&third);
    if (!(thrice == twice)) {
        fuzz_support::fail("printing is not stable", asStd(twice) + "\n---\n" + asStd(thrice));
    }
    return 0;
}
