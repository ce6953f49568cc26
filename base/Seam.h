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
#pragma once

template <class Interface>
class Seam {
public:
    // The installed provider, else the interface's own bodies.
    static Interface& get() { return provider_ ? *provider_ : defaults(); }
    // The installed provider; null while the defaults answer.
    static Interface* installed() { return provider_; }
    // Null puts the defaults back. The provider lives at least as long as it is installed.
    static void install(Interface* provider) { provider_ = provider; }
    static Interface& defaults() {
        static Interface answers;
        return answers;
    }

private:
    static inline Interface* provider_ = nullptr;
};
