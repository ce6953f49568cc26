// With every folder installed that registers script functions, each client function named
// "Zerazuzev_…" has its row in the native call gate's table, so none is gated by the prefix alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/TList.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "vm/ClientFunctionGate.h"
#include "vm/NativeCalls.h"

namespace {

TEST(ClientFunctionRows, EveryRegisteredClientFunctionHasItsRow) {
    std::unique_ptr<TList> own(TScriptUniverseProperties::get()->getOwnProperties());
    std::vector<std::string> protectedNames;
    std::vector<std::string> withoutRow;
    for (int i = 0; i < own->count(); ++i) {
        const auto* entry = static_cast<const TScriptProperty*>(own->get(i));
        if (!entry->function || !vm::isProtectedNative(*entry)) continue;
        protectedNames.push_back(entry->getName().text());
        if (!vm::findClientFunctionRow(entry->getName())) withoutRow.push_back(entry->getName().text());
    }
    // The account, options, file, identity, ping, chat and file selection functions at least.
    EXPECT_GE(protectedNames.size(), 24u);
    EXPECT_TRUE(withoutRow.empty()) << ::testing::PrintToString(withoutRow);
}

}  // namespace
