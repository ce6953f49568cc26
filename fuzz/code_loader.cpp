// Compiled script bytes of any contents: loading never crashes, and what was loaded survives a
// save and a second load unchanged (commands, operands, tables and the decisions of the load),
// and a second save gives the same bytes as the first.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "base/TString.h"
#include "fuzz/FuzzSupport.h"
#include "script/TScriptFunction.h"
#include "startup/Startup.h"
#include "vm/TCompiledScript.h"
#include "vm/TEventFunction.h"

namespace {

std::string bytesOf(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

std::string numberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string describe(const TScriptCom& command) {
    // A call's number 0 is left unwritten on purpose and reads back as no operand, which the
    // interpreter treats alike.
    if (command.storedOpcode() == 6 && command.operandKind == TScriptCom::operandNumber &&
        command.number == 0 && command.text.isEmpty()) {
        TScriptCom plain(command.opcode);
        plain.fusedFrom = command.fusedFrom;
        return describe(plain);
    }
    std::string out = std::to_string(command.opcode);
    if (command.fusedFrom) out += "<" + std::to_string(command.fusedFrom);
    if (command.operandKind == TScriptCom::operandNumber) out += " n=" + numberText(command.number);
    if (command.operandKind == TScriptCom::operandText) out += " s=" + bytesOf(command.text);
    if (command.operandKind != TScriptCom::operandText && !command.text.isEmpty())
        out += " t=" + bytesOf(command.text);
    if (command.operandKind != TScriptCom::operandNumber && command.number != 0)
        out += " m=" + numberText(command.number);
    return out;
}

// Everything a load decides, one line per item.
std::string describe(const TCompiledScript& script) {
    std::string out = "header " + std::to_string(script.headerEvents) + " names " +
                      std::to_string(script.nameEvents) + " nomain " + std::to_string(script.noMainCode) +
                      " loops " + std::to_string(script.loopCounterPositions.size()) + "\n";
    for (const TScriptCom& command : script.code) out += describe(command) + "\n";
    for (int i = 0; i < script.functionCount(); ++i) {
        const TScriptFunction* f = script.functionAt(i);
        out += "function " + bytesOf(f->name) + " @" + std::to_string(f->instruction) + " access " +
               std::to_string(f->accessLevel) + "\n";
    }
    for (int i = 0; i < script.eventFunctionCount(); ++i) {
        const TEventFunction* f = script.eventFunctionAt(i);
        out += "event " + bytesOf(f->objectName) + " / " + bytesOf(f->eventName) + " @" +
               std::to_string(f->instruction) + "\n";
    }
    return out;
}

std::unique_ptr<TCompiledScript> load(const TString& bytes) {
    auto script = std::make_unique<TCompiledScript>(TString());
    script->loadCode(bytes);
    return script;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    installEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto first = load(fuzz_support::toText(data, size));
    const TString saved = first->saveCode();
    auto second = load(saved);
    const std::string firstText = describe(*first);
    const std::string secondText = describe(*second);
    if (firstText != secondText)
        fuzz_support::fail("load(save(load(x))) != load(x)",
                           "first load:\n" + firstText + "--- after save and load:\n" + secondText);
    const TString savedAgain = second->saveCode();
    if (!(savedAgain == saved)) fuzz_support::fail("save(load(save(load(x)))) != save(load(x))", "");
    return 0;
}
