#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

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

// Links come from blocks of their own, handed out slot by slot: more links than one block holds
// stay distinct and aligned, and released slots are taken again before any new one.
TEST(KelnoVarLinkPoolTest, SlotsStayDistinctAcrossBlocksAndReleasedOnesComeBackFirst) {
    const TString name("target");
    std::vector<TKelnoVarLink*> links;
    std::set<TKelnoVarLink*> seen;
    for (int i = 0; i < 600; ++i) {
        links.push_back(new TKelnoVarLink(name, nullptr));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(links.back()) % alignof(std::max_align_t), 0u);
        seen.insert(links.back());
    }
    EXPECT_EQ(seen.size(), links.size());
    std::set<TKelnoVarLink*> released;
    for (size_t i = 0; i < links.size(); i += 2) {
        released.insert(links[i]);
        delete links[i];
        links[i] = nullptr;
    }
    for (size_t i = 0; i < links.size(); i += 2) {
        links[i] = new TKelnoVarLink(name, nullptr);
        EXPECT_EQ(released.count(links[i]), 1u) << "slot " << i;
        released.erase(links[i]);
    }
    EXPECT_TRUE(released.empty());
    for (TKelnoVarLink* link : links) delete link;
}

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
