// TScriptCom: one command of compiled script code as the loader keeps it: the opcode, which of
// the operand fields is set, the text operand and the number operand, and the count of the
// command's backward jumps in the current run.
//
// The fusion pass of the loader may replace the opcode of a command by a fused one; fusedFrom
// then remembers the opcode the command was read with, so that the writer gives back exactly
// the bytes that were read (a byte in the fused range that was read as such stays as it was).
#pragma once

#include <cstdint>
#include <new>

#include "base/THashList.h"
#include "base/TString.h"

class TKelnoVar;
class TScriptProperty;

namespace vm {

// A table as a search saw it: its address and its stamp then.
struct TableStamp {
    const THashList* table = nullptr;
    uint64_t stamp = 0;

    void take(const THashList* from) {
        table = from;
        stamp = from ? from->stamp() : 0;
    }
    // The same table with the same stamp; while no table anywhere has taken a stamp since the
    // search (noStampSince), the address alone decides.
    bool same(const THashList* now, bool noStampSince) const {
        return now == table && (noStampSince || !now || now->stamp() == stamp);
    }
};

// The scopes a bare name's search looks at after the frame, as one search saw them: thiso's class
// table, the level and its tables, the universe and its tables.
struct ScopeStamps {
    TableStamp thisoClass;
    TKelnoVar* level = nullptr;
    TableStamp levelClass;
    TableStamp levelVariables;
    const TKelnoVar* universe = nullptr;
    TableStamp universeClass;
    TableStamp universeVariables;
};

// The resolution cache of one naming command (opcode 22 as read, fused or not). A command gets
// one from a process-wide pool the first time it resolves its name, and gives it back when its
// code is replaced or cleared (vm::releaseNameCaches): code that never runs costs nothing, and a
// reload reuses the entries of the code it replaces. What an entry refers to is reached again
// only through live tables. It remembers where
// the command's name was found the last time, as a bare name and as a member of an object, with
// the stamps of every table that search looked at; a later run of the command takes the result
// while they stand. It keeps nothing alive: what it gives back is reached through a table that
// still has the remembered stamp (removing a variable moves its table's stamp before it is freed).
struct NameCache : ScopeStamps {
    // Where a bare name was found (none: nothing remembered).
    enum class Bare : uint8_t {
        none,
        frameParameter,
        frameVariable,
        thisoClass,
        levelClass,
        levelVariable,
        universeClass,
        universeVariable
    };
    enum class Member : uint8_t { none, holderClass, holderVariable };

    // Decided when the command takes the entry: a bare lookup of the name may be remembered (no
    // scope keyword, no "::", not empty).
    bool bareCacheable = false;

    Bare bare = Bare::none;
    // The recorded parameter position of a name found among the newest frame's parameters.
    uint8_t parameterPosition = 0;
    // THashList::lastStamp() when the bare search was remembered.
    uint64_t bareLastStamp = 0;
    // The machine's scope generation at which the machine's part of the guard (empty chain, not
    // the event name, the newest frame and its table) was last found good together with
    // bareLastStamp: TScriptMachineImpl::scopeGeneration for a name found in the frame,
    // outerScopeGeneration (which the interpreter's own calls and returns do not move) for one
    // found after it (vm::scopeStands); 0 when not yet (always for a parameter).
    uint64_t scopeGeneration = 0;
    // For a name found after the frame: the serial of the scopes after the frame (outerScopesSerial in
    // NameResolution.cpp) whose tables, with their stamps, are the ones this entry remembers; 0 when none is
    // known. A stamp taken anywhere (a new run's parameters, an object made elsewhere) then costs one shared
    // look at those scopes instead of a table-by-table check in every entry.
    uint64_t scopesSerial = 0;
    // The newest frame searched (a variable found there) and its table.
    const TKelnoVar* frame = nullptr;
    TableStamp frameVariables;
    TScriptProperty* property = nullptr;
    // The variable found (frameVariable, levelVariable, universeVariable); null for every other
    // kind, so that a hit on a variable needs no look at the kind (vm::bareVariableHit).
    TKelnoVar* variable = nullptr;
    // variable when its class is the plain variable class (whose value is read and written
    // without the virtual calls while it holds no reference), else null; the class is fixed with
    // the variable (an object made at the address of a deleted one is reached only through a
    // table with a new stamp).
    TKelnoVar* plainVariable = nullptr;

    Member member = Member::none;
    // Which of a small variable table's inline entries the member's variable was last found in
    // (-1: none known): objects whose members were made in the same order (the elements of a
    // list) keep each name in the same entry, so the next one's is read there at once. Only a
    // hint: the entry is taken for the answer only when it is the first under that name's hash
    // and holds that very name (THashList::findAtInlineNode), which is what the table's lookup
    // answers too.
    mutable int8_t memberNodeHint = -1;
    // The holder for which the member entry was last found good, with THashList::lastStamp() then
    // (null: none yet): while no stamp moves, its tables are the ones searched.
    const TKelnoVar* memberHolder = nullptr;
    uint64_t memberLastStamp = 0;
    TableStamp holderClass;
    TableStamp holderVariables;
    TScriptProperty* memberProperty = nullptr;
    // Null for a class entry (holderClass).
    TKelnoVar* memberVariable = nullptr;
    // As plainVariable, for memberVariable.
    TKelnoVar* memberPlainVariable = nullptr;
};

// A command's hold on its name cache. An entry belongs to one command: a copy of the command
// starts without one (and gets its own at its first lookup); a move takes it along.
struct NameCacheSlot {
    NameCacheSlot() = default;
    NameCacheSlot(const NameCacheSlot&) noexcept {}
    NameCacheSlot(NameCacheSlot&& other) noexcept : entry(other.entry) { other.entry = nullptr; }
    NameCacheSlot& operator=(const NameCacheSlot& other) noexcept {
        if (this != &other) entry = nullptr;
        return *this;
    }
    NameCacheSlot& operator=(NameCacheSlot&& other) noexcept {
        if (this != &other) {
            entry = other.entry;
            other.entry = nullptr;
        }
        return *this;
    }
    NameCacheSlot& operator=(NameCache* value) noexcept {
        entry = value;
        return *this;
    }
    operator NameCache*() const noexcept { return entry; }  // NOLINT: reads as the pointer it holds

    NameCache* entry = nullptr;
};

}  // namespace vm

struct TScriptCom {
    // operandKind values.
    static constexpr uint8_t operandNone = 0;
    static constexpr uint8_t operandNumber = 1;
    static constexpr uint8_t operandText = 2;

    TScriptCom() = default;
    explicit TScriptCom(uint8_t opcode) : opcode(opcode) {}

    // Sets the text operand (kind 2) and its name hash.
    void setText(const TString& value) {
        text = value;
        textHash = getNameHash(value);
        operandKind = operandText;
    }
    // Sets the number operand (kind 1) and the command index it names (jumpTarget). A jmp's mark
    // (alsoRuns opName: its target is a loop test, vm::markLoopJumps) was for the old target.
    void setNumber(double value) {
        number = value;
        jumpTarget = indexOf(value);
        operandKind = operandNumber;
        if (opcode == 1 /* jmp */ && alsoRuns != 0) alsoRuns = 0;
    }
    // A number operand as a command index: truncated toward zero and saturated to 32 bits, NaN
    // giving 0 (vm::operandIndex's rules, which the jump operations apply to the same number).
    static int32_t indexOf(double value) {
        if (!(value == value)) return 0;
        if (value >= 2147483647.0) return 2147483647;
        if (value <= -2147483648.0) return -2147483647 - 1;
        return static_cast<int32_t>(value);
    }
    // A new command of that opcode, in place (the reader reuses the records of earlier code).
    // The text is left without a buffer.
    void reset(uint8_t newOpcode) {
        opcode = newOpcode;
        operandKind = operandNone;
        fusedFrom = 0;
        alsoRuns = 0;
        textHash = 0;
        jumpCount = 0;
        jumpTarget = 0;
        nameFlags = 0;
        testLeadsTo = 0;
        updateForm = 0;
        elementForm = 0;
        assignForm = 0;
        boundPosition = 0;
        nameCache = nullptr;
        chainNumber = 0;
        chainVariable = nullptr;
        if (!text.sharesBufferWith(TString())) text.clear();
        number = 0;
    }
    // setText for a command whose text has no buffer (new or reset), without the general
    // assignment: the reader gives every second command a text.
    void setFirstText(const TString& value, uint32_t hash) {
        if (text.sharesBufferWith(TString())) {
            ::new (static_cast<void*>(&text)) TString(value);
        } else {
            text = value;
        }
        textHash = hash;
        operandKind = operandText;
    }
    // The opcode as it stands in compiled bytes.
    uint8_t storedOpcode() const { return fusedFrom ? fusedFrom : opcode; }

    uint8_t opcode = 0;
    uint8_t operandKind = operandNone;
    // The opcode before fusion; 0 for a command the fusion pass did not change.
    uint8_t fusedFrom = 0;
    // The work of the commands after this one that this command does as well before skipping
    // them, 0 for none: the next command's opcode (name then num or str, elem then num, name then
    // call, a loop test's jf then loop, a constant step then jmp); for "name X; name X; num;
    // pushn K; op; assign" (X = X op K) and for "name A; obj; name B; member; name A; obj; name B;
    // member; num; pushn K; op; assign" (A.B = A.B op K) the fused opcode of the constant's command
    // (216 to 223); for "name X; num; pushn K; compare; jf" and "dup; pushn K; compare; jf" the
    // compare's fused opcode (224 to 227); for X = X op A[I] the operation's fused assign (208 to
    // 210); opName on the jmp of "X = X ± K; jmp L" when L is the loop test "name X; num; pushn K;
    // compare; jf" of the same X (vm::markLoopJumps); opSetelem on the fused name and obj of A[I] = V; opBind
    // on the mark of a function's entry "mark; name p1 ... name pn; bind; base"; opCall on the mark of "mark;
    // name X; num; pushn K; add|sub; name F; call" (a call by name with the argument X + K or X - K); opThiso
    // on the mark of "mark; pushn K; thiso; name X; member; call" (a method of thiso with the argument K).
    // Set by the loader after the fusion pass (vm::markPairs). Unlike fusion it leaves the opcode as read,
    // and a jump onto a later command still runs the commands from there alone.
    uint8_t alsoRuns = 0;
    // getNameHash of text while the text operand is set (the name lookups compare it first).
    uint32_t textHash = 0;
    // Times a jump of this command went to its own position or before it in the current run;
    // compared with the loop limit. Only the positions in TCompiledScript::loopCounterPositions
    // count. Its own field rather than the number (as opcode 9 counts): the number is the target.
    uint32_t jumpCount = 0;
    // indexOf(number), set with the number operand (setNumber; reset makes both 0): the command
    // index a jump goes to, converted once at load instead of at every jump. Only setNumber
    // writes a jump's number, so the two always agree.
    int32_t jumpTarget = 0;
    TString text;
    double number = 0;
    // nameFlags bits. Set by the loader (CodeReader) for the commands it read: a naming command
    // (opcode 22 as read, with a text), whose lookups may use a name cache.
    static constexpr uint8_t namesSomething = 1;
    // Found out at the command's first run as opcode 22 (runName): whether it starts
    // "name X; name X; str; pushs T; cat; assign" (X = X .. T).
    static constexpr uint8_t selfAppendKnown = 2;
    static constexpr uint8_t startsSelfAppend = 4;
    uint8_t nameFlags = 0;
    // testLeadsTo bits, set by the loader (vm::markParameterTests) on the name command of "name X;
    // pushn K; compare; jf" (the constant fused into the compare): where the jf leads, by the
    // code alone. The commands after the jf are "name X; num; ret" (the num marked to return) of
    // the same name text:
    static constexpr uint8_t testFallsIntoReturn = 1;
    // The jf jumps forward onto the call-with-argument mark "mark; name X; num; pushn K; add|sub;
    // name F; call" of the same name text:
    static constexpr uint8_t testJumpsIntoCall = 2;
    // The name is read as a number before the compare ("name X; num; pushn K; compare; jf", the
    // name marked to run the four): every command after it stands one further on.
    static constexpr uint8_t testReadsNumber = 4;
    uint8_t testLeadsTo = 0;
    // updateForm bits, set by the loader (vm::markElementUpdates) on the fused name+obj command
    // that begins "A[I].B = A[I].C op A[I].D" for add, sub and mul (24 commands, each part fused
    // and marked as the interpreter's element-member steps read them, the three A and the three
    // I the same names): the form holds, and which reads name B itself. With updateAfterObject,
    // each of the three parts pushes the element's object after the element ("elem; obj": 27
    // commands).
    static constexpr uint8_t elementUpdate = 1;
    static constexpr uint8_t updateFirstReadsTarget = 2;
    static constexpr uint8_t updateSecondReadsTarget = 4;
    static constexpr uint8_t updateAfterObject = 8;
    uint8_t updateForm = 0;
    // elementForm bits, set by the loader (vm::markElementUpdates) on the fused name+obj command
    // that begins A[I].B as the interpreter's element-member steps read it ("name A; obj; name I;
    // num; elem; [obj;] name B; member", each part fused and marked so): B named for an assignment
    // (name+member) or read as a number (name+member+num); with elementAfterObject the element's
    // object is pushed after the element (B's command six on, else five). With elementTest, the
    // read is followed by a constant's compare and a jf that counts no loop ("pushn K; compare;
    // jf L"). The step then knows the commands' shape without matching them at every pass.
    static constexpr uint8_t elementNamed = 1;
    static constexpr uint8_t elementRead = 2;
    static constexpr uint8_t elementAfterObject = 4;
    static constexpr uint8_t elementTest = 8;
    // With elementTest: the jump is a jtk (a logical or's first test: taken when the test holds,
    // keeping its 1), not a jf.
    static constexpr uint8_t elementTestKeeps = 16;
    uint8_t elementForm = 0;
    // assignForm values, set by the loader (vm::markElementUpdates) on the fused name+obj command
    // that begins A[I].B named for an assignment (elementNamed) whose value is one of these, each
    // read naming the same A and I ("A[I].C": name A; obj; name I; num; elem; [obj;] name C;
    // member; num), so that the element-member step runs the whole assignment:
    //   assignConstant   "pushn K; assign"
    //   assignNegated    "A[I].C; neg; assign"
    //   assignReadConst  "A[I].C; pushn K; add|sub|mul; assign" (the constant fused with both)
    //   assignConstRead  "pushn K; A[I].C; add|sub|mul; assign" (the operation fused with the assign)
    // With assignReadAfterObject the read pushes the element's object after the element.
    static constexpr uint8_t assignConstant = 1;
    static constexpr uint8_t assignNegated = 2;
    static constexpr uint8_t assignReadConst = 3;
    static constexpr uint8_t assignConstRead = 4;
    static constexpr uint8_t assignKinds = 7;
    static constexpr uint8_t assignReadAfterObject = 8;
    uint8_t assignForm = 0;
    // Set by the loader (vm::markBoundReads) on a naming command whose bare name a bind of the
    // same function has bound before the command on every path from every entry into the code,
    // with no other bind in between: the name's position in that bind, plus 1 (0: none). The
    // read then asks the frame's record of that position first (vm::boundRead), which holds only
    // while the frame's table is as the bind left it, so the mark decides where to look, never
    // what is found.
    uint8_t boundPosition = 0;
    // The command's name cache, taken from the pool at its first lookup (a cache fill, hence
    // mutable); null before, and for commands that name nothing.
    mutable vm::NameCacheSlot nameCache;
    // The interpreter's note of the plain-class variable this naming command found within one
    // chain of loop and array steps (steps handed on from one another with nothing run in between
    // but in-place number writes, loop counts and jumps, which move no name): the chain's number,
    // unique in the process and never 0, and the variable. While the same chain goes on, the
    // command's lookup finds that variable again. 0: none.
    mutable uint64_t chainNumber = 0;
    mutable TKelnoVar* chainVariable = nullptr;
};
