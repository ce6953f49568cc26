// The class code cache: where a class's copy lies, when a cached copy is loaded, when the class is
// requested instead, announcements without code, rights, and the copies offered to the offline
// cache.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/EncodedFile.h"
#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "script/ClassCodeReceipt.h"
#include "script/TScript.h"
#include "script/TScriptUniverse.h"
#include "vm/ClassCache.h"
#include "vm/OfflineScripts.h"
#include "vm/TCompiledScript.h"
#include "vm/tests/ScriptCacheTestSupport.h"
#include "vm/tests/ScriptStateTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace class_cache_test {

namespace {

using cache_test::FakeNetworkClient;
using testing_support::str;

const uint8_t serverKey[8] = {'s', 'e', 'r', 'v', 'e', 'r', 'k', '1'};
const char* const cachedFile = "weblevels/classes/Main%032Server/my%032class.code";
const char* const offlineFile = "offlinecache/class/my%032class.code";

using Request = std::pair<std::string, uint32_t>;
using Events = std::vector<std::vector<std::string>>;

const Events announced = {{"onClassLoaded", "my class"}};

class ClassCache : public cache_test::CacheFixture {
protected:
    ClassCache() : code(vm_test::assembledBytes("pushn 1\npushn 0\nret")) {}

    // The class "my class", made without loading.
    TScript* myClass() { return world.universe()->getClass("my class", false); }
    // Caches code as the copy of "my class" and gives the CRC that announces it.
    uint32_t cacheMyClass(const std::string& bytes) {
        writeEncoded(cachedFile, bytes, serverKey);
        return getEncodedFileCrc(str(user.file(cachedFile)));
    }
    uint32_t cacheMyClass() { return cacheMyClass(testing_support::bytes(code)); }

    const TString code;
    FakeNetworkClient client{"Main Server"};
};

TEST_F(ClassCache, PathEscapesServerAndClassNames) {
    EXPECT_EQ(getClassCodeFilename("my class"), str(user.file(cachedFile)));
    // Separators and dots cannot leave the server's folder.
    currentServerName() = "../up";
    EXPECT_EQ(getClassCodeFilename("a/../b"),
              str(user.file("weblevels/classes/%046%046%047up/a%047%046%046%047b.code")));
}

TEST_F(ClassCache, ValidCopyLoadsClearsPendingAndIsAnnounced) {
    const uint32_t crc = cacheMyClass();
    TScript* script = myClass();
    script->pending = 1;
    script->receiveClass(kEncodedFileModeDes, serverKey, crc);

    EXPECT_TRUE(script->hasCode());
    EXPECT_EQ(vm::asCompiledScript(script)->saveCode(), code);
    EXPECT_EQ(script->pending, 0);
    EXPECT_EQ(universeEvents->events, announced);
    EXPECT_TRUE(client.classRequests.empty());
    EXPECT_EQ(requestedClasses().indexOf("my class"), -1);
}

// Every copy that does not validate leads to one request carrying the CRC of the cached body.
TEST_F(ClassCache, InvalidCopyIsRequestedWithTheCachedCrc) {
    struct Case {
        const char* name;
        const char* stored;  // an encoded copy's code; null: none; "raw:" + bytes: a foreign file
        int mode;
        bool key;
        bool announceStoredCrc;  // else an outdated CRC is announced
        bool requestCarriesCrc;  // else the request carries 0
    };
    const std::vector<Case> cases = {
        {"no cache file", nullptr, 1, true, false, false},
        {"outdated copy", "old code", 1, true, false, true},
        {"mode other than 1", "code", 2, true, true, true},
        {"mode -1 as the universe loads", "code", -1, true, true, true},
        {"no key", "code", 1, false, true, true},
        {"foreign file", "raw:not an encoded file", 1, true, false, false},
        {"copy with an empty body", "", 1, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeFile(str(user.file(cachedFile)));
        requestedClasses().clear();
        client.classRequests.clear();
        universeEvents->events.clear();
        uint32_t storedCrc = 0;
        if (c.stored && std::string(c.stored).rfind("raw:", 0) == 0) {
            user.write(cachedFile, std::string(c.stored).substr(4));
        } else if (c.stored) {
            storedCrc = cacheMyClass(c.stored);
        }
        const uint32_t announcedCrc = c.announceStoredCrc ? storedCrc : 0x12345678;
        TScript* script = myClass();
        script->receiveClass(c.mode, c.key ? serverKey : nullptr, announcedCrc);

        EXPECT_FALSE(script->hasCode());
        EXPECT_EQ(script->pending, 1);
        EXPECT_GE(requestedClasses().indexOf("my class"), 0);
        EXPECT_EQ(client.classRequests,
                  (std::vector<Request>{{"my class", c.requestCarriesCrc ? storedCrc : 0}}));
        EXPECT_TRUE(universeEvents->events.empty());
    }
}

TEST_F(ClassCache, UncachedClassIsRequestedOnceAndLoadsWhenItsCopyBecomesValid) {
    TScript* script = myClass();
    script->receiveClass(kEncodedFileModeDes, serverKey, 0x1111);
    script->receiveClass(kEncodedFileModeDes, serverKey, 0x1111);
    EXPECT_EQ(client.classRequests, (std::vector<Request>{{"my class", 0}}));
    EXPECT_EQ(script->pending, 1);

    // A later announcement reads the cache again.
    const uint32_t crc = cacheMyClass();
    script->receiveClass(kEncodedFileModeDes, serverKey, crc);
    EXPECT_TRUE(script->hasCode());
    EXPECT_EQ(script->pending, 0);
    EXPECT_EQ(client.classRequests.size(), 1u);
    EXPECT_EQ(universeEvents->events, announced);
}

TEST_F(ClassCache, ClassMadeForLoadingIsRequestedOnce) {
    const uint32_t crc = cacheMyClass();
    TScript* script = world.universe()->getClass("my class", true);
    EXPECT_EQ(script->pending, 1);
    EXPECT_FALSE(script->hasCode());
    script->loadClassFile();
    EXPECT_EQ(client.classRequests, (std::vector<Request>{{"my class", crc}}));
}

TEST_F(ClassCache, NothingHappensWithoutAConnection) {
    client.connected = false;
    client.options = 1;
    const uint32_t crc = cacheMyClass();
    TScript* valid = myClass();
    valid->receiveClass(kEncodedFileModeDes, serverKey, crc);
    TScript* missing = world.universe()->getClass("missing", true);
    missing->receiveClass(kEncodedFileModeDes, serverKey, 0x1111);

    for (TScript* script : {valid, missing}) {
        EXPECT_FALSE(script->hasCode());
        EXPECT_EQ(script->pending, 0);
    }
    EXPECT_EQ(requestedClasses().count(), 0);
    EXPECT_TRUE(client.classRequests.empty());
    EXPECT_TRUE(universeEvents->events.empty());
    EXPECT_FALSE(user.exists(offlineFile));
}

TEST_F(ClassCache, AnnouncementWithoutCodeDeletesTheCopyAndEmptiesTheClass) {
    client.options = 1;
    TScript* script = myClass();
    script->receiveClass(kEncodedFileModeDes, serverKey, cacheMyClass());
    ASSERT_TRUE(script->hasCode());
    ASSERT_TRUE(user.exists(offlineFile));
    universeEvents->events.clear();
    script->pending = 1;

    script->receiveClass(kEncodedFileModeDes, serverKey, 0);
    EXPECT_FALSE(user.exists(cachedFile));
    EXPECT_FALSE(script->hasCode());
    EXPECT_EQ(script->pending, 0);
    EXPECT_EQ(universeEvents->events, announced);
    EXPECT_FALSE(user.exists(offlineFile));
    EXPECT_TRUE(client.classRequests.empty());
}

// Code is loaded only into a class whose rights level the server's reaches; the class is ready
// and announced either way.
TEST_F(ClassCache, RightsDecideWhetherTheCodeIsLoaded) {
    struct Case {
        const char* name;
        const char* server;
        int32_t rights;
        bool loaded;
    };
    const std::vector<Case> cases = {
        {"game server, ordinary class", "Main Server", 0, true},
        {"login-server class on a game server", "Main Server", 1, false},
        {"login-server class on a login server", "LoginServer2", 1, true},
        {"offline class on a login server", "login", 2, false},
        {"offline class offline", "Offline", 2, true},
    };
    for (bool withCode : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withCode ? ", valid copy" : ", announced without code"));
            currentServerName() = c.server;
            universeEvents->events.clear();
            // The class already holds other code, which an announcement without code empties.
            TScript* script = world.universe()->getClass(c.server, false);
            script->loadCode(vm_test::assembledBytes("pushn 2\npushn 0\nret"));
            const TString before = vm::asCompiledScript(script)->saveCode();
            script->rightsLevel = c.rights;
            script->pending = 1;
            uint32_t crc = 0;
            if (withCode) {
                ASSERT_TRUE(saveEncodedScriptFile(getClassCodeFilename(c.server), code, 1, serverKey));
                crc = getEncodedFileCrc(getClassCodeFilename(c.server));
            }
            script->receiveClass(kEncodedFileModeDes, serverKey, crc);

            const TString expected = !c.loaded ? before : withCode ? code : TString();
            EXPECT_EQ(vm::asCompiledScript(script)->saveCode(), expected);
            EXPECT_EQ(script->pending, 0);
            EXPECT_EQ(universeEvents->events, (Events{{"onClassLoaded", c.server}}));
        }
    }
}

// A valid copy goes to the offline cache when the server allows it and the offline copy is
// missing or older than the class cache's.
TEST_F(ClassCache, ValidCopyIsStoredOfflineWhenNewer) {
    struct Case {
        const char* name;
        uint32_t options;
        const char* offlineCopy;  // null: none
        int offlineAge;           // seconds relative to the class cache's copy
        const char* expected;     // the offline copy afterwards; null: none
    };
    const std::vector<Case> cases = {
        {"missing", 1, nullptr, 0, "cached"},
        {"older", 0xFF, "stale", -10, "cached"},
        {"as old", 1, "same age", 0, "same age"},
        {"newer", 1, "newer", 10, "newer"},
        {"option bit 0 clear", 0xFE, nullptr, 0, nullptr},
        {"option bit 0 clear, older copy kept", 0, "stale", -10, "stale"},
    };
    const int cachedTime = 1700000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client.options = c.options;
        removeFile(str(user.file(offlineFile)));
        requestedClasses().clear();
        const uint32_t crc = cacheMyClass("cached");
        setFileModificationTime(str(user.file(cachedFile)), cachedTime);
        if (c.offlineCopy) {
            writeEncoded(offlineFile, c.offlineCopy, offlineCacheKey());
            setFileModificationTime(str(user.file(offlineFile)), cachedTime + c.offlineAge);
        }
        myClass()->receiveClass(kEncodedFileModeDes, serverKey, crc);
        if (c.expected) {
            EXPECT_EQ(readEncoded(offlineFile, offlineCacheKey()), c.expected);
        } else {
            EXPECT_FALSE(user.exists(offlineFile));
        }
    }
}

}  // namespace

}  // namespace class_cache_test
