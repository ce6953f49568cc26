// Arithmetic, logic, comparison and maths opcodes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/MathUtil.h"
#include "base/hooks.h"
#include "script/ScriptConversions.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"
#include "vm/EngineSetup.h"
#include "vm/Interpreter.h"
#include "vm/Opcodes.h"
#include "vm/PowerX.h"
#include "vm/ScriptFormatParameters.h"
#include "vm/ScriptValues.h"
#include "vm/TScriptCom.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/hooks.h"

namespace vm {

namespace {

using M = TScriptMachineImpl;
using C = TScriptCom;
using Cell = TScriptStackCell;

// The two top numbers (left below, right on top) become the result in the left cell, whose kind
// stays: compiled code has converted both to numbers already.
template <typename Operation>
RunStatus numbers(M& m, Operation operation) {
    const double right = m.topCell->number;
    m.pop();
    m.topCell->number = operation(m.topCell->number, right);
    return keepRunning;
}

// The top number becomes the result in the same cell.
template <typename Operation>
RunStatus number(M& m, Operation operation) {
    m.topCell->number = operation(m.topCell->number);
    return keepRunning;
}

// The comparison of the two top values becomes 1 or 0 in the left cell, a number cell.
template <typename Test>
RunStatus comparison(M& m, Test test) {
    const int order = m.compareTop();
    m.topCell->kind = Cell::kindNumber;
    m.topCell->number = test(order) ? 1 : 0;
    return keepRunning;
}

// --- slow paths ---------------------------------------------------------------------------------

double logarithm(double base, double value) {
    if (base == 10) return std::log10(value);
    if (!(base > 0)) return 0;
    return std::log(value) / std::log(base);
}

double direction(double dx, double dy) {
    if (std::fabs(dx) > std::fabs(dy)) return dx < 0 ? 1 : 3;
    return dy < 0 ? 0 : 2;
}

// The unit vector of a direction: 0 up (0, -1), 1 left (-1, 0), 2 down (0, 1), 3 right (1, 0).
double directionX(double value) {
    switch (scriptNumberToInt(value)) {
        case 1:
            return -1;
        case 3:
            return 1;
        default:
            return 0;
    }
}

double directionY(double value) {
    switch (scriptNumberToInt(value)) {
        case 0:
            return -1;
        case 2:
            return 1;
        default:
            return 0;
    }
}

// Shifts work on unsigned bits, so that no shift of a negative number is undefined.
double shiftLeft(double value, double by) {
    const uint32_t bits = static_cast<uint32_t>(scriptNumberToInt(by)) & 0xFF;
    if (bits >= 32) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(scriptNumberToInt(value)) << bits);
}

double shiftRight(double value, double by) {
    uint32_t bits = static_cast<uint32_t>(scriptNumberToInt(by)) & 0xFF;
    if (bits >= 32) bits = 31;
    return scriptNumberToInt(value) >> bits;
}

// The object a range-tested cell stands for, or null when it is tested as a number.
TKelnoVar* rangeObject(M& m, Cell* cell) {
    if (cell->kind == Cell::kindNamedMember) makeReference(cell, &m, false);
    if (cell->kind == Cell::kindObject) return cell->object();
    if (cell->kind != Cell::kindResolvedMember) return nullptr;
    TKelnoVar* owner = cell->object();
    if (!owner) return nullptr;
    if (!cell->property) return owner->readObject();
    if (cell->property->typeLetter == 'o') return cell->property->readObject(owner);
    return nullptr;
}

// An object with elements is in range when every element is; anything else by its number.
bool inRange(M& m, Cell* cell, double low, double high, int mode) {
    if (TKelnoVar* object = rangeObject(m, cell)) {
        const int size = object->getArraySize();
        if (size > 0) {
            for (int i = 0; i < size; ++i) {
                if (!isBetween(object->getArrayCellFloat(i), low, high, mode)) return false;
            }
            return true;
        }
    }
    return isBetween(toNumber(cell, &m, false), low, high, mode);
}

// --- operations ---------------------------------------------------------------------------------

RunStatus runAdd(M& m, C&) {
    return numbers(m, [](double b, double a) { return b + a; });
}
RunStatus runSub(M& m, C&) {
    return numbers(m, [](double b, double a) { return b - a; });
}
RunStatus runMul(M& m, C&) {
    return numbers(m, [](double b, double a) { return b * a; });
}
RunStatus runDiv(M& m, C&) {
    return numbers(m, [](double b, double a) { return a == 0 ? 0 : b / a; });
}
RunStatus runMod(M& m, C&) {
    return numbers(m, modulo);
}
RunStatus runPow(M& m, C&) {
    return numbers(m, PowerX);
}
RunStatus runRand(M& m, C&) {
    return numbers(m, [](double b, double a) { return builtInLibrary().randomDouble(b, a); });
}
RunStatus runLand(M& m, C&) {
    return numbers(m, [](double b, double a) { return b != 0 && a != 0 ? 1.0 : 0.0; });
}
RunStatus runLor(M& m, C&) {
    return numbers(m, [](double b, double a) { return b != 0 || a != 0 ? 1.0 : 0.0; });
}
RunStatus runLnot(M& m, C&) {
    return number(m, [](double a) { return a == 0 ? 1.0 : 0.0; });
}
RunStatus runNeg(M& m, C&) {
    return number(m, [](double a) { return -a; });
}

RunStatus runEq(M& m, C&) {
    return comparison(m, [](int order) { return order == 0; });
}
RunStatus runNe(M& m, C&) {
    return comparison(m, [](int order) { return order != 0; });
}
RunStatus runLt(M& m, C&) {
    return comparison(m, [](int order) { return order < 0; });
}
RunStatus runGt(M& m, C&) {
    return comparison(m, [](int order) { return order > 0; });
}
RunStatus runLe(M& m, C&) {
    return comparison(m, [](int order) { return order <= 0; });
}
RunStatus runGe(M& m, C&) {
    return comparison(m, [](int order) { return order >= 0; });
}
RunStatus runCmp(M& m, C&) {
    const int order = m.compareTop();
    m.topCell->kind = Cell::kindNumber;
    m.topCell->number = order;
    return keepRunning;
}

// The popped right value (still in the cell above the top) replaces the left one unless keep.
template <typename Keep>
RunStatus select(M& m, Keep keep) {
    const int order = m.compareTop();
    if (!keep(order)) {
        copyCell(m.topCell, m.topCell->up);
        m.noteIfMarker(m.topCell, m.topIndex);
    }
    return keepRunning;
}
RunStatus runMin(M& m, C&) {
    return select(m, [](int order) { return order <= 0; });
}
RunStatus runMax(M& m, C&) {
    return select(m, [](int order) { return order >= 0; });
}

RunStatus runBor(M& m, C&) {
    return numbers(m, [](double b, double a) { return double(scriptNumberToInt(b) | scriptNumberToInt(a)); });
}
RunStatus runBand(M& m, C&) {
    return numbers(m, [](double b, double a) { return double(scriptNumberToInt(b) & scriptNumberToInt(a)); });
}
RunStatus runBxor(M& m, C&) {
    return numbers(m, [](double b, double a) { return double(scriptNumberToInt(b) ^ scriptNumberToInt(a)); });
}
RunStatus runBnot(M& m, C&) {
    return number(m, [](double a) { return double(~scriptNumberToInt(a)); });
}
RunStatus runShl(M& m, C&) {
    return numbers(m, shiftLeft);
}
RunStatus runShr(M& m, C&) {
    return numbers(m, shiftRight);
}

RunStatus runInrange(M& m, C& c) {
    const double high = m.topCell->number;
    m.pop();
    const double low = m.topCell->number;
    m.pop();
    Cell* x = m.topCell;
    const bool result = inRange(m, x, low, high, operandIndex(c.number));
    x->kind = Cell::kindNumber;
    x->number = result ? 1 : 0;
    return keepRunning;
}

RunStatus runInt(M& m, C&) {
    return number(m, [](double a) { return double(scriptNumberToInt(a)); });
}
RunStatus runAbs(M& m, C&) {
    return number(m, [](double a) { return std::fabs(a); });
}
RunStatus runSin(M& m, C&) {
    return number(m, [](double a) { return std::sin(a); });
}
RunStatus runCos(M& m, C&) {
    return number(m, [](double a) { return std::cos(a); });
}
RunStatus runAtan(M& m, C&) {
    return number(m, [](double a) { return std::atan(a); });
}
RunStatus runExp(M& m, C&) {
    return number(m, [](double a) { return std::exp(a); });
}
RunStatus runLog(M& m, C&) {
    return numbers(m, logarithm);
}
RunStatus runAngle(M& m, C&) {
    return numbers(m, getAngle);
}
RunStatus runDir(M& m, C&) {
    return numbers(m, direction);
}
RunStatus runDirx(M& m, C&) {
    return number(m, directionX);
}
RunStatus runDiry(M& m, C&) {
    return number(m, directionY);
}

// The type of an object: -1 none, 3 with elements, else by value kind (0 number, 1 text,
// 2 object).
double typeOf(TKelnoVar* object) {
    if (!object) return -1;
    if (object->getArraySize() > 0) return 3;
    switch (object->valueKind) {
        case TKelnoVar::valueNumber:
            return 0;
        case TKelnoVar::valueText:
            return 1;
        case TKelnoVar::valueObject:
            return 2;
        default:
            return -1;
    }
}

RunStatus runTypeof(M& m, C&) {
    const double type = typeOf(toObject(m.topCell, &m, false));
    m.topCell->kind = Cell::kindNumber;
    m.topCell->number = type;
    return keepRunning;
}

RunStatus runIndexof(M& m, C&) {
    Cell* value = m.topCell;
    m.pop();
    TKelnoVar* array = toObject(m.topCell, &m, false);
    resolve(value, &m);
    const int index = indexOfValue(array, value);
    m.topCell->kind = Cell::kindNumber;
    m.topCell->number = index;
    return keepRunning;
}

// Makes the machine own a new temporary object, whichever machine the universe names as running.
TKelnoVar* ownTemporary(M& m, TKelnoVar* object) {
    if (object && object->objectKind != TKelnoVar::objectTemporary) {
        object->objectKind = TKelnoVar::objectTemporary;
        m.addTemporary(object);
    }
    return object;
}

RunStatus runNewref(M& m, C&) {
    TKelnoVar* target = toObject(m.topCell, &m, false);
    if (!target) return keepRunning;
    TKelnoVar* reference = newReferenceVar(target, false);
    ownTemporary(m, reference);
    m.topCell->kind = Cell::kindObject;
    m.topCell->setObject(reference);
    return keepRunning;
}

// Whether element i equals the value: texts byte for byte, the same object, or numbers closer
// than 0.0001; an element of another kind never does.
bool elementEquals(TKelnoVar* array, int i, const Cell* value) {
    TKelnoVar* element = array->getArrayCellObject(i);
    if (!element) return false;
    switch (value->kind) {
        case Cell::kindText:
            return element->valueKind == TKelnoVar::valueText && array->getArrayCellString(i) == value->text;
        case Cell::kindObject:
            return element == value->object();
        case Cell::kindNumber:
            return element->valueKind == TKelnoVar::valueNumber &&
                   std::fabs(array->getArrayCellFloat(i) - value->number) < 0.0001;
        default:
            return false;
    }
}

RunStatus runFindall(M& m, C&) {
    Cell* value = m.topCell;
    resolve(value, &m);
    m.pop();
    TKelnoVar* array = toObject(m.topCell, &m, false);
    TKelnoVar* positions = ownTemporary(m, machineServices().newArrayVar(false));
    const int size = array ? array->getArraySize() : 0;
    for (int i = 0; i < size; ++i) {
        if (elementEquals(array, i, value)) positions->insertArrayCellFloat(-1, i);
    }
    m.topCell->kind = Cell::kindObject;
    m.topCell->setObject(positions);
    return keepRunning;
}

// Whether every element of the value array with a value is found in the array.
bool allElementsIn(TKelnoVar* array, TKelnoVar* values) {
    const int size = values->getArraySize();
    for (int i = 0; i < size; ++i) {
        TKelnoVar* element = values->getArrayCellObject(i);
        if (!element) continue;
        int found = 0;
        switch (element->valueKind) {
            case TKelnoVar::valueText:
                found = array->indexOfString(values->getArrayCellString(i));
                break;
            case TKelnoVar::valueNumber:
                found = array->indexOfFloat(values->getArrayCellFloat(i));
                break;
            case TKelnoVar::valueObject:
                found = array->indexOfObject(element);
                break;
            default:
                continue;
        }
        if (found < 0) return false;
    }
    return true;
}

bool isIn(M& m, Cell* value, TKelnoVar* array) {
    resolve(value, &m);
    if (!array) return false;
    switch (value->kind) {
        case Cell::kindText:
            return array->indexOfString(value->text) >= 0;
        case Cell::kindNumber:
            return array->indexOfFloat(value->number) >= 0;
        case Cell::kindObject: {
            TKelnoVar* object = value->object();
            if (object && object->getArraySize() > 0) return allElementsIn(array, object);
            return array->indexOfObject(object) >= 0;
        }
        default:
            return false;
    }
}

RunStatus runIn(M& m, C&) {
    TKelnoVar* array = toObject(m.topCell, &m, false);
    m.pop();
    const bool found = isIn(m, m.topCell, array);
    m.topCell->kind = Cell::kindNumber;
    m.topCell->number = found ? 1 : 0;
    return keepRunning;
}

// The nearest marker at or below the top; -1 when there is none.
int nearestMarker(const M& m) {
    for (int i = m.topIndex; i >= 0; --i) {
        if (m.cellAt(i)->kind == Cell::kindMarker) return i;
    }
    return -1;
}

// The most bytes one conversion of the formatter writes besides a text argument's own: a number
// field (widths are capped at 120) or a text's padding.
constexpr int64_t conversionBytes = 340;

// Where the conversion that starts at the '%' at p ends, as the formatter reads it: flags, width
// or argument number with '$', precision, 'l', then the conversion character (a format that ends
// inside the conversion ends there).
const char* conversionEnd(const char* p) {
    ++p;
    while (*p == '+' || *p == '-' || *p == '#') ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '$') ++p;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') ++p;
    }
    if (*p == 'l') ++p;
    return *p ? p + 1 : p;
}

// Whether formatting may write more than the run's text budget has left, judged from the format
// alone and the arguments as they lie: every '%' a conversion writing its most, every text
// argument as long as the longest. An argument of another kind (an object's text is only known
// once read) leaves it open.
bool mayPassTextBudget(const M& m, const TString& format, int marker) {
    int64_t conversions = 0;
    for (const char* p = format.text(); (p = std::strchr(p, '%')); ++p) ++conversions;
    int64_t longest = 0;
    for (int i = marker + 1; i <= m.topIndex; ++i) {
        const Cell* cell = m.cellAt(i);
        if (cell->kind == Cell::kindText) {
            longest = std::max<int64_t>(longest, cell->text.length());
        } else if (cell->kind != Cell::kindNumber) {
            return true;
        }
    }
    return format.length() + conversions * (conversionBytes + longest) > m.textLeft;
}

// Formats one conversion at a time, each with the literal text before it, and stops as soon as
// the text passes what the run may still build: formatting the pieces in turn writes what
// formatting the whole would (the arguments are taken from the stack as they go either way).
// False when the budget stopped it.
bool formatWithinBudget(M& m, TString& result, const TString& format,
                        TScriptMachine_FormatParameters& arguments) {
    TString pieces(format.text(), static_cast<int>(std::strlen(format.text())));
    char* p = pieces.mutableBytes();
    while (p && *p) {
        char* percent = std::strchr(p, '%');
        char* end = percent ? const_cast<char*>(conversionEnd(percent)) : p + std::strlen(p);
        const char kept = *end;
        *end = 0;
        result.formatWithParameters(true, p, &arguments);
        *end = kept;
        if (result.length() > m.textLeft) return false;
        p = end;
    }
    return true;
}

// The format text on top takes its arguments from the cells between it and the marker; the
// marker cell receives the result and becomes the top. The text it builds counts against the
// run's text budget; a format that may pass it is built piece by piece and stops there.
RunStatus runFormat(M& m, C& c) {
    const int marker = nearestMarker(m);
    if (marker < 0) {
        cutStackTo(m, -1);
        return keepRunning;
    }
    TString result;
    if (marker < m.topIndex) {
        const TString format = toString(m.topCell, &m, false);
        m.pop();
        m.formatBaseIndex = marker;
        m.formatFirstIndex = m.topIndex;
        TScriptMachine_FormatParameters arguments(&m);
        if (!format.isEmpty()) {
            if (!mayPassTextBudget(m, format, marker)) {
                result.formatWithParameters(false, format.text(), &arguments);
            } else if (!formatWithinBudget(m, result, format, arguments)) {
                cutStackTo(m, marker);
                reportTextBudget(m, c);
                return failRun(m);
            }
        }
        cutStackTo(m, marker);
        if (!spendText(m, c, result.length(), result.length())) return failRun(m);
    }
    m.topCell->kind = Cell::kindText;
    m.topCell->text = result;
    return keepRunning;
}

// A text of the one character whose code is the number truncated toward zero (its low byte).
RunStatus runChr(M& m, C&) {
    const char code = static_cast<char>(static_cast<uint8_t>(operandIndex(m.topCell->number) & 0xFF));
    m.topCell->text = TString(code);
    m.topCell->kind = Cell::kindText;
    return keepRunning;
}

}  // namespace

void addMathOperations(OpcodeOperation* table) {
    VM_MATH_OPCODES(VM_SET_OPERATION)
}

}  // namespace vm
