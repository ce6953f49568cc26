// The script variable isleader: the connection's leader flag, which the level packets clear and
// set; without a connection the local player is alone and leads.
#include <gtest/gtest.h>

#include "net/ServerChange.h"
#include "net/tests/RecordingClient.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "testing/ScopedValue.h"

// Everything below is local to this file (the tests build in unity batches).
namespace leader_test {

namespace {

TEST(Leader, IsLeaderReadsTheConnectionsFlagAndIsTrueWithoutAConnection) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty("isleader");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->readFloat(nullptr), 1) << "offline";

    ScopedValue<TString> host(server_change::targetHost);
    server_change::targetHost = TString();
    {
        net_test::RecordingClient client;
        EXPECT_EQ(entry->readFloat(nullptr), 1) << "a new connection leads until a level says otherwise";
        client.leader = false;
        EXPECT_EQ(entry->readFloat(nullptr), 0);
        // Scripts cannot make themselves the leader.
        entry->writeFloat(nullptr, 1);
        EXPECT_FALSE(client.leader);
        EXPECT_EQ(entry->readFloat(nullptr), 0);
    }
    EXPECT_EQ(entry->readFloat(nullptr), 1) << "the connection is gone";
}

}  // namespace

}  // namespace leader_test
