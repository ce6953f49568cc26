// Kasm programs in the vm tests: their bytes (kept as fuzz seeds when asked) and the stack cells
// they leave, as the tests compare them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "base/TString.h"
#include "tools/kasm/Kasm.h"
#include "vm/TScriptStackCell.h"

namespace vm_test {

// With KELNO_CODE_CORPUS set to a folder, every assembled test program is also written there
// (named by a hash of its bytes): the seed corpus of the compiled-code fuzz targets.
inline void keepForCorpus(const TString& code) {
    const char* folder = std::getenv("KELNO_CODE_CORPUS");
    if (!folder || !*folder) return;
    const std::string bytes(code.text(), static_cast<size_t>(code.length()));
    const std::string path =
        std::string(folder) + "/" + std::to_string(std::hash<std::string>{}(bytes)) + ".code";
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

// The text's compiled bytes (kept for the corpus, as every assembled test program).
inline TString assembledBytes(const std::string& text) {
    const kasm::AssembleResult result = kasm::assemble(text);
    EXPECT_TRUE(result.ok) << result.error;
    if (result.ok) keepForCorpus(result.code());
    return result.code();
}

// A stack cell as the tests compare it: a number as %g, "s:" and a text, "o:" and an object's
// name (or null), else its kind.
inline std::string describe(const TScriptStackCell* cell) {
    switch (cell->kind) {
        case TScriptStackCell::kindNumber: {
            char number[32];
            std::snprintf(number, sizeof number, "%g", cell->number);
            return number;
        }
        case TScriptStackCell::kindText:
            return "s:" + std::string(cell->text.text());
        case TScriptStackCell::kindObject:
            return "o:" + (cell->object() ? std::string(cell->object()->name.text()) : "null");
        default:
            return "kind" + std::to_string(cell->kind);
    }
}

}  // namespace vm_test
