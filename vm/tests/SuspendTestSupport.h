// Support for the suspended-run tests: a world of objects with the working script state, a
// recording native "sus_rec" (one line per call: the argument's text) and helpers to read globals.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "script/ScriptNative.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "vm/TSuspendedCall.h"
#include "vm/tests/ScriptStateTestSupport.h"

namespace vm_test {

inline std::vector<std::string>& suspendLog() {
    static std::vector<std::string> lines;
    return lines;
}

inline TNativeValue suspendRecord(std::span<const TNativeValue> args) {
    std::string line;
    if (!args.empty() && args[0].object) line = args[0].object->readString().text();
    suspendLog().push_back(line);
    return TNativeValue();
}

class SuspendFixture : public StateFixture {
protected:
    SuspendFixture() {
        if (!TScriptUniverseProperties::get()->findProperty("sus_rec")) {
            new TScriptProperty("sus_rec", 'v', "X", suspendRecord);
        }
        suspendLog().clear();
    }
    const std::vector<std::string>& log() const { return suspendLog(); }
    // A global's text; "<none>" while it does not exist.
    std::string globalText(const char* name) const {
        TKelnoVar* var = world.universe()->findVar(name);
        return var ? var->readString().text() : "<none>";
    }
};

}  // namespace vm_test
