// TVarHandle: a weak handle to a script object, for holders that must not keep a raw pointer
// that could dangle (value cells, call frames). It holds one count of the object's shared link
// record (TKelnoVarLink), whose target the object clears when it dies: the handle then reads
// null. Copies share the link and count it once more each; the last count frees the link.
#pragma once

#include "script/TKelnoVarLink.h"

class TKelnoVar;

class TVarHandle {
public:
    TVarHandle() = default;
    explicit TVarHandle(TKelnoVar* object) { set(object); }
    TVarHandle(const TVarHandle& other) : link_(other.link_) {
        if (link_) ++link_->referenceCount;
    }
    TVarHandle(TVarHandle&& other) noexcept : link_(other.link_) { other.link_ = nullptr; }
    TVarHandle& operator=(const TVarHandle& other);
    TVarHandle& operator=(TVarHandle&& other) noexcept;
    ~TVarHandle() { reset(); }

    // The object; null when none was set or it has died.
    TKelnoVar* get() const { return link_ ? link_->target : nullptr; }
    // True when the handle was given an object that has died since (get() reads null then too).
    bool expired() const { return link_ && !link_->target; }
    // True when the handle was given an object, alive or not.
    bool isSet() const { return link_ != nullptr; }
    // Holds object (null: nothing).
    void set(TKelnoVar* object);
    void reset();

private:
    TKelnoVarLink* link_ = nullptr;
};
