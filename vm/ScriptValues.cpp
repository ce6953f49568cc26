/*
 * Changes stack cells from one kind to another in place, and builds the machine's comparisons,
 * assignments and argument passing on those changes. A name is first looked up to a property and
 * an object; the pair is then read or written, through the property when there is one and on the
 * object itself otherwise. The cell's kind decides which of its fields count, so a field left from
 * an earlier kind must be cleared before a new kind gives it meaning. Reading a member may run
 * code of its own, so what is needed later is copied into locals first.
 */
#include "vm/ScriptValues.h"

#include <cmath>

#include "base/TList.h"
#include "script/ScriptConversions.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TypeLetters.h"
#include "script/hooks.h"
#include "vm/EngineSetup.h"
#include "vm/Interpreter.h"
#include "vm/NameResolution.h"
#include "vm/Opcodes.h"
#include "vm/Stamps.h"
#include "vm/TCallStackEntry.h"
#include "vm/TScriptCom.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStackCell.h"

namespace {

using vm::numberTolerance;

// Leaves the cell's text, property and handle as they were; only the kind makes them meaningless.
// Code that later turns the cell into a reference has to clear them, as makeReference does.
void setNumber(TScriptStackCell* cell, double value) {
    cell->kind = TScriptStackCell::kindNumber;
    cell->number = value;
}

void setText(TScriptStackCell* cell, const TString& value) {
    cell->kind = TScriptStackCell::kindText;
    cell->text = value;
}

// The property is not touched here, so toObject and prepareArguments clear it themselves before
// they call this.
void setObjectCell(TScriptStackCell* cell, TKelnoVar* object) {
    cell->kind = TScriptStackCell::kindObject;
    cell->setObject(object);
}

// A resolved member read into a plain value: through the property by its letter, else the
// variable by its value kind; nothing reads as the number 0.
void readResolved(TScriptStackCell* cell) {
    // Taken out before the load, which writes its result over the same cell.
    TKelnoVar* object = cell->object();
    if (cell->property) {
        vm::loadCellFromProperty(cell, cell->property, object);
    } else if (object) {
        vm::loadCellFromVar(cell, object);
    } else {
        setNumber(cell, 0);
    }
}

// Where a named member leads, into locals: as lookUp, but the cell keeps no handle of it. The
// number and text reads make the cell a plain value at once, and holding what was found for that
// moment would cost a link record per read.
void lookUpTransient(const TScriptStackCell* cell, TScriptMachineImpl* machine, bool create,
                     TScriptProperty*& property, TKelnoVar*& object) {
    property = nullptr;
    object = nullptr;
    // A dead scope must stop the lookup here: its handle gives no object, and a null scope passed
    // on to resolveName would make the member a bare name of the running scopes.
    if (!machine || TScriptMachineImpl::heldObjectDied(cell->objectHandle)) return;
    const TScriptCom* command = cell->command;
    // The quick path needs the cell's name to be still the command's own. An unchanged stamp means
    // no code was loaded or relinked since the cell was stamped, and it is tested before
    // command->text is touched; the shared buffer then shows that the text was not replaced.
    if (command && cell->codeStamp == vm::lastStamp() && cell->text.sharesBufferWith(command->text)) {
        vm::resolveCommandNameQuick(machine, *command, cell->object(), create, property, object);
        return;
    }
    machine->resolveName(cell->object(), cell->text, create, property, object);
}

// A plain value no longer refers to the scope its name was looked up in.
void dropHandle(TScriptStackCell* cell) {
    if (cell->objectHandle.get()) cell->objectHandle.reset();
}

// Looks a text or named member up as a variable: the cell becomes a resolved member.
void lookUp(TScriptStackCell* cell, TScriptMachineImpl* machine, bool create) {
    // Only a named member is tested for a dead object. A text cell's handle has no meaning, so
    // whatever it once held must not keep the text from being looked up.
    if (cell->kind == TScriptStackCell::kindNamedMember &&
        TScriptMachineImpl::heldObjectDied(cell->objectHandle)) {
        // A member of an object that has died stands for nothing; it is not a name of the
        // running scopes.
        cell->kind = TScriptStackCell::kindResolvedMember;
        cell->objectHandle.reset();
        cell->property = nullptr;
        return;
    }
    if (machine) {
        machine->resolveCell(cell, create);
    } else {
        // Without a machine there are no scopes to search, so the cell becomes a reference to
        // nothing, which resolve later reads as 0.
        cell->kind = TScriptStackCell::kindResolvedMember;
        cell->objectHandle.reset();
        cell->property = nullptr;
    }
}

// The object's identity as a number: its creation serial; 0 for null.
double identityOf(TKelnoVar* object) {
    // compareTop keeps serials in 32 bits, and a double holds every 32-bit integer exactly, so the
    // conversion loses nothing.
    return object ? static_cast<double>(object->creationSerial) : 0.0;
}

// Differences inside the tolerance count as equal: 3 against 3.00005 gives 0, while 3 against
// 3.001 gives -1.
int compareNumbers(double left, double right) {
    return vm::compareScriptNumbers(left, right);
}

// A plain value (kind 1, 2 or 3) as a number for the mixed comparisons.
double comparisonNumber(const TScriptStackCell* cell) {
    // Text is parsed as a number, but an object counts by its creation serial and not by the value
    // it holds, so a null object equals the number 0.
    switch (cell->kind) {
        case TScriptStackCell::kindNumber:
            return cell->number;
        case TScriptStackCell::kindText:
            return cell->text.toDouble();
        case TScriptStackCell::kindObject:
            return identityOf(cell->object());
        default:
            return 0;
    }
}

// Appends a plain value to an array by its kind.
void appendPlainValue(TKelnoVar* array, const TScriptStackCell* cell) {
    // Inserting at the current size puts the value after the last element. The cell must have been
    // resolved before, since a name or reference would add nothing.
    const int end = array->getArraySize();
    switch (cell->kind) {
        case TScriptStackCell::kindNumber:
            array->insertArrayCellFloat(end, cell->number);
            break;
        case TScriptStackCell::kindText:
            array->insertArrayCellString(end, cell->text);
            break;
        case TScriptStackCell::kindObject:
            array->insertArrayCellObject(end, cell->object());
            break;
        default:
            break;
    }
}

}  // namespace

// Both results are cleared first, so a number, a marker or a failed lookup leaves them null and
// callers need to test only the object.
void vm::targetOf(const TScriptStackCell* cell, TScriptMachineImpl* machine, bool create,
                  TScriptProperty*& property, TKelnoVar*& object) {
    property = nullptr;
    object = nullptr;
    switch (cell->kind) {
        case TScriptStackCell::kindResolvedMember:
            property = cell->property;
            object = cell->object();
            return;
        case TScriptStackCell::kindText:
            // The cell's handle means nothing for a text: the name is looked up in the scopes.
            if (machine) machine->resolveName(nullptr, cell->text, create, property, object);
            return;
        case TScriptStackCell::kindNamedMember:
            lookUpTransient(cell, machine, create, property, object);
            return;
        case TScriptStackCell::kindObject:
            // With no property set, the object itself is the variable to read or write.
            object = cell->object();
            return;
        default:
            return;
    }
}

TString vm::numberText(double value) {
    // The test uses the magnitude, so -0.00003 also becomes "0", without a sign.
    if (std::fabs(value) < numberTolerance) return TString("0");
    return TString(value);
}

// --- cell conversions ------------------------------------------------------------------------------

void vm::makeReference(TScriptStackCell* cell, TScriptMachineImpl* machine, bool create) {
    if (!cell) return;
    switch (cell->kind) {
        case TScriptStackCell::kindResolvedMember:
            return;
        case TScriptStackCell::kindText:
        case TScriptStackCell::kindNamedMember:
            lookUp(cell, machine, create);
            return;
        case TScriptStackCell::kindObject:
            // The handle stays, because it already holds the object; clearing the property is what
            // makes the reference mean that object itself and not one of its members.
            cell->kind = TScriptStackCell::kindResolvedMember;
            cell->property = nullptr;
            return;
        default:
            // setNumber leaves old handles in place, so a number cell may still hold an object
            // from an earlier kind. Without the reset that object would become the target of the
            // next write.
            cell->kind = TScriptStackCell::kindResolvedMember;
            cell->objectHandle.reset();
            cell->property = nullptr;
            return;
    }
}

void vm::resolve(TScriptStackCell* cell, TScriptMachineImpl* machine) {
    if (!cell) return;
    switch (cell->kind) {
        case TScriptStackCell::kindNumber:
        case TScriptStackCell::kindText:
            return;
        case TScriptStackCell::kindObject:
            // A property left from an earlier kind would send readResolved through that property
            // instead of to the object's own value.
            cell->property = nullptr;
            readResolved(cell);
            return;
        case TScriptStackCell::kindNamedMember: {
            TScriptProperty* property = nullptr;
            TKelnoVar* object = nullptr;
            lookUpTransient(cell, machine, false, property, object);
            // The handle is dropped before the load and not after it, because the load may make
            // this an object cell, whose handle then has to stay.
            dropHandle(cell);
            if (property) {
                vm::loadCellFromProperty(cell, property, object);
            } else if (object) {
                vm::loadCellFromVar(cell, object);
            } else {
                setNumber(cell, 0);
            }
            return;
        }
        case TScriptStackCell::kindResolvedMember:
            readResolved(cell);
            return;
        default:
            setNumber(cell, 0);
            return;
    }
}

double vm::toNumber(TScriptStackCell* cell, TScriptMachineImpl* machine, bool create) {
    if (!cell) return 0;
    switch (cell->kind) {
        case TScriptStackCell::kindNumber:
            return cell->number;
        case TScriptStackCell::kindText:
            // The parsed number replaces the text, so a second call returns it without parsing
            // again and the original text can no longer be read from the cell.
            setNumber(cell, cell->text.toDouble());
            return cell->number;
        case TScriptStackCell::kindObject: {
            TKelnoVar* object = cell->object();
            setNumber(cell, object ? object->readFloat() : 0);
            return cell->number;
        }
        case TScriptStackCell::kindNamedMember:
        case TScriptStackCell::kindResolvedMember: {
            // This value counts only for a resolved member; for a named member lookUpTransient
            // overwrites it, even when nothing is found.
            TScriptProperty* property = cell->property;
            TKelnoVar* object = nullptr;
            if (cell->kind == TScriptStackCell::kindNamedMember) {
                lookUpTransient(cell, machine, create, property, object);
                dropHandle(cell);
            } else {
                object = cell->object();
            }
            const double value = vm::numberOfMember(property, object);
            setNumber(cell, value);
            return value;
        }
        default:
            setNumber(cell, 0);
            return 0;
    }
}

// The reference returned is to the cell's own text, so it holds only until the cell is changed or
// reused. A null cell gets the shared empty text.
const TString& vm::toString(TScriptStackCell* cell, TScriptMachineImpl* machine, bool create) {
    // Allocated once and not freed, so references to it stay valid even while other static objects
    // are being destroyed.
    static const TString& empty = *new TString;
    if (!cell) return empty;
    switch (cell->kind) {
        case TScriptStackCell::kindText:
            break;
        case TScriptStackCell::kindNumber:
            setText(cell, numberText(cell->number));
            break;
        case TScriptStackCell::kindObject: {
            TKelnoVar* object = cell->object();
            setText(cell, object ? object->readString() : TString());
            break;
        }
        case TScriptStackCell::kindNamedMember:
        case TScriptStackCell::kindResolvedMember: {
            TScriptProperty* property = cell->property;
            TKelnoVar* object = nullptr;
            if (cell->kind == TScriptStackCell::kindNamedMember) {
                lookUpTransient(cell, machine, create, property, object);
                dropHandle(cell);
            } else {
                object = cell->object();
            }
            setText(cell, vm::textOfMember(property, object));
            break;
        }
        default:
            setText(cell, TString());
            break;
    }
    return cell->text;
}

// A text is treated here as a variable's name, unlike in toNumber and toString, which use the text
// itself: "abc" leads to the variable abc, made when missing if create is set. A number stands for
// no object, so its cell ends up holding null.
TKelnoVar* vm::toObject(TScriptStackCell* cell, TScriptMachineImpl* machine, bool create) {
    if (!cell) return nullptr;
    TScriptProperty* property = nullptr;
    TKelnoVar* object = nullptr;
    vm::targetOf(cell, machine, create, property, object);
    TKelnoVar* result = vm::objectOfMember(property, object);
    cell->property = nullptr;
    setObjectCell(cell, result);
    return result;
}

double vm::numberOfMember(TScriptProperty* property, TKelnoVar* object) {
    // A property needs an object to read from, so a missing object gives 0 even when a property
    // was found.
    if (!object) return 0;
    return property ? property->readFloat(object) : object->readFloat();
}

TString vm::textOfMember(TScriptProperty* property, TKelnoVar* object) {
    if (!object) return TString();
    return property ? property->readString(object) : object->readString();
}

TKelnoVar* vm::objectOfMember(TScriptProperty* property, TKelnoVar* object) {
    if (!object) return nullptr;
    if (!property) {
        // TKelnoVar::readObject's first test, without the virtual call (no class overrides it):
        // a variable that holds no reference is the object itself.
        if (object->valueKind != TKelnoVar::valueObject || !object->reference) return object;
        return object->readObject();
    }
    TKelnoVar* result = property->readObject(object);
    if (!result && property->typeLetter == 's') {
        // A text property holding a comma list (or a quoted text) serves as an array.
        TString text = property->readString(object);
        const int length = text.length();
        // The text "a,b" has a comma and so becomes a temporary, while abc without comma or quotes
        // leaves the result null. The length test keeps an empty text from being read at index -1.
        if (text.indexOf(',') >= 0 ||
            (length > 0 && text.charAt(0) == '"' && text.charAt(length - 1) == '"')) {
            result = newTempVar();
            result->writeString(text);
        }
    }
    return result;
}

namespace {

// A number cell is changed on the stack alone. Any other cell is first made a reference, so a text
// such as "count" changes the variable count, and the cell is left as that reference and not as
// the new value.
void addToVariable(TScriptStackCell* cell, TScriptMachineImpl* machine, double delta) {
    if (!cell) return;
    if (cell->kind == TScriptStackCell::kindNumber) {
        cell->number += delta;
        return;
    }
    vm::makeReference(cell, machine, true);
    TKelnoVar* object = cell->object();
    if (!object) return;
    if (TScriptProperty* property = cell->property) {
        // The read and the write go through the same property, so a member that reads 4 is written
        // as 3 by a decrement.
        property->writeFloat(object, property->readFloat(object) + delta);
    } else {
        object->writeFloat(object->readFloat() + delta);
    }
}

}  // namespace

void vm::increment(TScriptStackCell* cell, TScriptMachineImpl* machine) {
    addToVariable(cell, machine, 1);
}

void vm::decrement(TScriptStackCell* cell, TScriptMachineImpl* machine) {
    addToVariable(cell, machine, -1);
}

// --- the machine's comparisons, assignments and arguments ------------------------------------------

int TScriptMachineImpl::compareTop() {
    // With fewer than two cells there is nothing to compare: the answer is 0, as for equal values,
    // and the stack is left alone.
    if (topIndex < 1) return 0;
    TScriptStackCell* right = cells[topIndex];
    vm::resolve(right, this);
    // Only the right value is popped, and its cell is still read below through the pointer. The
    // left value remains as the top cell on return, already resolved.
    pop();
    TScriptStackCell* left = cells[topIndex];
    vm::resolve(left, this);
    const int leftKind = left->kind;
    const int rightKind = right->kind;
    constexpr int number = TScriptStackCell::kindNumber;
    constexpr int text = TScriptStackCell::kindText;
    constexpr int object = TScriptStackCell::kindObject;
    // Two texts are compared as text and not as numbers, ignoring case: "1.0" and "1" differ here,
    // although the text "1.0" equals the number 1 in the mixed comparison below.
    if (leftKind == text && rightKind == text) return left->text.compareNoCase(right->text);
    // An object meets a text by its name. A null object has none, and the result is then 0.
    if (leftKind == text && rightKind == object) {
        TKelnoVar* target = right->object();
        return target ? left->text.compareNoCase(target->name) : 0;
    }
    if (leftKind == object && rightKind == text) {
        TKelnoVar* target = left->object();
        return target ? target->name.compareNoCase(right->text) : 0;
    }
    if (leftKind == object && rightKind == object) {
        // Objects are ordered by creation and not by content: serial 7 against serial 9 gives -1.
        // Null counts as serial 0, so two nulls are equal.
        const uint32_t a = left->object() ? left->object()->creationSerial : 0;
        const uint32_t b = right->object() ? right->object()->creationSerial : 0;
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    const bool comparable = (leftKind == number || leftKind == text || leftKind == object) &&
                            (rightKind == number || rightKind == text || rightKind == object);
    if (!comparable) return 0;
    // What remains has a number on at least one side: the text "2.5" against the number 2 compares
    // 2.5 with 2 and gives 1.
    return compareNumbers(comparisonNumber(left), comparisonNumber(right));
}

// Nothing is popped: the top cell stays on the stack, but as a plain value, since resolve changes
// it in place.
int TScriptMachineImpl::compareTopWithNumber(double value) {
    if (topIndex < 0) return 0;
    TScriptStackCell* top = cells[topIndex];
    vm::resolve(top, this);
    return compareNumbers(comparisonNumber(top), value);
}

// Returns false only when the element budget refuses a copy, and then the target cell is still on
// the stack. In every other case the cells it used are popped and the result is true, even if
// nothing could be assigned.
bool TScriptMachineImpl::assignTop(const TScriptCom* command) {
    if (topIndex < 0) return true;
    // Read before the targets' and values' own code runs, which may load or clear the code that
    // holds the command.
    const uint8_t opcode = command ? command->storedOpcode() : 0;
    if (topIndex == 0) {
        // A value without a target: nothing to assign to.
        pop();
        return true;
    }
    TScriptStackCell* value = cells[topIndex];
    pop();
    TScriptStackCell* target = cells[topIndex];
    TScriptProperty* property = nullptr;
    TKelnoVar* owner = nullptr;
    // The target is found before the value is read, and a missing variable is created at this
    // point, so it already exists when the value's own code runs.
    vm::targetOf(target, this, true, property, owner);
    // A bare name assigned to an object property that finds no object is written as its text.
    const bool bareName = value->kind == TScriptStackCell::kindNamedMember && !value->object() &&
                          !heldObjectDied(value->objectHandle);
    TString keptName;
    // This has to be settled before resolve, which overwrites the value cell's kind and may
    // replace its name with what was read.
    const bool keepName = bareName && property && property->typeLetter == 'o';
    if (keepName) keptName = value->text;
    vm::resolve(value, this);
    // For example, the bare name foo with no variable behind it resolves to the number 0, which is
    // no object, so the property is given the text foo.
    if (keepName && (value->kind != TScriptStackCell::kindObject || !value->object())) {
        if (owner) property->writeString(owner, keptName);
    } else if (property) {
        if (owner) {
            // The value is written in the form it already has; turning it into the property's own
            // type is left to the property.
            switch (value->kind) {
                case TScriptStackCell::kindText:
                    property->writeString(owner, value->text);
                    break;
                case TScriptStackCell::kindObject:
                    property->writeObject(owner, value->object());
                    break;
                case TScriptStackCell::kindNumber:
                    property->writeFloat(owner, value->number);
                    break;
                default:
                    break;
            }
        }
    } else if (owner) {
        // A plain array assigned to a variable is copied whole (a temporary gives its elements
        // up, a native one is referred to): the copy's elements come out of the run's budget.
        if (value->kind == TScriptStackCell::kindObject) {
            const TKelnoVar* source = value->object();
            if (source && source->objectKind == TKelnoVar::objectPlain && source->hasElementList()) {
                // The elements are paid for before storeCellToVar runs, so a refused copy leaves
                // the variable with its old value.
                if (!takeElementsOfCopy(source)) {
                    vm::reportBudget(*this, vm::ScriptError::elementBudgetExceeded,
                                     command ? vm::opcodeFacts(opcode).name : "assign", instructionIndex - 1);
                    return false;
                }
            }
        }
        vm::storeCellToVar(value, owner);
    }
    // The value went with the first pop and this one removes the target, so an assignment leaves
    // no result on the stack.
    pop();
    return true;
}

void TScriptMachineImpl::assignNumberToTop(double value) {
    if (topIndex < 0) return;
    TScriptProperty* property = nullptr;
    TKelnoVar* owner = nullptr;
    vm::targetOf(cells[topIndex], this, true, property, owner);
    if (owner) {
        if (property) {
            // Without a property the quick writePlainNumber is tried first, and only when it
            // declines does the variable's own writeFloat do the work.
            property->writeFloat(owner, value);
        } else if (!vm::writePlainNumber(owner, value)) {
            owner->writeFloat(value);
        }
    }
    // Popped even when no owner was found, so the stack has the same depth whether or not the
    // write took place.
    pop();
}

// The first argument lies on top, so letter 0 belongs to the top cell and the walk goes down. With
// topIndex 5 and baseIndex 3, letter 0 converts cell 5, letter 1 converts cell 4, and the top ends
// at 3. Cells at or below baseIndex are not touched, and letters without an argument are skipped.
void TScriptMachineImpl::prepareArguments(const TString& signature, int baseIndex) {
    // Lowers only the index and topCell; the converted cells keep their values above the new top.
    auto moveTopDown = [this] {
        --topIndex;
        topCell = topIndex >= 0 && topIndex < cellCount() ? cells[topIndex] : nullptr;
    };
    if (topIndex >= cellCount()) return;
    char lastLetter = 0;
    TScriptStackCell* lastCell = nullptr;
    int letter = 0;
    for (; letter < signature.length() && topIndex > baseIndex; ++letter) {
        TScriptStackCell* cell = cells[topIndex];
        lastLetter = signature.charAt(letter);
        lastCell = cell;
        switch (letterReads(lastLetter)) {
            case LetterReads::number:
                vm::toNumber(cell, this, false);
                break;
            case LetterReads::text:
                vm::toString(cell, this, false);
                break;
            case LetterReads::object:
                // A name without a variable gets one here, whereas the number and text reads leave
                // it missing and give 0 or the empty text.
                vm::toObject(cell, this, true);
                break;
            case LetterReads::restAsObject: {
                // Every remaining argument becomes one object in this argument's cell.
                TKelnoVar* result;
                // A single remaining argument is stored in a temporary as it is, not wrapped in an
                // array. With topIndex 6 and baseIndex 3 there are three, and cells 6, 5 and 4 are
                // appended in that order, which is the order of the arguments.
                if (topIndex - baseIndex == 1) {
                    result = newTempVar();
                    vm::resolve(cell, this);
                    vm::storeCellToVar(cell, result);
                } else {
                    result = machineServices().newArrayVar(true);
                    for (int i = topIndex; i > baseIndex; --i) {
                        vm::resolve(cells[i], this);
                        appendPlainValue(result, cells[i]);
                    }
                }
                cell->property = nullptr;
                setObjectCell(cell, result);
                break;
            }
            default:
                break;
        }
        moveTopDown();
    }
    // Extra arguments after a last text argument join it as a token list.
    if (letter == signature.length() && lastLetter == 's' && lastCell && topIndex > baseIndex) {
        TString joined = lastCell->text.quoteToken();
        while (topIndex > baseIndex) {
            joined += ',';
            joined += vm::toString(cells[topIndex], this, false).quoteToken();
            moveTopDown();
        }
        // Written to the cell of the last declared argument, which now lies above the top.
        lastCell->text = joined;
    }
}
