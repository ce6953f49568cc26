// Opcodes that build arrays, read, change and search their elements, and compute with texts.
//
// Array cells are read through their object field; a null object is tolerated everywhere (reads
// give 0, -1 or null, writes do nothing). Text opcodes use the cells' text fields directly: the
// compiled code converts first where needed.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/TList.h"
#include "base/TStringList.h"
#include "base/Translations.h"
#include "script/ScriptConversions.h"
#include "script/TDoubleArrayVar.h"
#include "script/TKelnoVar.h"
#include "script/TNumberArrayVar.h"
#include "vm/Interpreter.h"
#include "vm/Opcodes.h"
#include "vm/ScriptValues.h"
#include "vm/TScriptCom.h"
#include "vm/TScriptMachineImpl.h"

namespace vm {

namespace {

using M = TScriptMachineImpl;
using C = TScriptCom;
using Cell = TScriptStackCell;

constexpr int32_t maxNewArraySize = 10000;
// Nested arrays deeper than this are left as they are when a dimension is added.
constexpr int maxDimensionDepth = 32;

// The cell n places below the top (0: the top); only for cells the opcode's stack depth covers.
Cell* below(M& m, int n) {
    return m.cellAt(m.topIndex - n);
}

int32_t sizeOperand(const Cell* cell) {
    return std::clamp(scriptNumberToInt(cell->number), 0, maxNewArraySize);
}

void setNumber(Cell* cell, double value) {
    cell->kind = Cell::kindNumber;
    cell->number = value;
}

void setText(Cell* cell, const TString& value) {
    cell->kind = Cell::kindText;
    cell->text = value;
}

void setObject(Cell* cell, TKelnoVar* value) {
    cell->kind = Cell::kindObject;
    cell->setObject(value);
}

// A new general array that belongs to this machine and is freed when no cell uses it any more.
// It starts as an empty number array: numbers stay in its buffer until something else arrives.
TKelnoVar* newTemporaryArray(M& m) {
    auto* array = new TKelnoVar;
    array->valueKind = TKelnoVar::valueObject;
    array->arrayMarker = TKelnoVar::arrayMarkerArray;
    array->appendNumbers(0, 0);
    array->objectKind = TKelnoVar::objectTemporary;
    m.addTemporary(array);
    return array;
}

// Only native objects can be number arrays: script arrays skip the casts.
bool isNumberArray(TKelnoVar* object) {
    if (object->objectKind != TKelnoVar::objectNative) return false;
    return dynamic_cast<TNumberArrayVar<short>*>(object) || dynamic_cast<TNumberArrayVar<double>*>(object);
}

// The elements that storing a resolved value into an array copies along with it: those below an
// object (an array copied into itself doubles), counted only as far as the run's budget reaches.
int64_t elementsOfCopy(const M& m, const Cell* value) {
    TKelnoVar* object = value->kind == Cell::kindObject ? value->object() : nullptr;
    return object ? object->elementsOfCopy(m.elementsWithinBudgets()) : 0;
}

// Stores a resolved value by its kind: insert at index (-1 appends). Other kinds store nothing.
void insertValue(TKelnoVar* array, int index, Cell* value) {
    switch (value->kind) {
        case Cell::kindText:
            array->insertArrayCellString(index, value->text);
            break;
        case Cell::kindObject:
            array->insertArrayCellObject(index, value->object());
            break;
        case Cell::kindNumber:
            array->insertNumber(index, value->number);
            break;
        default:
            break;
    }
}

void setValue(TKelnoVar* array, int index, Cell* value) {
    switch (value->kind) {
        case Cell::kindText:
            array->setArrayCellString(index, value->text);
            break;
        case Cell::kindObject:
            array->setArrayCellObject(index, value->object());
            break;
        case Cell::kindNumber:
            if (!array->setNumberCellAt(index, value->number)) array->setArrayCellFloat(index, value->number);
            break;
        default:
            break;
    }
}

// The part [start, start + count) of a length, clamped to 0..length; a negative count reaches
// the end. Computed in 64 bits so that no bound overflows.
void clampRange(int32_t length, int32_t start, int32_t count, int32_t& from, int32_t& to) {
    const int64_t first = std::clamp<int64_t>(start, 0, length);
    const int64_t end = count < 0 ? length : std::min<int64_t>(first + count, length);
    from = static_cast<int32_t>(first);
    to = static_cast<int32_t>(std::max(end, first));
}

// --- building arrays ----------------------------------------------------------------------------

RunStatus runArrlit(M& m, C& c) {
    TKelnoVar* array = newTemporaryArray(m);
    while (m.topIndex >= 0 && m.topCell->kind != Cell::kindMarker) {
        resolve(m.topCell, &m);
        if (!spendElements(m, c, 1 + elementsOfCopy(m, m.topCell))) return failRun(m);
        insertValue(array, -1, m.topCell);
        m.pop();
    }
    if (m.topIndex < 0 && !m.pushCell()) return failRun(m);
    setObject(m.topCell, array);
    return keepRunning;
}

RunStatus runNewarr(M& m, C& c) {
    const int32_t n = sizeOperand(m.topCell);
    if (!spendElements(m, c, n)) return failRun(m);
    TKelnoVar* array = newTemporaryArray(m);
    array->appendNumbers(n, 0);
    setObject(m.topCell, array);
    return keepRunning;
}

// Gives every owned element of the array n zeros one level down. Elements that are native, or
// that only refer to another object, are not the array's to change. Each size is capped but
// their product is not: every element's n zeros come out of the run's element budget, and false
// means the budget stopped the command (what was added stays).
bool addDimension(M& m, const C& c, TKelnoVar* array, int32_t n, int depth) {
    const TList* elements = array ? array->elementList() : nullptr;
    if (!elements || depth > maxDimensionDepth) return true;
    for (int i = 0; i < elements->count(); ++i) {
        auto* element = static_cast<TKelnoVar*>(elements->get(i));
        if (!element || element->objectKind == TKelnoVar::objectNative || element->reference) continue;
        if (element->valueKind == TKelnoVar::valueObject &&
            element->arrayMarker == TKelnoVar::arrayMarkerArray) {
            if (!addDimension(m, c, element, n, depth + 1)) return false;
            continue;
        }
        if (!spendElements(m, c, n)) return false;
        element->valueKind = TKelnoVar::valueObject;
        element->arrayMarker = TKelnoVar::arrayMarkerArray;
        if (n > 0) element->appendNumbers(n, 0);
    }
    return true;
}

RunStatus runAdddim(M& m, C& c) {
    const int32_t n = sizeOperand(m.topCell);
    m.pop();
    if (!addDimension(m, c, m.topCell->object(), n, 0)) return failRun(m);
    return keepRunning;
}

RunStatus runSetsize(M& m, C& c) {
    const int32_t n = sizeOperand(m.topCell);
    TKelnoVar* array = below(m, 1)->object();
    if (array && array->objectKind == TKelnoVar::objectPlain) {
        if (!spendElements(m, c, std::max(n - array->getArraySize(), 0))) return failRun(m);
        // Each step must change the size; an object that ignores the change ends the loop.
        for (int size = array->getArraySize(); size != n;) {
            if (size < n) {
                array->insertNumber(-1, 0);
            } else {
                array->deleteArrayCell(size - 1);
            }
            const int now = array->getArraySize();
            if (now == size) break;
            size = now;
        }
    }
    cutStackTo(m, m.topIndex - 2);
    return keepRunning;
}

// --- reading elements ---------------------------------------------------------------------------

RunStatus runSize(M& m, C&) {
    TKelnoVar* array = m.topCell->object();
    setNumber(m.topCell, array ? array->getArraySize() : 0);
    return keepRunning;
}

RunStatus runElem(M& m, C& c) {
    const int32_t index = scriptNumberToInt(m.topCell->number);
    m.pop();
    TKelnoVar* array = m.topCell->object();
    if (c.alsoRuns == opNum) {
        setNumber(m.topCell, array ? elementNumber(array, index) : 0);
        ++m.instructionIndex;
    } else if (array) {
        readElement(m.topCell, array, index);
    } else {
        setNumber(m.topCell, 0);
    }
    return keepRunning;
}

RunStatus runElem2(M& m, C&) {
    const int32_t j = scriptNumberToInt(m.topCell->number);
    const int32_t i = scriptNumberToInt(below(m, 1)->number);
    cutStackTo(m, m.topIndex - 2);
    auto* grid = dynamic_cast<TDoubleArrayVar*>(m.topCell->object());
    if (grid) {
        switch (grid->cellKind) {
            case TDoubleArrayVar::CellKind::number:
                setNumber(m.topCell, grid->getArrayCellFloat2(i, j));
                break;
            case TDoubleArrayVar::CellKind::text:
                setText(m.topCell, grid->getArrayCellString2(i, j));
                break;
            case TDoubleArrayVar::CellKind::object:
                setObject(m.topCell, grid->getArrayCellObject2(i, j));
                break;
        }
    } else {
        setNumber(m.topCell, 0);
    }
    return keepRunning;
}

RunStatus runSlice(M& m, C& c) {
    const int32_t count = scriptNumberToInt(m.topCell->number);
    const int32_t start = scriptNumberToInt(below(m, 1)->number);
    cutStackTo(m, m.topIndex - 2);
    TKelnoVar* array = m.topCell->object();
    if (!array) {
        setObject(m.topCell, nullptr);
        return keepRunning;
    }
    int32_t from = 0;
    int32_t to = 0;
    clampRange(array->getArraySize(), start, count, from, to);
    if (!spendElements(m, c, to - from)) return failRun(m);
    TKelnoVar* part = newTemporaryArray(m);
    for (int32_t k = from; k < to; ++k) part->insertArrayCellObject(-1, array->getArrayCellObject(k));
    setObject(m.topCell, part);
    return keepRunning;
}

// --- changing elements --------------------------------------------------------------------------

RunStatus runSetelem(M& m, C& c) {
    Cell* value = m.topCell;
    if (value->kind == Cell::kindNumber) {
        // A number copies no elements: nothing to spend, and a number buffer takes it in place.
        const int32_t index = scriptNumberToInt(below(m, 1)->number);
        if (TKelnoVar* array = below(m, 2)->object()) {
            if (!array->setNumberCellAt(index, value->number)) array->setArrayCellFloat(index, value->number);
        }
        cutStackTo(m, m.topIndex - 3);
        return keepRunning;
    }
    resolve(value, &m);
    const int32_t index = scriptNumberToInt(below(m, 1)->number);
    if (TKelnoVar* array = below(m, 2)->object()) {
        if (!spendElements(m, c, elementsOfCopy(m, value))) return failRun(m);
        setValue(array, index, value);
    }
    cutStackTo(m, m.topIndex - 3);
    return keepRunning;
}

// A bare name that names no object goes into a general grid as its own text.
void storeIntoGrid(M& m, TDoubleArrayVar* grid, int32_t i, int32_t j, Cell* value) {
    const bool bareName = value->kind == Cell::kindNamedMember && !value->object();
    const TString name = bareName ? value->text : TString();
    resolve(value, &m);
    const bool general = !isNumberArray(grid);
    if (bareName && general && !(value->kind == Cell::kindObject && value->object())) {
        grid->setArrayCellString2(i, j, name);
        return;
    }
    switch (value->kind) {
        case Cell::kindText:
            grid->setArrayCellString2(i, j, value->text);
            break;
        case Cell::kindObject:
            grid->setArrayCellObject2(i, j, value->object());
            break;
        case Cell::kindNumber:
            grid->setArrayCellFloat2(i, j, value->number);
            break;
        default:
            break;
    }
}

RunStatus runSetelem2(M& m, C&) {
    const int32_t j = scriptNumberToInt(below(m, 1)->number);
    const int32_t i = scriptNumberToInt(below(m, 2)->number);
    if (auto* grid = dynamic_cast<TDoubleArrayVar*>(below(m, 3)->object())) {
        storeIntoGrid(m, grid, i, j, m.topCell);
    }
    cutStackTo(m, m.topIndex - 4);
    return keepRunning;
}

RunStatus runAppend(M& m, C& c) {
    resolve(m.topCell, &m);
    if (TKelnoVar* array = below(m, 1)->object()) {
        if (!spendElements(m, c, 1 + elementsOfCopy(m, m.topCell))) return failRun(m);
        insertValue(array, -1, m.topCell);
    }
    cutStackTo(m, m.topIndex - 2);
    return keepRunning;
}

RunStatus runDelat(M& m, C&) {
    const int32_t index = scriptNumberToInt(m.topCell->number);
    if (TKelnoVar* array = below(m, 1)->object()) array->deleteArrayCell(index);
    cutStackTo(m, m.topIndex - 2);
    return keepRunning;
}

RunStatus runRemove(M& m, C&) {
    resolve(m.topCell, &m);
    if (TKelnoVar* array = below(m, 1)->object()) {
        const int index = indexOfValue(array, m.topCell);
        if (index >= 0) array->deleteArrayCell(index);
    }
    cutStackTo(m, m.topIndex - 2);
    return keepRunning;
}

RunStatus runSetorappend(M& m, C& c) {
    const int32_t index = scriptNumberToInt(m.topCell->number);
    Cell* value = below(m, 1);
    resolve(value, &m);
    if (TKelnoVar* array = below(m, 2)->object()) {
        if (index >= 0 && index < array->getArraySize()) {
            setValue(array, index, value);
        } else {
            if (!spendElements(m, c, 1 + elementsOfCopy(m, value))) return failRun(m);
            insertValue(array, -1, value);
        }
    }
    cutStackTo(m, m.topIndex - 3);
    return keepRunning;
}

RunStatus runInsert(M& m, C& c) {
    const int32_t index = scriptNumberToInt(m.topCell->number);
    Cell* value = below(m, 1);
    resolve(value, &m);
    if (TKelnoVar* array = below(m, 2)->object()) {
        if (!spendElements(m, c, 1 + elementsOfCopy(m, value))) return failRun(m);
        insertValue(array, index, value);
    }
    cutStackTo(m, m.topIndex - 3);
    return keepRunning;
}

RunStatus runCleararr(M& m, C&) {
    TKelnoVar* array = m.topCell->object();
    if (array && array->objectKind == TKelnoVar::objectPlain) array->clearArray();
    m.pop();
    return keepRunning;
}

// --- texts ----------------------------------------------------------------------------------------

RunStatus runTrim(M& m, C&) {
    setText(m.topCell, m.topCell->text.trim());
    return keepRunning;
}

RunStatus runLen(M& m, C&) {
    setNumber(m.topCell, m.topCell->text.length());
    return keepRunning;
}

RunStatus runPos(M& m, C&) {
    const TString& sub = m.topCell->text;
    const int position = sub.isEmpty() ? -1 : below(m, 1)->text.indexOf(sub);
    m.pop();
    setNumber(m.topCell, position);
    return keepRunning;
}

// What appending tail to head writes: the tail alone when head's buffer is its own and grows in
// place, else the whole text, which the append copies.
int64_t appendedBytes(const TString& head, const TString& tail) {
    const int64_t tailLength = tail.length();
    return head.holdsOnlyReference() ? tailLength : head.length() + tailLength;
}

RunStatus runCat(M& m, C& c) {
    Cell* tail = m.topCell;
    Cell* head = tail->down;
    const int64_t length = static_cast<int64_t>(head->text.length()) + tail->text.length();
    if (!spendText(m, c, appendedBytes(head->text, tail->text), length)) return failRun(m);
    m.pop();
    m.topCell->text += tail->text;
    m.topCell->kind = Cell::kindText;
    return keepRunning;
}

RunStatus runCharat(M& m, C&) {
    const int32_t index = scriptNumberToInt(m.topCell->number);
    m.pop();
    const TString& s = m.topCell->text;
    setText(m.topCell, index >= 0 && index < s.length() ? TString(s.text() + index, 1) : TString());
    return keepRunning;
}

RunStatus runSubstr(M& m, C&) {
    const int32_t count = scriptNumberToInt(m.topCell->number);
    const int32_t start = scriptNumberToInt(below(m, 1)->number);
    cutStackTo(m, m.topIndex - 2);
    int32_t from = 0;
    int32_t to = 0;
    clampRange(m.topCell->text.length(), start, count, from, to);
    setText(m.topCell, m.topCell->text.subString(from, to));
    return keepRunning;
}

RunStatus runStarts(M& m, C&) {
    const bool match = below(m, 1)->text.startsWithNoCase(m.topCell->text);
    m.pop();
    setNumber(m.topCell, match ? 1 : 0);
    return keepRunning;
}

RunStatus runEnds(M& m, C&) {
    const bool match = below(m, 1)->text.endsWithNoCase(m.topCell->text);
    m.pop();
    setNumber(m.topCell, match ? 1 : 0);
    return keepRunning;
}

RunStatus runTokenize(M& m, C& c) {
    TStringList tokens;
    tokens.tokenize(below(m, 1)->text, m.topCell->text);
    m.pop();
    if (tokens.count() == 0) {
        setObject(m.topCell, nullptr);
        return keepRunning;
    }
    if (!spendElements(m, c, tokens.count())) return failRun(m);
    TKelnoVar* array = newTemporaryArray(m);
    for (int i = 0; i < tokens.count(); ++i) array->insertArrayCellString(-1, tokens.at(i));
    setObject(m.topCell, array);
    return keepRunning;
}

RunStatus runTr(M& m, C&) {
    setText(m.topCell, translateText(m.topCell->text));
    return keepRunning;
}

RunStatus runFindallstr(M& m, C& c) {
    const TString sub = m.topCell->text;
    m.pop();
    const TString& s = m.topCell->text;
    TKelnoVar* positions = newTemporaryArray(m);
    const int n = sub.length();
    if (n > 0) {
        for (int i = 0; i + n <= s.length(); ++i) {
            if (std::memcmp(s.text() + i, sub.text(), static_cast<size_t>(n)) == 0) {
                if (!spendElements(m, c, 1)) return failRun(m);
                positions->insertNumber(-1, i);
            }
        }
    }
    setObject(m.topCell, positions);
    return keepRunning;
}

RunStatus runAddany(M& m, C& c) {
    Cell* a = m.topCell;
    Cell* b = below(m, 1);
    if (a->kind == Cell::kindText || b->kind == Cell::kindText) {
        TString joined = toString(b, &m, false);
        const TString& tail = toString(a, &m, false);
        const int64_t length = static_cast<int64_t>(joined.length()) + tail.length();
        if (!spendText(m, c, appendedBytes(joined, tail), length)) return failRun(m);
        joined += tail;
        m.pop();
        setText(m.topCell, joined);
    } else {
        const double sum = toNumber(b, &m, false) + toNumber(a, &m, false);
        m.pop();
        setNumber(m.topCell, sum);
    }
    return keepRunning;
}

}  // namespace

int indexOfValue(TKelnoVar* array, const TScriptStackCell* value) {
    if (!array) return -1;
    switch (value->kind) {
        case TScriptStackCell::kindText:
            return array->indexOfString(value->text);
        case TScriptStackCell::kindObject:
            return array->indexOfObject(value->object());
        case TScriptStackCell::kindNumber:
            return array->indexOfFloat(value->number);
        default:
            return -1;
    }
}

double elementNumber(TKelnoVar* array, int32_t index) {
    double number = 0;
    if (array->numberCellAt(index, number)) return number;
    if (isNumberArray(array)) return array->getArrayCellFloat(index);
    if (index == 0 && array->getArraySize() == 0) return array->readFloat();
    // Outside a number buffer an element reads 0, as its missing object would.
    if (array->holdsNumberCells()) return 0;
    TKelnoVar* element = array->getArrayCellObject(index);
    return element ? element->readFloat() : 0;
}

void readElement(TScriptStackCell* cell, TKelnoVar* array, int32_t index) {
    if (isNumberArray(array)) {
        setNumber(cell, array->getArrayCellFloat(index));
    } else if (index == 0 && array->getArraySize() == 0) {
        cell->kind = TScriptStackCell::kindResolvedMember;
        cell->property = nullptr;
        cell->setObject(array);
    } else {
        setObject(cell, array->getArrayCellObject(index));
    }
}

void addTextOperations(OpcodeOperation* table) {
    VM_TEXT_OPCODES(VM_SET_OPERATION)
}

}  // namespace vm
