/*
 * Each change of link drops the old count before the handle takes up the new one.
 */
#include "vm/TVarHandle.h"

#include <utility>

#include "script/TKelnoVar.h"

TVarHandle& TVarHandle::operator=(const TVarHandle& other) {
    // Also covers self-assignment, where reset() could free the link about to be copied.
    if (other.link_ == link_) return *this;
    reset();
    link_ = other.link_;
    if (link_) ++link_->referenceCount;
    return *this;
}

TVarHandle& TVarHandle::operator=(TVarHandle&& other) noexcept {
    if (this != &other) {
        reset();
        link_ = std::exchange(other.link_, nullptr);
    }
    return *this;
}

void TVarHandle::set(TKelnoVar* object) {
    // An expired link's target is null too, so set(nullptr) must still reach reset().
    if (link_ && link_->target == object && object) return;
    reset();
    if (!object) return;
    // The object's one link, made on first use, is shared with every reference to it.
    link_ = object->ensureOwnLink();
    ++link_->referenceCount;
}

void TVarHandle::reset() {
    TKelnoVarLink::release(std::exchange(link_, nullptr));
}
