// A message to everybody (packet 13) reaches the scripts as "onToall" with its sender and text;
// the engine itself shows nothing: the sender's chat over its head stays as it was, whatever the
// scripts make of the event is theirs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/TServerPlayer.h"
#include "actors/tests/ChatTestWorld.h"
#include "base/TStringList.h"
#include "net/TClient.h"
#include "testing/StringHelpers.h"

namespace toall_event_test {
namespace {

using testing_support::bytes;
using testing_support::str;

std::string toallFrom(int id, const std::string& text) {
    return std::string{static_cast<char>(32 + (id >> 7)), static_cast<char>(32 + (id & 127)),
                       static_cast<char>(32 + text.size())} +
           text;
}

TEST(ToallEvent, CarriesTheSenderAndTheTextAndLeavesTheChatToTheScripts) {
    actors_test::ChatWorld world;
    TServerPlayer& ann = world.online(7, "ann", "Ann");
    TServerPlayer& bob = world.online(200, "bob", "Bob");
    ann.chat = "earlier";
    world.client().dispatch(13, str(toallFrom(7, "Hello, everybody!")));
    world.client().dispatch(13, str(toallFrom(200, "Hi from Bob")));

    EXPECT_EQ(world.firstObjects(), (std::vector<TKelnoVar*>{&ann, &bob}));
    EXPECT_EQ(world.events(), (std::vector<std::string>{"ontoall Hello, everybody!", "ontoall Hi from Bob"}));
    EXPECT_EQ(bytes(ann.chat), "earlier");
    EXPECT_TRUE(bob.chat.isEmpty());
    EXPECT_EQ(testing_support::itemsOf(*ann.toallMessages), (std::vector<std::string>{"Hello, everybody!"}));
}

}  // namespace
}  // namespace toall_event_test
