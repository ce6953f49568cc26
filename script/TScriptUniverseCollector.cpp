// The universe's mark-and-sweep collector over its native objects and the two walks it runs on
// script objects (the script function rungarbagecollector is in CollectorFunctions.cpp).
//
// Roots are found by counting instead of tracing from every variable: each native object's link
// knows how many values refer to it (referenceCount); the mark walk counts how many of those
// sit inside native objects (markCount). A native object referred to from anywhere else (a
// script variable, a plain object, engine code holding a value), or pinned by engine code, is a
// root. Everything reachable from a root through native objects is kept; the rest is released.
//
// The counting walk already visits every reference a native object holds, so a collection
// records their targets per object; keeping an object then follows its recorded targets instead
// of walking its tree a second time. Both the walks and the keeping use their own work lists:
// script data can nest and chain deeper than the native stack allows.
//
// A collection over many objects is bound by memory traffic rather than by instructions: each
// object and what it holds lie in several places on the heap. So the collection fetches every
// object as few times as it can: counting also sets the mark and notes what finding the roots
// and keeping need (targets, ownLinks, pins), counts carry the collection's stamp instead of
// being cleared by a pass of their own, and the walk over the list fetches a few objects ahead.

#include <algorithm>
#include <vector>

#include "base/Clock.h"
#include "base/Profiler.h"
#include "script/TKelnoVarLink.h"
#include "script/TScriptUniverse.h"
#include "script/TStaticVar.h"
#include "script/hooks.h"

namespace {

// Everything a collection works with, kept between collections so that a collection allocates
// nothing once its lists have grown. Game thread only.
struct Collector {
    // --- the running collection (universe is null outside one) ---------------------------
    TScriptUniverse* universe = nullptr;
    // Names the running collection in the counts it makes (TKelnoVarLink::markStamp). Never 0,
    // the stamp of a link that was never counted.
    uint32_t stamp = 1;
    // By the objects' places in the native-object list: the targets of native i's references
    // are targets[firstTarget[i]..firstTarget[i+1]); its ownLink and whether it was pinned, as
    // counting found them. Between counting and the sweep only markAsNonGarbage runs, which
    // marks and changes no reference, so what counting found still holds.
    std::vector<uint32_t> firstTarget;
    std::vector<TKelnoVar*> targets;
    std::vector<TKelnoVarLink*> ownLinks;
    std::vector<uint8_t> pinned;
    // Native elements and variables met by the counting walk.
    std::vector<TKelnoVar*> ownedNatives;
    // Objects of the list found reachable.
    int kept = 0;

    // --- work lists ----------------------------------------------------------------------
    std::vector<TKelnoVar*> countStack;
    std::vector<TKelnoVar*> keepStack;
    std::vector<TKelnoVar*> markedOwned;
    // Objects waiting to be kept: native objects with recorded targets, and trees to walk.
    // markAsNonGarbage calls made while keeping go onto these lists instead of recursing.
    std::vector<TStaticVar*> pendingRecorded;
    std::vector<TKelnoVar*> pendingTrees;
    bool keeping = false;
};

Collector& collector() {
    static auto* const state = new Collector;
    return *state;
}

// Pushes the elements and the dynamic variables of node.
void pushChildren(TKelnoVar* node, std::vector<TKelnoVar*>& stack) {
    // Number cells hold no references: only element objects are walked.
    if (const TList* elements = node->elementObjects()) {
        const int n = elements->count();
        for (int i = 0; i < n; ++i) {
            if (auto* element = static_cast<TKelnoVar*>(elements->get(i))) stack.push_back(element);
        }
    }
    // Nothing changes the table while it is read here, so no iterator needs attaching.
    if (node->variables && node->variables->count() > 0) {
        node->variables->forEachObject(
            [&stack](THashListObject* object) { stack.push_back(static_cast<TKelnoVar*>(object)); });
    }
}

// The counting walk of markReferences over root and everything below it. Native elements and
// variables are not entered but listed in owned; the targets of the references counted are
// listed in targets (each link read once, so that keeping need not fetch it again), when given.
class CountingWalk {
public:
    CountingWalk(Collector& state, std::vector<TKelnoVar*>* targets, std::vector<TKelnoVar*>* owned)
        : stack_(state.countStack), stamp_(state.stamp), targets_(targets), owned_(owned) {}

    void run(TKelnoVar* root) {
        const size_t base = stack_.size();
        visit(root);
        while (stack_.size() > base) {
            TKelnoVar* node = stack_.back();
            stack_.pop_back();
            visit(node);
        }
    }

private:
    void visit(TKelnoVar* node) {
        if (TKelnoVarLink* link = node->reference) count(link);
        if (const TList* elements = node->elementObjects()) {
            const int n = elements->count();
            for (int i = 0; i < n; ++i) {
                if (auto* element = static_cast<TKelnoVar*>(elements->get(i))) meet(element);
            }
        }
        // Nothing changes the table while it is read here, so no iterator needs attaching.
        if (node->variables && node->variables->count() > 0) {
            node->variables->forEachObject(
                [this](THashListObject* object) { meet(static_cast<TKelnoVar*>(object)); });
        }
    }

    void meet(TKelnoVar* child) {
        if (child->objectKind == TKelnoVar::objectNative) {
            if (owned_) owned_->push_back(child);
            return;
        }
        // Most variables hold a plain value or a reference and nothing below: counted here,
        // they never go through the stack.
        const bool leaf = (!child->elementObjects() || child->elementObjects()->count() == 0) &&
                          (!child->variables || child->variables->count() == 0);
        if (!leaf) {
            stack_.push_back(child);
        } else if (TKelnoVarLink* link = child->reference) {
            count(link);
        }
    }

    void count(TKelnoVarLink* link) {
        if (link->markStamp != stamp_) {
            link->markStamp = stamp_;
            link->markCount = 0;
        }
        ++link->markCount;
        if (targets_ && link->target) targets_->push_back(link->target);
    }

    std::vector<TKelnoVar*>& stack_;
    const uint32_t stamp_;
    std::vector<TKelnoVar*>* const targets_;
    std::vector<TKelnoVar*>* const owned_;
};

bool hasRecordedTargets(const Collector& state, const TStaticVar* native) {
    if (!state.universe || native->universe != state.universe) return false;
    const int index = native->nativeIndex;
    return index >= 0 && static_cast<size_t>(index) + 1 < state.firstTarget.size() &&
           state.universe->nativeObjects->get(index) == native;
}

// markAsNonGarbage on what the value of node stands for, when that is another object.
void keepTargetOf(TKelnoVar* node) {
    TKelnoVar* target = node->readObject();
    if (target && target != node) target->markAsNonGarbage();
}

// Works off both pending lists; calls made meanwhile only add to them.
void keepPending(Collector& state) {
    if (state.keeping) return;
    state.keeping = true;
    std::vector<TStaticVar*>& recorded = state.pendingRecorded;
    std::vector<TKelnoVar*>& trees = state.pendingTrees;
    std::vector<TKelnoVar*>& stack = state.keepStack;
    while (!recorded.empty() || !trees.empty()) {
        if (!recorded.empty()) {
            TStaticVar* native = recorded.back();
            recorded.pop_back();
            keepTargetOf(native);
            const auto index = static_cast<size_t>(native->nativeIndex);
            const uint32_t end = state.firstTarget[index + 1];
            for (uint32_t k = state.firstTarget[index]; k < end; ++k) {
                if (TKelnoVar* object = state.targets[k]->readObject()) object->markAsNonGarbage();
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
    state.keeping = false;
}

}  // namespace

void TKelnoVar::markReferences() {
    // A native element or variable is not entered (a registered one counts its own; what an
    // unregistered one holds counts as held from outside, or its targets could be freed under
    // it) but kept: it lives and dies with this object, and the sweep must not delete an object
    // that its owner's table still holds.
    Collector& state = collector();
    std::vector<TKelnoVar*>& owned = state.markedOwned;
    const size_t base = owned.size();
    CountingWalk(state, nullptr, &owned).run(this);
    for (size_t i = base; i < owned.size(); ++i) owned[i]->markAsNonGarbage();
    owned.resize(base);
}

void TKelnoVar::markTreeAsNonGarbage() {
    Collector& state = collector();
    state.pendingTrees.push_back(this);
    keepPending(state);
}

void TStaticVar::markAsNonGarbage() {
    if (!garbage) return;
    garbage = 0;
    Collector& state = collector();
    if (hasRecordedTargets(state, this)) {
        ++state.kept;
        state.pendingRecorded.push_back(this);
        keepPending(state);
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
    Collector& state = collector();

    // The objects lie wherever the heap put them: the walk over the list fetches a few objects
    // ahead of the one it works on.
    constexpr int ahead = 8;

    // A new stamp makes every count left from earlier collections read as 0.
    if (++state.stamp == 0) state.stamp = 1;

    // Mark and count (markReferences), recording each object's targets, ownLink and pin on the
    // way. Native elements and variables are kept only once every object is marked and its
    // targets are recorded.
    state.firstTarget.clear();
    state.targets.clear();
    state.ownLinks.clear();
    state.pinned.clear();
    state.ownedNatives.clear();
    state.firstTarget.reserve(static_cast<size_t>(n) + 1);
    state.ownLinks.reserve(static_cast<size_t>(n));
    state.pinned.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        __builtin_prefetch(natives.get(i + ahead));
        auto* native = static_cast<TStaticVar*>(natives.get(i));
        native->garbage = 1;
        state.ownLinks.push_back(native->ownLink());
        state.pinned.push_back(native->pinCount() > 0);
        state.firstTarget.push_back(static_cast<uint32_t>(state.targets.size()));
        CountingWalk(state, &state.targets, &state.ownedNatives).run(native);
    }
    state.firstTarget.push_back(static_cast<uint32_t>(state.targets.size()));
    state.kept = 0;
    state.universe = this;

    for (TKelnoVar* owned : state.ownedNatives) owned->markAsNonGarbage();
    for (int i = 0; i < n; ++i) {
        const TKelnoVarLink* link = state.ownLinks[static_cast<size_t>(i)];
        const bool heldOutside =
            link && link->referenceCount > 0 &&
            link->referenceCount > (link->markStamp == state.stamp ? link->markCount : 0);
        if (heldOutside || state.pinned[static_cast<size_t>(i)]) {
            static_cast<TStaticVar*>(natives.get(i))->markAsNonGarbage();
        }
    }
    state.universe = nullptr;
    if (state.kept == n) return;

    // A release leaves null slots (an object also deletes what it owns); the bound allows for a
    // list that shrinks all the same.
    for (int i = natives.count() - 1; i >= 0; i = std::min(i - 1, natives.count() - 1)) {
        auto* native = static_cast<TStaticVar*>(natives.get(i));
        if (native && native->garbage) machineServices().releaseVar(native);
    }
    compactNativeObjects();
}
