/*
 * Carries values between stack cells, variables and class-table members, choosing the conversion
 * by the source's kind or type letter. Except in clearCell, filling a cell sets its kind and just
 * the fields that kind uses, so what the cell held before may linger; a reader must check the kind
 * first. The loading functions fall back to the number 0 when their source is missing, which
 * leaves the cell with a usable value.
 */
#include "vm/TScriptStackCell.h"

#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TypeLetters.h"

namespace {

// The old handle and text stay in the cell; the old object is hidden all the same, because
// object() returns null below kindObject.
void setNumber(TScriptStackCell* cell, double value) {
    cell->kind = TScriptStackCell::kindNumber;
    cell->number = value;
}

}  // namespace

void vm::clearCell(TScriptStackCell* cell) {
    if (!cell) return;
    cell->kind = TScriptStackCell::kindNumber;
    cell->number = 0;
    cell->objectHandle.reset();
    cell->property = nullptr;
    cell->text.clear();
}

void vm::copyCell(TScriptStackCell* target, const TScriptStackCell* source) {
    if (!target) return;
    if (!source) {
        setNumber(target, 0);
        return;
    }
    if (target == source) return;
    // Set before the switch, so a marker, which has no fields of its own, is fully copied although
    // it ends in the default branch.
    target->kind = source->kind;
    switch (source->kind) {
        case TScriptStackCell::kindNumber:
            target->number = source->number;
            break;
        case TScriptStackCell::kindText:
            target->text = source->text;
            break;
        case TScriptStackCell::kindObject:
            target->objectHandle = source->objectHandle;
            break;
        case TScriptStackCell::kindNamedMember:
            target->objectHandle = source->objectHandle;
            target->text = source->text;
            // The command and its stamp go along with the shared text, since the cached lookup
            // needs all three.
            target->command = source->command;
            target->codeStamp = source->codeStamp;
            break;
        case TScriptStackCell::kindResolvedMember:
            target->objectHandle = source->objectHandle;
            target->property = source->property;
            break;
        default:
            break;
    }
}

void vm::loadCellFromVar(TScriptStackCell* cell, TKelnoVar* var) {
    if (!cell) return;
    if (!var) {
        setNumber(cell, 0);
        return;
    }
    switch (var->valueKind) {
        case TKelnoVar::valueNumber:
            setNumber(cell, var->readFloat());
            break;
        case TKelnoVar::valueNone:
            setNumber(cell, 0);
            break;
        case TKelnoVar::valueText:
            cell->kind = TScriptStackCell::kindText;
            cell->text = var->readString();
            break;
        // Any other value kind becomes an object cell, even when readObject gives null.
        default:
            cell->kind = TScriptStackCell::kindObject;
            cell->setObject(var->readObject());
            break;
    }
}

void vm::storeCellToVar(const TScriptStackCell* cell, TKelnoVar* var) {
    if (!cell || !var) return;
    switch (cell->kind) {
        case TScriptStackCell::kindNumber:
            var->writeFloat(cell->number);
            break;
        case TScriptStackCell::kindText:
            var->writeString(cell->text);
            break;
        case TScriptStackCell::kindObject:
            // An object that died while the cell held it is written as null.
            var->writeObject(cell->object());
            break;
        // Markers and member cells carry no plain value, so the variable keeps its own.
        default:
            break;
    }
}

void vm::loadCellFromProperty(TScriptStackCell* cell, TScriptProperty* property, TKelnoVar* object) {
    if (!cell) return;
    if (!property || !object) {
        setNumber(cell, 0);
        return;
    }
    switch (letterReads(property->typeLetter)) {
        case LetterReads::number:
            setNumber(cell, property->readFloat(object));
            break;
        case LetterReads::text:
            cell->kind = TScriptStackCell::kindText;
            cell->text = property->readString(object);
            break;
        case LetterReads::object:
            cell->kind = TScriptStackCell::kindObject;
            cell->setObject(property->readObject(object));
            break;
        default:
            setNumber(cell, 0);
            break;
    }
}
