// The texts of an array's cells, in order, for comparing arrays in assertions.
#pragma once

#include <string>
#include <vector>

#include "script/TKelnoVar.h"
#include "testing/StringHelpers.h"

namespace script_testing {

inline std::vector<std::string> cellTexts(TKelnoVar& array) {
    std::vector<std::string> texts;
    for (int i = 0; i < array.getArraySize(); ++i)
        texts.push_back(testing_support::bytes(array.getArrayCellString(i)));
    return texts;
}

}  // namespace script_testing
