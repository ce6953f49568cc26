// TKelnoVar: how whole values move between objects. Assignment goes by the object kind of the
// value assigned: plain values are deep-copied, native objects are referred to, temporaries give
// up their elements and variables. Also the deep copy itself, the variable copy used when a
// native object replaces a plain one, and the small helpers around joined classes and entries.
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "script/PropertyObjectRead.h"
#include "script/TKelnoVar.h"
#include "script/TKelnoVarLink.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TypeLetters.h"

namespace {

// A deep copy stops descending past this depth. Scripts can nest values far deeper than the
// native stack allows one copy frame per level, and a source that contains the destination (a
// variable assigned from the object holding it) would otherwise copy itself without end.
constexpr int maxCopyDepth = 256;
int copyDepth = 0;
bool copyCutLogged = false;

class CopyDepthStep {
public:
    CopyDepthStep() { ++copyDepth; }
    ~CopyDepthStep() { --copyDepth; }
    CopyDepthStep(const CopyDepthStep&) = delete;
    CopyDepthStep& operator=(const CopyDepthStep&) = delete;
};

// One class-table value from a source entry to a destination entry, by the source entry's type
// letter.
void copyPropertyValue(TScriptProperty* from, TKelnoVar* source, TScriptProperty* to, TKelnoVar* owner) {
    switch (letterReads(from->typeLetter)) {
        case LetterReads::number:
            to->writeFloat(owner, from->readFloat(source));
            break;
        case LetterReads::text:
            to->writeString(owner, from->readString(source));
            break;
        case LetterReads::object: {
            PropertyObjectRead value(from, source);
            to->writeObject(owner, value.get());
            break;
        }
        default:
            break;
    }
}

// The same into a dynamic variable, for a destination whose class has no such entry.
void copyPropertyIntoVar(TScriptProperty* from, TKelnoVar* source, TKelnoVar* var) {
    switch (letterReads(from->typeLetter)) {
        case LetterReads::number:
            var->writeFloat(from->readFloat(source));
            break;
        case LetterReads::text:
            var->writeString(from->readString(source));
            break;
        case LetterReads::object: {
            PropertyObjectRead value(from, source);
            var->writeObject(value.get());
            break;
        }
        default:
            break;
    }
}

// A base object without elements, reference, variables or script state: what copyFrom does
// for it into a fresh object comes down to its value fields.
bool isPlainLeaf(const TKelnoVar* object) {
    return !object->hasElementList() && !object->reference && !object->scriptState &&
           (!object->variables || object->variables->count() == 0) &&
           object->classTable == TKelnoVarProperties::get();
}

// Whether an object has elements or variables to look into.
bool holdsAnything(const TKelnoVar* object) {
    // Number cells hold no objects.
    const TList* objects = object->elementObjects();
    return (objects && objects->count() > 0) || (object->variables && object->variables->count() > 0);
}

// True when object lies anywhere below root, among its elements or variables at any depth.
bool liesWithin(TKelnoVar* root, const TKelnoVar* object) {
    std::vector<TKelnoVar*> pending{root};
    while (!pending.empty()) {
        TKelnoVar* current = pending.back();
        pending.pop_back();
        if (current->variables) {
            THashListIterator it(current->variables);
            while (THashListObject* item = it.next()) {
                auto* var = static_cast<TKelnoVar*>(item);
                if (var == object) return true;
                if (holdsAnything(var)) pending.push_back(var);
            }
        }
        const TList* objects = current->elementObjects();
        const int n = objects ? objects->count() : 0;
        for (int i = 0; i < n; ++i) {
            TKelnoVar* element = elementAt(objects, i);
            if (element == object) return true;
            if (element && holdsAnything(element)) pending.push_back(element);
        }
    }
    return false;
}

}  // namespace

// --- assignment ---------------------------------------------------------------------------------

void TKelnoVar::writeObject(TKelnoVar* source) {
    if (isReadOnly() || source == this) return;
    if (source && source->objectKind != objectNative && liesWithin(source, this)) {
        // An object assigned into one of its own elements or variables: moving or copying it
        // in place would make this object hold itself (an ownership cycle nothing frees), so
        // the value is taken from a snapshot of the source as it was before the assignment.
        std::unique_ptr<TKelnoVar> snapshot(source->clone());
        snapshot->objectKind = source->objectKind;
        writeObject(snapshot.get());
        return;
    }
    if (parent) parent->invalidateString();
    if (!source || source->objectKind == objectPlain) {
        copyFrom(source);
        return;
    }
    TKelnoVarLink* sourceLink = source->reference;
    if (source->valueKind == valueObject && sourceLink && sourceLink->target != this) {
        // Counted first: the link may be the one this value holds already.
        ++sourceLink->referenceCount;
        clearReference();
        reference = sourceLink;
        valueKind = valueObject;
        return;
    }
    valueKind = source->valueKind;
    number = source->number;
    text = source->text;
    clearReference();
    arrayMarker = source->arrayMarker;
    textValid = source->textValid;
    if (hasElementList()) {
        deleteElementObjects();
        textValid = 0;
        invalidateParents();
    }
    clearScriptVars();
    if (source->objectKind == objectNative) {
        setReference(source);
    } else if (source->objectKind == objectTemporary) {
        // The temporary gives up its elements and script variables instead of being copied, so
        // returning a large array from a call costs no copy.
        delete elementStore.takeList();
        TNumberCells::release(elementStore.takeCells());
        elementStore = std::exchange(source->elementStore, TElementStore());
        if (TList* moved = elementStore.list()) {
            for (int i = 0; i < moved->count(); ++i) {
                if (TKelnoVar* element = elementAt(moved, i)) element->parent = this;
            }
        }
        std::swap(variables, source->variables);
    }
}

// --- deep copies --------------------------------------------------------------------------------

void TKelnoVar::copyFrom(TKelnoVar* source) {
    if (source == this || isReadOnly()) return;
    if (copyDepth >= maxCopyDepth) {
        if (!copyCutLogged) {
            copyCutLogged = true;
            logFailure("Copy stopped at 256 nested levels; deeper values were left out", "scripts");
        }
        return;
    }
    CopyDepthStep step;
    if (copyDepth == 1) copyCutLogged = false;
    clearReference();
    if (!source) {
        if (hasElementList()) {
            deleteElementObjects();
            textValid = 0;
            invalidateParents();
        }
        clearScriptVars();
        return;
    }

    // The old elements and script variables stay aside until the end: the source may live
    // among them. An empty table (every fresh copy has one) holds nothing to keep or set aside.
    TList* oldElements = elementStore.takeList();
    TNumberCells* oldNumbers = elementStore.takeCells();
    THashList* oldVariables = nullptr;
    if (!variables || variables->count() > 0) {
        auto* kept = new THashList;
        moveObjectVarsTo(kept);
        // Null, or a table with entries: never the shared empty one.
        oldVariables = ownVariablesIfMade();
        variables = kept;
    }

    valueKind = source->valueKind;
    number = source->number;
    text = source->text;
    // A reference to this very object is not kept: the value then reads as the object itself.
    if (source->reference && source->reference->target != this) {
        reference = source->reference;
        ++reference->referenceCount;
    }
    arrayMarker = source->arrayMarker;
    textValid = source->textValid;

    if (const TNumberCells* from = source->elementStore.cells()) {
        // A number buffer copies as one block.
        if (from == TNumberCells::empty() || from->count == 0) {
            elementStore.setCells(TNumberCells::empty());
        } else {
            TNumberCells* cells = TNumberCells::make(from->count);
            cells->count = from->count;
            std::memcpy(cells->values(), from->values(), sizeof(double) * static_cast<size_t>(from->count));
            elementStore.setCells(cells);
        }
    } else if (const TList* sourceElements = source->elementStore.list()) {
        auto* elements = new TList;
        elements->setCapacity(sourceElements->count());
        elementStore.setList(elements);
        for (int i = 0; i < sourceElements->count(); ++i) {
            TKelnoVar* from = elementAt(sourceElements, i);
            if (!from) continue;
            auto* element = new TKelnoVar(from->name);
            if (isPlainLeaf(from)) {
                // Most elements hold just a number or a text: the value fields are the whole copy.
                element->valueKind = from->valueKind;
                element->number = from->number;
                element->text = from->text;
                element->arrayMarker = from->arrayMarker;
                element->textValid = from->textValid;
            } else {
                element->copyFrom(from);
            }
            element->parent = this;
            elements->add(element);
        }
    }
    if (!textValid) invalidateParents();

    // Listed class properties travel too, except between two plain base objects without
    // script state, which have nothing to copy.
    TProperties* baseTable = TKelnoVarProperties::get();
    if (source->classTable && !(source->classTable == baseTable && classTable == baseTable &&
                                !source->scriptState && !scriptState)) {
        const bool wasCopying = std::exchange(copyInProgress, true);
        THashListIterator it(source->classTable);
        while (THashListObject* object = it.next()) {
            auto* entry = static_cast<TScriptProperty*>(object);
            if (!entry->typeLetter || !entry->listed) continue;
            TKelnoVar* owner = nullptr;
            TScriptProperty* found = classTable ? findProperty(entry->getName(), owner) : nullptr;
            if (found) {
                if (found->typeLetter) copyPropertyValue(entry, source, found, owner);
            } else if (TKelnoVar* var = createVar(entry->getName())) {
                copyPropertyIntoVar(entry, source, var);
            }
        }
        copyInProgress = wasCopying;
    }

    // A name already present (a native variable kept above, or one made for a property) keeps
    // what it has.
    if (source->variables && source->variables->count() > 0 && variables) {
        THashListIterator it(source->variables);
        while (THashListObject* object = it.next()) {
            auto* from = static_cast<TKelnoVar*>(object);
            if (variables->find(from->name)) continue;
            if (TKelnoVar* var = createVar(from->name)) var->copyFrom(from);
        }
    }

    if (oldElements) {
        for (int i = 0; i < oldElements->count(); ++i) {
            if (TKelnoVar* element = elementAt(oldElements, i)) {
                element->parent = nullptr;
                deleteOwnedObject(element);
            }
        }
        delete oldElements;
    }
    TNumberCells::release(oldNumbers);
    deleteVariablesOf(oldVariables);
    delete oldVariables;
}

int64_t TKelnoVar::elementsOfCopy(int64_t atMost) const {
    if (!hasElementList()) return 0;
    int64_t count = 0;
    std::vector<const TKelnoVar*> pending{this};
    while (!pending.empty() && count <= atMost) {
        const TKelnoVar* holder = pending.back();
        pending.pop_back();
        count += holder->elementCount();
        const TList* objects = holder->elementObjects();
        if (!objects) continue;
        for (int i = 0; i < objects->count(); ++i) {
            const TKelnoVar* element = elementAt(objects, i);
            if (element && element->hasElementList()) pending.push_back(element);
        }
    }
    return count;
}

TKelnoVar* TKelnoVar::clone() {
    auto* copy = new TKelnoVar(name);
    copy->copyFrom(this);
    return copy;
}

void TKelnoVar::copyVarsFrom(TKelnoVar* source) {
    if (!variables) return;
    THashList natives;
    moveObjectVarsTo(&natives);
    // Natives found means a table of the object's own, which takes them back.
    if (THashList* own = ownVariablesIfMade()) {
        deleteVariablesOf(own);
        natives.forEachObject([own](THashListObject* object) { own->add(object); });
    }
    natives.clear(false);
    if (!source || !source->variables || source == this) return;
    THashListIterator it(source->variables);
    while (THashListObject* object = it.next()) {
        auto* from = static_cast<TKelnoVar*>(object);
        if (from->objectKind == objectNative || variables->find(from->name)) continue;
        if (TKelnoVar* var = createVar(from->name)) var->copyFrom(from);
    }
}

// --- arrays and entries -------------------------------------------------------------------------

void TKelnoVar::dropArray() {
    deleteElements();
    arrayMarker = 0;
    textValid = 1;
}

void TKelnoVar::addTextEntry(const TString& entryName, const TString& entryText) {
    // A read-only native object takes no elements, as with the other element insertions.
    if (isReadOnly()) return;
    auto* entry = new TKelnoVar(entryName);
    auto* textElement = new TKelnoVar("text");
    textElement->writeString(entryText);
    entry->insertArrayCell(-1, textElement);
    insertArrayCell(-1, entry);
}

TString TKelnoVar::getTextEntry(const TString& entryName) {
    TKelnoVar* entry = findElementByName(entryName);
    TKelnoVar* textElement = entry ? entry->findElementByName("text") : nullptr;
    return textElement ? textElement->readString() : TString();
}

// --- joined classes -----------------------------------------------------------------------------

void TKelnoVar::joinClass(const TString& className) {
    if (TScriptState* state = createScriptState()) state->joinClass(className, false);
}

void TKelnoVar::leaveClass(const TString& className) {
    if (TScriptState* state = createScriptState()) state->addClassToLeave(className);
}
