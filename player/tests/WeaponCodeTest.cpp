// Weapon code from a game server on a real local player, with real cache files under a
// temporary user folder: the cache's file names, code received (packet 140) and the cached copy
// announced (packet 197), weapons added (33) and deleted (34), and what the client mode and bad
// packets leave alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actors/TServerWeapon.h"
#include "base/Crc32.h"
#include "base/EncodedFile.h"
#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "net/PacketIds.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/tests/RecordingClient.h"
#include "player/PlayerWeaponPackets.h"
#include "player/TPlayer.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"
#include "testing/script/TestUniverse.h"
#include "tools/kasm/Kasm.h"
#include "vm/OfflineScripts.h"

// Everything below is local to this file (the tests build in unity batches).
namespace weapon_code_test {

namespace {

using net_test::RecordingClient;

// Encoded code may hold zero bytes, so the copy goes by length and not by terminator.
std::string bytes(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

TString str(const std::string& text) {
    return TString(text.c_str(), static_cast<int>(text.size()));
}

// Writes a value in the wire's number form with the given count of characters: five for a key part
// or a checksum, two for a header's length.
std::string number(int64_t value, int characters) {
    TString out;
    wire::appendNumber(out, value, characters);
    return bytes(out);
}

// Builds a header with TStringList's own joining, so the tests do not repeat its quoting rules.
std::string tokens(const std::vector<std::string>& entries) {
    TStringList list;
    for (const std::string& entry : entries) list.add(str(entry));
    return bytes(list.joinTokens());
}

// The key the server announces, and the 8 bytes it stands for.
constexpr uint32_t keyA = 0x01020304;
constexpr uint32_t keyB = 0xA1B2C3D4;
// Each part is laid out with its lowest byte first: 0x01020304 becomes 04 03 02 01, and keyB
// follows in the same way.
const uint8_t keyBytes[8] = {0x04, 0x03, 0x02, 0x01, 0xD4, 0xC3, 0xB2, 0xA1};
// Part A comes first, then part B, five characters each. The header carries both as a single
// entry.
const std::string key = number(keyA, 5) + number(keyB, 5);

// Packet 140: the header's length, the header, then the code.
TString codePacket(const std::vector<std::string>& header, const TString& code) {
    // The two-character length counts the joined header only, so the reader knows where the code
    // begins.
    const std::string head = tokens(header);
    TString data;
    wire::appendNumber(data, static_cast<int64_t>(head.size()), 2);
    data.append(head.data(), static_cast<int>(head.size()));
    data += code;
    return data;
}

// Packet 197 for the weapon with that checksum.
TString currentPacket(const std::string& kind, const std::string& name, uint32_t crc) {
    // Five entries, with the checksum last. Leaving that one out gives the four-entry row in
    // PacketsThatChangeNothing.
    return str(tokens({kind, name, "9", key, number(crc, 5)}));
}

// Packet 33: the name as a short string, then the attributes.
TString addPacket(const std::string& name, const std::string& attributes = "") {
    TString data;
    wire::appendShortString(data, str(name));
    data += str(attributes);
    return data;
}

// Code that counts in the weapon's variable "runs" each time the weapon hears the player enter.
TString countingCode() {
    // The first two instructions are the main code and count nothing. Only the function listed as
    // onPlayerEnters raises "runs", so a higher count means the event was heard, not merely that
    // code was loaded.
    const kasm::AssembleResult code = kasm::assemble(R"(
            pushn 0
            ret
    enters: this
            name "runs"
            member
            inc
            pushn 0
            ret
            .func "onPlayerEnters" enters)");
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(code.ok) << code.error;
    return code.code();
}

// Main code that destroys its own weapon.
TString selfDestroyingCode() {
    // The destroy call sits in the main code, so it happens as soon as the code is run and needs
    // no event.
    const kasm::AssembleResult code = kasm::assemble(R"(
            mark
            thiso
            callm "destroy"
            pop
            pushn 0
            ret)");
    EXPECT_TRUE(code.ok) << code.error;
    return code.code();
}

constexpr int weaponRequestId = static_cast<int>(ClientPacket::weaponRequest);

// Sets up a carried-weapon list, a client that records its packets and a cache in a temporary
// folder. Most tests add a weapon with give, hand a packet to its handler, then look at the
// weapon's "runs", the cache file and the requests sent.
class WeaponCode : public ::testing::Test {
protected:
    void SetUp() override {
        savedServer_ = currentServerName();
        savedBase_ = getBaseFolder();
        savedUser_ = getUserFolder();
        savedHost_ = server_change::targetHost;
        // Only the user folder moves to the temporary directory; the base folder stays as it was.
        setDataFolders(savedBase_, str(user.path()));
        // Must be empty before the client is made further down, so that no connection is
        // attempted.
        server_change::targetHost = TString();
        currentServerName() = "Main";
        universe_.open();
        machineServices().initScripting();
        localPlayers().insert(0, &player);
        client = std::make_unique<RecordingClient>(&player);
        // Anything recorded while the client was being built is dropped, since several tests
        // expect an empty list.
        client->packets.clear();
    }
    void TearDown() override {
        // The client holds the player's address and is released first. Folders and server name are
        // restored last, after everything that may still use them.
        client.reset();
        localPlayers().remove(&player);
        // The universe deletes the weapons registered in it; they leave the list as they go.
        universe_.close();
        server_change::targetHost = savedHost_;
        setDataFolders(savedBase_, savedUser_);
        currentServerName() = savedServer_;
    }

    // Gives null both when no weapon has this name and when the object found is of another type.
    // The pointer is borrowed from the player's list.
    TServerWeapon* weapon(const char* name) {
        return dynamic_cast<TServerWeapon*>(player.findWeapon(TString(name)));
    }
    // Goes through the packet 33 handler, so the weapon arrives as one from the server does. The
    // result is null if the handler added nothing.
    TServerWeapon* give(const char* name) {
        onWeaponAdd(*client, addPacket(name));
        return weapon(name);
    }
    // A weapon whose code never counted has no such variable; that reads as 0, so a first run can
    // be compared with the value before it.
    static double runs(TKelnoVar* object) {
        TKelnoVar* var = object ? object->findVar(TString("runs")) : nullptr;
        return var ? var->readFloat() : 0;
    }
    // Keeps the order of the list, so comparing the result also checks each weapon's place.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int i = 0; i < player.weapons->getArraySize(); ++i)
            out.push_back(bytes(player.weapons->getArrayCellObject(i)->name));
        return out;
    }
    std::string cacheFile(const char* server, const char* file) {
        return user.path() + "weblevels/weapons/" + server + "/" + file;
    }

    testing_support::TempDir user;
    testing_support::LogCapture log;
    TPlayer player{1};
    std::unique_ptr<RecordingClient> client;

private:
    TString savedServer_;
    TString savedBase_;
    TString savedUser_;
    TString savedHost_;
    testing_support::TestUniverse universe_;
};

TEST_F(WeaponCode, CacheNamesStayInsideTheServersFolder) {
    struct Row {
        const char* server;
        const char* weapon;
        const char* file;  // under the user folder; "" for no cache file
    };
    // An escaped byte is a percent sign and its code in three decimal digits: "/" is 47 and gives
    // %047, "." gives %046. The percent sign is escaped too (%037), which keeps row 2 apart from
    // row 1. Dots and slashes in a server's name are treated alike, so "../up" stays a single
    // folder name.
    const Row rows[] = {
        {"Main", "Bow/Fire", "weblevels/weapons/Main/Bow%047Fire.code"},
        {"Main", "Bow%047Fire", "weblevels/weapons/Main/Bow%037047Fire.code"},
        {"Other", "Bow/Fire", "weblevels/weapons/Other/Bow%047Fire.code"},
        {"Main", "../x", "weblevels/weapons/Main/%046%046%047x.code"},
        {"../up", "Bow", "weblevels/weapons/%046%046%047up/Bow.code"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.server) + " " + r.weapon);
        currentServerName() = r.server;
        EXPECT_EQ(bytes(getWeaponCodeFilename(TString(r.weapon))), user.path() + r.file);
    }
    // The file title "Bow%047Fire" gives the weapon's name back; a weapon that is itself named
    // "Bow%047Fire" keeps a file of its own (row 2), so two weapons never share a copy.
    EXPECT_EQ(bytes(percentUnescapeFileName(TString("Bow%047Fire"))), "Bow/Fire");

    // 250 escaped bytes and ".code" fit the file systems' limit; one more character does not.
    EXPECT_FALSE(getWeaponCodeFilename(str(std::string(250, 'a'))).isEmpty());
    // 251 characters and the 5 of ".code" make 256, one more than the 255 that still fitted above.
    EXPECT_TRUE(getWeaponCodeFilename(str(std::string(251, 'a'))).isEmpty());
    // The limit applies to the escaped name: 84 slashes become 84 * 4 = 336 characters, although
    // the weapon's own name is short.
    EXPECT_TRUE(getWeaponCodeFilename(str(std::string(84, '/'))).isEmpty());
}

TEST_F(WeaponCode, ReceivedCodeIsCachedRunsAtOnceAndTakesTheServersProtection) {
    struct Row {
        const char* server;
        int protection;
    };
    // The two login rows differ only in the case of the first letter and expect the same level.
    const Row rows[] = {{"Main", 0}, {"LoginA", 1}, {"loginA", 1}, {"Offline", 2}};
    const TString code = countingCode();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.server);
        // Set before the weapon is added and the code received, because the cache folder and the
        // protection both depend on the current server.
        currentServerName() = r.server;
        TServerWeapon* bow = give("Bow");
        ASSERT_NE(bow, nullptr);
        // No row expects 7, so a level left over from here would fail the check after the packet.
        bow->setProtectedObject(7);
        // The weapon is carried from row to row and may already have counted, so the check is for
        // an increase and not for a fixed number.
        const double before = runs(bow);
        onScriptCode(*client, codePacket({"weapon", "Bow", "9", key}, code));
        EXPECT_EQ(bow->protectionLevel, r.protection);
        // "playerenters" ran in the same call, without a frame in between.
        EXPECT_GT(runs(bow), before);
        const std::string file = testing_support::readFileBytes(bytes(getWeaponCodeFilename(TString("Bow"))));
        ASSERT_GE(file.size(), 8u);
        EXPECT_EQ(file.substr(0, 8), "KLESCR01");
        // The file is 8 bytes of magic followed by the encoded code. Decoding the rest with the
        // announced key must give back exactly the code that was sent.
        EXPECT_EQ(bytes(decodeEncodedText(str(file.substr(8)), kEncodedFileModeDes, keyBytes)), bytes(code));

        // New code for the same name runs and hears the player enter again.
        const double once = runs(bow);
        onScriptCode(*client, codePacket({"weapon", "Bow", "9", key}, code));
        EXPECT_GT(runs(bow), once);
        // New code goes into the existing weapon; pointers to it stay valid.
        EXPECT_EQ(weapon("Bow"), bow);
    }
    // Code that arrives unasked must not lead to a request, and a cache write that worked logs
    // nothing.
    EXPECT_TRUE(client->sent(weaponRequestId).empty());
    EXPECT_TRUE(log.texts("scripts").empty());
}

TEST_F(WeaponCode, TheOfflineCacheGetsAWeaponCopyOnlyWithItsOption) {
    const TString code = countingCode();
    const std::string offlineCopy = user.path() + "offlinecache/weapon/Bow.code";
    give("Bow");
    // The case without the option has to come first: a copy written by the second packet would
    // still be there and spoil the check for absence.
    client->serverValue = 0;
    onScriptCode(*client, codePacket({"weapon", "Bow", "9", key}, code));
    EXPECT_FALSE(user.exists("offlinecache/weapon/Bow.code"));
    client->serverValue = 1;
    onScriptCode(*client, codePacket({"weapon", "Bow", "9", key}, code));
    EXPECT_TRUE(user.exists("offlinecache/weapon/Bow.code"));
}

TEST_F(WeaponCode, CodeThatCannotBeCachedStillRunsAndALaterAnnouncementAsksAgain) {
    const TString code = countingCode();
    // A file where the server's folder should be: the cache cannot be written.
    user.write("weblevels/weapons/Main", "not a folder");
    // A name whose file name passes the limit is never cached.
    const std::string longName(300, 'b');
    // The two names fail for different reasons. "Bow" has a file name, but its folder cannot be
    // created; the 300-character name gets no file name at all.
    for (const std::string& name : {std::string("Bow"), longName}) {
        SCOPED_TRACE(name.size());
        // Log and packets are cleared for each name, so the single line and the single request
        // below belong to this one.
        log.clear();
        client->packets.clear();
        // A name this long does not fit a short string: the weapon comes as offline ones do.
        player.addWeapon(str(name), TString());
        TKelnoVar* w = player.findWeapon(str(name));
        ASSERT_NE(w, nullptr);
        onScriptCode(*client, codePacket({"weapon", name, "9", key}, code));
        // A failed cache write must not keep the received code from running.
        EXPECT_GT(runs(w), 0);
        const std::vector<std::string> lines = log.texts("scripts");
        // One line per failure, and it has to name the weapon.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(name), std::string::npos);
        // With no copy on disk no checksum can match, so the weapon is requested by name.
        onScriptCodeCurrent(*client, currentPacket("weapon", name, 1));
        EXPECT_EQ(client->sent(weaponRequestId), std::vector<std::string>{name});
    }
}

TEST_F(WeaponCode, OnlyTheStoredBytesChecksumLoadsTheCacheElseTheWeaponIsAskedForOnce) {
    const TString code = countingCode();
    TServerWeapon* bow = give("Bow");
    ASSERT_NE(bow, nullptr);
    // Fills the cache; the rest of the test works from this file.
    onScriptCode(*client, codePacket({"weapon", "Bow", "9", key}, code));
    const TString path = getWeaponCodeFilename(TString("Bow"));
    const uint32_t storedCrc = getEncodedFileCrc(path);
    // Zero is used below as a checksum that must fail, so the real one has to differ from it.
    ASSERT_NE(storedCrc, 0u);
    // Kept in memory because the rows remove or alter the file and later steps need the original
    // again.
    const std::string file = testing_support::readFileBytes(bytes(path));

    // A match loads the copy, hears the player enter at once and asks for nothing.
    client->packets.clear();
    const double before = runs(bow);
    onScriptCodeCurrent(*client, currentPacket("weapon", "Bow", storedCrc));
    EXPECT_GT(runs(bow), before);
    EXPECT_TRUE(client->packets.empty());

    struct Row {
        const char* name;
        std::string fileBytes;  // "" removes the file
        uint32_t crc;
    };
    // Taken over the plain code, while the announcement has to match the stored, encoded bytes;
    // this value must therefore be refused.
    const uint32_t codeCrc = crc32Checksum(code);
    const Row rows[] = {
        {"checksum 0", file, 0},
        {"the code's checksum", file, codeCrc},
        {"another checksum", file, storedCrc ^ 1},
        {"no file", "", storedCrc},
        {"wrong magic", "KLESCR02" + file.substr(8), storedCrc},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Clears away the previous row's file, so the "no file" row really finds none.
        removeFile(path);
        if (!r.fileBytes.empty()) user.write("weblevels/weapons/Main/Bow.code", r.fileBytes);
        client->packets.clear();
        const double was = runs(bow);
        onScriptCodeCurrent(*client, currentPacket("weapon", "Bow", r.crc));
        // Compares the whole record: exactly one request and no other packet.
        EXPECT_EQ(client->packets, (std::vector<std::pair<int, std::string>>{{weaponRequestId, "Bow"}}));
        // A refused copy must not make the weapon's present code hear the player enter again.
        EXPECT_EQ(runs(bow), was);
    }

    // Another mode never opens a copy either.
    user.write("weblevels/weapons/Main/Bow.code", file);
    client->packets.clear();
    // File, key and checksum are all good here and only the mode differs, so the request comes
    // from the mode alone.
    bow->loadCachedCode(2, keyBytes, storedCrc);
    EXPECT_EQ(client->sent(weaponRequestId), std::vector<std::string>{"Bow"});

    // Without a client nothing happens, not even with a valid copy.
    client.reset();
    // The next calls mean something only if no other client has become the current one.
    ASSERT_EQ(currentClient(), nullptr);
    const double offline = runs(bow);
    bow->loadCachedCode(kEncodedFileModeDes, keyBytes, storedCrc);
    // With a client, checksum 0 led to a request; without one, this call has to pass without any
    // effect.
    bow->loadCachedCode(kEncodedFileModeDes, keyBytes, 0);
    EXPECT_EQ(runs(bow), offline);
}

TEST_F(WeaponCode, AWeaponThatDestroysItselfOnEnteringLeavesNothingBehind) {
    const TString code = selfDestroyingCode();
    give("Bow");
    onScriptCode(*client, codePacket({"weapon", "Bow", "9", key}, code));
    // The weapon destroys itself while its code is being started by onScriptCode. The list is
    // checked after one tick of the universe, once the removal has been carried out.
    currentUniverse->tick();
    EXPECT_EQ(weapon("Bow"), nullptr);
    EXPECT_EQ(player.weapons->getArraySize(), 0);

    // The cached copy runs the same way.
    const uint32_t crc = getEncodedFileCrc(getWeaponCodeFilename(TString("Bow")));
    // A non-zero checksum shows that the copy was stored even though the weapon destroyed itself.
    ASSERT_NE(crc, 0u);
    // The first weapon is gone, and an announcement for a weapon not carried does nothing, so a
    // new one is added before the copy is announced.
    give("Bow");
    onScriptCodeCurrent(*client, currentPacket("weapon", "Bow", crc));
    currentUniverse->tick();
    EXPECT_EQ(weapon("Bow"), nullptr);
    EXPECT_EQ(player.weapons->getArraySize(), 0);
    EXPECT_EQ(player.selectedWeapon, -1);
}

// --- packets ---------------------------------------------------------------------------------

TEST_F(WeaponCode, AddingAgainKeepsObjectPlaceAndSelectionTakesAttributesAndProtection) {
    // Code received on this server gives the weapon level 1. Adding it again under "Main" must
    // bring that down to 0.
    currentServerName() = "LoginA";
    give("Axe");
    TServerWeapon* bow = give("Bow");
    give("Cane");
    ASSERT_NE(bow, nullptr);
    // Gives the weapon code that counts entering; without it the last check could not notice a
    // second event.
    onScriptCode(*client, codePacket({"weapon", "Bow", "9", key}, countingCode()));
    EXPECT_EQ(bow->protectionLevel, 1);
    player.selectWeapon(0);
    const double entered = runs(bow);

    currentServerName() = "Main";
    // Attribute 0 of the NPC records is the image: a short string.
    TString image;
    // An attribute's number is sent as one byte raised by 32, so attribute 0 is the byte 32.
    wire::appendByte(image, 32 + 0);
    wire::appendShortString(image, TString("bow.png"));
    onWeaponAdd(*client, addPacket("Bow", bytes(image)));
    EXPECT_EQ(weapon("Bow"), bow);
    EXPECT_EQ(names(), (std::vector<std::string>{"Axe", "Bow", "Cane"}));
    EXPECT_EQ(player.selectedWeapon, 0);
    EXPECT_EQ(bow->protectionLevel, 0);
    EXPECT_EQ(bytes(bow->getImage()), "bow.png");
    // A tick gives a queued event the chance to run before the count is compared.
    currentUniverse->tick();
    EXPECT_EQ(runs(bow), entered) << "no second playerenters";
}

TEST_F(WeaponCode, DeletingByNameKeepsTheSelectionAndSwordInsideTheList) {
    give("Axe");
    give("Bow");
    player.selectWeapon(1);
    // Selection and sword both point at the last entry, the place that disappears when "Bow" is
    // removed.
    player.selectedSword = 1;
    onWeaponRemove(*client, TString("Cane"));
    onWeaponRemove(*client, TString(""));
    // Differs from "Bow" only in case and must not match. The unknown and the empty name above
    // remove nothing either.
    onWeaponRemove(*client, TString("bow"));
    EXPECT_EQ(names(), (std::vector<std::string>{"Axe", "Bow"}));
    onWeaponRemove(*client, TString("Bow"));
    EXPECT_EQ(names(), std::vector<std::string>{"Axe"});
    // Index 1 no longer exists in a list of one, so both indexes move to 0 and the selected name
    // follows.
    EXPECT_EQ(player.selectedWeapon, 0);
    EXPECT_EQ(player.selectedSword, 0);
    EXPECT_EQ(bytes(player.selectedWeaponName), "Axe");
    onWeaponRemove(*client, TString("Axe"));
    EXPECT_TRUE(names().empty());
    // An empty list has no valid index; -1 stands for no selection and no sword.
    EXPECT_EQ(player.selectedWeapon, -1);
    EXPECT_EQ(player.selectedSword, -1);
}

TEST_F(WeaponCode, PacketsThatChangeNothing) {
    TServerWeapon* bow = give("Bow");
    ASSERT_NE(bow, nullptr);
    const TString code = countingCode();
    TString cut = codePacket({"weapon", "Bow", "9", key}, code);
    // Keeps the two length characters and only two of the header, so the stated length runs past
    // the end.
    cut.setLength(4);
    TString longHeader;
    // States 60 characters, more than the tokens that follow.
    wire::appendNumber(longHeader, 60, 2);
    longHeader += str(tokens({"weapon", "Bow", "9", key}));
    struct Row {
        const char* name;
        int id;
        TString data;
        // Defaults to 0, so just the last three rows have to name a mode.
        int clientMode = 0;
    };
    // The short string in "a name past the data" announces 5 characters but only the 3 of "Bow"
    // follow. In the client mode 1 rows the packets are well formed and the mode alone stops them.
    const Row rows[] = {
        {"code for a weapon not carried", 140, codePacket({"weapon", "Axe", "9", key}, code)},
        {"announcement for a weapon not carried", 197, currentPacket("weapon", "Axe", 1)},
        {"NPC code", 140, codePacket({"npc", "Bow", "9", key}, code)},
        {"kani code", 140, codePacket({"kani", "Bow", "9", key}, code)},
        {"nameless weapon code", 140, codePacket({"weapon", "", "9", key}, code)},
        {"nameless announcement", 197, currentPacket("weapon", "", 1)},
        {"a header cut short", 140, cut},
        {"a header longer than the packet", 140, longHeader},
        {"three header entries", 140, codePacket({"weapon", "Bow", "9"}, code)},
        {"four announcement entries", 197, str(tokens({"weapon", "Bow", "9", key}))},
        {"a nameless weapon added", 33, addPacket("")},
        {"a name past the data", 33, str(std::string(1, char(32 + 5)) + "Bow")},
        {"no data", 33, TString()},
        {"code in client mode 1", 140, codePacket({"weapon", "Bow", "9", key}, code), 1},
        {"announcement in client mode 1", 197, currentPacket("weapon", "Bow", 1), 1},
        {"a weapon added in client mode 1", 33, addPacket("Axe"), 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Reset for each row, so the 3 expected afterwards shows that dispatch took the packet in,
        // even where it changes nothing else.
        client->loginStage = 0;
        client->clientMode = r.clientMode;
        client->packets.clear();
        // Goes through dispatch and not straight to a handler, so the packet number and the client
        // mode take part.
        client->dispatch(r.id, r.data);
        EXPECT_EQ(client->loginStage, 3);
        EXPECT_EQ(names(), std::vector<std::string>{"Bow"});
        // The weapon never received code here, so a single count would mean that one of these
        // packets had installed some.
        EXPECT_EQ(runs(bow), 0);
        EXPECT_TRUE(client->packets.empty());
        // Not even the folder may appear, which rules out a cache file under any name.
        EXPECT_FALSE(user.exists("weblevels/weapons/"));
    }
    client->clientMode = 0;
}

TEST_F(WeaponCode, AKeyPartShorterThanFiveCharactersCountsZero) {
    give("Bow");
    const TString code = countingCode();
    struct Row {
        const char* name;
        std::string keyText;
        uint8_t key[8];
    };
    // In "B cut short" part A is complete and keeps its four bytes. The two characters left for B
    // are no full part, so the last four bytes are zero instead of a value made from the fragment.
    const Row rows[] = {
        {"both parts", key, {0x04, 0x03, 0x02, 0x01, 0xD4, 0xC3, 0xB2, 0xA1}},
        {"B cut short", number(keyA, 5) + "!!", {0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0}},
        {"A cut short", "!!!", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row writes to the same cache file, so the bytes read next come from this row's key.
        onScriptCode(*client, codePacket({"weapon", "Bow", "9", r.keyText}, code));
        const std::string file = testing_support::readFileBytes(bytes(getWeaponCodeFilename(TString("Bow"))));
        ASSERT_GE(file.size(), 8u);
        // The key is checked through its effect: decoding with the row's expected bytes has to
        // return the original code.
        EXPECT_EQ(bytes(decodeEncodedText(str(file.substr(8)), kEncodedFileModeDes, r.key)), bytes(code));
    }
}

}  // namespace

}  // namespace weapon_code_test
