// A test fixture with a universe of its own and a script machine running in it. The universe that
// was current before the test is current again afterwards.
#pragma once

#include <gtest/gtest.h>

#include "script/TScriptUniverse.h"
#include "vm/TScriptMachineImpl.h"

namespace vm_test {

class OwnMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedUniverse = currentUniverse;
        currentUniverse = nullptr;
        universe = new TScriptUniverse;
        machine = new TScriptMachineImpl;
        universe->machine = machine;
    }
    void TearDown() override {
        universe->machine = nullptr;
        delete machine;
        delete universe;
        currentUniverse = savedUniverse;
    }

    TScriptUniverse* savedUniverse = nullptr;
    TScriptUniverse* universe = nullptr;
    TScriptMachineImpl* machine = nullptr;
};

}  // namespace vm_test
