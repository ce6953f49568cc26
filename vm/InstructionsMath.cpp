// Arithmetic, logic, comparison and maths opcodes.
#include "vm/Interpreter.h"
#include "vm/Opcodes.h"
#include "vm/TScriptCom.h"
#include "vm/TScriptMachineImpl.h"

namespace vm {

namespace {

using M = TScriptMachineImpl;
using C = TScriptCom;

// The two top numbers (left below, right on top) become the result in the left cell.
template <typename Operation>
int numbers(M& m, Operation operation) {
    if (m.topIndex < 1) return failRun(m);
    const double right = m.topCell->number;
    m.pop();
    TScriptStackCell* left = m.topCell;
    left->number = operation(left->number, right);
    left->kind = TScriptStackCell::kindNumber;
    return keepRunning;
}

// The comparison of the two top values becomes 1 or 0 in the left cell.
template <typename Test>
int comparison(M& m, Test test) {
    if (m.topIndex < 1) return failRun(m);
    const int order = m.compareTop();
    m.topCell->kind = TScriptStackCell::kindNumber;
    m.topCell->number = test(order) ? 1 : 0;
    return keepRunning;
}

int runAdd(M& m, C&) {
    return numbers(m, [](double a, double b) { return a + b; });
}
int runSub(M& m, C&) {
    return numbers(m, [](double a, double b) { return a - b; });
}
int runMul(M& m, C&) {
    return numbers(m, [](double a, double b) { return a * b; });
}
int runLt(M& m, C&) {
    return comparison(m, [](int order) { return order < 0; });
}
int runGt(M& m, C&) {
    return comparison(m, [](int order) { return order > 0; });
}
int runLe(M& m, C&) {
    return comparison(m, [](int order) { return order <= 0; });
}
int runGe(M& m, C&) {
    return comparison(m, [](int order) { return order >= 0; });
}

}  // namespace

void addMathOperations(OpcodeOperation* table) {
    table[opAdd] = &runAdd;
    table[opSub] = &runSub;
    table[opMul] = &runMul;
    table[opLt] = &runLt;
    table[opGt] = &runGt;
    table[opLe] = &runLe;
    table[opGe] = &runGe;
}

}  // namespace vm
