// A message to everybody (packet 13) shows over its sender as the sender's chat, and only when
// it is kept: a dropped one leaves the chat over the head as it was.
#include <gtest/gtest.h>

#include <string>

#include "actors/ChatPackets.h"
#include "actors/TServerPlayer.h"
#include "actors/tests/ChatTestWorld.h"
#include "client/settings/ClientOptions.h"
#include "net/TClient.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"

namespace toall_over_sender_test {
namespace {

using testing_support::bytes;
using testing_support::str;

std::string toallFrom(int id, const std::string& text) {
    return std::string{static_cast<char>(32 + (id >> 7)), static_cast<char>(32 + (id & 127)),
                       static_cast<char>(32 + text.size())} +
           text;
}

class ToallOverSender : public ::testing::Test {
protected:
    void give(const std::string& data) { world.client().dispatch(13, str(data)); }

    actors_test::ChatWorld world;
};

TEST_F(ToallOverSender, TheTextBecomesTheSendersChatAndStays) {
    TServerPlayer& ann = world.online(7, "ann", "Ann");
    ann.chat = "earlier";
    ann.chatCountdown = 10;
    give(toallFrom(7, "Hello, everybody!"));
    EXPECT_EQ(bytes(ann.chat), "Hello, everybody!");
    // Above 60 the drawing keeps the chat until another line replaces it, as a chat line from
    // the server does.
    EXPECT_GT(ann.chatCountdown, 60);

    give(toallFrom(7, "And again."));
    EXPECT_EQ(bytes(ann.chat), "And again.");
}

TEST_F(ToallOverSender, ADroppedMessageLeavesTheChat) {
    TServerPlayer& ann = world.online(7, "ann", "Ann");
    TServerPlayer& bob = world.online(8, "bob", "Bob");
    bob.ignored = true;
    ann.chat = "before";
    bob.chat = "before";
    give(toallFrom(8, "from the ignored"));
    {
        ScopedValue<bool> off(clientOptions().noToAlls);
        clientOptions().noToAlls = true;
        give(toallFrom(7, "turned off"));
    }
    EXPECT_EQ(bytes(ann.chat), "before");
    EXPECT_EQ(bytes(bob.chat), "before");
}

}  // namespace
}  // namespace toall_over_sender_test
