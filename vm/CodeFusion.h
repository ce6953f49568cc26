// The fusion pass of the script loader: frequent sequences of two or three commands get a fused
// opcode on their first command, which the interpreter runs in one step before skipping the
// rest of the sequence. The other commands stay in place with their opcodes and operands, so a
// jump into the middle of a sequence still finds them. Each fused command remembers its opcode
// as read (TScriptCom::fusedFrom).
//
// One linear walk over the commands; it allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vm/Opcodes.h"
#include "vm/TScriptCom.h"

namespace vm {

void fuseCommands(std::span<TScriptCom> code);

// True for the opcodes that begin a fused sequence of the opcode table; a step at any other
// command only moves on.
inline bool mayStartFusion(uint8_t opcode) {
    return opcodeFacts(opcode).startsFusion;
}

// One step of the walk at position i: fuses the sequence that starts there, if any, and returns
// the position of the next step. A step reads the commands i to i + 3 at most, so the reader
// runs the walk right behind its cursor: a step whose four commands are read (or that meets the
// end of the code) decides as a walk over the finished code would.
size_t fuseStep(std::span<TScriptCom> code, size_t i);

// Marks the commands that run the commands after them as one step without a fused opcode of
// their own (TScriptCom::alsoRuns): a name read at once as a number or a text, an element read at
// once as a number, X = X op K and A.B = A.B op K; for loops and arrays a name or a dup tested
// against a constant with the jf after it (the compare's fused opcode), a jf before a loop count
// (opLoop), a constant step before a jmp (opJmp), X = X op A[I] for add, sub and mul (the
// operation's fused opcode) and A[I] = V (opSetelem, on the fused name and obj); X = X op D with D
// a name (opAssign); a call by name ("name X; call": opCall on the name), a function's entry
// ("mark; name p1 ... name pn; bind; base": opBind on the mark) and a method of thiso with a
// constant argument ("mark; pushn K; thiso; name X; member; call": opThiso on the mark); a num or an
// add before a ret (opRet: the number returned at once).
// Run after the fusion pass, over the finished code.
void markPairs(std::span<TScriptCom> code);

// The part of markPairs for jumps: the jmp of a constant step "X = X ± K; jmp L" whose target L is
// the loop test "name X; num; pushn K; compare; jf" of the same name gets opName (the step runs
// the test on the number it wrote). Setting the jump's number again drops the mark
// (TScriptCom::setNumber).
void markLoopJumps(std::span<TScriptCom> code);

// The part of markPairs for a name compared with a constant before a jf: where the jf leads
// (TScriptCom::testLeadsTo), so that the interpreter's parameter test goes on there at once.
void markParameterTests(std::span<TScriptCom> code);

// The part of markPairs for "A[I].B = A[I].C op A[I].D" (TScriptCom::updateForm), so that the
// interpreter's element-member step runs it without matching the commands at every pass.
void markElementUpdates(std::span<TScriptCom> code);

// Marks the naming commands that read a name bound before them (TScriptCom::boundPosition): a
// bare name, no scope keyword, that the last bind run in the same call binds on every path from
// every entry into the code (entries: the command indexes a run may start at; 0 is always one).
// A bind counts when its names are "mark; name p1 ... name pn; bind" with no jump or entry onto
// its names or the bind, so that the positions of its names are known; any other bind ends what
// is known. Reads after a call of another function count: the callee binds in a frame of its
// own. Run by the loader over the finished code; it allocates a word a command.
void markBoundReads(std::span<TScriptCom> code, std::span<const int32_t> entries);

}  // namespace vm
