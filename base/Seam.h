// A seam: an interface that a folder calls up through to a provider built in a folder above it.
//
// The calling folder declares the interface in its hooks.h: a class of virtual functions whose
// bodies are the safe answers while no provider is installed (in a binary that does not link the
// provider, or before its install), and a one-line accessor:
//
//   class ContextLists {
//   public:
//       virtual ~ContextLists() = default;
//       // The number of rows of `list` (may be null). Default: 0.
//       virtual int32_t rowCount(GuiArrayCtrl* list) { return 0; }
//   };
//   inline ContextLists& contextLists() { return Seam<ContextLists>::get(); }
//
// The caller writes `contextLists().rowCount(list)`; the provider implements the interface in
// one class with `override` and its install<Folder>() sets it once with Seam<...>::install. Tests
// swap in a recording subclass for a scope with testing/ScopedSeam.h. Game thread only.
//
// An interface whose answers decide where the script machine's cached names resolve (which level
// an object is in) declares `static constexpr bool kInstallTakesStamp = true;`: installing
// another provider, or the defaults, then takes a stamp, as a change of a Stamped value does
// (base/THashList.h), so that no cache keeps an answer of the provider that went.
#pragma once

#include "base/THashList.h"

template <class Interface>
class Seam {
public:
    // The installed provider, else the interface's own bodies.
    static Interface& get() { return provider_ ? *provider_ : defaults(); }
    // The installed provider; null while the defaults answer.
    static Interface* installed() { return provider_; }
    // Null puts the defaults back. The provider lives at least as long as it is installed.
    static void install(Interface* provider) {
        if constexpr (requires { requires Interface::kInstallTakesStamp; }) {
            if (provider != provider_) THashList::nextStamp();
        }
        provider_ = provider;
    }
    static Interface& defaults() {
        static Interface answers;
        return answers;
    }

private:
    static inline Interface* provider_ = nullptr;
};
