// Helpers for the compiled-code tests: byte strings written as hex with quoted texts, segments
// and whole programs built by hand (so the reader is never tested against its own writer), and
// a text description of a loaded script that two loads can be compared by.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/TString.h"
#include "script/TScriptFunction.h"
#include "testing/ByteHelpers.h"
#include "testing/StringHelpers.h"
#include "vm/TCompiledScript.h"
#include "vm/TEventFunction.h"

namespace code_test {

using testing_support::bytesOf;
using testing_support::hex;
using testing_support::segment;
using testing_support::word;

// A segment whose payload is given as a hex pattern.
inline std::string seg(uint32_t type, std::string_view pattern) {
    return segment(type, bytesOf(pattern));
}

// A function-table entry.
inline std::string entry(uint32_t instruction, std::string_view name) {
    return word(instruction) + std::string(name) + '\0';
}

// Segment 2 from entries, segment 3 from strings.
inline std::string functionTable(const std::vector<std::string>& entries) {
    std::string payload;
    for (const std::string& e : entries) payload += e;
    return segment(2, payload);
}

inline std::string stringTable(const std::vector<std::string>& strings) {
    std::string payload;
    for (const std::string& s : strings) payload += s + '\0';
    return segment(3, payload);
}

inline TString code(const std::string& bytes) {
    return testing_support::str(bytes);
}

inline std::string numberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// One command as "opcode" plus its operand ("opcode n=3", "opcode s=text") and, for a fused
// command, the opcode it was read with ("216<20").
inline std::string describe(const TScriptCom& command) {
    std::string out = std::to_string(command.opcode);
    if (command.fusedFrom) out += "<" + std::to_string(command.fusedFrom);
    if (command.operandKind == TScriptCom::operandNumber) out += " n=" + numberText(command.number);
    if (command.operandKind == TScriptCom::operandText) out += " s=" + testing_support::bytes(command.text);
    // A text left behind by a later number prefix still counts for equality.
    if (command.operandKind != TScriptCom::operandText && !command.text.isEmpty())
        out += " t=" + testing_support::bytes(command.text);
    if (command.operandKind != TScriptCom::operandNumber && command.number != 0)
        out += " m=" + numberText(command.number);
    return out;
}

inline std::vector<std::string> opcodesOf(const TCompiledScript& script) {
    std::vector<std::string> out;
    for (const TScriptCom& command : script.code) out.push_back(describe(command));
    return out;
}

// Everything a load decides, one line per item.
inline std::string describe(const TCompiledScript& script) {
    std::string out = "header " + std::to_string(script.headerEvents) + " names " +
                      std::to_string(script.nameEvents) + " nomain " + std::to_string(script.noMainCode) +
                      " loops " + std::to_string(script.loopCounterPositions.size()) + "\n";
    for (const TScriptCom& command : script.code) out += describe(command) + "\n";
    for (int i = 0; i < script.functionCount(); ++i) {
        const TScriptFunction* f = script.functionAt(i);
        out += "function " + testing_support::bytes(f->name) + " @" + std::to_string(f->instruction) +
               " access " + std::to_string(f->accessLevel) + "\n";
    }
    for (int i = 0; i < script.eventFunctionCount(); ++i) {
        const TEventFunction* f = script.eventFunctionAt(i);
        out += "event " + testing_support::bytes(f->objectName) + " / " +
               testing_support::bytes(f->eventName) + " @" + std::to_string(f->instruction) + "\n";
    }
    return out;
}

// Compiled scripts made through the hook, as the universe and the script states make them.
class CompiledScriptTest : public ::testing::Test {
protected:
    // A script loaded from bytes.
    static std::unique_ptr<TCompiledScript> load(const std::string& bytes, const TString& name = TString()) {
        auto script = std::make_unique<TCompiledScript>(name);
        script->loadCode(code(bytes));
        return script;
    }
};

}  // namespace code_test
