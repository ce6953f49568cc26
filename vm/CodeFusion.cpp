#include "vm/CodeFusion.h"

#include "vm/Opcodes.h"

using namespace vm;

namespace {

bool isArithmetic(int opcode) {
    return opcode >= opAdd && opcode <= opLor;
}

}  // namespace

void vm::fuseCommands(std::span<TScriptCom> code) {
    size_t i = 0;
    while (i + 1 < code.size()) i = fuseStep(code, i);
    markPairs(code);
}

void vm::markPairs(std::span<TScriptCom> code) {
    for (size_t i = 0; i + 1 < code.size(); ++i) {
        TScriptCom& command = code[i];
        const uint8_t next = code[i + 1].opcode;
        command.alsoRuns = 0;
        if (command.opcode == opNameObj && i + 11 < code.size() && code[i + 2].opcode == opNameMember &&
            code[i + 4].opcode == opNameObj && code[i + 6].opcode == opNameMemberNum &&
            code[i + 9].opcode >= opAddConstAssign && code[i + 9].opcode <= opLorConstAssign &&
            command.text == code[i + 4].text && code[i + 2].text == code[i + 6].text) {
            // A.B = A.B op K, each part fused already.
            command.alsoRuns = code[i + 9].opcode;
        } else if (command.opcode == opName && next == opName && i + 5 < code.size() && code[i + 2].opcode == opNum &&
            code[i + 3].opcode >= opAddConstAssign && code[i + 3].opcode <= opLorConstAssign &&
            command.text == code[i + 1].text) {
            // The constant's command was fused with its operation and the assign.
            command.alsoRuns = code[i + 3].opcode;
        } else if (command.opcode == opName && (next == opNum || next == opStr)) {
            command.alsoRuns = next;
        } else if (command.opcode == opElem && next == opNum) {
            command.alsoRuns = next;
        } else if (command.opcode == opElemConst && i + 2 < code.size() && code[i + 2].opcode == opNum) {
            // pushn K; elem; num: the fused constant read also does the num after the elem.
            command.alsoRuns = opNum;
        }
    }
}

// The patterns are tried in a fixed order; the first that matches wins, and the walk goes on
// after the commands it took.
size_t vm::fuseStep(std::span<TScriptCom> code, size_t i) {
    const size_t n = code.size();
    if (i + 1 >= n) return i + 1;
    const int first = code[i].opcode;
    const int second = code[i + 1].opcode;
    // -1 where the sequence would run past the end.
    const int third = i + 2 < n ? code[i + 2].opcode : -1;
    const int fourth = i + 3 < n ? code[i + 3].opcode : -1;
    int fused = 0;
    size_t length = 0;
    switch (first) {
        case opPushn:
            if (isArithmetic(second)) {
                if (third == opAssign) {
                    fused = second + (opAddConstAssign - opAdd);
                    length = 3;
                } else {
                    fused = second + (opAddConst - opAdd);
                    length = 2;
                }
            } else if (second >= opLt && second <= opGe) {
                fused = second + (opLtConst - opLt);
                length = 2;
            } else if (second == opElem) {
                fused = opElemConst;
                length = 2;
            }
            break;
        case opName:
            if (second == opMember) {
                length = 3;
                if (third == opNum) {
                    fused = opNameMemberNum;
                } else if (third == opStr) {
                    fused = opNameMemberStr;
                } else if (third == opObj) {
                    fused = opNameMemberObj;
                } else if (third == opRef && fourth != opStl) {
                    fused = opNameMemberRef;
                } else {
                    // A ref followed by a store is left to fuse with that store.
                    fused = opNameMember;
                    length = 2;
                }
            } else if (second == opObj) {
                fused = opNameObj;
                length = 2;
            }
            break;
        case opLdl:
            length = 2;
            if (second == opDup) {
                fused = opLdlDup;
            } else if (second == opNum) {
                fused = opLdlNum;
            } else if (second == opStr) {
                fused = opLdlStr;
            } else if (second == opObj) {
                fused = opLdlObj;
            } else if (second == opInc && third == opPop) {
                fused = opLdlInc;
                length = 3;
            } else if (second == opDec && third == opPop) {
                fused = opLdlDec;
                length = 3;
            }
            break;
        case opRef:
            if (second == opStl) {
                fused = opRefStl;
                length = 2;
                code[i].setNumber(code[i + 1].number);
            }
            break;
        default:
            if (isArithmetic(first) && second == opAssign) {
                fused = first + (opAddAssign - opAdd);
                length = 2;
            }
            break;
    }
    if (!fused) return i + 1;
    code[i].fusedFrom = static_cast<uint8_t>(first);
    code[i].opcode = static_cast<uint8_t>(fused);
    return i + length;
}
