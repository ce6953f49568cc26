#include "vm/CodeFusion.h"

#include <vector>

#include "vm/NameResolution.h"
#include "vm/Opcodes.h"
#include "vm/TCallStackEntry.h"

using namespace vm;

void vm::fuseCommands(std::span<TScriptCom> code) {
    size_t i = 0;
    while (i + 1 < code.size()) i = fuseStep(code, i);
    markPairs(code);
}

namespace {

// A function entry names at most this many parameters to be run as one step.
constexpr size_t maxEntryParameters = 16;

// The number of parameter names of the function entry "mark; name p1 ... name pn; bind; base"
// that begins at position i; -1 when none begins there.
int entryParameters(std::span<const TScriptCom> code, size_t i) {
    if (code[i].opcode != opMark) return -1;
    size_t names = 0;
    while (names <= maxEntryParameters && i + 1 + names < code.size() && code[i + 1 + names].opcode == opName)
        ++names;
    if (names > maxEntryParameters || i + 2 + names >= code.size()) return -1;
    if (code[i + 1 + names].opcode != opBind || code[i + 2 + names].opcode != opBase) return -1;
    return static_cast<int>(names);
}

}  // namespace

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
        } else if (command.opcode == opName && next == opName && i + 5 < code.size() &&
                   code[i + 2].opcode == opNum && code[i + 3].opcode >= opAddConstAssign &&
                   code[i + 3].opcode <= opLorConstAssign && command.text == code[i + 1].text) {
            // The constant's command was fused with its operation and the assign.
            command.alsoRuns = code[i + 3].opcode;
        } else if (command.opcode == opName && next == opNum && i + 4 < code.size() &&
                   code[i + 2].opcode >= opLtConst && code[i + 2].opcode <= opGeConst &&
                   code[i + 4].opcode == opJf) {
            // "name X; num; pushn K; compare; jf": the name read and compared with K, and the jump
            // taken on it, without a cell.
            command.alsoRuns = code[i + 2].opcode;
        } else if (command.opcode == opName && (next == opNum || next == opStr)) {
            command.alsoRuns = next;
        } else if (command.opcode == opName && next == opCall) {
            // A call by name ("callf"): the call takes its name from the command.
            command.alsoRuns = opCall;
        } else if (command.opcode == opMark && entryParameters(code, i) >= 0) {
            // A function's entry (".proc"): the arguments bound from the names' texts.
            command.alsoRuns = opBind;
        } else if (command.opcode == opElem && next == opNum) {
            command.alsoRuns = next;
        } else if (command.opcode == opElemConst && i + 2 < code.size() && code[i + 2].opcode == opNum) {
            // pushn K; elem; num: the fused constant read also does the num after the elem.
            command.alsoRuns = opNum;
        } else if (command.opcode == opName && next == opName && i + 10 < code.size() &&
                   code[i + 2].opcode == opNum && code[i + 3].opcode == opNameObj &&
                   code[i + 5].opcode == opName && code[i + 6].opcode == opNum &&
                   code[i + 7].opcode == opElem && code[i + 8].opcode == opNum &&
                   code[i + 9].opcode >= opAddAssign && code[i + 9].opcode <= opMulAssign &&
                   command.text == code[i + 1].text) {
            // X = X op A[I]: "name X; name X; num; name A; obj; name I; num; elem; num; op; assign"
            // for add, sub and mul, the operation fused with the assign.
            command.alsoRuns = code[i + 9].opcode;
        } else if (command.opcode == opName && next == opName && i + 5 < code.size() &&
                   code[i + 2].opcode == opNum && code[i + 3].opcode == opName &&
                   code[i + 4].opcode == opNum && code[i + 5].opcode >= opAddAssign &&
                   code[i + 5].opcode <= opMulAssign && command.text == code[i + 1].text) {
            // X = X op D: "name X; name X; num; name D; num; op; assign" for add, sub and mul, the
            // operation fused with the assign (a method's update of its object's variable by a
            // parameter); both reads are marked to run with their names.
            command.alsoRuns = opAssign;
        } else if (command.opcode == opNameObj && i + 6 < code.size() && code[i + 2].opcode == opName &&
                   code[i + 3].opcode == opNum && code[i + 4].opcode == opName &&
                   code[i + 5].opcode == opNum && code[i + 6].opcode == opSetelem) {
            // A[I] = V: "name A; obj; name I; num; name V; num; setelem".
            command.alsoRuns = opSetelem;
        } else if (command.opcode == opDup && i + 3 < code.size() && next >= opLtConst && next <= opGeConst &&
                   code[i + 3].opcode == opJf) {
            // "dup; pushn K; compare; jf": the top number compared with K without its copy.
            command.alsoRuns = next;
        } else if (command.opcode == opJf && next == opLoop) {
            // The loop count at the top of a loop body, which a test that holds runs at once.
            command.alsoRuns = opLoop;
        } else if ((command.opcode == opAddConst || command.opcode == opSubConst) && i + 2 < code.size() &&
                   code[i + 2].opcode == opJmp) {
            // "pushn K; add; jmp" (or sub): the jump taken at once.
            command.alsoRuns = opJmp;
        } else if (command.opcode == opMark && i + 6 < code.size() && next == opName &&
                   code[i + 2].opcode == opNum &&
                   (code[i + 3].opcode == opAddConst || code[i + 3].opcode == opSubConst) &&
                   code[i + 5].opcode == opName && code[i + 6].opcode == opCall) {
            // "mark; name X; num; pushn K; add|sub; name F; call": a call by name with the one
            // argument X + K or X - K.
            command.alsoRuns = opCall;
        } else if (command.opcode == opMark && i + 5 < code.size() && next == opPushn &&
                   code[i + 2].opcode == opThiso &&
                   (code[i + 3].opcode == opNameMember || code[i + 3].opcode == opName) &&
                   code[i + 4].opcode == opMember && code[i + 5].opcode == opCall) {
            // "mark; pushn K; thiso; name X; member; call": a method of thiso with the one
            // argument K.
            command.alsoRuns = opThiso;
        } else if ((command.opcode == opNum || command.opcode == opAdd || command.opcode == opPushn) &&
                   next == opRet) {
            // "num; ret", "add; ret" and "pushn K; ret": the number read, summed or pushed is
            // returned at once.
            command.alsoRuns = opRet;
        }
    }
    markLoopJumps(code);
    markParameterTests(code);
    markElementUpdates(code);
}

namespace {

// "name A; obj; name I; num; elem; name M; member" from i, fused and marked (the name+obj
// command unmarked, the index's name marked to run its num, the elem alone), M's command being
// `member` (name+member, or name+member+num for a read); with objectPush, "elem; obj" before M.
bool isElementMember(std::span<const TScriptCom> code, size_t i, uint8_t member, bool objectPush) {
    const size_t at = objectPush ? 6 : 5;
    return code[i].opcode == opNameObj && code[i].alsoRuns == 0 && code[i + 2].opcode == opName &&
           code[i + 2].alsoRuns == opNum && code[i + 4].opcode == opElem && code[i + 4].alsoRuns == 0 &&
           (!objectPush || (code[i + 5].opcode == opObj && code[i + 5].alsoRuns == 0)) &&
           code[i + at].opcode == member;
}

// The assignment whose target is the A[I].B named at i (elementNamed), as TScriptCom::assignForm
// gives it; 0 for any other.
uint8_t assignFormAt(std::span<const TScriptCom> code, size_t i) {
    const size_t size = code.size();
    const size_t at = code[i].elementForm & TScriptCom::elementAfterObject ? 6 : 5;
    // After the target's member and the member command it absorbed.
    const size_t value = i + at + 2;
    // A read of the same A and I at position from: its length (its member six or five on, then
    // the member and num), 0 for none.
    const auto sameRead = [&](size_t from) -> size_t {
        for (const bool objectPush : {false, true}) {
            const size_t readAt = objectPush ? 6 : 5;
            if (from + readAt + 2 < size && isElementMember(code, from, opNameMemberNum, objectPush) &&
                code[from].text == code[i].text && code[from + 2].text == code[i + 2].text)
                return readAt + 3;
        }
        return 0;
    };
    const auto readObject = [&](size_t from) {
        return code[from + 5].opcode == opObj ? TScriptCom::assignReadAfterObject : 0;
    };
    if (value + 1 >= size) return 0;
    if (code[value].opcode == opPushn) {
        if (code[value + 1].opcode == opAssign) return TScriptCom::assignConstant;
        if (const size_t read = sameRead(value + 1)) {
            const size_t operation = value + 1 + read;
            if (operation + 1 < size && code[operation].opcode >= opAddAssign &&
                code[operation].opcode <= opMulAssign)
                return TScriptCom::assignConstRead | readObject(value + 1);
        }
        return 0;
    }
    const size_t read = sameRead(value);
    if (!read) return 0;
    const size_t next = value + read;
    if (next + 1 < size && code[next].opcode == opNeg && code[next + 1].opcode == opAssign)
        return TScriptCom::assignNegated | readObject(value);
    if (next + 2 < size && code[next].opcode >= opAddConstAssign && code[next].opcode <= opMulConstAssign)
        return TScriptCom::assignReadConst | readObject(value);
    return 0;
}

}  // namespace

void vm::markElementUpdates(std::span<TScriptCom> code) {
    const size_t size = code.size();
    for (size_t i = 0; i < size; ++i) {
        TScriptCom& target = code[i];
        target.updateForm = 0;
        target.elementForm = 0;
        target.assignForm = 0;
        for (const bool objectPush : {false, true}) {
            const size_t at = objectPush ? 6 : 5;
            // The member command and the num it absorbed lie within the code.
            if (i + at + 2 >= size) continue;
            const uint8_t after = objectPush ? TScriptCom::elementAfterObject : 0;
            if (isElementMember(code, i, opNameMember, objectPush)) {
                target.elementForm = TScriptCom::elementNamed | after;
            } else if (isElementMember(code, i, opNameMemberNum, objectPush)) {
                target.elementForm = TScriptCom::elementRead | after;
                // "pushn K; compare" fused, its absorbed compare, then the jf.
                const size_t jf = i + at + 5;
                if (jf < size && code[i + at + 3].opcode >= opLtConst &&
                    code[i + at + 3].opcode <= opGeConst && code[jf].opcode == opJf &&
                    code[jf].alsoRuns != opLoop)
                    target.elementForm |= TScriptCom::elementTest;
                else if (jf < size && code[i + at + 3].opcode >= opLtConst &&
                         code[i + at + 3].opcode <= opGeConst && code[jf].opcode == opJtk)
                    target.elementForm |= TScriptCom::elementTest | TScriptCom::elementTestKeeps;
            }
            if (target.elementForm) break;
        }
        if (target.elementForm & TScriptCom::elementNamed) target.assignForm = assignFormAt(code, i);
        // X = X op A[I].B: "name X; name X; num; A[I].B num; add|sub|mul; assign" (the operation
        // fused with the assign), marked as X = X op D is (opAssign on the first name).
        if ((target.elementForm & (TScriptCom::elementRead | TScriptCom::elementTest)) ==
                TScriptCom::elementRead &&
            i >= 3) {
            TScriptCom& name = code[i - 3];
            const size_t operation = i + (target.elementForm & TScriptCom::elementAfterObject ? 6 : 5) + 3;
            if (name.opcode == opName && name.alsoRuns == 0 && code[i - 2].opcode == opName &&
                code[i - 2].alsoRuns == opNum && code[i - 1].opcode == opNum &&
                code[i - 2].text == name.text && operation + 1 < size &&
                code[operation].opcode >= opAddAssign && code[operation].opcode <= opMulAssign)
                name.alsoRuns = opAssign;
        }
        // The three parts spelled alike: without the object push after the element, or each with it.
        for (const bool objectPush : {false, true}) {
            const size_t at = objectPush ? 6 : 5;
            const size_t first = at + 2;
            const size_t second = first + at + 3;
            const size_t operation = second + at + 3;
            if (i + operation + 1 > size || !isElementMember(code, i, opNameMember, objectPush) ||
                !isElementMember(code, i + first, opNameMemberNum, objectPush) ||
                !isElementMember(code, i + second, opNameMemberNum, objectPush) ||
                code[i + operation].opcode < opAddAssign || code[i + operation].opcode > opMulAssign)
                continue;
            if (code[i + first].text != target.text || code[i + second].text != target.text ||
                code[i + first + 2].text != code[i + 2].text || code[i + second + 2].text != code[i + 2].text)
                continue;
            target.updateForm = TScriptCom::elementUpdate;
            if (objectPush) target.updateForm |= TScriptCom::updateAfterObject;
            if (code[i + first + at].text == code[i + at].text)
                target.updateForm |= TScriptCom::updateFirstReadsTarget;
            if (code[i + second + at].text == code[i + at].text)
                target.updateForm |= TScriptCom::updateSecondReadsTarget;
            break;
        }
    }
}

void vm::markParameterTests(std::span<TScriptCom> code) {
    const size_t size = code.size();
    for (size_t i = 0; i < size; ++i) {
        TScriptCom& name = code[i];
        name.testLeadsTo = 0;
        if (name.opcode != opName || i + 3 >= size) continue;
        // "name X; num; pushn K; compare; jf" (marked to run as one step) reads X as a number
        // first: the same commands one further on.
        const size_t shift =
            i + 4 < size && code[i + 1].opcode == opNum && name.alsoRuns == code[i + 2].opcode ? 1 : 0;
        if (name.alsoRuns != 0 && shift == 0) continue;
        if (code[i + 1 + shift].opcode < opLtConst || code[i + 1 + shift].opcode > opGeConst ||
            code[i + 3 + shift].opcode != opJf)
            continue;
        if (shift) name.testLeadsTo |= TScriptCom::testReadsNumber;
        const size_t after = i + 4 + shift;
        // "name X; num; ret" right after the jf, the num marked to return.
        if (after + 2 < size && code[after].opcode == opName && code[after].alsoRuns == opNum &&
            code[after + 1].alsoRuns == opRet && code[after].text.sharesBufferWith(name.text)) {
            name.testLeadsTo |= TScriptCom::testFallsIntoReturn;
        }
        // The call-with-argument mark at a target after the jf, the whole call within the code.
        const int32_t target = code[i + 3 + shift].jumpTarget;
        if (target >= static_cast<int32_t>(after) && static_cast<size_t>(target) + 6 <= size) {
            const TScriptCom& mark = code[static_cast<size_t>(target)];
            if (mark.opcode == opMark && mark.alsoRuns == opCall &&
                code[static_cast<size_t>(target) + 1].text.sharesBufferWith(name.text))
                name.testLeadsTo |= TScriptCom::testJumpsIntoCall;
        }
    }
}

void vm::markLoopJumps(std::span<TScriptCom> code) {
    const size_t size = code.size();
    for (size_t j = 6; j < size; ++j) {
        TScriptCom& jump = code[j];
        if (jump.opcode != opJmp) continue;
        jump.alsoRuns = 0;
        const TScriptCom& step = code[j - 6];
        if (step.opcode != opName || (step.alsoRuns != opAddConstAssign && step.alsoRuns != opSubConstAssign))
            continue;
        const int32_t target = jump.jumpTarget;
        if (target < 0 || static_cast<size_t>(target) >= size) continue;
        const TScriptCom& test = code[static_cast<size_t>(target)];
        if (test.opcode == opName && test.alsoRuns >= opLtConst && test.alsoRuns <= opGeConst &&
            test.text == step.text) {
            // "X = X ± K; jmp L" where L is "name X; num; pushn K; compare; jf": the step runs
            // the test of its variable at once.
            jump.alsoRuns = opName;
        }
    }
}

// The sequences of the opcode table that begin with the command's opcode and the next one are
// tried longest first; the first that matches wins, and the walk goes on after the commands it took.
size_t vm::fuseStep(std::span<TScriptCom> code, size_t i) {
    const size_t n = code.size();
    if (i + 1 >= n) return i + 1;
    const uint8_t first = code[i].opcode;
    for (const uint8_t fused : fusionsStartingWith(first, code[i + 1].opcode)) {
        const OpcodeFacts& facts = opcodeFacts(fused);
        const size_t length = facts.fusedLength;
        if (i + length > n) continue;
        bool matches = true;
        for (size_t k = 2; k < length && matches; ++k) matches = code[i + k].opcode == facts.sequence[k];
        if (!matches) continue;
        if (facts.unlessFollowedBy != 0 && i + length < n &&
            code[i + length].opcode == facts.unlessFollowedBy)
            continue;
        if (facts.takesLastOperand) code[i].setNumber(code[i + length - 1].number);
        code[i].fusedFrom = first;
        code[i].opcode = fused;
        return i + length;
    }
    return i + 1;
}

namespace {

// What markBoundReads knows before a command: not reached yet, no bind run yet in the call, a
// known bind (its command index, from 0 up), or nothing certain.
constexpr int32_t notReached = -3;
constexpr int32_t noBindYet = -2;
constexpr int32_t unknownBind = -1;

// The number of names of the bind at i when it reads "mark; name p1 ... name pn; bind" with no
// jump or entry onto a name or the bind (targets: the commands a jump or an entry leads to); -1
// otherwise.
int bindNames(std::span<const TScriptCom> code, const std::vector<uint8_t>& targets, size_t i) {
    size_t names = 0;
    while (names < i && code[i - 1 - names].storedOpcode() == opName &&
           code[i - 1 - names].operandKind == TScriptCom::operandText)
        ++names;
    if (names == 0 || names == i || code[i - 1 - names].storedOpcode() != opMark) return -1;
    for (size_t k = i - names; k <= i; ++k) {
        if (targets[k]) return -1;
    }
    return static_cast<int>(names);
}

}  // namespace

void vm::markBoundReads(std::span<TScriptCom> code, std::span<const int32_t> entries) {
    const size_t size = code.size();
    for (TScriptCom& command : code) command.boundPosition = 0;
    if (size == 0) return;
    const auto inCode = [size](int64_t index) { return index >= 0 && static_cast<uint64_t>(index) < size; };
    std::vector<uint8_t> targets(size, 0);
    targets[0] = 1;
    for (const int32_t entry : entries) {
        if (inCode(entry)) targets[static_cast<size_t>(entry)] = 1;
    }
    for (const TScriptCom& command : code) {
        if (opcodeFacts(command.storedOpcode()).jumps && inCode(command.jumpTarget))
            targets[static_cast<size_t>(command.jumpTarget)] = 1;
    }
    // The bind each command leaves known after it runs (its own index for a bind whose names are
    // known), worked out once.
    // The names of such a bind are pushed for it, not read: none of them is marked.
    std::vector<int32_t> binds(size, -1);
    std::vector<uint8_t> pushedNames(size, 0);
    for (size_t i = 0; i < size; ++i) {
        if (code[i].storedOpcode() != opBind) continue;
        const int names = bindNames(code, targets, i);
        if (names <= 0) continue;
        binds[i] = static_cast<int32_t>(i);
        for (size_t k = i - static_cast<size_t>(names); k < i; ++k) pushedNames[k] = 1;
    }
    // Forward over the paths: each command's fact only ever moves from not reached to a bind to
    // unknown, so every command is taken again at most twice.
    std::vector<int32_t> before(size, notReached);
    std::vector<int32_t> work;
    const auto reach = [&](int64_t index, int32_t fact) {
        if (!inCode(index)) return;
        int32_t& known = before[static_cast<size_t>(index)];
        const int32_t merged = known == notReached ? fact : known == fact ? known : unknownBind;
        if (merged == known) return;
        known = merged;
        work.push_back(static_cast<int32_t>(index));
    };
    reach(0, noBindYet);
    for (const int32_t entry : entries) reach(entry, noBindYet);
    while (!work.empty()) {
        const auto i = static_cast<size_t>(work.back());
        work.pop_back();
        const TScriptCom& command = code[i];
        const uint8_t opcode = command.storedOpcode();
        int32_t after = before[i];
        if (opcode == opBind) after = binds[i] >= 0 ? binds[i] : unknownBind;
        if (opcode == opRet) continue;
        if (opcodeFacts(opcode).jumps) reach(command.jumpTarget, after);
        if (opcode != opJmp) reach(static_cast<int64_t>(i) + 1, after);
    }
    for (size_t i = 0; i < size; ++i) {
        TScriptCom& command = code[i];
        const int32_t bind = before[i];
        if (bind < 0 || pushedNames[i] || command.storedOpcode() != opName ||
            command.operandKind != TScriptCom::operandText ||
            !isCacheableBareName(command.text, command.textHash))
            continue;
        // The first name on top of the stack takes position 0: the one just before the bind.
        const auto at = static_cast<size_t>(bind);
        for (size_t position = 0; position < TCallStackEntry::recordedParameterLimit; ++position) {
            const TScriptCom& name = code[at - 1 - position];
            if (name.storedOpcode() != opName) break;
            if (name.text == command.text) {
                command.boundPosition = static_cast<uint8_t>(position + 1);
                break;
            }
        }
    }
}
