// The universe's mark-and-sweep collector over its native objects, the two walks it runs on
// script objects, and the script function rungarbagecollector.
//
// Roots are found by counting instead of tracing from every variable: each native object's link
// knows how many values refer to it (referenceCount); the mark walk counts how many of those
// sit inside native objects (markCount). A native object referred to from anywhere else (a
// script variable, a plain object, engine code holding a value), or pinned by engine code, is a
// root. Everything reachable from a root through native objects is kept; the rest is released.
//
// The counting walk already visits every reference a native object holds, so a collection
// records those links per object; keeping an object then follows its recorded links instead of
// walking its tree a second time. Both the walks and the keeping use their own work lists:
// script data can nest and chain deeper than the native stack allows.

#include <algorithm>
#include <vector>

#include "base/Clock.h"
#include "base/Profiler.h"
#include "script/ScriptMachineServices.h"
#include "script/TKelnoVarLink.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TStaticVar.h"

namespace {

// Work lists, kept between collections so that a collection allocates nothing once they have
// grown. Game thread only.
template <typename T>
std::vector<T>& workList() {
    static auto* const list = new std::vector<T>;
    return *list;
}

std::vector<TKelnoVar*>& referenceWalkStack() {
    static auto* const stack = new std::vector<TKelnoVar*>;
    return *stack;
}

std::vector<TKelnoVar*>& treeWalkStack() {
    static auto* const stack = new std::vector<TKelnoVar*>;
    return *stack;
}

// The collection that is running: the links found in each native object's tree, by the
// object's place in the native-object list.
struct RunningCollection {
    TScriptUniverse* universe = nullptr;
    std::vector<uint32_t> firstLink;  // native i's links are links[firstLink[i]..firstLink[i+1])
    std::vector<TKelnoVarLink*> links;
    std::vector<TKelnoVar*> ownedNatives;  // native elements and variables met by the walk
    int kept = 0;                          // objects of the list found reachable
};

RunningCollection& currentCollection() {
    static auto* const collection = new RunningCollection;
    return *collection;
}

// Objects waiting to be kept: native objects with recorded links, and trees to walk.
// markAsNonGarbage calls made while keeping go onto these lists instead of recursing.
std::vector<TStaticVar*>& pendingRecorded() {
    static auto* const pending = new std::vector<TStaticVar*>;
    return *pending;
}

std::vector<TKelnoVar*>& pendingTrees() {
    static auto* const pending = new std::vector<TKelnoVar*>;
    return *pending;
}

bool keeping = false;

// Pushes the elements and the dynamic variables of node.
void pushChildren(TKelnoVar* node, std::vector<TKelnoVar*>& stack) {
    if (const TList* elements = node->elements) {
        const int n = elements->count();
        for (int i = 0; i < n; ++i) {
            if (auto* element = static_cast<TKelnoVar*>(elements->get(i))) stack.push_back(element);
        }
    }
    if (node->variables && node->variables->count() > 0) {
        THashListIterator it(node->variables);
        while (THashListObject* object = it.next()) stack.push_back(static_cast<TKelnoVar*>(object));
    }
}

// The counting walk of markReferences. Links found go to links and native elements and
// variables (not entered) to owned, when given.
void countReferences(TKelnoVar* root, std::vector<TKelnoVarLink*>* links, std::vector<TKelnoVar*>* owned) {
    std::vector<TKelnoVar*>& stack = referenceWalkStack();
    const size_t base = stack.size();
    stack.push_back(root);
    while (stack.size() > base) {
        TKelnoVar* node = stack.back();
        stack.pop_back();
        if (TKelnoVarLink* link = node->reference) {
            ++link->markCount;
            if (links) links->push_back(link);
        }
        const size_t pushed = stack.size();
        pushChildren(node, stack);
        size_t kept = pushed;
        for (size_t i = pushed; i < stack.size(); ++i) {
            TKelnoVar* child = stack[i];
            if (child->objectKind == TKelnoVar::objectNative) {
                if (owned) owned->push_back(child);
            } else {
                stack[kept++] = child;
            }
        }
        stack.resize(kept);
    }
}

bool hasRecordedLinks(const TStaticVar* native) {
    const RunningCollection& collection = currentCollection();
    if (!collection.universe || native->universe != collection.universe) return false;
    const int index = native->nativeIndex;
    return index >= 0 && static_cast<size_t>(index) + 1 < collection.firstLink.size() &&
           collection.universe->nativeObjects->get(index) == native;
}

// markAsNonGarbage on what the value of node stands for, when that is another object.
void keepTargetOf(TKelnoVar* node) {
    TKelnoVar* target = node->readObject();
    if (target && target != node) target->markAsNonGarbage();
}

// Works off both pending lists; calls made meanwhile only add to them.
void keepPending() {
    if (keeping) return;
    keeping = true;
    std::vector<TStaticVar*>& recorded = pendingRecorded();
    std::vector<TKelnoVar*>& trees = pendingTrees();
    std::vector<TKelnoVar*>& stack = treeWalkStack();
    const RunningCollection& collection = currentCollection();
    while (!recorded.empty() || !trees.empty()) {
        if (!recorded.empty()) {
            TStaticVar* native = recorded.back();
            recorded.pop_back();
            keepTargetOf(native);
            const uint32_t end = collection.firstLink[native->nativeIndex + 1];
            for (uint32_t k = collection.firstLink[native->nativeIndex]; k < end; ++k) {
                TKelnoVar* target = collection.links[k]->target;
                if (!target) continue;
                if (TKelnoVar* object = target->readObject()) object->markAsNonGarbage();
            }
            continue;
        }
        TKelnoVar* tree = trees.back();
        trees.pop_back();
        stack.push_back(tree);
        while (!stack.empty()) {
            TKelnoVar* node = stack.back();
            stack.pop_back();
            if (TKelnoVar* target = node->readObject()) target->markAsNonGarbage();
            pushChildren(node, stack);
        }
    }
    keeping = false;
}

TNativeValue runGarbageCollectorFunction(std::span<const TNativeValue>) {
    if (currentUniverse) currentUniverse->collectGarbage();
    return {};
}

// The global function, registered before the program starts; owned by the global table.
[[maybe_unused]] TScriptProperty* const runGarbageCollectorEntry =
    new TScriptProperty("rungarbagecollector", 'v', "", runGarbageCollectorFunction);

}  // namespace

void TKelnoVar::markReferences() {
    // A native element or variable is not entered (a registered one counts its own; what an
    // unregistered one holds counts as held from outside, or its targets could be freed under
    // it) but kept: it lives and dies with this object, and the sweep must not delete an object
    // that its owner's table still holds.
    std::vector<TKelnoVar*>& owned = workList<TKelnoVar*>();
    const size_t base = owned.size();
    countReferences(this, nullptr, &owned);
    for (size_t i = base; i < owned.size(); ++i) owned[i]->markAsNonGarbage();
    owned.resize(base);
}

void TKelnoVar::markTreeAsNonGarbage() {
    pendingTrees().push_back(this);
    keepPending();
}

void TStaticVar::markAsNonGarbage() {
    if (!garbage) return;
    garbage = 0;
    if (hasRecordedLinks(this)) {
        ++currentCollection().kept;
        pendingRecorded().push_back(this);
        keepPending();
    } else {
        markTreeAsNonGarbage();
    }
}

void TScriptUniverse::compactNativeObjects() {
    TList& natives = *nativeObjects;
    const int n = natives.count();
    int first = 0;
    while (first < n && natives.get(first)) ++first;
    if (first == n) return;
    // Only the objects behind the first gap move.
    int kept = first;
    for (int i = first + 1; i < n; ++i) {
        auto* native = static_cast<TStaticVar*>(natives.get(i));
        if (!native) continue;
        native->nativeIndex = kept;
        natives.set(kept++, native);
    }
    for (int i = n - 1; i >= kept; --i) natives.removeAt(i);
}

void TScriptUniverse::collectGarbage() {
    lastCollection = getAbsoluteTime();
    PROFILE_SECTION("GarbageCollector");
    if (!nativeObjects) return;
    TList& natives = *nativeObjects;
    compactNativeObjects();
    const int n = natives.count();

    // The objects lie wherever the heap put them: the walks over the list fetch a few objects
    // ahead of the one they work on.
    constexpr int ahead = 8;
    for (int i = 0; i < n; ++i) {
        __builtin_prefetch(natives.get(i + ahead));
        auto* native = static_cast<TStaticVar*>(natives.get(i));
        native->garbage = 1;
        if (native->ownLink) native->ownLink->markCount = 0;
    }

    // Count (markReferences), recording each object's links on the way. Native elements and
    // variables are kept only once every object's links are recorded.
    RunningCollection& collection = currentCollection();
    collection.firstLink.clear();
    collection.links.clear();
    collection.ownedNatives.clear();
    collection.firstLink.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        __builtin_prefetch(natives.get(i + ahead));
        collection.firstLink.push_back(static_cast<uint32_t>(collection.links.size()));
        countReferences(static_cast<TStaticVar*>(natives.get(i)), &collection.links,
                        &collection.ownedNatives);
    }
    collection.firstLink.push_back(static_cast<uint32_t>(collection.links.size()));
    collection.kept = 0;
    collection.universe = this;

    for (TKelnoVar* owned : collection.ownedNatives) owned->markAsNonGarbage();
    for (int i = 0; i < n; ++i) {
        __builtin_prefetch(natives.get(i + ahead));
        auto* native = static_cast<TStaticVar*>(natives.get(i));
        const TKelnoVarLink* link = native->ownLink;
        const bool heldOutside = link && link->referenceCount > 0 && link->referenceCount > link->markCount;
        if (heldOutside || native->pinCount > 0) native->markAsNonGarbage();
    }
    collection.universe = nullptr;
    if (collection.kept == n) return;

    // A release leaves null slots (an object also deletes what it owns); the bound allows for a
    // list that shrinks all the same.
    for (int i = natives.count() - 1; i >= 0; i = std::min(i - 1, natives.count() - 1)) {
        auto* native = static_cast<TStaticVar*>(natives.get(i));
        if (native && native->garbage) releaseVar(native);
    }
    compactNativeObjects();
}
