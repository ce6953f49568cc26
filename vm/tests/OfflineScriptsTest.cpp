// The offline script cache: what is stored and removed while a server allows it, and starting
// offline play from the user's cache or from the shipped archives.
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/EncodedFile.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/TList.h"
#include "script/ClassCodeReceipt.h"
#include "script/TScript.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "vm/OfflineScripts.h"
#include "vm/hooks.h"
#include "vm/tests/ScriptCacheTestSupport.h"
#include "vm/tests/ScriptStateTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace offline_scripts_test {

namespace {

using cache_test::FakeNetworkClient;
using testing_support::bytes;
using testing_support::str;

using Member = std::pair<std::string, std::string>;

// A zip at path (folders made) holding the members, deflated.
bool writeZip(const std::string& path, const std::vector<Member>& members) {
    // A failure to make the folders isn't reported here, since the error code overload doesn't
    // throw; it shows up as zipOpen64 returning null just below.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    // After the first failing call the short-circuit skips the remaining writes, but the loop runs
    // on harmlessly and the archive still gets closed.
    bool ok = true;
    for (const Member& member : members) {
        zip_fileinfo info{};
        ok = ok && zipOpenNewFileInZip(zip, member.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                       Z_DEFLATED, 1) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, member.second.data(),
                                       static_cast<unsigned>(member.second.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // The close comes before ok in the condition, so the handle is released even when a member
    // failed; with the operands swapped, a failed write would skip zipClose.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// The weapon's handler of playerenters counts into the global "entered".
const char* const weaponProgram = R"(
        pushn 0
        ret
  h:    name "entered"
        inc
        pushn 0
        ret
  .func "onPlayerEnters" h
)";

// Fixture with a local player whose weapon list is the fixture's own. Tests put encoded files into
// the user's cache or zips into the data folder, call startOfflineMode, then look at the classes
// in the universe, the weapons given, the log and the events.
class OfflineScripts : public cache_test::CacheFixture {
protected:
    OfflineScripts() {
        active_ = this;
        player = world.addPlayer("me");
        world.setLocalPlayer(player);
        world.universe()->scriptTime = 1000;
    }
    ~OfflineScripts() override { active_ = nullptr; }

    // While the local player is the fixture's, its weapons are the fixture's list; giving one
    // records it.
    class FixtureWeapons : public LocalPlayerWeapons {
    public:
        TList* playerWeapons() override {
            return active_->isLocal() ? &active_->weapons : LocalPlayerWeapons::playerWeapons();
        }
        TKelnoVar* addWeapon(const TString& name, const TString& attributes) override {
            return active_->giveWeapon(name, attributes);
        }
    };
    // The check of player matters because two null pointers would compare equal: with no player
    // and no local player, the fixture must not count as local.
    bool isLocal() const { return player && scriptLocalPlayers().localPlayer() == player; }

    // The local player's weapon of that name: an existing one, else a new weapon appended.
    TKelnoVar* giveWeapon(const TString& name, const TString& attributes) {
        // Recorded before the local player check and before the search for an existing weapon, so
        // given lists each request, even one that yields null or adds nothing to the list. An
        // empty given therefore proves that no weapon was asked for.
        given.emplace_back(bytes(name), bytes(attributes));
        if (!isLocal()) return nullptr;
        // Asking twice for a name returns the first weapon and leaves the count alone. The weapon
        // comes back without any code loaded here, so code found on it later was put there by the
        // caller.
        if (TKelnoVar* existing = weapon(bytes(name))) return existing;
        TKelnoVar* created = world.addWeapon(name);
        weapons.add(created);
        return created;
    }
    // Exact, case-sensitive match on the name's bytes; the first hit in list order wins, and null
    // means the player has no such weapon.
    TKelnoVar* weapon(const std::string& name) {
        for (int i = 0; i < weapons.count(); ++i) {
            auto* candidate = static_cast<TKelnoVar*>(weapons.get(i));
            if (bytes(candidate->name) == name) return candidate;
        }
        return nullptr;
    }

    // Writes straight into the user's offline cache (whatever the server allows).
    void cacheScript(const char* kind, const char* name, const std::string& code) {
        // Encoded with the key in force at the time of the call, unlike offlineFileBytes, which
        // uses the default key whatever has been set.
        ASSERT_TRUE(saveEncodedScriptFile(getOfflineScriptPath(kind, name), str(code), kEncodedFileModeDes,
                                          offlineCacheKey()));
    }
    // The bytes of an offline file holding code, as the shipped archives hold them.
    std::string offlineFileBytes(const std::string& code) {
        // The encoder writes to a path, so the bytes take a detour through a scratch file in the
        // data folder. It is removed again before returning, so it is gone by the time
        // shipArchives scans the folders.
        const TString scratch = str(data.file("scratch.code"));
        EXPECT_TRUE(saveEncodedScriptFile(scratch, str(code), kEncodedFileModeDes, defaultOfflineCacheKey()));
        const std::string result = data.read("scratch.code");
        removeFile(scratch);
        return result;
    }
    void shipArchives(const std::vector<Member>& classes, const std::vector<Member>& weaponFiles) {
        ASSERT_TRUE(writeZip(data.file("offlinecache/class.zip"), classes));
        ASSERT_TRUE(writeZip(data.file("offlinecache/weapon.zip"), weaponFiles));
        // The scan has to follow both writes, or it would run before the new archives exist.
        scanFolderStructure();
    }
    // A variable that doesn't exist reads as 0, the same as a counter that was never raised.
    double global(const char* name) const {
        TKelnoVar* var = world.universe()->findVar(name);
        return var ? var->readFloat() : 0;
    }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) world.universe()->tick();
    }

    FakeNetworkClient client{"Offline"};
    TKelnoVar* player = nullptr;
    TList weapons;
    FixtureWeapons weaponLists_;
    // Declared after weaponLists_, from which it is built, and so destroyed before it; swapping
    // the two would leave the seam with an object already gone.
    ScopedSeam<LocalPlayerWeapons> weaponSeam_{weaponLists_};
    std::vector<std::pair<std::string, std::string>> given;
    testing_support::LogCapture log;
    const std::string weaponCode = bytes(vm_test::assembledBytes(weaponProgram));
    const std::string classCode = bytes(vm_test::assembledBytes("pushn 1\npushn 0\nret"));

private:
    // FixtureWeapons has no pointer to its fixture and reaches the list and the player through
    // this one. It is set in the constructor and cleared in the destructor, which allows for one
    // living fixture at a time.
    static inline OfflineScripts* active_ = nullptr;
};

const std::vector<std::string> noScriptsFound = {"No offline scripts found."};

// The two large option values differ in bit 0 alone, so together they show that this bit decides
// and the other 31 don't matter.
TEST_F(OfflineScripts, StoresAndRemovesOnlyWhileTheServerAllowsIt) {
    struct Case {
        const char* name;
        bool connected;
        uint32_t options;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {"option bit 0 set", true, 1, true},
        {"other bits set as well", true, 0xFFFFFFFF, true},
        {"option bit 0 clear", true, 0xFFFFFFFE, false},
        {"no connection", false, 1, false},
    };
    const std::string weaponFile = "offlinecache/weapon/my%032weapon.code";
    const std::string classFile = "offlinecache/class/Foo.code";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from the same files: no weapon file, and a class file reading "kept".
        // cacheScript writes past the server's permission, so this works in the disabled rounds
        // too.
        removeFile(str(user.file(weaponFile)));
        cacheScript("class", "Foo", "kept");
        client.connected = c.connected;
        client.options = c.options;
        EXPECT_EQ(isOfflineCacheEnabled(), c.enabled);

        machineServices().storeOfflineScript("weapon", "my weapon", "weapon code");
        // The space in the name becomes %032 in the file name, 32 being its character code. In a
        // disabled round nothing was written, and the missing file is expected to read as empty
        // text.
        EXPECT_EQ(readEncoded(weaponFile, offlineCacheKey()), c.enabled ? "weapon code" : "");
        removeOfflineScript("class", "Foo");
        EXPECT_EQ(user.exists(classFile), !c.enabled);
        // In an enabled round the removal above has just deleted Foo.code, so this store has to
        // create it again; in a disabled round both the removal and the store must leave "kept" in
        // place.
        storeOfflineScriptIfNewer("class", "Foo", "newer", str(user.file(weaponFile)));
        EXPECT_EQ(readEncoded(classFile, offlineCacheKey()), c.enabled ? "newer" : "kept");
    }
}

// Each case spoils one condition and leaves the others fulfilled. The server name is compared with
// regard to case, so "offline" doesn't count.
TEST_F(OfflineScripts, StartsOnlyOfflineWithUniverseAndLocalPlayer) {
    cacheScript("class", "Foo", classCode);
    cacheScript("weapon", "gun", weaponCode);
    struct Case {
        const char* name;
        const char* server;
        bool localPlayer;
        bool universe;
    };
    const std::vector<Case> cases = {
        {"lower-case server name", "offline", true, true},
        {"game server", "Main Server", true, true},
        {"no server name", "", true, true},
        {"no local player", "Offline", false, true},
        {"no universe", "Offline", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        currentServerName() = c.server;
        world.setLocalPlayer(c.localPlayer ? player : nullptr);
        // The global pointer alone is cleared; the world still owns the universe, so it can be put
        // back after the call and searched for classes that should not have been made.
        if (!c.universe) currentUniverse = nullptr;
        // False proves little by itself, as a start that loads scripts but finds no weapon
        // catching its event returns false as well. The checks below, for no class, no weapon
        // request and no log line, show that nothing was begun.
        EXPECT_FALSE(startOfflineMode());
        currentUniverse = world.universe();
        EXPECT_EQ(world.universe()->findClass("foo"), nullptr);
        EXPECT_TRUE(given.empty());
        EXPECT_TRUE(log.texts("scripts").empty());
    }
}

TEST_F(OfflineScripts, StartsFromTheUserCache) {
    cacheScript("class", "Foo", classCode);
    user.write("offlinecache/class/Broken.code", "not an offline file");
    cacheScript("weapon", "my weapon", weaponCode);
    user.write("offlinecache/weapon/Empty%032Gun.code", "");
    // Ignored: the user's cache holds scripts of both kinds.
    shipArchives({{"shipped.code", offlineFileBytes(classCode)}},
                 {{"shipped.code", offlineFileBytes(weaponCode)}});

    // Scripts do get loaded here, yet the result is false and the message is logged: both depend
    // on a weapon catching the start event, and this program handles just onPlayerEnters.
    EXPECT_FALSE(startOfflineMode());
    EXPECT_EQ(log.texts("scripts"), noScriptsFound);
    for (const testing_support::CapturedLine& line : log.lines()) {
        if (line.category != "scripts") continue;
        EXPECT_EQ(std::vector<double>({line.red, line.green, line.blue}), std::vector<double>({1, 0, 0}));
    }

    TScript* foo = world.universe()->findClass("foo");
    ASSERT_NE(foo, nullptr);
    EXPECT_EQ(foo->name, "foo");
    EXPECT_TRUE(foo->hasCode());
    // A class from the user's cache came from a game server: ordinary rights, even offline.
    EXPECT_EQ(foo->rightsLevel, 0);
    // A class file that can't be decoded makes no class at all, whereas a weapon file in that
    // state still gives its weapon.
    EXPECT_EQ(world.universe()->findClass("broken"), nullptr);
    EXPECT_EQ(world.universe()->findClass("shipped"), nullptr);

    // Weapon names keep their case; an unreadable file still gives the weapon, without code.
    EXPECT_EQ(given,
              (std::vector<std::pair<std::string, std::string>>{{"Empty Gun", ""}, {"my weapon", ""}}));
    ASSERT_NE(weapon("my weapon"), nullptr);
    EXPECT_TRUE(weapon("my weapon")->hasScriptCode());
    EXPECT_FALSE(weapon("Empty Gun")->hasScriptCode());
    // The handler's effect is checked after a tick. The count of 1 means that playerenters reached
    // the weapon once, not once per file or per start step.
    tick();
    EXPECT_EQ(global("entered"), 1);
    // With no weapon catching the start, the universe gets no event either; compare the test with
    // three weapons, where it gets one.
    EXPECT_TRUE(universeEvents->events.empty());
}

TEST_F(OfflineScripts, EmptyUserCacheFallsBackToTheShippedArchives) {
    // The user's cache is empty here. File names are decoded for both kinds, but class names are
    // also lowered: Two%032Words is found as "two words", while Shipped%032Gun stays "Shipped
    // Gun".
    shipArchives(
        {{"bar.code", offlineFileBytes(classCode)}, {"Two%032Words.code", offlineFileBytes(classCode)}},
        {{"Shipped%032Gun.code", offlineFileBytes(weaponCode)}});
    EXPECT_FALSE(startOfflineMode());
    for (const char* name : {"bar", "two words"}) {
        SCOPED_TRACE(name);
        TScript* shipped = world.universe()->findClass(name);
        ASSERT_NE(shipped, nullptr);
        EXPECT_TRUE(shipped->hasCode());
        // The program's own classes keep the rights of a class made offline.
        EXPECT_EQ(shipped->rightsLevel, 2);
    }
    ASSERT_NE(weapon("Shipped Gun"), nullptr);
    EXPECT_TRUE(weapon("Shipped Gun")->hasScriptCode());
    tick();
    EXPECT_EQ(global("entered"), 1);

    // Each kind falls back on its own: cached weapons, shipped classes.
    given.clear();
    // The first start already gave bar its code. Emptying it makes the later hasCode check prove
    // that the second start loaded the archive again.
    world.universe()->findClass("bar")->loadCode(TString());
    cacheScript("weapon", "own", weaponCode);
    EXPECT_FALSE(startOfflineMode());
    EXPECT_TRUE(world.universe()->findClass("bar")->hasCode());
    // Shipped Gun is absent from the new requests: one cached weapon is enough to keep the weapon
    // archive out, while the classes still come from theirs.
    EXPECT_EQ(given, (std::vector<std::pair<std::string, std::string>>{{"own", ""}}));
}

TEST_F(OfflineScripts, FirstWeaponCatchingTheStartTriggersItOnce) {
    // The local player already carries three weapons; the last two catch the event.
    for (const char* name : {"a", "b", "c"}) giveWeapon(name, TString());
    // Weapon a stays without a recorder, so the start has to pass over it before it reaches b.
    for (const char* name : {"b", "c"}) cache_test::recordTriggers(weapon(name));
    cacheScript("weapon", "b", weaponCode);

    EXPECT_TRUE(startOfflineMode());
    // One entry although b and c both catch the event: the start is announced for the first
    // catcher and not repeated for the next.
    EXPECT_EQ(universeEvents->events, (std::vector<std::vector<std::string>>{{"onOfflineModeStarted"}}));
    EXPECT_TRUE(log.texts("scripts").empty());
    // The cached weapon was the one the player had.
    EXPECT_EQ(weapons.count(), 3);
    // giveWeapon handed back the existing b, so the cached code went into that object instead of a
    // fourth weapon.
    EXPECT_TRUE(weapon("b")->hasScriptCode());
}

// Takes a changed key through storing and starting, then goes back to the default.
TEST_F(OfflineScripts, KeyIsASetting) {
    const uint8_t otherKey[offlineCacheKeyLength] = {1, 2, 3, 4, 5, 6, 7, 8};
    client.connected = true;
    client.options = 1;
    setOfflineCacheKey(otherKey);
    machineServices().storeOfflineScript("weapon", "gun", str(weaponCode));
    EXPECT_EQ(readEncoded("offlinecache/weapon/gun.code", otherKey), weaponCode);
    // Reading with the default key must fail to give the code; without this check, a store that
    // ignored the setting could go unnoticed if reading ignored it too.
    EXPECT_NE(readEncoded("offlinecache/weapon/gun.code", defaultOfflineCacheKey()), weaponCode);

    // Storing needed a connection, starting is done without one. The key is still the changed one,
    // so the count of 1 after the tick shows that the start decodes with the current key.
    client.connected = false;
    EXPECT_FALSE(startOfflineMode());
    tick();
    EXPECT_EQ(global("entered"), 1);

    // Null means back to the default. The key outlives the fixture, so this also keeps the changed
    // one from reaching tests that run later.
    setOfflineCacheKey(nullptr);
    // Compared byte by byte through vectors, since the two functions may return different pointers
    // to equal keys.
    EXPECT_EQ(
        std::vector<uint8_t>(offlineCacheKey(), offlineCacheKey() + offlineCacheKeyLength),
        std::vector<uint8_t>(defaultOfflineCacheKey(), defaultOfflineCacheKey() + offlineCacheKeyLength));
}

}  // namespace

}  // namespace offline_scripts_test
