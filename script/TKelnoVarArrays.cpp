// TKelnoVar as an array: the element operations, searching, sorting and slicing, and the folder
// listing that fills an array.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/THashList.h"
#include "base/TStringList.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"

namespace {

// The mode of the sort in progress, read by the compare function (TList::sort passes no
// context). Sorts are never nested: a compare only reads the keys made before the sort.
uint8_t sortByNumber = 0;
uint8_t sortAscending = 1;

// 1 when a goes after b. Equal keys (and missing elements or keys) give 0, so that the stable
// sort keeps them in their order in both directions.
int compareSortKeys(void* a, void* b) {
    auto* first = static_cast<TKelnoVar*>(a);
    auto* second = static_cast<TKelnoVar*>(b);
    if (!first || !second || !first->sortKey() || !second->sortKey()) return 0;
    int order = 0;
    if (sortByNumber) {
        const double x = first->sortKey()->number;
        const double y = second->sortKey()->number;
        order = y > x ? -1 : (x > y ? 1 : 0);
    } else {
        const TString& x = first->sortKey()->text;
        const TString& y = second->sortKey()->text;
        order = y.isGreaterNoCase(x) ? -1 : (x.isGreaterNoCase(y) ? 1 : 0);
    }
    return sortAscending ? order : -order;
}

// Whether containsObject has anything to look into below an object.
bool hasContents(const TKelnoVar* object) {
    if (!object->variables) return false;
    // Number cells hold no objects: only element objects are looked into.
    const TList* objects = object->elementObjects();
    return object->variables->count() > 0 || (objects && objects->count() > 0);
}

TKelnoVarSortKey* keyOf(TKelnoVar* element) {
    return element->ensureSortKey();
}

// The cell range first..first+count-1 of a size, clamped: a negative count runs to the end.
void clampRange(int size, int start, int count, int& first, int& end) {
    first = std::clamp(start, 0, size);
    const int64_t wanted = count < 0 ? size : static_cast<int64_t>(first) + count;
    end = static_cast<int>(std::min<int64_t>(wanted, size));
}

void appendFolderEntries(TKelnoVar* array, const TString& folder, const TString& pattern,
                         const TString& prefix, bool recursive, int depth) {
    // Folder links can form loops; the listing stops as deep as folder copies do.
    if (depth > copyFolderMaxDepth) {
        logFailure("Folder listing stopped at " + TString(copyFolderMaxDepth) + " nested folders: " + folder,
                   "files");
        return;
    }
    TStringList* entries = listFolder(folder, pattern, true, true);
    if (!entries) return;
    for (int i = 0; i < entries->count(); ++i) {
        const TString& entryName = entries->at(i);
        const TString path = folder + entryName;
        const TString shownName = prefix + entryName;
        auto* element = new TKelnoVar(shownName);
        element->writeString(shownName);
        array->insertArrayCell(-1, element);
        const bool isFolder = folderExists(path);
        if (TKelnoVar* size = element->createVar("filesize")) size->writeFloat(getFileSize(path));
        if (TKelnoVar* flag = element->createVar("isfolder")) flag->writeString(isFolder ? "true" : "false");
        if (recursive && isFolder)
            appendFolderEntries(array, path + "/", pattern, shownName + "/", true, depth + 1);
    }
    delete entries;
}

// A new plain element written by `write`, inserted before index (out of range appends); the object
// becomes an array. Null when the object is read-only.
template <typename Write>
TKelnoVar* insertNewCell(TKelnoVar* array, int index, Write write) {
    if (array->isReadOnly()) return nullptr;
    array->valueKind = TKelnoVar::valueObject;
    array->arrayMarker = TKelnoVar::arrayMarkerArray;
    auto* element = new TKelnoVar;
    write(element);
    array->insertArrayCell(index, element);
    return element;
}

}  // namespace

// --- number buffer ------------------------------------------------------------------------------

TNumberCells* TNumberCells::make(int32_t capacity) {
    capacity = std::max(capacity, 1);
    void* block = ::operator new(sizeof(TNumberCells) + sizeof(double) * static_cast<size_t>(capacity));
    auto* cells = new (block) TNumberCells;
    cells->capacity = capacity;
    return cells;
}

void TNumberCells::release(TNumberCells* cells) {
    if (!cells || cells == empty()) return;
    cells->~TNumberCells();
    ::operator delete(cells);
}

TNumberCells* TNumberCells::empty() {
    static TNumberCells none;
    return &none;
}

TString TKelnoVar::numberText(double value) {
    // NaN compares false here and prints as 0 through the number formatter.
    return std::fabs(value) < 0.0001 ? TString("0") : TString(value);
}

void TKelnoVar::makeElementObjects() const {
    TNumberCells* cells = elementStore.takeCells();
    if (!cells) return;
    // The same objects insertArrayCellFloat makes: a plain element holding the number.
    auto* list = new TList;
    list->setCapacity(cells->count);
    const double* values = cells->values();
    for (int32_t i = 0; i < cells->count; ++i) {
        auto* element = new TKelnoVar;
        element->writeFloat(values[i]);
        element->parent = const_cast<TKelnoVar*>(this);
        list->add(element);
    }
    TNumberCells::release(cells);
    elementStore.setList(list);
}

TList* TKelnoVar::elementList() const {
    if (elementStore.cells()) makeElementObjects();
    return elementStore.list();
}

TList* TKelnoVar::ensureElementList() {
    if (!elementList()) elementStore.setList(new TList);
    return elementStore.list();
}

int TKelnoVar::elementCount() const {
    if (const TNumberCells* cells = elementStore.cells()) return cells->count;
    const TList* elements = elementStore.list();
    return elements ? elements->count() : 0;
}

bool TKelnoVar::reserveNumberCell() {
    TNumberCells* held = elementStore.cells();
    TNumberCells* cells = held ? held : TNumberCells::empty();
    if (cells->count < cells->capacity) {
        elementStore.setCells(cells);
        return true;
    }
    if (cells->count >= INT32_MAX / 2) return false;
    TNumberCells* grown = TNumberCells::make(std::max(cells->capacity * 2, 4));
    grown->count = cells->count;
    if (cells->count > 0) std::memcpy(grown->values(), cells->values(), sizeof(double) * cells->count);
    TNumberCells::release(cells);
    elementStore.setCells(grown);
    return true;
}

bool TKelnoVar::insertNumber(int index, double value) {
    // Native objects keep their own elements, a derived class's insert may do more than store,
    // and element objects once made stay objects.
    if (objectKind == objectNative || !isPlainClass() || elementStore.list())
        return insertArrayCellFloat(index, value) != nullptr;
    if (isReadOnly() || !reserveNumberCell()) return false;
    valueKind = valueObject;
    arrayMarker = arrayMarkerArray;
    TNumberCells* cells = elementStore.cells();
    double* values = cells->values();
    const int32_t count = cells->count;
    if (index < 0 || index > count) index = count;
    std::memmove(values + index + 1, values + index, sizeof(double) * static_cast<size_t>(count - index));
    values[index] = value;
    cells->count = count + 1;
    invalidateString();
    return true;
}

bool TKelnoVar::appendNumbers(int count, double value) {
    const bool buffered = objectKind != objectNative && isPlainClass() && !elementStore.list();
    TNumberCells* cells = elementStore.cells();
    if (count <= 0) {
        if (buffered && !cells && !isReadOnly()) elementStore.setCells(TNumberCells::empty());
        return true;
    }
    if (!buffered) {
        for (int i = 0; i < count; ++i) {
            if (!insertArrayCellFloat(-1, value)) return false;
        }
        return true;
    }
    if (isReadOnly()) return false;
    const int32_t had = cells ? cells->count : 0;
    if (count > INT32_MAX / 2 - had) return false;
    if (!cells || cells->capacity - had < count) {
        // Grown once to the size asked for: a new array of n numbers is one block.
        TNumberCells* grown = TNumberCells::make(had + count);
        grown->count = had;
        if (had > 0) std::memcpy(grown->values(), cells->values(), sizeof(double) * had);
        TNumberCells::release(cells);
        elementStore.setCells(grown);
        cells = grown;
    }
    std::fill_n(cells->values() + had, count, value);
    cells->count = had + count;
    valueKind = valueObject;
    arrayMarker = arrayMarkerArray;
    invalidateString();
    return true;
}

// --- element list -------------------------------------------------------------------------------

void TKelnoVar::clearArray() {
    deleteElementObjects();
    invalidateString();
}

void TKelnoVar::insertArrayCell(int index, TKelnoVar* element) {
    if (!element) return;
    // An object cannot hold itself or an array above it: deleting the array would delete it
    // twice.
    for (TKelnoVar* above = this; above; above = above->parent) {
        if (above == element) return;
    }
    // Nor may two arrays hold one element (or one array hold it twice): it leaves the array
    // that held it.
    if (TKelnoVar* previous = element->parent) {
        if (TList* siblings = previous->elementStore.list()) siblings->remove(element);
        previous->invalidateString();
    }
    TList* elements = ensureElementList();
    if (index < 0 || index > elements->count()) index = elements->count();
    elements->insert(index, element);
    element->parent = this;
    arrayMarker = arrayMarkerArray;
    invalidateString();
}

int TKelnoVar::getArraySize() {
    return elementCount();
}

double TKelnoVar::getArrayCellFloat(int index) {
    if (elementStore.cells()) {
        double value = 0;
        return numberCellAt(index, value) ? value : 0;
    }
    TKelnoVar* element = elementAt(elementStore.list(), index);
    return element ? element->readFloat() : 0;
}

TString TKelnoVar::getArrayCellString(int index) {
    if (elementStore.cells()) {
        double value = 0;
        return numberCellAt(index, value) ? numberText(value) : TString();
    }
    TKelnoVar* element = elementAt(elementStore.list(), index);
    return element ? element->readString() : TString();
}

TKelnoVar* TKelnoVar::getArrayCellObject(int index) {
    TKelnoVar* element = elementAt(elementList(), index);
    return element ? element->readObject() : nullptr;
}

void TKelnoVar::setArrayCellFloat(int index, double value) {
    if (isReadOnly()) return;
    if (TNumberCells* cells = elementStore.cells()) {
        if (index < 0 || index >= cells->count) return;
        cells->values()[index] = value;
        invalidateString();
        return;
    }
    TKelnoVar* element = elementAt(elementStore.list(), index);
    if (!element) return;
    element->writeFloat(value);
    invalidateString();
}

void TKelnoVar::setArrayCellString(int index, const TString& value) {
    if (isReadOnly()) return;
    TKelnoVar* element = elementAt(elementList(), index);
    if (!element) return;
    element->writeString(value);
    invalidateString();
}

void TKelnoVar::setArrayCellObject(int index, TKelnoVar* value) {
    if (isReadOnly()) return;
    TKelnoVar* element = elementAt(elementList(), index);
    if (!element) return;
    element->writeObject(value);
    invalidateString();
}

void TKelnoVar::deleteArrayCell(int index) {
    if (isReadOnly() || index < 0 || index >= elementCount()) return;
    if (TNumberCells* cells = elementStore.cells()) {
        double* values = cells->values();
        std::memmove(values + index, values + index + 1,
                     sizeof(double) * static_cast<size_t>(cells->count - index - 1));
        --cells->count;
        invalidateString();
        return;
    }
    TList* elements = elementStore.list();
    TKelnoVar* element = elementAt(elements, index);
    elements->removeAt(index);
    if (element) {
        element->parent = nullptr;
        // Native and temporary elements belong elsewhere: they are only detached.
        if (element->objectKind == objectPlain) deleteOwnedObject(element);
    }
    invalidateString();
}

TKelnoVar* TKelnoVar::insertArrayCellFloat(int index, double value) {
    return insertNewCell(this, index, [&](TKelnoVar* element) { element->writeFloat(value); });
}

TKelnoVar* TKelnoVar::insertArrayCellString(int index, const TString& value) {
    return insertNewCell(this, index, [&](TKelnoVar* element) { element->writeString(value); });
}

TKelnoVar* TKelnoVar::insertArrayCellObject(int index, TKelnoVar* value) {
    return insertNewCell(this, index, [&](TKelnoVar* element) { element->writeObject(value); });
}

// --- searching --------------------------------------------------------------------------------

int TKelnoVar::indexOfFloat(double value) {
    const int n = getArraySize();
    for (int i = 0; i < n; ++i) {
        if (std::fabs(getArrayCellFloat(i) - value) < 0.0001) return i;
    }
    return -1;
}

int TKelnoVar::indexOfString(const TString& value) {
    const int n = getArraySize();
    for (int i = 0; i < n; ++i) {
        if (getArrayCellString(i) == value) return i;
    }
    return -1;
}

int TKelnoVar::indexOfObject(TKelnoVar* object) {
    // Number cells have no objects yet, so none of them is that object.
    if (elementStore.cells()) return -1;
    const int n = getArraySize();
    for (int i = 0; i < n; ++i) {
        if (getArrayCellObject(i) == object) return i;
    }
    return -1;
}

TKelnoVar* TKelnoVar::findElementByName(const TString& elementName) {
    const int n = getArraySize();
    for (int i = 0; i < n; ++i) {
        TKelnoVar* object = getArrayCellObject(i);
        if (object && object->name.equalsNoCase(elementName)) return object;
    }
    return nullptr;
}

bool TKelnoVar::containsObject(TKelnoVar* object) {
    if (!object || !variables) return false;
    // Scripts nest variables and elements without limit: the search keeps its own stack of
    // objects still to look into. An object without variable table is not looked into.
    std::vector<TKelnoVar*> pending;
    TKelnoVar* current = this;
    for (;;) {
        if (current->variables) {
            THashListIterator it(current->variables);
            while (THashListObject* item = it.next()) {
                auto* var = static_cast<TKelnoVar*>(item);
                if (var == object) return true;
                if (hasContents(var)) pending.push_back(var);
            }
            const TList* elements = current->elementStore.list();
            const int n = elements ? elements->count() : 0;
            for (int i = 0; i < n; ++i) {
                TKelnoVar* element = elementAt(elements, i);
                if (!element) continue;
                if (element == object) return true;
                if (hasContents(element)) pending.push_back(element);
            }
        }
        if (pending.empty()) return false;
        current = pending.back();
        pending.pop_back();
    }
}

// --- sorting ----------------------------------------------------------------------------------

void TKelnoVar::sortElementsByText(bool ascending) {
    TList* elements = elementList();
    if (!elements) return;
    const int n = elements->count();
    for (int i = 0; i < n; ++i) {
        TKelnoVar* element = elementAt(elements, i);
        if (!element) continue;
        TKelnoVar* object = element->readObject();
        keyOf(element)->text = object ? object->readString() : TString();
    }
    sortByNumber = 0;
    sortAscending = ascending ? 1 : 0;
    elements->sort(compareSortKeys);
    // The order changed, so the cached array text is stale.
    invalidateString();
}

void TKelnoVar::sortElementsByMember(const TString& member, const TString& typeWord, bool ascending) {
    TList* elements = elementList();
    if (!elements) return;
    const bool byNumber = typeWord != "string";
    const uint32_t hash = getNameHash(member);
    const int n = elements->count();
    for (int i = 0; i < n; ++i) {
        TKelnoVar* element = elementAt(elements, i);
        if (!element) continue;
        TKelnoVarSortKey* key = keyOf(element);
        TKelnoVar* object = element->readObject();
        TKelnoVar* owner = nullptr;
        TScriptProperty* entry = object ? object->findPropertyHashed(hash, member, owner) : nullptr;
        TKelnoVar* var = object && !entry ? object->findVar(member) : nullptr;
        if (byNumber) {
            key->number = entry ? entry->readFloat(owner) : (var ? var->readFloat() : 0);
        } else {
            key->text = entry ? entry->readString(owner) : (var ? var->readString() : TString());
        }
    }
    sortByNumber = byNumber ? 1 : 0;
    sortAscending = ascending ? 1 : 0;
    elements->sort(compareSortKeys);
    invalidateString();
}

// --- slicing and bulk insertion ---------------------------------------------------------------------

TKelnoVar* TKelnoVar::subarray2(int start, int count, int start2, int count2) {
    TKelnoVar* result = machineServices().newArrayVar(true);
    if (!result) return nullptr;
    int first = 0;
    int end = 0;
    clampRange(getArraySize(), start, count, first, end);
    for (int i = first; i < end; ++i) {
        TKelnoVar* row = machineServices().newArrayVar(false);
        if (!row) continue;
        // A cell that stands for no object (its target was destroyed) gives an empty row.
        if (TKelnoVar* source = getArrayCellObject(i)) {
            int firstCell = 0;
            int endCell = 0;
            clampRange(source->getArraySize(), start2, count2, firstCell, endCell);
            for (int j = firstCell; j < endCell; ++j)
                row->insertArrayCellObject(-1, source->getArrayCellObject(j));
        }
        result->insertArrayCell(-1, row);
    }
    return result;
}

TKelnoVar* TKelnoVar::addArrayMember(const TString& memberName) {
    TKelnoVar* element = insertArrayCellString(-1, TString());
    if (element) element->name = memberName;
    return element;
}

TKelnoVar* TKelnoVar::addNamedString(const TString& memberName, const TString& value) {
    TKelnoVar* element = insertArrayCellString(-1, value);
    if (element) element->name = memberName;
    return element;
}

void TKelnoVar::addArray(TKelnoVar* array) {
    if (isReadOnly() || !array) return;
    // Counted first: adding an array to itself copies the cells it had.
    const int n = array->getArraySize();
    for (int i = 0; i < n; ++i) insertArrayCellObject(-1, array->getArrayCellObject(i));
}

void TKelnoVar::insertArray(int index, TKelnoVar* array) {
    if (isReadOnly() || !array) return;
    // Inserting from the last cell to the first at one index keeps their order; an index that
    // appends must therefore be the count itself, or the cells would arrive reversed.
    const int count = getArraySize();
    if (index < 0 || index > count) index = count;
    const int n = array->getArraySize();
    if (array == this) {
        // Each insertion moves this array's own cells: take them all first.
        std::vector<TKelnoVar*> cells;
        for (int i = 0; i < n; ++i) cells.push_back(getArrayCellObject(i));
        for (int i = n - 1; i >= 0; --i) insertArrayCellObject(index, cells[i]);
        return;
    }
    for (int i = n - 1; i >= 0; --i) insertArrayCellObject(index, array->getArrayCellObject(i));
}

// --- folders ----------------------------------------------------------------------------------------

void TKelnoVar::addFolderEntries(const TString& folder, const TString& pattern, const TString& prefix,
                                 bool recursive) {
    appendFolderEntries(this, folder, pattern, prefix, recursive, 0);
}
