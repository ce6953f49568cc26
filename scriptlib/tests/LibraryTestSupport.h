// Shared helpers of the built-in library's function tests: calling a global function the way
// the script machine does (by its entry in the global table, with one slot per argument) and
// building and reading small script arrays.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "script/ScriptNative.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "script/hooks.h"
#include "script/tests/ElementTexts.h"
#include "testing/ScopedValue.h"
#include "vm/hooks.h"

namespace library_test {

inline std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// Puts the server name back as it was when it goes, also when a test stops early.
struct TablesRestoredOnExit {
    ScopedValue<TString> network{currentServerName()};
};

inline TScriptProperty* globalEntry(const char* name) {
    return TScriptUniverseProperties::get()->findProperty(name);
}

inline TNativeValue callGlobal(const char* name, const std::vector<TNativeValue>& args) {
    TScriptProperty* entry = globalEntry(name);
    if (!entry || !entry->function) {
        ADD_FAILURE() << "no global function " << name;
        return {};
    }
    return entry->function(args);
}

inline TNativeValue text(const char* value) {
    return TNativeValue::ofText(TString(value));
}
inline TNativeValue num(double value) {
    return TNativeValue::ofNumber(value);
}
inline TNativeValue obj(TKelnoVar* value) {
    return TNativeValue::ofObject(value);
}
inline TNativeValue whole(int32_t value) {
    return TNativeValue::ofInt(value);
}

inline std::string callText(const char* name, const std::vector<TNativeValue>& args) {
    return str(callGlobal(name, args).asText());
}

// A plain array owned by the caller, with one number element per value.
inline std::unique_ptr<TKelnoVar> numberArray(const std::vector<double>& values) {
    auto array = std::make_unique<TKelnoVar>();
    for (double v : values) array->insertArrayCellFloat(-1, v);
    return array;
}

inline std::unique_ptr<TKelnoVar> textArray(const std::vector<std::string>& values) {
    auto array = std::make_unique<TKelnoVar>();
    for (const std::string& v : values) array->insertArrayCellString(-1, TString(v.c_str()));
    return array;
}

using script_testing::elementTexts;

}  // namespace library_test
