// Calling the global script functions and reading and writing the global variables the way the
// script machine does once it has read the arguments, and the current player and NPC of a
// running script for a scope.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "script/ScriptNative.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"

namespace player_test {

inline TScriptProperty* globalEntry(const char* name) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(TString(name));
    EXPECT_NE(entry, nullptr) << name;
    return entry;
}

// The arguments as the machine hands them over (already read by their letters).
inline TNativeValue callGlobal(const char* name, std::initializer_list<TNativeValue> args = {}) {
    TScriptProperty* entry = globalEntry(name);
    if (!entry || !entry->function) return {};
    const std::vector<TNativeValue> slots(args);
    return entry->function(slots);
}

inline TNativeValue textArg(const char* text) {
    return TNativeValue::ofText(TString(text));
}

inline TNativeValue numberArg(double value) {
    return TNativeValue::ofNumber(value);
}

inline TNativeValue intArg(int32_t value) {
    return TNativeValue::ofInt(value);
}

inline TNativeValue objectArg(TKelnoVar* object) {
    TNativeValue v = TNativeValue::ofObject(object);
    v.letter = 'X';
    return v;
}

inline double readGlobal(const char* name) {
    TScriptProperty* entry = globalEntry(name);
    return entry ? entry->readFloat(nullptr) : -12345;
}

inline TKelnoVar* readGlobalObject(const char* name) {
    TScriptProperty* entry = globalEntry(name);
    return entry ? entry->readObject(nullptr) : nullptr;
}

inline void writeGlobal(const char* name, double value) {
    if (TScriptProperty* entry = globalEntry(name)) entry->writeFloat(nullptr, value);
}

// The running script's current player and NPC (either may be null) while it lives; the previous
// ones afterwards.
class ScriptContext {
public:
    ScriptContext(TKelnoVar* player, TKelnoVar* npc) : savedPlayer_(currentPlayer), savedNpc_(currentNPC) {
        currentPlayer = player;
        currentNPC = npc;
    }
    ~ScriptContext() {
        currentPlayer = savedPlayer_;
        currentNPC = savedNpc_;
    }
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    void set(TKelnoVar* player, TKelnoVar* npc) {
        currentPlayer = player;
        currentNPC = npc;
    }

private:
    TKelnoVar* savedPlayer_;
    TKelnoVar* savedNpc_;
};

}  // namespace player_test
