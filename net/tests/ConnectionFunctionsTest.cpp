// The script functions over the connection: offline means no client, before the first connection
// and after the last; a reconnect is asked only of a client; the system's windows are an empty
// list here.
#include <gtest/gtest.h>

#include <vector>

#include "net/ServerChange.h"
#include "net/tests/RecordingClient.h"
#include "script/ScriptNative.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "script/hooks.h"
#include "testing/ScopedValue.h"

// Everything below is local to this file (the tests build in unity batches).
namespace connection_functions_test {

namespace {

TNativeValue call(const char* name) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(name);
    EXPECT_NE(entry, nullptr) << name;
    return entry ? entry->function(std::vector<TNativeValue>{}) : TNativeValue();
}

TEST(ConnectionFunctions, OfflineIsNoClientAndOnlyAClientIsAskedToReconnect) {
    ScopedValue<TString> host(server_change::targetHost);
    ScopedValue<bool> reconnect(server_change::reconnectRequested);
    server_change::targetHost = TString();
    server_change::reconnectRequested = false;
    EXPECT_TRUE(call("isOfflineMode").asBool()) << "before the first connection";
    call("Zerazuzev_reconnect");
    EXPECT_FALSE(server_change::reconnectRequested) << "nothing to reconnect";
    {
        net_test::RecordingClient client;
        EXPECT_FALSE(call("isOfflineMode").asBool());
        call("Zerazuzev_reconnect");
        EXPECT_TRUE(server_change::reconnectRequested);
    }
    EXPECT_TRUE(call("isOfflineMode").asBool()) << "after the disconnect";
}

TEST(ConnectionFunctions, TheWindowListIsAnEmptyArray) {
    TKelnoVar* array = call("Zerazuzev_getWindowList").asObject();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->getArraySize(), 0);
    machineServices().releaseVar(array);
}

}  // namespace

}  // namespace connection_functions_test
