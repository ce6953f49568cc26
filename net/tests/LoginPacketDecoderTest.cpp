// The peer's own login-packet decoder and token-list reader: hand-built packets, the engine's
// joinTokens output read back, every cut of a packet refused, and the data of a real first packet
// as the peer keeps it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/TStringList.h"
#include "net/tests/NetTestSupport.h"
#include "testing/peer/LoginPacket.h"

// Everything below is local to this file (the tests build in unity batches).
namespace login_packet_decoder_test {

using namespace net_test;
using testing_support::decodeLoginPacket;
using testing_support::LoginPacket;
using testing_support::parseTokenList;

namespace {

std::string shortString(const std::string& text) {
    return char(text.size() + 32) + text;
}

// System identifier 2 is empty; the last entry is quoted.
const std::string normalTokens = "iphone,0a1b2c,\"\",d41d8cd9,\"C:\\\\x y\"";

std::string normalPacket() {
    return "K3D04048" + shortString("Bob") + shortString("pw") + normalTokens;
}

TEST(LoginPacketDecoder, ReadsEachField) {
    struct Case {
        const char* name;
        std::string data;
        std::string account;
        std::string password;
    } cases[] = {
        {"normal", normalPacket(), "Bob", "pw"},
        {"empty account and password", "K3D04048" + shortString("") + shortString("") + normalTokens, "", ""},
        // Length character 255: the longest account, 223 bytes.
        {"longest account",
         "K3D04048" + std::string(1, '\xff') + std::string(223, 'a') + shortString("pw") + normalTokens,
         std::string(223, 'a'), "pw"},
        // A comma or line feed in a short string is just a byte: only the length counts.
        {"separators inside short strings",
         "K3D04048" + shortString("a,b") + shortString("\"\n") + normalTokens, "a,b", "\"\n"},
    };
    for (const Case& c : cases) {
        LoginPacket packet;
        std::string error;
        ASSERT_TRUE(decodeLoginPacket(c.data, packet, error)) << c.name << ": " << error;
        EXPECT_EQ(packet.protocol, "K3D04048") << c.name;
        EXPECT_EQ(packet.account, c.account) << c.name;
        EXPECT_EQ(packet.password, c.password) << c.name;
        EXPECT_EQ(packet.tokens, (std::vector<std::string>{"iphone", "0a1b2c", "", "d41d8cd9", "C:\\x y"}))
            << c.name;
    }
}

// A quoted last entry makes every shorter prefix malformed: the fixed part runs short, the list
// loses an entry, ends on a comma, or stops inside the quotes. Under the sanitizers this is also
// the check that no cut is read past.
TEST(LoginPacketDecoder, EveryCutOfAPacketIsRefused) {
    const std::string whole = normalPacket();
    for (size_t length = 0; length < whole.size(); ++length) {
        const std::string cut = whole.substr(0, length);
        LoginPacket packet;
        std::string error;
        EXPECT_FALSE(decodeLoginPacket(cut, packet, error)) << length;
        EXPECT_FALSE(error.empty()) << length;
    }
    // With the longest account, a packet one byte short of it.
    const std::string longAccount = "K3D04048" + std::string(1, '\xff') + std::string(222, 'a');
    LoginPacket packet;
    std::string error;
    EXPECT_FALSE(decodeLoginPacket(longAccount, packet, error));
    EXPECT_NE(error.find("account"), std::string::npos) << error;
}

TEST(LoginPacketDecoder, MalformedFieldsAreRefusedWithAReason) {
    struct Case {
        const char* name;
        std::string data;
        const char* reason;  // a piece of the error
    } cases[] = {
        {"length character below 32",
         "K3D04048" + std::string(1, '\x1f') + "x" + shortString("pw") + normalTokens, "below 32"},
        {"length character zero", "K3D04048" + std::string(1, '\0') + shortString("pw") + normalTokens,
         "below 32"},
        {"password runs past the end",
         "K3D04048" + shortString("Bob") +
             "\x7f"
             "ab",
         "password"},
        {"no token list", "K3D04048" + shortString("Bob") + shortString("pw"), "0 entries"},
        {"four entries", "K3D04048" + shortString("Bob") + shortString("pw") + "iphone,a,\"\",b",
         "4 entries"},
        {"six entries", normalPacket() + ",x", "6 entries"},
    };
    for (const Case& c : cases) {
        LoginPacket packet;
        std::string error;
        EXPECT_FALSE(decodeLoginPacket(c.data, packet, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// The reader is written apart from the engine's; the engine's writer is what it must read.
TEST(PeerTokenList, ReadsWhatJoinTokensWrites) {
    const std::vector<std::vector<std::string>> lists = {
        {"iphone", "abc", "", "def", "0123"},
        {""},
        {"", ""},
        {"a b", "c,d", "say \"hi\"", "back\\slash", "it's"},
        {"\"", "\\", ",", " ", "\"\""},
        {"\xe9t\xe9", "caf\xc3\xa9"},
        {"ends with \\"},
    };
    for (const auto& items : lists) {
        TStringList list;
        for (const std::string& item : items) list.add(TString(item.data(), static_cast<int>(item.size())));
        const std::string joined = bytes(list.joinTokens());
        std::vector<std::string> read;
        std::string error;
        EXPECT_TRUE(parseTokenList(joined, read, error)) << joined << ": " << error;
        EXPECT_EQ(read, items) << joined;
    }
    // joinTokens leaves control bytes out, and an entry of nothing else comes out empty.
    TStringList list;
    list.add("a\tb");
    list.add("\x01\x02");
    std::vector<std::string> read;
    std::string error;
    ASSERT_TRUE(parseTokenList(bytes(list.joinTokens()), read, error)) << error;
    EXPECT_EQ(read, (std::vector<std::string>{"ab", ""}));
    // No entries: no text.
    ASSERT_TRUE(parseTokenList("", read, error));
    EXPECT_TRUE(read.empty());
}

TEST(PeerTokenList, RefusesWhatJoinTokensNeverWrites) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"unclosed quote", "a,\"bc", "unclosed quote"},
        {"quote closed by an escape", "\"bc\\\"", "unclosed quote"},
        {"bytes after a closing quote", "\"a\"b,c", "after a closing quote"},
        {"bare empty entry", "a,,b", "empty entry"},
        {"bare empty first entry", ",a", "empty entry"},
        {"trailing comma", "a,b,", "empty entry"},
        {"blank outside quotes", "a b", "unquoted"},
        {"quote inside an unquoted entry", "a\"b", "unquoted"},
        {"backslash outside quotes", "a\\b", "unquoted"},
        {"lone backslash in quotes", "\"a\\b\"", "backslash"},
        {"backslash at the very end", "\"a\\", "backslash"},
        {"control byte", std::string("a\tb"), "unquoted"},
        {"control byte in quotes", std::string("\"a\nb\""), "control byte"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> read;
        std::string error;
        EXPECT_FALSE(parseTokenList(c.text, read, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    // The engine's reader also takes escaped quotes and apostrophes inside quotes.
    std::vector<std::string> read;
    std::string error;
    ASSERT_TRUE(parseTokenList("\"a\\\"b\\'c\"", read, error)) << error;
    EXPECT_EQ(read, std::vector<std::string>{"a\"b'c"});
}

// The first packet over TCP: the peer takes its key byte off, so the data decodes as it is.
TEST(LoginPacketDecoder, ReadsTheFirstPacketAsThePeerKeepsIt) {
    testing_support::ProtocolPeer peer(peerOptions());
    ASSERT_TRUE(peer.listen());
    peer.expectPackets(1);
    RecordingConnection connection(false);
    connection.connect("127.0.0.1", TString(std::to_string(peer.port()).c_str()));
    const std::string body = normalPacket();
    connection.sendPacket(5, TString(body.data(), static_cast<int>(body.size())));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!peer.waitDone(0) && std::chrono::steady_clock::now() < deadline) {
        connection.flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(peer.waitDone(0));
    const std::vector<testing_support::PeerPacket> packets = peer.received();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].id, 5);
    EXPECT_EQ(packets[0].data, body);
    EXPECT_EQ(peer.clientKey(), connection.getKey());
    LoginPacket packet;
    std::string error;
    ASSERT_TRUE(decodeLoginPacket(packets[0].data, packet, error)) << error;
    EXPECT_EQ(packet.account, "Bob");
}

}  // namespace

}  // namespace login_packet_decoder_test
