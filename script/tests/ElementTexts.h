// The texts of an array's elements, in order, for comparing arrays in tests.
#pragma once

#include <string>
#include <vector>

#include "script/TKelnoVar.h"

namespace script_testing {

// Empty for a null array.
inline std::vector<std::string> elementTexts(TKelnoVar* array) {
    std::vector<std::string> texts;
    for (int i = 0; array && i < array->getArraySize(); ++i) {
        const TString text = array->getArrayCellString(i);
        texts.emplace_back(text.text(), static_cast<size_t>(text.length()));
    }
    return texts;
}

inline std::vector<std::string> elementTexts(TKelnoVar& array) {
    return elementTexts(&array);
}

}  // namespace script_testing
