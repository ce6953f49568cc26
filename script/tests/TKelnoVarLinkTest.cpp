#include <gtest/gtest.h>

#include "script/TKelnoVar.h"
#include "script/TKelnoVarLink.h"
#include "script/TScriptUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace t_kelno_var_link_test {

namespace {

// Two universes; the second one is made current by the test where it needs it.
class KelnoVarLinkTwoUniversesTest : public ::testing::Test {
protected:
    void SetUp() override {
        first = new TScriptUniverse;
        second = new TScriptUniverse;
    }
    void TearDown() override {
        currentUniverse = first;
        delete second;
        delete first;
    }
    TScriptUniverse* first = nullptr;
    TScriptUniverse* second = nullptr;
};

TEST_F(KelnoVarLinkTwoUniversesTest, LastReferenceTakesTheLinkOutOfTheTableThatHoldsIt) {
    // The object dies while the second universe runs, so its link waits in that universe's
    // table; the last reference goes while the first one runs. A freed link left behind would
    // be handed to the next object of that name.
    const int linksBefore = TKelnoVarLink::liveCount();
    currentUniverse = second;
    auto* obj = new TKelnoVar("obj");
    TKelnoVar holder;
    holder.setReference(obj);
    delete obj;
    ASSERT_EQ(second->orphanedLinks->count(), 1);

    currentUniverse = first;
    holder.clearReference();
    EXPECT_EQ(TKelnoVarLink::liveCount(), linksBefore);
    ASSERT_EQ(second->orphanedLinks->count(), 0);

    currentUniverse = second;
    auto* heir = new TKelnoVar("obj");
    second->addObject(heir);
    EXPECT_EQ(heir->ownLink(), nullptr) << "nothing was left to take over";
}

}  // namespace

}  // namespace t_kelno_var_link_test
