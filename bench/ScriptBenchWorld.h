// What the script benchmarks share: compiled code made from commands (the commands are written
// as ".code" bytes and loaded the way every script is), and a script world with the whole
// engine installed and a fresh current universe.
#pragma once

#include <cstdint>
#include <vector>

#include "base/TString.h"
#include "script/TScriptMachine.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "startup/Startup.h"
#include "vm/CodeWriter.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptCom.h"

namespace bench_support {

struct Command {
    uint8_t opcode;
    double number = 0;
    const char* text = nullptr;
    bool hasNumber = false;
};
inline Command op(uint8_t opcode) {
    return {opcode};
}
inline Command withNumber(uint8_t opcode, double number) {
    return {opcode, number, nullptr, true};
}
inline Command withText(uint8_t opcode, const char* text) {
    return {opcode, 0, text, false};
}

inline TString compiledBytes(const std::vector<Command>& commands) {
    TCompiledScript script{TString("")};
    for (const Command& command : commands) {
        TScriptCom com(command.opcode);
        if (command.text) com.setText(command.text);
        if (command.hasNumber) com.setNumber(command.number);
        script.code.push_back(com);
    }
    return CodeWriter::write(script);
}

class ScriptBenchWorld {
public:
    ScriptBenchWorld() {
        installEngine();
        currentPlayer = nullptr;
        currentUniverse = nullptr;
        universe_ = new TScriptUniverse;
        machineServices().initScripting();
    }
    ~ScriptBenchWorld() {
        currentPlayer = nullptr;
        currentUniverse = universe_;
        delete universe_;
    }
    ScriptBenchWorld(const ScriptBenchWorld&) = delete;
    ScriptBenchWorld& operator=(const ScriptBenchWorld&) = delete;

    TScriptUniverse* universe() const { return universe_; }

private:
    TScriptUniverse* universe_ = nullptr;
};

}  // namespace bench_support
