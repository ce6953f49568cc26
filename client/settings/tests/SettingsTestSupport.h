// Shared by the key tests: a fixture that starts every test from the default bindings with all
// keys and actions up, and a text helper.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TList.h"
#include "client/settings/GameKeys.h"
#include "client/settings/KeyNames.h"
#include "client/settings/TControlBinding.h"

namespace settings_test {

inline std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// "action/slot:keycode" per binding, in list order.
inline std::vector<std::string> bindingRows() {
    std::vector<std::string> rows;
    const TList& list = controlBindings();
    for (int i = 0; i < list.count(); ++i) {
        const auto* b = static_cast<const TControlBinding*>(list.get(i));
        rows.push_back(std::to_string(b->action) + "/" + std::to_string(b->slot) + ":" + std::to_string(b->keycode));
    }
    return rows;
}

class DefaultBindings : public ::testing::Test {
protected:
    DefaultBindings() {
        removeAllControlBindings();
        initDefaultControlBindings();
        clearKeyAndActionStates();
    }
    ~DefaultBindings() override {
        removeAllControlBindings();
        clearKeyAndActionStates();
    }
};

}  // namespace settings_test
