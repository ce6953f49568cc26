/*
 * Turns compiled script bytes into a text listing by loading them through the script loader and
 * walking the command list it leaves. Each command passes through asRead(), which rebuilds its
 * wording before fusion, and then addLine(), which lines up the trailing comment. A fused command
 * is spelled out with the commands it stands for, and those still get lines of their own, marked
 * with the index of the command that covers them.
 */
#include "tools/kdis/FusedView.h"

#include <memory>

#include "base/TString.h"
#include "startup/ScriptStartup.h"
#include "tools/kasm/OpcodeTable.h"
#include "tools/kasm/TextForm.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptCom.h"

namespace kdis {

namespace {

constexpr size_t commentColumn = 40;

std::string opcodeText(uint8_t opcode) {
    const kasm::OpcodeInfo* info = kasm::OpcodeTable::find(opcode);
    return info ? std::string(info->mnemonic) : "op " + std::to_string(opcode);
}

std::string operandText(const TScriptCom& command) {
    if (command.operandKind == TScriptCom::operandNumber)
        return " " + kasm::TextForm::formatNumber(command.number);
    if (command.operandKind == TScriptCom::operandText)
        return " " + kasm::TextForm::quote(std::string_view(command.text.text(), command.text.length()));
    return {};
}

// The command as it was read: its opcode before fusion and its operand. The fused store (242)
// carries its slot from the store command, which the explanation shows there.
std::string asRead(const TScriptCom& command) {
    uint8_t opcode = command.storedOpcode();
    // A fusedFrom of zero means the command was not fused, so the operand is dropped only for a
    // fused command whose original opcode takes none.
    const kasm::OpcodeInfo* info = kasm::OpcodeTable::find(command.fusedFrom);
    if (command.fusedFrom && command.operandKind == TScriptCom::operandNumber && info &&
        info->operand == kasm::OperandKind::None)
        return opcodeText(opcode);
    return opcodeText(opcode) + operandText(command);
}

// Pads to commentColumn so comments line up: a 12-character line gets 28 blanks. A line of 40
// characters or more is never cut and gets one blank instead.
void addLine(std::string& out, std::string line, const std::string& comment) {
    if (!comment.empty()) {
        if (line.size() < commentColumn)
            line.resize(commentColumn, ' ');
        else
            line += ' ';
        line += "; " + comment;
    }
    out += line + "\n";
}

}  // namespace

bool appendFusedView(std::string_view bytes, std::string& out) {
    installScriptEngine();
    auto script = std::make_unique<TCompiledScript>(TString());
    script->loadCode(TString(bytes.data(), static_cast<int>(bytes.size())));
    const std::vector<TScriptCom>& code = script->code;

    out += "; fused view: " + std::to_string(code.size()) + " commands as loaded\n";
    size_t absorbedUntil = 0;
    size_t absorbedBy = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        const TScriptCom& command = code[i];
        std::string line = std::to_string(i);
        // Keeps at least one blank after the index, even when the index itself fills the 8
        // columns.
        line.resize(std::max<size_t>(line.size() + 1, 8), ' ');
        std::string comment;
        if (command.fusedFrom) {
            // The fused command stands for itself as read and the commands after it, which stay
            // in the list (a jump may still land on them).
            const kasm::FusedOpcodeInfo* fused = kasm::OpcodeTable::findFused(command.opcode);
            // A fused opcode the table does not know counts as length 1, so it covers no following
            // command.
            size_t length = fused ? fused->length : 1;
            line += std::to_string(command.opcode) + " = " + asRead(command);
            for (size_t k = 1; k < length && i + k < code.size(); ++k) line += "; " + asRead(code[i + k]);
            absorbedUntil = i + length;
            absorbedBy = i;
        } else {
            line += asRead(command);
            if (i < absorbedUntil) comment = "part of " + std::to_string(absorbedBy);
        }
        addLine(out, line, comment);
    }
    return true;
}

}  // namespace kdis
