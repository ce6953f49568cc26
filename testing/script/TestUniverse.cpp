/*
 * Swaps the global current universe for a test's own and back, with `universe_` telling whether
 * one is open.
 */
#include "testing/script/TestUniverse.h"

#include "script/TScriptUniverse.h"

namespace testing_support {

TestUniverse::~TestUniverse() {
    close();
}

TScriptUniverse* TestUniverse::open(TScriptMachine* machine) {
    // Closing first keeps `previous_` from pointing at the universe about to be deleted.
    close();
    previous_ = currentUniverse;
    currentUniverse = nullptr;
    universe_ = new TScriptUniverse;
    universe_->machine = machine;
    return universe_;
}

void TestUniverse::close() {
    if (!universe_) return;
    // Deleted while current; its destructor clears the pointer.
    currentUniverse = universe_;
    delete universe_;
    universe_ = nullptr;
    if (previous_ && TScriptUniverse::universes().indexOf(previous_) >= 0) currentUniverse = previous_;
    previous_ = nullptr;
}

TScriptUniverse* TestUniverse::release() {
    TScriptUniverse* universe = universe_;
    // With this null, a later close() or the destructor does nothing.
    universe_ = nullptr;
    previous_ = nullptr;
    return universe;
}

}  // namespace testing_support
