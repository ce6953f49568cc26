// The chat bar's "toall:" line on a real game-server client against the loopback peer: packet 6
// carries the trimmed text, cut to 220 characters, while the text the bar holds stays whole.
#include <gtest/gtest.h>

#include <string>

#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/tests/NetTestSupport.h"
#include "net/tests/RecordingWorld.h"
#include "session/ChatBar.h"
#include "session/ServerChange.h"

// Everything below is local to this file (the tests build in unity batches).
namespace chat_to_server_test {

using namespace net_test;

namespace {

class ChatToServer : public ::testing::Test {
protected:
    RecordingWorld world;
};

TEST_F(ChatToServer, ToAllGoesToTheServerAsPacketSix) {
    const struct {
        std::string typed;
        std::string sent;
    } rows[] = {
        {" toall: hello ", "hello"},
        {"toall:" + std::string(230, 'c'), std::string(220, 'c')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed.substr(0, 20));
        testing_support::ProtocolPeer peer(peerOptions());
        // The login, the language, the request for the base package's manifest and the chat.
        peer.expectPackets(4);
        ASSERT_TRUE(peer.listen());
        ASSERT_TRUE(server_change::connectToServer("Main", "127.0.0.1", peer.port()));
        const TString typed(row.typed.c_str());
        submitChatText(nullptr, typed);
        EXPECT_EQ(typed.length(), static_cast<int>(row.typed.size()));
        ASSERT_TRUE(runUntil([] { currentClient()->flush(); }, [&] { return peer.waitDone(0); }));
        ASSERT_EQ(peer.received().size(), 4u);
        EXPECT_EQ(peer.received()[3].id, 6);
        EXPECT_EQ(peer.received()[3].data, chars({static_cast<int>(row.sent.size()) + 32}) + row.sent);
        delete currentClient();
    }
}

}  // namespace

}  // namespace chat_to_server_test
