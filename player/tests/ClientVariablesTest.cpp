// The local player's "client" variables: each accepted write reports the dotted name and the new
// text to the server (18, or 19 for what reads as nothing), "clientr" never reports, values the
// server sets are stored quietly, hosted mode hands the report to the host, and a sub-variable a
// script kept after its parent went, a chain too deep or a value too long is never sent.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/hooks.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/tests/RecordingClient.h"
#include "player/TKelnoClientVar.h"
#include "player/TPlayer.h"
#include "player/tests/PlayerEnvironment.h"
#include "script/TScriptUniverse.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "vm/NameResolution.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace client_variables_test {

namespace {

using Packets = std::vector<std::pair<int, std::string>>;

TString str(const std::string& text) {
    return TString(text.c_str(), static_cast<int>(text.size()));
}

// A client without a connection that keeps what it would send.
using net_test::RecordingClient;

class RecordingHost : public HostProgram {
public:
    void sendRequest(const TString& command, const TString& parameters) override {
        requests.emplace_back(std::string(command.text()), std::string(parameters.text()));
    }
    std::vector<std::pair<std::string, std::string>> requests;
};

// The variable at a dotted path below holder, made through the holder's own createVar as a
// script's member access makes it.
TKelnoVar* at(TKelnoVar* holder, const std::string& path) {
    TKelnoVar* var = holder;
    size_t start = 0;
    while (var && start <= path.size()) {
        const size_t dot = path.find('.', start);
        const std::string part =
            path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        TKelnoVar* next = var->findVar(str(part));
        var = next ? next : var->createVar(str(part));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return var;
}

class ClientVariables : public vm_test::InterpFixture, public player_test::PlayerEnvironment {
protected:
    void SetUp() override {
        InterpFixture::SetUp();
        savedHost_ = server_change::targetHost;
        // No server to connect to: the client fails at once and stays current.
        server_change::targetHost = TString();
        player.name = TString("p");
        world.universe()->addObject(&player);
        world.setLocalPlayer(&player);
        client = new RecordingClient(&player);
        ASSERT_EQ(currentClient(), client);
        client->packets.clear();
    }
    void TearDown() override {
        InterpFixture::TearDown();
        world.setLocalPlayer(nullptr);
        world.universe()->removeObject(&player);
        delete currentClient();
        client = nullptr;
        server_change::targetHost = savedHost_;
    }

    TKelnoVar* client_(const std::string& path) { return at(player.clientVars, path); }
    TKelnoVar* clientr(const std::string& path) { return at(player.clientrVars, path); }

    TPlayer player{1};
    RecordingClient* client = nullptr;

private:
    TString savedHost_;
};

TEST_F(ClientVariables, AcceptedWritesReportTheDottedNameAndValue) {
    struct Row {
        const char* name;
        std::function<void()> setUp;  // its sends do not count
        std::function<void()> act;
        Packets sent;
    };
    const Row rows[] = {
        {"the same number twice reports once",
         [] {},
         [&] {
             client_("a")->writeFloat(5);
             client_("a")->writeFloat(5);
         },
         {{18, "client.a=5"}}},
        // The value kinds differ, so the server hears the text too.
        {"the text 5 after the number 5",
         [&] { client_("a")->writeFloat(5); },
         [&] { client_("a")->writeString("5"); },
         {{18, "client.a=5"}}},
        {"the number 0 deletes",
         [&] { client_("a")->writeFloat(5); },
         [&] { client_("a")->writeFloat(0); },
         {{19, "client.a"}}},
        {"the text 0 deletes",
         [&] { client_("a")->writeString("x"); },
         [&] { client_("a")->writeString("0"); },
         {{19, "client.a"}}},
        {"the empty text deletes",
         [&] { client_("a")->writeString("x"); },
         [&] { client_("a")->writeString(""); },
         {{19, "client.a"}}},
        {"a nested variable reports its whole path",
         [] {},
         [&] { client_("stats.level")->writeFloat(3); },
         {{18, "client.stats.level=3"}}},
        {"the server's own tree reports nothing",
         [] {},
         [&] {
             clientr("a")->writeFloat(5);
             clientr("b.c")->writeString("x");
         },
         {}},
        // "client" itself carries no dot: never a variable of the server's copy.
        {"the root reports nothing", [] {}, [&] { player.clientVars->writeFloat(3); }, {}},
        {"deleting a cell past the end does nothing",
         [&] {
             for (const char* text : {"a", "b", "c"}) client_("list")->insertArrayCellString(-1, text);
         },
         [&] {
             client_("list")->deleteArrayCell(7);
             client_("list")->deleteArrayCell(-1);
             client_("list")->setArrayCellString(7, "z");
         },
         {}},
        {"deleting a cell reports the rest",
         [&] {
             for (const char* text : {"a", "b", "c"}) client_("list")->insertArrayCellString(-1, text);
         },
         [&] {
             client_("list")->deleteArrayCell(1);
             client_("list")->setArrayCellString(0, "a");
             client_("list")->setArrayCellString(1, "d");
         },
         {{18, "client.list=a,c"}, {18, "client.list=a,d"}}},
        {"an assigned array reports its elements joined",
         [] {},
         [&] {
             std::unique_ptr<TKelnoVar> array(TKelnoVar::create("arr"));
             for (const char* text : {"x", "y", "z"}) array->insertArrayCellString(-1, text);
             client_("list")->writeObject(array.get());
         },
         {{18, "client.list=x,y,z"}}},
        // The script machine's number arrays keep numbers in one buffer; a client variable's
        // inserts and cell writes go through its own class all the same.
        {"numbers into an array report each change",
         [] {},
         [&] {
             TKelnoVar* list = client_("list");
             list->insertNumber(-1, 4);
             list->appendNumbers(1, 5);
             if (!list->setNumberCellAt(0, 6)) list->setArrayCellFloat(0, 6);
         },
         {{18, "client.list=4,"}, {18, "client.list=4,5"}, {18, "client.list=6,5"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        player.clientVars->clear();
        player.clientrVars->clear();
        row.setUp();
        client->packets.clear();
        row.act();
        EXPECT_EQ(client->packets, row.sent);
    }
}

TEST_F(ClientVariables, EveryVariableBelowClientIsOneAndKnowsItsParent) {
    TKelnoVar* level = client_("stats.level");
    auto* own = dynamic_cast<TKelnoClientVar*>(level);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->clientParent(), nullptr);
    EXPECT_STREQ(own->clientParent()->name.text(), "stats");
    EXPECT_EQ(own->clientParent()->clientParent(), player.clientVars);
    EXPECT_EQ(player.clientVars->clientParent(), nullptr);
    EXPECT_EQ(dynamic_cast<TKelnoClientVar*>(clientr("a")), nullptr);
}

TEST_F(ClientVariables, OfflineWritesAreStoredAndNothingIsSent) {
    delete currentClient();
    client = nullptr;
    client_("a")->writeFloat(5);
    client_("b")->insertArrayCellFloat(-1, 1);
    EXPECT_EQ(client_("a")->readFloat(), 5);
    EXPECT_STREQ(client_("b")->readString().text(), "1,");
}

TEST_F(ClientVariables, ServerValuesAreStoredWithoutReportingBack) {
    setFlagVar("client.a=5", true);
    EXPECT_STREQ(client_("a")->readString().text(), "5");
    setFlagVar("client.b", true);
    EXPECT_EQ(client_("b")->readFloat(), 1);
    setFlagVar("client.a", false);
    EXPECT_STREQ(client_("a")->readString().text(), "");
    auto* own = dynamic_cast<TKelnoClientVar*>(client_("c"));
    ASSERT_NE(own, nullptr);
    own->writeFloatWithoutSend(7);
    own->writeStringWithoutSend("seven");
    EXPECT_STREQ(own->readString().text(), "seven");
    EXPECT_TRUE(client->packets.empty());

    // The same variable written by a script afterwards reports as usual.
    client_("a")->writeFloat(2);
    EXPECT_EQ(client->packets, (Packets{{18, "client.a=2"}}));
}

TEST_F(ClientVariables, HostedModeHandsEveryReportToTheHost) {
    RecordingHost host;
    ScopedSeam<HostProgram> hostSeam(host);
    ScopedValue<HostState> state(hostState());
    hostState().hostedMode = true;
    client_("a")->writeString("");
    client_("a")->writeFloat(0);
    client_("stats.x")->writeString("7");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"set", "client.a="}, {"set", "client.a=0"}, {"set", "client.stats.x=7"}};
    EXPECT_EQ(host.requests, expected);
    EXPECT_TRUE(client->packets.empty());
}

// A script may keep a sub-variable in a variable of its own after its parent was deleted: the
// dead parent ends the name, which then lacks the "client." root and is not sent.
TEST_F(ClientVariables, ASubVariableKeptAfterItsParentWentIsNotSent) {
    TKelnoVar* stats = client_("stats");
    auto* level = dynamic_cast<TKelnoClientVar*>(at(stats, "level"));
    ASSERT_NE(level, nullptr);
    stats->ownVariables()->remove(level);
    std::unique_ptr<TKelnoVar> kept(level);
    player.clientVars->ownVariables()->remove(stats);
    delete stats;

    EXPECT_EQ(level->clientParent(), nullptr);
    client->packets.clear();
    level->writeFloat(3);
    EXPECT_EQ(level->readFloat(), 3);
    EXPECT_TRUE(client->packets.empty());
}

TEST_F(ClientVariables, TooDeepOrTooLongIsNotSentAndLoggedOnce) {
    testing_support::LogCapture log;
    TKelnoVar* var = player.clientVars;
    for (int depth = 1; depth <= TKelnoClientVar::kMaxParentLinks; ++depth) var = var->createVar(str("v"));
    client->packets.clear();
    var->writeFloat(1);
    ASSERT_EQ(client->packets.size(), 1u) << "a chain of the longest walk is sent";
    EXPECT_EQ(client->packets[0].second.size(),
              std::string("client=1").size() + 2 * TKelnoClientVar::kMaxParentLinks);

    TKelnoVar* deeper = var->createVar(str("v"));
    client->packets.clear();
    log.clear();
    deeper->writeFloat(1);
    EXPECT_TRUE(client->packets.empty());
    EXPECT_EQ(log.texts("net").size(), 1u);

    // A value as long as the packet layer's largest payload leaves no room for the name.
    const std::string secret(static_cast<size_t>(wire::maxInflatedPayload), 'k');
    log.clear();
    client_("a")->writeString(str(secret));
    EXPECT_TRUE(client->packets.empty());
    ASSERT_EQ(log.texts("net").size(), 1u);
    EXPECT_EQ(log.texts("net")[0].find("kkkk"), std::string::npos) << "the value is never logged";
    EXPECT_EQ(log.texts("net")[0].find("client.a"), std::string::npos);
}

// The script machine's in-place number step (inc) sees the derived class and goes through its
// write: one report per increment.
TEST_F(ClientVariables, AScriptLoopIncrementingAClientVariableReportsEachStep) {
    // The player's own script: "this" is the player.
    load(R"(
            pushn 0
    top:    dup
            pushn 4
            lt
            jf done
            loop 0
            this
            name "client"
            member
            obj
            name "count"
            member
            inc
            pop
            pushn 1
            add
            jmp top
    done:   ret)");
    machine.setCurrentObjects(&player, "", nullptr);
    machine.startFunction(script->mainFunction);
    testing_support::RunningMachine running(&machine);
    EXPECT_EQ(machine.run(), 3);
    for (const auto& message : world.debugMessages()) ADD_FAILURE() << message;
    EXPECT_EQ(
        client->packets,
        (Packets{
            {18, "client.count=1"}, {18, "client.count=2"}, {18, "client.count=3"}, {18, "client.count=4"}}));
    EXPECT_NE(dynamic_cast<TKelnoClientVar*>(player.clientVars->findVar(str("count"))), nullptr);
}

}  // namespace

}  // namespace client_variables_test
