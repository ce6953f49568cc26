// ScopedSeam: puts another provider behind a seam (base/Seam.h) for the length of a scope, and
// the one before it back at the scope's end.
//
//   struct RecordingLists : ContextLists {
//       int32_t rowCount(GuiArrayCtrl*) override { return 3; }
//   } lists;
//   ScopedSeam<ContextLists> seam(lists);     // or ScopedSeam<ContextLists> none; for the defaults
//
// A recording subclass overrides only what it records; the rest answers with the interface's
// defaults, or, where the test needs the real provider beside it, the recorder derives from the
// provider's class instead.
#pragma once

#include "base/Seam.h"

template <class Interface>
class ScopedSeam {
public:
    // The interface's defaults for the scope.
    ScopedSeam() : ScopedSeam(nullptr) {}
    explicit ScopedSeam(Interface& provider) : ScopedSeam(&provider) {}
    ~ScopedSeam() { Seam<Interface>::install(saved_); }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

    // What answered before the scope: the provider installed then, or the defaults.
    Interface& previous() const { return saved_ ? *saved_ : Seam<Interface>::defaults(); }

private:
    explicit ScopedSeam(Interface* provider) : saved_(Seam<Interface>::installed()) {
        Seam<Interface>::install(provider);
    }

    Interface* saved_;
};
