// Class code announcements against the real class cache, with real files under the test's user
// folder: packet 140 caches a class under the key it carries and announces it, packet 197 loads
// a valid copy or asks the server (packet 161, read by the loopback peer) once, and while the
// client mode is 1 both only raise the login stage.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/EncodedFile.h"
#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "client/hooks.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/tests/NetTestSupport.h"
#include "net/tests/RecordingWorld.h"
#include "script/ClassCodeReceipt.h"
#include "script/TScript.h"
#include "script/TScriptUniverse.h"
#include "testing/script/TestUniverse.h"
#include "vm/Opcodes.h"

// Everything below is local to this file (the tests build in unity batches).
namespace class_code_test {

using namespace net_test;

namespace {

// The key parts the tests announce: A then B, each five characters.
constexpr uint32_t keyA = 0x01020304;
constexpr uint32_t keyB = 0xA1B2C3D4;
const uint8_t expectedKey[8] = {0x04, 0x03, 0x02, 0x01, 0xD4, 0xC3, 0xB2, 0xA1};

std::string number(int64_t value, int characters) {
    TString out;
    wire::appendNumber(out, value, characters);
    return bytes(out);
}

// Compiled code of one command (ret): a code segment of one byte.
TString classCode() {
    const char code[] = {0, 0, 0, 4, 0, 0, 0, 1, static_cast<char>(vm::opRet)};
    return TString(code, sizeof code);
}

std::string tokens(const std::vector<std::string>& entries) {
    TStringList list;
    for (const std::string& entry : entries) list.add(TString(entry.c_str()));
    return bytes(list.joinTokens());
}

// Packet 140: the header's length, the header, then the code.
TString scriptCodePacket(const std::vector<std::string>& header, const TString& code) {
    const std::string head = tokens(header);
    TString data;
    wire::appendNumber(data, static_cast<int64_t>(head.size()), 2);
    data.append(head.data(), static_cast<int>(head.size()));
    data += code;
    return data;
}

const std::string key = number(keyA, 5) + number(keyB, 5);

class ClassCode : public ::testing::Test {
protected:
    ClassCode() {
        recordUniverseEvents(true);
        requestedClasses().clear();
    }
    ~ClassCode() override { requestedClasses().clear(); }

    // The login, the language and the request for the base package's manifest come first.
    TClient* connect() {
        peer.expectPackets(2).expect(23, "basepackage.kupd");
        if (!peer.listen()) return nullptr;
        if (!connectClient("Main", "127.0.0.1", peer.port())) return nullptr;
        return currentClient();
    }
    std::vector<std::string> classEvents() { return worldCallsStartingWith({"event onClassLoaded"}); }

    RecordingWorld world;
    testing_support::ProtocolPeer peer{peerOptions()};
};

TEST_F(ClassCode, AnnouncedCodeIsCachedUnderItsKeyLoadedFromItThenOrAskedForOnce) {
    TClient* client = connect();
    ASSERT_NE(client, nullptr);
    const TString code = classCode();
    client->onScriptCode(scriptCodePacket({"class", "foo", "9", key}, code));

    const TString path = getClassCodeFilename("foo");
    ASSERT_TRUE(isRegularFile(path));
    const uint32_t crc = getEncodedFileCrc(path);
    bool crcOk = false;
    EXPECT_EQ(loadEncodedScriptFile(path, kEncodedFileModeDes, expectedKey, crc, crcOk), code);
    EXPECT_TRUE(crcOk);
    EXPECT_EQ(classEvents().size(), 1u);
    EXPECT_TRUE(currentUniverse->findClass("foo")->hasCode());
    EXPECT_EQ(client->loginStage, 3);

    // The next session: a fresh universe, the cache file from before.
    testing_support::TestUniverse fresh;
    fresh.open();
    recordUniverseEvents(true);
    requestedClasses().clear();
    worldCalls().clear();
    client->onScriptCodeCurrent(TString(tokens({"class", "foo", "9", key, number(crc, 5)}).c_str()));
    TScript* foo = currentUniverse->findClass("foo");
    ASSERT_NE(foo, nullptr);
    EXPECT_TRUE(foo->hasCode());
    EXPECT_EQ(foo->pending, 0);
    EXPECT_EQ(classEvents().size(), 1u);

    // Another checksum: the copy is outdated, the class is asked for once with its file's time.
    fresh.open();
    requestedClasses().clear();
    peer.expect(161, number(getFileModificationTime(path), 5) + "foo").expect(16, "end");
    client->onScriptCodeCurrent(TString(tokens({"class", "foo", "9", key, number(crc ^ 1, 5)}).c_str()));
    client->onScriptCodeCurrent(TString(tokens({"class", "foo", "9", key, number(crc ^ 1, 5)}).c_str()));
    EXPECT_EQ(currentUniverse->findClass("foo")->pending, 1);
    client->sendPacket(16, "end");
    ASSERT_TRUE(pumpUntil([&] { return peer.waitDone(0); }));
    EXPECT_TRUE(peer.failures().empty()) << ::testing::PrintToString(peer.failures());
}

// While the client mode is 1 the server may send no code: both packets only show that the login
// has come this far.
TEST_F(ClassCode, ClientModeOneOnlyRaisesTheLoginStage) {
    ASSERT_TRUE(connectClient("Main", "127.0.0.1", 0));
    TClient* client = currentClient();
    // The client mode packet is the local player's to handle; net's own tests set the mode.
    client->clientMode = 1;
    for (int before : {0, 5}) {
        SCOPED_TRACE(before);
        client->loginStage = before;
        worldCalls().clear();
        client->onScriptCode(scriptCodePacket({"class", "foo", "9", key}, classCode()));
        client->onScriptCodeCurrent(TString(tokens({"class", "foo", "9", key, number(1, 5)}).c_str()));
        EXPECT_EQ(client->loginStage, before < 3 ? 3 : before);
        EXPECT_FALSE(isRegularFile(getClassCodeFilename("foo")));
        EXPECT_EQ(currentUniverse->findClass("foo"), nullptr);
        EXPECT_TRUE(classEvents().empty());
    }
}

// What is not a class announcement, or is cut short, changes nothing: no file, no class, no
// event, no request. The login stage is raised all the same.
TEST_F(ClassCode, OtherKindsAndShortPacketsChangeNothing) {
    ASSERT_TRUE(connectClient("Main", "127.0.0.1", 0));
    TClient* client = currentClient();
    const TString code = classCode();
    TString cut = scriptCodePacket({"class", "foo", "9", key}, code);
    cut.setLength(cut.length() - code.length() - 3);
    TString longHeader;
    wire::appendNumber(longHeader, 300, 2);
    longHeader += "class,foo,9,";
    struct Row {
        const char* name;
        int id;
        TString data;
    } rows[] = {
        {"weapon code", 140, scriptCodePacket({"weapon", "foo", "9", key}, code)},
        {"NPC code", 140, scriptCodePacket({"npc", "foo", "9", key}, code)},
        {"kani code", 140, scriptCodePacket({"kani", "foo", "9", key}, code)},
        {"three header entries", 140, scriptCodePacket({"class", "foo", "9"}, code)},
        {"a class without a name", 140, scriptCodePacket({"class", "", "9", key}, code)},
        {"a header cut short", 140, cut},
        {"a header longer than the packet", 140, longHeader},
        {"one byte", 140, "!"},
        {"empty", 140, ""},
        {"weapon current", 197, TString(tokens({"weapon", "foo", "9", key, "!!!!!"}).c_str())},
        {"four entries", 197, TString(tokens({"class", "foo", "9", key}).c_str())},
        {"empty current", 197, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        client->loginStage = 0;
        worldCalls().clear();
        if (row.id == 140) {
            client->onScriptCode(row.data);
        } else {
            client->onScriptCodeCurrent(row.data);
        }
        EXPECT_EQ(client->loginStage, 3);
        EXPECT_FALSE(folderExists(TString((world.userFolder() + "weblevels/classes/").c_str())));
        EXPECT_EQ(currentUniverse->findClass("foo"), nullptr);
        EXPECT_TRUE(classEvents().empty());
        EXPECT_EQ(requestedClasses().count(), 0);
    }
}

// The key's parts are five characters each; a part cut short counts as 0.
TEST_F(ClassCode, AShortKeyPartCountsAsZero) {
    ASSERT_TRUE(connectClient("Main", "127.0.0.1", 0));
    TClient* client = currentClient();
    const uint8_t onlyA[8] = {0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0};
    const uint8_t none[8] = {};
    struct Case {
        std::string key;
        const uint8_t* expected;
    } cases[] = {
        {number(keyA, 5) + "!!!!", onlyA},
        {"!!!!", none},
        {"!", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.size());
        client->onScriptCode(scriptCodePacket({"class", "foo", "9", c.key}, classCode()));
        const TString path = getClassCodeFilename("foo");
        bool crcOk = false;
        EXPECT_EQ(
            loadEncodedScriptFile(path, kEncodedFileModeDes, c.expected, getEncodedFileCrc(path), crcOk),
            classCode());
        EXPECT_TRUE(crcOk);
    }
}

}  // namespace

}  // namespace class_code_test
